// The run loop: one dispatch over the opcode byte, with IP, StackTop and FP held in locals and
// written back to the registers whenever control leaves the loop (an error, a yield, a call out
// to the program). Memory is the image of vm_memory.h; each access is bounded here inline.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>

#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/store/record_store.h"
#include "display/pipeline/graphics_startup.h"
#include "engine/input/event_queue.h"
#include "engine/input/key_buffer.h"
#include "engine/input/key_conversion.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/number_text.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "database/layers/layers.h"
#include "database/selection/selection_sets.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/files/macro_file_rows.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_layer_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "macro/vm/vm_opcodes.h"
#include "macro/vm/vm_screen_rows.h"
#include "macro/vm/vm_system_variables.h"

namespace kv {

namespace {

// Every helper of the loop is inlined into it: one that stayed a call would take the address of
// the loop's IP, StackTop and FP, and each store into the image would then reload them.
#define KV_VM_INLINE __attribute__((always_inline))

[[noreturn]] void VmArithmeticFault() { throw EVmArithmetic(OemToAnsiText(MessageText(kVmArithmeticMessage))); }

// A real as the floating-point unit turns it into a 64-bit integer: NaN and values beyond the range
// fault, as the unit's invalid-operation trap did.
std::int64_t VmRealToInt64(double x) {
  if (std::isnan(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0) VmArithmeticFault();
  return static_cast<std::int64_t>(x);
}
std::int16_t VmLow16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

int VmStringCapacity(std::int16_t upper, std::int16_t lower) { return std::clamp(upper - lower, 0, 255); }

// A string variable of the machine: its address and capacity, and the text read at the address.
struct TVmStrArg {
  std::int32_t address = 0;
  int capacity = 0;
  std::uint8_t length = 0;
  std::uint8_t chars[256] = {};
};

}  // namespace

void VmExecuteInstruction(TVmRun& run) {
  TVmRegisters& vm = Sys().vm;
  // One instruction is a run of the loop that stops behind it.
  const std::uint8_t state = vm.state;
  vm.state = kVmRunning;
  run.result = 0;
  VmRun(run, 1);
  if (vm.state == kVmRunning) vm.state = state;
}

// DELAY: t ticks of 18.2 ms. A time that is no number, not above 0 or beyond 32 bits of
// milliseconds would be undefined or endless; it waits nothing or the 32-bit most, in steps that
// let a break key end the wait.
static void VmDelay(float t) {
  constexpr std::int64_t kStepMs = 55;
  const double ms = std::isfinite(t) && t > 0 ? std::nearbyint(static_cast<double>(t) * 18.2) : 0.0;
  std::int64_t left = static_cast<std::int64_t>(std::min(ms, static_cast<double>(INT32_MAX)));
  while (left > 0) {
    if (BreakPort().CheckBreak() != kBreakNone) return;
    const std::int64_t step = std::min(left, kStepMs);
    DelayMilliseconds(static_cast<std::int32_t>(step));
    left -= step;
  }
}

// The user's break of a macro that computes without asking for input: what the break check of
// any long operation answers, and Esc or Ctrl+C too. The engine reads no event while the macro
// runs, so such a key waiting in the event queue was typed meanwhile; the check queues every key
// it sees there. The keys stay queued: the error's wait drops them.
static bool VmUserBreak() {
  if (BreakPort().CheckBreak() != kBreakNone) return true;
  const TEventQueue* queue = SharedEventQueue();
  if (!queue) return false;
  for (int i = 0; i < queue->count; ++i) {
    TEventRecord r;
    if (!ReadEventAt(*queue, queue->head + i, r)) break;
    if (r.eventClass == kEventClassKey && r.code == 1 && (r.data.key.key == kKeyEscape || r.data.key.key == kKeyCtrlC)) {
      return true;
    }
  }
  return false;
}

void VmRun(TVmRun& run, std::int64_t budget) {
  TVmRegisters& vm = Sys().vm;
  TVmMemory& mem = VmMemory();
  run.result = 0;
  vm.state = kVmRunning;
  std::uint8_t* const M = mem.image;
  if (!M) {
    VmError(kVmAddressMessage);
    return;
  }
  std::int32_t ip = vm.ip;
  std::int32_t sp = vm.stackTop;
  std::int32_t fp = vm.fp;
  const std::int32_t base = vm.stackBase;
  const std::int32_t limit = vm.stackLimit;
  std::int16_t error = 0;
  // The instructions the budget still allows, and the stretch of them now running: at the end of
  // each stretch the budget is charged and the user's break is polled, so that a macro that computes
  // without asking for input can still be stopped. The poll costs a call every stretch; the event
  // gate paces its own look at the window system by the clock.
  std::int64_t budgetLeft = budget > 0 ? budget : INT64_MAX;
  std::int64_t stretch = std::min(budgetLeft, kVmBreakPollStretch);
  std::int64_t left = stretch;
  bool go = true;  // false once State leaves 0 or a mode number is to be handed on
  // Reads below readEnd touch only pages the store holds already; the page [writeLo, writeHi) has
  // been noted for the close. Both are refreshed whenever the slow path notes something.
  std::int32_t readEnd = mem.storePages * kVmPageData;
  std::int32_t writeLo = 0, writeHi = 0;

  auto save = [&]() KV_VM_INLINE {
    vm.ip = ip;
    vm.stackTop = sp;
    vm.fp = fp;
  };
  auto noteRead = [&](std::int32_t a, std::int32_t n) KV_VM_INLINE {
    if (a + n > readEnd) [[unlikely]] {
      VmNoteRead(mem, a, n);
      readEnd = mem.storePages * kVmPageData;
    }
  };
  auto noteWrite = [&](std::int32_t a, std::int32_t n) KV_VM_INLINE {
    if (a >= writeLo && a + n <= writeHi) [[likely]] return;
    VmNoteWrite(mem, a, n);
    readEnd = mem.storePages * kVmPageData;
    writeLo = a / kVmPageData * kVmPageData;
    writeHi = writeLo + kVmPageData;
  };
  // Memory, bounded.
  auto rd = [&](std::int32_t a, std::int32_t n, void* dst) KV_VM_INLINE -> bool {
    if (!VmRangeValid(a, n)) [[unlikely]] {
      error = kVmAddressMessage;
      return false;
    }
    noteRead(a, n);
    std::memcpy(dst, M + a, static_cast<std::size_t>(n));
    return true;
  };
  auto wr = [&](std::int32_t a, std::int32_t n, const void* src) KV_VM_INLINE -> bool {
    if (!VmRangeValid(a, n)) [[unlikely]] {
      error = kVmAddressMessage;
      return false;
    }
    noteWrite(a, n);
    std::memmove(M + a, src, static_cast<std::size_t>(n));
    return true;
  };
  // A block within memory; both ends bounded before a byte moves.
  auto move = [&](std::int32_t from, std::int32_t to, std::int32_t n) KV_VM_INLINE -> bool {
    if (!VmRangeValid(from, n) || !VmRangeValid(to, n)) [[unlikely]] {
      error = kVmAddressMessage;
      return false;
    }
    noteRead(from, n);
    noteWrite(to, n);
    // Values of 1, 2 and 4 bytes are most of what moves: a copy of fixed width, not a call.
    switch (n) {
      case 4: {
        std::uint32_t v;
        std::memcpy(&v, M + from, 4);
        std::memcpy(M + to, &v, 4);
        break;
      }
      case 2: {
        std::uint16_t v;
        std::memcpy(&v, M + from, 2);
        std::memcpy(M + to, &v, 2);
        break;
      }
      case 1: M[to] = M[from]; break;
      default: std::memmove(M + to, M + from, static_cast<std::size_t>(n));
    }
    return true;
  };
  auto push = [&](const void* src, std::int32_t n) KV_VM_INLINE -> bool {
    if (sp >= limit) [[unlikely]] {
      error = kVmStackOverflowMessage;
      return false;
    }
    if (!wr(sp, n, src)) return false;
    sp += n;
    return true;
  };
  auto pop = [&](void* dst, std::int32_t n) KV_VM_INLINE -> bool {
    if (sp == base) [[unlikely]] {
      error = kVmStackUnderflowMessage;
      return false;
    }
    if (!rd(sp - n, n, dst)) return false;
    sp -= n;
    return true;
  };
  // A block of n bytes from memory onto the stack, and from the stack into memory.
  auto pushBlock = [&](std::int32_t a, std::int32_t n) KV_VM_INLINE -> bool {
    if (sp >= limit) [[unlikely]] {
      error = kVmStackOverflowMessage;
      return false;
    }
    if (!move(a, sp, n)) return false;
    sp += n;
    return true;
  };
  auto popBlock = [&](std::int32_t a, std::int32_t n) KV_VM_INLINE -> bool {
    if (sp == base) [[unlikely]] {
      error = kVmStackUnderflowMessage;
      return false;
    }
    if (n < 0 || !move(sp - n, a, n)) {
      error = kVmAddressMessage;
      return false;
    }
    sp -= n;
    return true;
  };
  // Operands: IP is at most kVmStackLimit + 1 after a fetch, far inside the space.
  auto code8 = [&]() KV_VM_INLINE -> std::uint8_t {
    noteRead(ip, 1);
    return M[ip++];
  };
  auto code16 = [&]() KV_VM_INLINE -> std::int16_t {
    std::int16_t v;
    noteRead(ip, 2);
    std::memcpy(&v, M + ip, 2);
    ip += 2;
    return v;
  };
  auto code32 = [&]() KV_VM_INLINE -> std::int32_t {
    std::int32_t v;
    noteRead(ip, 4);
    std::memcpy(&v, M + ip, 4);
    ip += 4;
    return v;
  };
  auto frameOf = [&](std::int32_t level, std::int32_t& frame) KV_VM_INLINE -> bool {
    std::int32_t f = fp;
    for (std::int32_t i = 0; i < level; ++i) {
      if (f < 4 || !rd(f - 4, 4, &f)) {
        error = kVmAddressMessage;
        return false;
      }
    }
    frame = f;
    return true;
  };
  // A stack top that a frame or an adjustment computes: outside 0 .. the space it is refused.
  auto setStackTop = [&](std::int64_t top) KV_VM_INLINE -> bool {
    if (top < 0 || top > kVmSpaceSize) {
      error = kVmAddressMessage;
      return false;
    }
    sp = static_cast<std::int32_t>(top);
    return true;
  };
  auto popStr = [&](TVmStrArg& s) KV_VM_INLINE -> bool {
    std::int16_t lower = 0, upper = 0;
    if (!pop(&s.address, 4) || !pop(&lower, 2) || !pop(&upper, 2)) return false;
    s.capacity = VmStringCapacity(upper, lower);
    if (!rd(s.address, 1, &s.length)) return false;
    std::memset(s.chars, 0, sizeof s.chars);
    return rd(s.address + 1, s.length, s.chars);
  };
  auto putStr = [&](const TVmStrArg& s, const std::uint8_t* chars, int n) KV_VM_INLINE -> bool {
    std::uint8_t bytes[256];
    bytes[0] = static_cast<std::uint8_t>(n);
    std::memcpy(bytes + 1, chars, static_cast<std::size_t>(n));
    return wr(s.address, n + 1, bytes);
  };
  auto text = [](const TVmStrArg& s) {
    return TShortString(std::string_view(reinterpret_cast<const char*>(s.chars), s.length));
  };

#define POP(v) \
  if (!pop(&(v), sizeof(v))) goto fail
#define PUSH(v) \
  if (!push(&(v), sizeof(v))) goto fail
#define PUSHV(T, expr)         \
  {                            \
    T pushed_ = (expr);        \
    PUSH(pushed_);             \
  }
#define FAIL(n)  \
  {              \
    error = (n); \
    goto fail;   \
  }
#define BINARY(T, R, expr) \
  {                        \
    T l, r;                \
    POP(r);                \
    POP(l);                \
    PUSHV(R, expr);        \
  }                        \
  break
#define UNARY(T, R, expr) \
  {                       \
    T x;                  \
    POP(x);               \
    PUSHV(R, expr);       \
  }                       \
  break
#define YIELD(mode)    \
  run.result = (mode); \
  go = false;          \
  break

  // The registers are written back on the way out, an arithmetic fault's too.
  try {
  while (go) {
    if (--left < 0) [[unlikely]] {
      budgetLeft -= stretch;
      if (budgetLeft <= 0) break;
      save();
      if (VmUserBreak()) FAIL(kVmAbortMessage);
      stretch = std::min(budgetLeft, kVmBreakPollStretch);
      left = stretch - 1;
    }
    if (ip < 0 || ip > kVmStackLimit) [[unlikely]] FAIL(kVmAddressMessage);
    const std::uint8_t op = code8();
    switch (op) {
      case kOpAddI: BINARY(std::int16_t, std::int16_t, VmLow16(l + r));
      case kOpSubI: BINARY(std::int16_t, std::int16_t, VmLow16(l - r));
      case kOpMulI: BINARY(std::int16_t, std::int16_t, VmLow16(static_cast<std::int32_t>(l) * r));
      case kOpDivI: {
        std::int16_t l, r;
        POP(r);
        POP(l);
        if (r == 0) VmArithmeticFault();
        PUSHV(std::int16_t, VmLow16(l / r));
        break;
      }
      case kOpModI: {
        std::int16_t l, r;
        POP(r);
        POP(l);
        if (r == 0) VmArithmeticFault();
        PUSHV(std::int16_t, VmLow16(l % r));
        break;
      }
      case kOpNegI: UNARY(std::int16_t, std::int16_t, VmLow16(-static_cast<std::int32_t>(x)));
      case kOpAbsI: UNARY(std::int16_t, std::int16_t, VmLow16(std::abs(static_cast<std::int32_t>(x))));
      case kOpAddR: BINARY(float, float, l + r);
      case kOpSubR: BINARY(float, float, l - r);
      case kOpMulR: BINARY(float, float, l * r);
      case kOpDivR: {
        float l, r;
        POP(r);
        if (r == 0.0f) FAIL(kVmRealDivisionMessage);
        POP(l);
        PUSHV(float, l / r);
        break;
      }
      case kOpModR: {
        // The dividend is on top, the divisor below it.
        float l, r;
        POP(r);
        POP(l);
        if (l == 0.0f) VmArithmeticFault();
        PUSHV(float, static_cast<float>(r - std::trunc(static_cast<double>(r) / l) * l));
        break;
      }
      case kOpNegR: UNARY(float, float, x * -1.0f);
      case kOpAbsR: UNARY(float, float, std::fabs(x));
      case kOpAddB: BINARY(std::uint8_t, std::uint8_t, static_cast<std::uint8_t>(l + r));
      case kOpSubB: BINARY(std::uint8_t, std::uint8_t, static_cast<std::uint8_t>(l - r));
      case kOpMulB: BINARY(std::uint8_t, std::uint8_t, static_cast<std::uint8_t>(l * r));
      case kOpDivB:
      case kOpModB: {
        std::uint8_t l, r;
        POP(r);
        POP(l);
        if (r == 0) VmArithmeticFault();
        PUSHV(std::uint8_t, static_cast<std::uint8_t>(op == kOpDivB ? l / r : l % r));
        break;
      }
      case kOpNegB: UNARY(std::uint8_t, std::uint8_t, static_cast<std::uint8_t>(256 - x));
      case kOpGtI: BINARY(std::int16_t, std::uint8_t, l > r);
      case kOpLtI: BINARY(std::int16_t, std::uint8_t, l < r);
      case kOpGeI: BINARY(std::int16_t, std::uint8_t, l >= r);
      case kOpLeI: BINARY(std::int16_t, std::uint8_t, l <= r);
      case kOpGtR: BINARY(float, std::uint8_t, l > r);
      case kOpLtR: BINARY(float, std::uint8_t, l < r);
      case kOpGeR: BINARY(float, std::uint8_t, l >= r);
      case kOpLeR: BINARY(float, std::uint8_t, l <= r);
      case kOpGtB: BINARY(std::uint8_t, std::uint8_t, l > r);
      case kOpLtB: BINARY(std::uint8_t, std::uint8_t, l < r);
      case kOpGeB: BINARY(std::uint8_t, std::uint8_t, l >= r);
      case kOpLeB: BINARY(std::uint8_t, std::uint8_t, l <= r);
      case kOpLdSv:
      case kOpStSv: {
        const std::int16_t n = code16();
        const std::int16_t k = code16();
        // Sized by the largest record a number names; the table keeps n within its field's record.
        std::uint8_t bytes[kDrawingSettingsSize];
        if (n < 0 || n > kDrawingSettingsSize) FAIL(kVmSystemVariableMessage);
        if (op == kOpLdSv) {
          if (!LoadSystemVariable(k, n, bytes)) FAIL(kVmSystemVariableMessage);
          if (n > 0 && !push(bytes, n)) goto fail;
          break;
        }
        if (!SystemVariableSpanValid(k, n)) FAIL(kVmSystemVariableMessage);
        if (sp - n < base) FAIL(kVmStackUnderflowMessage);
        if (n > 0 && !rd(sp - n, n, bytes)) goto fail;
        if (!StoreSystemVariable(k, n, bytes)) FAIL(kVmSystemVariableMessage);
        sp -= n;
        break;
      }
      case kOpEqN:
      case kOpNeN: {
        const std::int32_t n = code16();
        if (n < 0 || !VmRangeValid(sp - 2 * n, 2 * n)) FAIL(kVmAddressMessage);
        noteRead(sp - 2 * n, 2 * n);
        const bool equal = std::memcmp(M + sp - 2 * n, M + sp - n, static_cast<std::size_t>(n)) == 0;
        sp -= 2 * n;
        PUSHV(std::uint8_t, (op == kOpEqN) == equal);
        break;
      }
      case kOpNot: UNARY(std::uint8_t, std::uint8_t, x == 0);
      case kOpJf:
      case kOpJNone:
      case kOpJt: {
        const std::int32_t target = code32();
        std::uint8_t b;
        POP(b);
        if ((op == kOpJf && b == 0) || (op == kOpJt && b != 0)) ip = target;
        break;
      }
      case kOpJmp: ip = code32(); break;
      case kOpJmpS: {
        std::int32_t target;
        POP(target);
        ip = target;
        break;
      }
      case kOpLdInd: {
        const std::int16_t n = code16();
        std::int32_t a;
        POP(a);
        if (!pushBlock(a, n)) goto fail;
        break;
      }
      case kOpLdAbs: {
        const std::int16_t n = code16();
        if (!pushBlock(code32(), n)) goto fail;
        break;
      }
      case kOpStInd: {
        const std::int16_t n = code16();
        std::int32_t a;
        POP(a);
        if (!popBlock(a, n)) goto fail;
        break;
      }
      case kOpStAbs: {
        const std::int16_t n = code16();
        if (!popBlock(code32(), n)) goto fail;
        break;
      }
      case kOpLdLoc:
      case kOpStLoc:
      case kOpLeaLoc: {
        const std::int16_t n = op == kOpLeaLoc ? 4 : code16();
        const std::int16_t level = code16();
        const std::int16_t offset = code16();
        std::int32_t frame;
        if (!frameOf(level, frame)) goto fail;
        const std::int64_t a = static_cast<std::int64_t>(frame) + offset;
        if (op == kOpLeaLoc) {
          PUSHV(std::int32_t, static_cast<std::int32_t>(a));
        } else if (a < 0) {
          FAIL(kVmAddressMessage);
        } else if (!(op == kOpLdLoc ? pushBlock(static_cast<std::int32_t>(a), n)
                                    : popBlock(static_cast<std::int32_t>(a), n))) {
          goto fail;
        }
        break;
      }
      case kOpPush2: PUSHV(std::int16_t, code16()); break;
      case kOpPush4:
      case kOpPush4R:
      case kOpPush4A: PUSHV(std::int32_t, code32()); break;
      case kOpPush1: PUSHV(std::uint8_t, code8()); break;
      case kOpAddOfs: {
        const std::int16_t d = code16();
        std::int32_t a;
        POP(a);
        PUSHV(std::int32_t, static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(d)));
        break;
      }
      case kOpHalt:
        vm.state = kVmHalted;
        go = false;
        break;
      case kOpCall: {
        const std::int32_t target = code32();
        const std::int16_t level = code16();
        std::int32_t link;
        if (!frameOf(level, link)) goto fail;
        PUSH(fp);
        PUSH(link);
        fp = sp;
        PUSH(ip);
        ip = target;
        break;
      }
      case kOpRet:
      case kOpRetV: {
        const std::int32_t n = op == kOpRetV ? code16() : 0;
        const std::int16_t p = code16();
        std::int32_t back, caller;
        if (n < 0 || fp < 8 || !rd(fp, 4, &back) || !rd(fp - 8, 4, &caller)) FAIL(kVmAddressMessage);
        const std::int32_t result = sp - n;
        if (!setStackTop(static_cast<std::int64_t>(fp) - p - 8)) goto fail;
        if (n > 0) {
          if (!move(result, sp, n)) goto fail;
          sp += n;
        }
        ip = back;
        fp = caller;
        if (ip == 0) {
          vm.state = kVmEnded;
          go = false;
        }
        break;
      }
      case kOpAbort: FAIL(kVmAbortMessage);
      case kOpMinI: BINARY(std::int16_t, std::int16_t, std::min(l, r));
      case kOpMove: {
        std::int16_t n;
        std::int32_t to, from;
        POP(n);
        POP(to);
        POP(from);
        std::uint8_t chunk[256];
        // Lowest addresses first in steps of 256, as the machine always copied.
        if (n > 0 && (!VmRangeValid(from, n) || !VmRangeValid(to, n))) FAIL(kVmAddressMessage);
        for (std::int32_t done = 0; done < n; done += 256) {
          const std::int32_t k = std::min<std::int32_t>(256, n - done);
          rd(from + done, k, chunk);
          wr(to + done, k, chunk);
        }
        break;
      }
      case kOpDupN: {
        const std::int16_t n = code16();
        if (n < 0 || !pushBlock(sp - n, n)) FAIL(error ? error : kVmAddressMessage);
        break;
      }
      case kOpAdjSp:
        if (!setStackTop(static_cast<std::int64_t>(sp) + code16())) goto fail;
        break;
      case kOpIndex: {
        const std::int16_t size = code16();
        const std::int16_t offset = code16();
        std::int16_t index, high, low;
        std::int32_t a;
        POP(index);
        POP(high);
        POP(low);
        POP(a);
        if (index < low || index > high) FAIL(kVmIndexMessage);
        const std::int16_t element = VmLow16((static_cast<std::int32_t>(index) - low) * size);
        PUSHV(std::int32_t, static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(element) +
                                                      static_cast<std::uint32_t>(offset)));
        break;
      }
      case kOpLine:
        vm.sourceLine = code16();
        vm.sourceUnit = code16();
        break;
      case kOpSqrt: {
        float x;
        POP(x);
        if (x < 0) FAIL(kVmSqrtMessage);
        PUSHV(float, std::sqrt(x));
        break;
      }
      case kOpSqr: UNARY(float, float, x * x);
      case kOpPowR: {
        float l, r;
        POP(r);
        POP(l);
        if (!(l > 0.0f)) VmArithmeticFault();
        PUSHV(float, static_cast<float>(std::exp2(static_cast<double>(r) * std::log2(static_cast<double>(l)))));
        break;
      }
      case kOpExpR: UNARY(float, float, static_cast<float>(std::exp(static_cast<double>(x))));
      case kOpLnR: {
        float x;
        POP(x);
        if (x <= 0) FAIL(kVmLogMessage);
        PUSHV(float, static_cast<float>(std::log(static_cast<double>(x))));
        break;
      }
      case kOpSinR: UNARY(float, float, static_cast<float>(std::sin(static_cast<double>(x))));
      case kOpCosR: UNARY(float, float, static_cast<float>(std::cos(static_cast<double>(x))));
      case kOpAtanR: UNARY(float, float, static_cast<float>(std::atan(static_cast<double>(x))));
      case kOpRndR: UNARY(float, std::int16_t, VmLow16(VmRealToInt64(std::nearbyint(static_cast<double>(x)))));
      case kOpTruncR: UNARY(float, std::int16_t, VmLow16(VmRealToInt64(std::trunc(static_cast<double>(x)))));
      case kOpI2R: UNARY(std::int16_t, float, static_cast<float>(x));
      case kOpAnglePP:
      case kOpDistPP: {
        std::int32_t a2, a1;
        float p1[3], p2[3];
        POP(a2);
        POP(a1);
        if (!rd(a1, 12, p1) || !rd(a2, 12, p2)) goto fail;
        const double dx = static_cast<double>(p2[0]) - p1[0];
        const double dy = static_cast<double>(p2[1]) - p1[1];
        PUSHV(float, static_cast<float>(op == kOpAnglePP ? std::atan2(dy, dx) : std::hypot(dx, dy)));
        break;
      }
      case kOpPolarPt: {
        std::int32_t out, at;
        float distance, angle, p[3];
        POP(out);
        POP(distance);
        POP(angle);
        POP(at);
        if (!rd(at, 12, p)) goto fail;
        const float q[3] = {static_cast<float>(p[0] + distance * std::cos(static_cast<double>(angle))),
                            static_cast<float>(p[1] + distance * std::sin(static_cast<double>(angle))), p[2]};
        if (!wr(out, 12, q)) goto fail;
        break;
      }
      case kOpYield2002: YIELD(2002);
      case kOpYield2003: YIELD(2003);
      case kOpYield2010: YIELD(2010);
      case kOpYield2004: YIELD(2004);
      case kOpYield2001: YIELD(2001);
      case kOpYield2009: YIELD(2009);
      case kOpYield405: YIELD(405);
      case kOpYield2029: YIELD(2029);
      case kOpYield2022: YIELD(2022);
      case kOpYield2026: YIELD(2026);
      case kOpYield2013: YIELD(2013);
      case kOpYield2005: YIELD(2005);
      case kOpYield2012: YIELD(2012);
      case kOpYield2006: YIELD(2006);
      case kOpYield2011: YIELD(2011);
      case kOpYield2045: YIELD(2045);
      case kOpYield2049: YIELD(2049);
      case kOpShowInput:
      case kOpShowInfo: {
        TVmStrArg s;
        if (!popStr(s)) goto fail;
        save();
        if (op == kOpShowInput) {
          SetInputLineText(text(s).View());
        } else {
          ShowInfoText(text(s).View());
        }
        break;
      }
      case kOpStuffKeys: {
        TVmStrArg s;
        if (!popStr(s)) goto fail;
        for (int i = 0; i < s.length; ++i) {
          if (s.chars[i] != 255) {
            PushKey(s.chars[i]);
          } else if (i + 1 < s.length) {
            PushKey(static_cast<std::int16_t>(s.chars[++i] + 256));
          }
        }
        vm.state = kVmPaused;
        go = false;
        break;
      }
      case kOpStrCat: {
        TVmStrArg src, dest;
        if (!popStr(src) || !popStr(dest)) goto fail;
        const int n = std::max<int>(dest.length, std::min(dest.length + src.length, dest.capacity));
        std::memcpy(dest.chars + dest.length, src.chars, static_cast<std::size_t>(n - dest.length));
        if (!putStr(dest, dest.chars, n)) goto fail;
        break;
      }
      case kOpStrLen: {
        TVmStrArg s;
        if (!popStr(s)) goto fail;
        PUSHV(std::int16_t, s.length);
        break;
      }
      case kOpStrCase: {
        std::uint8_t upper;
        TVmStrArg s;
        POP(upper);
        if (!popStr(s)) goto fail;
        for (int i = 0; i < s.length; ++i) {
          std::uint8_t& c = s.chars[i];
          if ((upper & 1) && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
          if (!(upper & 1) && c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c + 32);
        }
        if (!putStr(s, s.chars, s.length)) goto fail;
        break;
      }
      case kOpStrCopy: {
        TVmStrArg dest, src;
        std::int16_t count, start;
        if (!popStr(dest)) goto fail;
        POP(count);
        POP(start);
        if (!popStr(src)) goto fail;
        if (count > dest.capacity || start < 1) FAIL(kVmStringCopyMessage);
        const int n = start > src.length ? 0 : std::clamp<int>(count, 0, src.length - start + 1);
        if (!putStr(dest, src.chars + (start > src.length ? 0 : start - 1), n)) goto fail;
        break;
      }
      case kOpStrDel: {
        std::int16_t count, start;
        TVmStrArg s;
        POP(count);
        POP(start);
        if (!popStr(s)) goto fail;
        if (s.length == 0 || start < 1 || start + count - 1 > s.length) FAIL(kVmStringDeleteMessage);
        if (count > 0) {
          std::memmove(s.chars + start - 1, s.chars + start - 1 + count, static_cast<std::size_t>(s.length - (start - 1) - count));
          s.length = static_cast<std::uint8_t>(s.length - count);
        }
        if (!putStr(s, s.chars, s.length)) goto fail;
        break;
      }
      case kOpStrIns: {
        std::int16_t position;
        TVmStrArg src, dest;
        POP(position);
        if (!popStr(src) || !popStr(dest)) goto fail;
        if (position < 1 || position > dest.length || dest.length + src.length >= dest.capacity) {
          FAIL(kVmStringInsertMessage);
        }
        std::uint8_t out[256];
        const int at = position - 1;
        std::memcpy(out, dest.chars, static_cast<std::size_t>(at));
        std::memcpy(out + at, src.chars, src.length);
        std::memcpy(out + at + src.length, dest.chars + at, static_cast<std::size_t>(dest.length - at));
        if (!putStr(dest, out, dest.length + src.length)) goto fail;
        break;
      }
      case kOpStrAsg: {
        TVmStrArg src, dest;
        if (!popStr(src) || !popStr(dest)) goto fail;
        if (src.length > dest.capacity) FAIL(kVmStringAssignMessage);
        if (!putStr(dest, src.chars, src.length)) goto fail;
        break;
      }
      case kOpStrCmpN: {
        std::int16_t n;
        TVmStrArg b, a;
        POP(n);
        if (!popStr(b) || !popStr(a)) goto fail;
        bool equal;
        if (n == -1) {
          equal = a.length == b.length && std::memcmp(a.chars, b.chars, a.length) == 0;
        } else {
          // Characters past a string's length count as 0 (popStr cleared them).
          const int k = std::clamp<int>(n, 1, 255);
          equal = std::memcmp(a.chars, b.chars, static_cast<std::size_t>(k)) == 0;
        }
        PUSHV(std::uint8_t, equal);
        break;
      }
      case kOpStrPos: {
        std::int16_t start;
        TVmStrArg textArg, pattern;
        POP(start);
        if (!popStr(textArg) || !popStr(pattern)) goto fail;
        std::int16_t found = 0;
        const std::string_view hay(reinterpret_cast<const char*>(textArg.chars), textArg.length);
        const std::string_view needle(reinterpret_cast<const char*>(pattern.chars), pattern.length);
        const int from = std::max<int>(start, 1) - 1;
        if (!needle.empty() && from < static_cast<int>(hay.size())) {
          const std::size_t at = hay.find(needle, static_cast<std::size_t>(from));
          if (at != std::string_view::npos) found = static_cast<std::int16_t>(at + 1);
        }
        PUSH(found);
        break;
      }
      case kOpStrPad: {
        std::uint8_t fill;
        std::int16_t length;
        TVmStrArg s;
        POP(fill);
        POP(length);
        if (!popStr(s)) goto fail;
        // Never past the variable: what lies behind it belongs to another.
        const int n = std::clamp<int>(length, s.length, std::max<int>(s.length, s.capacity));
        std::memset(s.chars + s.length, fill, static_cast<std::size_t>(n - s.length));
        if (!putStr(s, s.chars, n)) goto fail;
        break;
      }
      case kOpStrIncr: {
        TVmStrArg s;
        if (!popStr(s)) goto fail;
        for (int i = s.length - 1; i >= 0; --i) {
          std::uint8_t& c = s.chars[i];
          if (c < '0' || c > '9') break;
          if (c != '9') {
            ++c;
            break;
          }
          c = '0';
        }
        if (!putStr(s, s.chars, s.length)) goto fail;
        break;
      }
      case kOpI2S: {
        TVmStrArg dest;
        std::int16_t value;
        if (!popStr(dest)) goto fail;
        POP(value);
        const TShortString t = SmallIntToText(value);
        const std::string_view v = t.View();
        if (!putStr(dest, reinterpret_cast<const std::uint8_t*>(v.data()),
                    std::min<int>(static_cast<int>(v.size()), dest.capacity))) {
          goto fail;
        }
        break;
      }
      case kOpLen2S:
      case kOpR2S:
      case kOpAng2S: {
        TVmStrArg dest;
        float value;
        if (!popStr(dest)) goto fail;
        POP(value);
        save();
        TShortString t;
        if (op == kOpLen2S) {
          FormatCurrentLength(t, value);
        } else if (op == kOpAng2S) {
          FormatAngle(t, true, false, value);
        } else {
          t = FloatToText(value);
        }
        const std::string_view v = t.View();
        if (!putStr(dest, reinterpret_cast<const std::uint8_t*>(v.data()),
                    std::min<int>(static_cast<int>(v.size()), dest.capacity))) {
          goto fail;
        }
        break;
      }
      case kOpKeysClear:
        save();
        ClearKeyMenu();
        break;
      case kOpKeyLabel:
      case kOpShowMenuName: {
        TVmStrArg label;
        std::int16_t key = 0;
        if (!popStr(label)) goto fail;
        if (op == kOpKeyLabel) POP(key);
        save();
        // The first 8 characters, padded with blanks.
        std::string padded(reinterpret_cast<const char*>(label.chars), std::min<int>(label.length, 8));
        padded.resize(8, ' ');
        if (op == kOpShowMenuName) {
          ShowMenuName(padded);
        } else if (key >= 1 && key <= kMenuKeys) {
          SetKeyLabelText(key, padded);
        }
        break;
      }
      case kOpKeysShow:
        save();
        RefreshKeyMenu();
        break;
      case kOpB2I: UNARY(std::uint8_t, std::int16_t, x);
      case kOpI2B: UNARY(std::int16_t, std::uint8_t, static_cast<std::uint8_t>(x & 0xFF));
      case kOpDeg2Rad: UNARY(float, float, static_cast<float>(x * std::numbers::pi / 180.0));
      case kOpRad2Deg: UNARY(float, float, static_cast<float>(x * 180.0 / std::numbers::pi));
      case kOpUpCase: UNARY(std::uint8_t, std::uint8_t, x >= 'a' && x <= 'z' ? x - 32 : x);
      case kOpLowCase: UNARY(std::uint8_t, std::uint8_t, x >= 'A' && x <= 'Z' ? x + 32 : x);
      case kOpIsUpper: UNARY(std::uint8_t, std::uint8_t, x >= 'A' && x <= 'Z');
      case kOpIsLower: UNARY(std::uint8_t, std::uint8_t, x >= 'a' && x <= 'z');
      case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 27: case 32: case 33: case 34:
      case 35: case 115: case 116: case 135: case 136: case 137: case 139: case 142: case 143:
      case 144: case 145: case 149: case 184:
        break;
      case kOpDrop8:
      case kOpDrop8b: {
        std::int32_t a, b;
        POP(a);
        POP(b);
        break;
      }
      case kOpFixRec40: {
        std::int32_t a;
        std::int16_t words[3];
        POP(a);
        if (!rd(a, 6, words)) goto fail;
        words[2] = words[0] == 99 && words[1] == 27 ? 101 : 0;
        if (!wr(a + 4, 2, &words[2])) goto fail;
        break;
      }
      case kOpKeyPressed:
        save();
        PUSHV(std::uint8_t, BreakPort().KeyPressed());
        break;
      case kOpDelay: {
        float t;
        POP(t);
        save();
        VmDelay(t);
        break;
      }
      case kOpFOpen: case kOpFCreate: case kOpFClose: case kOpFReadI: case kOpFReadR: case kOpFReadS:
      case kOpFReadB: case kOpFSkipLine: case kOpFWriteI: case kOpFWriteR: case kOpFWriteS: case kOpFWriteB:
      case kOpFNewLine: case kOpFStatus: case kOpFSeek: case kOpFRecSize:
        // The file rows work on the registers as a built-in does.
        save();
        VmFileInstruction(op);
        sp = vm.stackTop;
        readEnd = mem.storePages * kVmPageData;
        writeLo = writeHi = 0;
        if (vm.state != kVmRunning) go = false;
        break;
      case kOpAsinR: {
        float x;
        POP(x);
        const double h = std::numbers::pi / 2;
        const double v = x >= 1.0f ? h : x <= -1.0f ? -h : std::asin(static_cast<double>(x));
        PUSHV(float, static_cast<float>(v));
        break;
      }
      case kOpAcosR: {
        float x;
        POP(x);
        const double h = std::numbers::pi / 2;
        const double v = x >= 1.0f ? h : x <= -1.0f ? -h : std::asin(static_cast<double>(x));
        PUSHV(float, static_cast<float>(h - v));
        break;
      }
      case kOpAngleXY: BINARY(float, float, static_cast<float>(std::atan2(static_cast<double>(r), static_cast<double>(l))));
      case kOpMinR: BINARY(float, float, std::min(l, r));
      case kOpMaxR: BINARY(float, float, std::max(l, r));
      case kOpOrder2: {
        std::int32_t high, low;
        float b, a;
        POP(high);
        POP(low);
        POP(b);
        POP(a);
        const float lo = std::min(a, b), hi = std::max(a, b);
        if (!wr(low, 4, &lo) || !wr(high, 4, &hi)) goto fail;
        break;
      }
      case kOpSplitAddr: {
        std::int32_t low, high, value;
        POP(low);
        POP(high);
        POP(value);
        const std::int16_t h = VmLow16(static_cast<std::uint32_t>(value) >> 16), l = VmLow16(value);
        if (!wr(high, 2, &h) || !wr(low, 2, &l)) goto fail;
        break;
      }
      case kOpIsNil:
      case kOpIsNil2: {
        std::int32_t a;
        POP(a);
        // The block in the low word, the offset in the high one, as stored.
        TEntityAddress address;
        address.block = VmLow16(a);
        address.offset = VmLow16(static_cast<std::uint32_t>(a) >> 16);
        PUSHV(std::uint8_t, IsNilAddress(address));
        break;
      }
      case kOpS2I:
      case kOpS2R: {
        std::int32_t target;
        TVmStrArg s;
        POP(target);
        if (!popStr(s)) goto fail;
        bool parsed = false;
        if (op == kOpS2I) {
          std::int16_t v = 0;
          parsed = ParseSmallInt(text(s).View(), v) == 0;
          if (parsed && !wr(target, 2, &v)) goto fail;
        } else {
          float v = 0;
          parsed = ParseSingle(text(s).View(), v) == 0;
          if (parsed && !wr(target, 4, &v)) goto fail;
        }
        PUSHV(std::uint8_t, parsed);
        break;
      }
      case kOpSetNil: {
        std::int32_t target;
        POP(target);
        TEntityAddress nil;
        SetNilAddress(nil);
        const std::int16_t words[2] = {nil.block, nil.offset};
        if (!wr(target, 4, words)) goto fail;
        break;
      }
      case kOpLayerMakeCurrent: {
        std::int32_t a;
        POP(a);
        if (VmIsDrawingLayer(VmAddressOf(a))) MakeLayerCurrent(VmAddressOf(a), false);
        break;
      }
      case kOpGdClose:
      case kOpGdOpen:
        // The driver is closed and opened once each: a second close or open of the same device is
        // the driver's undefined case, and a macro may well pair them badly.
        if (op == kOpGdClose && Sys().graphicsOpen) CloseGraphicsDevice();
        if (op == kOpGdOpen && !Sys().graphicsOpen) OpenGraphicsDevice();
        break;
      case kOpWorldToScreen: {
        std::int32_t sxAt, syAt;
        float x, y;
        POP(syAt);
        POP(sxAt);
        POP(y);
        POP(x);
        std::int16_t sx, sy;
        VmWorldToScreen(x, y, sx, sy);
        if (!wr(sxAt, 2, &sx) || !wr(syAt, 2, &sy)) goto fail;
        break;
      }
      case kOpLayerCloseGroup: VmCloseLayerGroup(); break;
      case kOpShowLayerStatus: VmShowLayerStatus(); break;
      case kOpLayerCurrent: PUSHV(std::int32_t, VmAddressValue(DrawingSettings().CurrentLayer())); break;
      case kOpLayerFirst: PUSHV(std::int32_t, VmAddressValue(DrawingState().firstLayer)); break;
      case kOpLayerName: {
        TVmStrArg dest;
        std::int32_t a;
        if (!popStr(dest)) goto fail;
        POP(a);
        std::string name;
        if (!VmLayerName(VmAddressOf(a), name)) break;
        const int n = std::min<int>(static_cast<int>(name.size()), dest.capacity);
        if (!putStr(dest, reinterpret_cast<const std::uint8_t*>(name.data()), n)) goto fail;
        break;
      }
      case kOpLayerRename: {
        TVmStrArg s;
        std::int32_t a;
        if (!popStr(s)) goto fail;
        POP(a);
        VmRenameLayer(VmAddressOf(a), std::string_view(reinterpret_cast<const char*>(s.chars), s.length));
        break;
      }
      case kOpLayerVisible: {
        std::int32_t a;
        POP(a);
        PUSHV(std::uint8_t, VmIsDrawingLayer(VmAddressOf(a)) && IsLayerVisible(VmAddressOf(a)));
        break;
      }
      case kOpLayerNext: {
        std::int32_t a;
        POP(a);
        TEntityAddress next;
        PUSHV(std::int32_t, VmNextLayer(VmAddressOf(a), next) ? VmAddressValue(next) : 0);
        break;
      }
      case kOpSetClear:
      case kOpSetCount: {
        std::int16_t set;
        POP(set);
        const bool valid = set >= 0 && set < kSelectionSetCount;
        if (op == kOpSetCount) {
          PUSHV(std::int16_t, valid ? VmLow16(SelectionSetCount(set)) : 0);
        } else if (valid) {
          ClearSelectionSet(set);
        }
        break;
      }
      case kOpDrawingName: {
        TVmStrArg dest;
        if (!popStr(dest)) goto fail;
        const std::string_view name = Sys().drawingName.View();
        const int n = std::min<int>({static_cast<int>(name.size()), 8, dest.capacity});
        if (!putStr(dest, reinterpret_cast<const std::uint8_t*>(name.data()), n)) goto fail;
        break;
      }
      // ---- Entity records, filters, set membership: vm_entity_rows ----
      // Each row is called with the registers saved; what it answers is pushed here.
#define ROW(call)               \
  {                             \
    save();                     \
    if ((error = (call)) != 0) goto fail; \
  }
      case kOpEntUpdate:
      case kOpEntDelete:
      case kOpEntAdd:
      case kOpEntGroupStart:
      case kOpSetRemoveAll: {
        std::int32_t rec;
        POP(rec);
        ROW(op == kOpEntUpdate   ? VmUpdateEntity(rec)
            : op == kOpEntDelete ? VmDeleteEntity(rec)
            : op == kOpEntAdd    ? VmAddEntity(rec)
            : op == kOpEntGroupStart ? VmReadGroupStart(rec)
                                     : VmSetRemoveAll(rec));
        break;
      }
      case kOpEntDraw: {
        std::int16_t mode;
        std::int32_t rec;
        POP(mode);
        POP(rec);
        ROW(VmDrawEntity(rec, mode));
        break;
      }
      case kOpEntPick: {
        std::uint8_t flag;
        std::int32_t filter, rec;
        float x, y;
        POP(flag);
        POP(filter);
        POP(y);
        POP(x);
        POP(rec);
        bool found = false;
        ROW(VmPickEntity(rec, x, y, filter, (flag & 1) != 0, found));
        PUSHV(std::uint8_t, found);
        break;
      }
      case kOpEntMove: {
        float dx, dy, dz;
        std::int32_t rec;
        POP(dz);
        POP(dy);
        POP(dx);
        POP(rec);
        ROW(VmMoveEntity(rec, TVec3{dx, dy, dz}));
        break;
      }
      case kOpFilterFirst: {
        std::int32_t filter, address = 0;
        POP(filter);
        ROW(VmFilterFirst(filter, address));
        PUSH(address);
        break;
      }
      case kOpFilterNext: {
        std::int32_t filter, rec, address = 0;
        POP(filter);
        POP(rec);
        ROW(VmFilterNext(rec, filter, address));
        PUSH(address);
        break;
      }
      case kOpEntRead: {
        std::int32_t address, rec;
        POP(address);
        POP(rec);
        bool found = false;
        ROW(VmReadEntity(rec, address, found));
        PUSHV(std::uint8_t, found);
        break;
      }
      case kOpFilterInit:
      case kOpFilterInitAll:
      case kOpFilterLayerEnd: {
        std::int32_t filter;
        POP(filter);
        ROW(op == kOpFilterLayerEnd ? VmFilterStopAtLayerEnd(filter) : VmFilterInit(filter, op == kOpFilterInitAll));
        break;
      }
      case kOpFilterScope:
      case kOpFilterType:
      case kOpFilterSet: {
        std::int16_t word;
        std::int32_t filter;
        POP(word);
        POP(filter);
        ROW(op == kOpFilterScope  ? VmFilterScope(filter, word)
            : op == kOpFilterType ? VmFilterType(filter, word)
                                  : VmFilterSet(filter, word));
        break;
      }
      case kOpFilterLayer:
      case kOpFilterChain:
      case kOpFilterGroup:
      case kOpFilterSymbol: {
        std::int32_t value, filter;
        POP(value);
        POP(filter);
        ROW(op == kOpFilterLayer   ? VmFilterLayer(filter, value)
            : op == kOpFilterChain ? VmFilterChain(filter, value)
            : op == kOpFilterGroup ? VmFilterGroup(filter, value)
                                   : VmFilterSymbol(filter, value));
        break;
      }
      case kOpFilterWindow: {
        float x1, y1, x2, y2;
        std::int32_t filter;
        POP(y2);
        POP(x2);
        POP(y1);
        POP(x1);
        POP(filter);
        ROW(VmFilterWindow(filter, x1, y1, x2, y2));
        break;
      }
      case kOpFilterAttr: {
        TVmStrArg name;
        std::int32_t filter;
        if (!popStr(name)) goto fail;
        POP(filter);
        ROW(VmFilterAttribute(filter, std::string_view(reinterpret_cast<const char*>(name.chars), name.length)));
        break;
      }
      case kOpSetAdd:
      case kOpSetRemove:
      case kOpSetHas: {
        std::int32_t rec;
        std::int16_t set;
        POP(rec);
        POP(set);
        bool answer = false;
        if (op == kOpSetAdd) {
          ROW(VmSetAdd(set, rec));
          break;
        }
        ROW(op == kOpSetRemove ? VmSetRemove(set, rec, answer) : VmSetHas(set, rec, answer));
        PUSHV(std::uint8_t, answer);
        break;
      }
      case kOpEntNear: {
        float distance;
        std::int32_t point, rec;
        POP(distance);
        POP(point);
        POP(rec);
        bool near = false;
        ROW(VmEntityNear(rec, point, distance, near));
        PUSHV(std::uint8_t, near);
        break;
      }
      case kOpShowScaleStatus:
        save();
        VmShowScaleStatus();
        break;
#undef ROW
      case kOpCallA:
      case kOpCallB:
      case kOpCallC: {
        // The row byte is fetched as an opcode is, under the same bound.
        if (ip > kVmStackLimit) FAIL(kVmAddressMessage);
        const std::uint8_t row = code8();
        save();
        if (!CallBuiltin(static_cast<TBuiltinTable>(op - kOpCallA), row, run)) FAIL(kVmNoEntryMessage);
        // The row worked on the registers and may have noted pages of its own.
        ip = vm.ip;
        sp = vm.stackTop;
        fp = vm.fp;
        readEnd = mem.storePages * kVmPageData;
        writeLo = writeHi = 0;
        if (vm.state != kVmRunning || run.result != 0) go = false;
        break;
      }
      default:
        // 229 and every byte above 230.
        FAIL(kVmNoEntryMessage);
    }
  }
  } catch (...) {
    save();
    throw;
  }
  save();
  return;
fail:
  save();
  VmError(error);
#undef POP
#undef PUSH
#undef PUSHV
#undef FAIL
#undef BINARY
#undef UNARY
#undef YIELD
}
#undef KV_VM_INLINE

}  // namespace kv
