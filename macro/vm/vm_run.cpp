// The run loop (its body is vm_run_loop.inc, compiled here twice: threaded and switched), the
// instruction step and the break poll.
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>

// The threaded loop's labels taken as values and its computed gotos are GCC's and Clang's own, chosen
// at build time for their speed: their pedantic warnings say nothing new in this file.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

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
#include "macro/vm/vm_fused.h"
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

// The iterations of a for loop whose body is one fused o2 := o2 + o * k2 (vm_fused_handlers.inc),
// in a function of their own: inside the loop's function the compiler keeps their values in
// memory. s and v are the sum and the counter; what the last iteration leaves comes back.
struct TVmSumLoop {
  float s;
  float product;
  std::int64_t budget;
  std::int16_t v;
  bool again;
};
[[gnu::noinline]] TVmSumLoop VmRunSumLoop(float s, std::int16_t v, float k2, std::int16_t k3, std::uint8_t test,
                                          std::int16_t bound, std::int64_t budget) {
  float product = 0;
  bool again = true;
  do {
    product = static_cast<float>(v) * k2;
    s = s + product;
    v = VmLow16(v + k3);
    again = test == kOpFusedGtIJf   ? v > bound
            : test == kOpFusedLtIJf ? v < bound
            : test == kOpFusedGeIJf ? v >= bound
                                    : v <= bound;
    budget -= 16;
  } while (again && budget >= 16);
  return TVmSumLoop{s, product, budget, v, again};
}

int VmStringCapacity(std::int16_t upper, std::int16_t lower) { return std::clamp(upper - lower, 0, 255); }

// A string variable of the machine: its address and capacity, and the text read at the address.
struct TVmStrArg {
  std::int32_t address = 0;
  int capacity = 0;
  std::uint8_t length = 0;
  std::uint8_t chars[256] = {};
};

}  // namespace

// Direct threading needs the compiler's computed goto (GCC and Clang have it); elsewhere the switch
// loop is the only one.
#if defined(__GNUC__)
#define KV_VM_HAS_THREADED 1
#else
#define KV_VM_HAS_THREADED 0
#endif

#if KV_VM_HAS_THREADED
namespace {

// The run loop's state a lean stretch takes over and hands back (vm_run_loop.inc names each).
struct TVmLean {
  std::int64_t left;
  std::int32_t ip, sp, fp, base, limit;
  std::int32_t readEnd;
  std::uint32_t fetchEnd;
  std::int32_t writePage, otherPage;
  const std::uint8_t* D;
  std::uint32_t decodedEnd, decodeLimit;
  std::int16_t error;
  std::uint8_t op;
};
// How a lean stretch ends: on an opcode it has no handler for (fetched and counted, in op), at the
// end of the loop's stretch, at a fetch outside the decoded copy and the code it grows over, or at
// an error.
enum TVmLeanExit : std::uint8_t { kVmLeanDispatch, kVmLeanStretchEnd, kVmLeanFetchPlain, kVmLeanFail };

// The lean loop's dispatch table: each byte's handler, other for the bytes it has none for.
struct TVmLeanTable {
  const void* at[256];
};
TVmLeanTable MakeLeanTable(const void* other, std::initializer_list<std::pair<std::uint8_t, const void*>> handlers) {
  TVmLeanTable t;
  std::fill(std::begin(t.at), std::end(t.at), other);
  for (const auto& [op, handler] : handlers) t.at[op] = handler;
  return t;
}

// The handlers of an entity walk's loop (its stack, its variables at fixed addresses, its jumps,
// ENTREAD and FILTERNEXT), run with the loop's state in registers: inside the run loop's function
// of some 250 handlers the compiler keeps that state in memory, which cost a walk's step some 800
// instructions. Each handler does to the byte what the loop's own does, checks, page notes and
// errors alike; on any other opcode control goes back to the loop. Entered from the threaded
// loop's ENTREAD and FILTERNEXT with that opcode fetched.
[[gnu::noinline]] TVmLeanExit VmRunLean(TVmLean& s, TVmMemory& mem, TVmRegisters& vm) {
  std::uint8_t* const M = mem.image;
  const std::uint8_t* D = s.D;
  std::uint32_t decodedEnd = s.decodedEnd;
  const std::uint32_t decodeLimit = s.decodeLimit;
  const std::int32_t base = s.base, limit = s.limit, fp = s.fp;
  std::int64_t left = s.left;
  std::int32_t ip = s.ip, sp = s.sp;
  std::int32_t readEnd = s.readEnd;
  std::uint32_t fetchEnd = s.fetchEnd;
  std::int32_t writePage = s.writePage, otherPage = s.otherPage;
  std::int16_t error = 0;
  std::uint8_t op = s.op;
  TVmLeanExit exit;
  constexpr std::int32_t kNoPage = -(1 << 30);

  auto refreshReadEnd = [&]() KV_VM_INLINE {
    readEnd = mem.storePages * kVmPageData;
    fetchEnd = static_cast<std::uint32_t>(std::min(readEnd, kVmStackLimit + 1));
  };
  auto withinPage = [](std::int32_t a, std::int32_t n, std::int32_t page) KV_VM_INLINE {
    return n <= kVmPageData && static_cast<std::uint32_t>(a - page) <= static_cast<std::uint32_t>(kVmPageData - n);
  };
  auto save = [&]() KV_VM_INLINE {
    vm.ip = ip;
    vm.stackTop = sp;
    vm.fp = fp;
  };
  auto noteRead = [&](std::int32_t a, std::int32_t n) KV_VM_INLINE {
    if (a + n > readEnd) [[unlikely]] {
      VmNoteRead(mem, a, n);
      refreshReadEnd();
    }
  };
  auto noteWrite = [&](std::int32_t a, std::int32_t n) KV_VM_INLINE {
    if (withinPage(a, n, writePage)) [[likely]] return;
    if (withinPage(a, n, otherPage)) return;
    VmNoteWrite(mem, a, n);
    refreshReadEnd();
    const std::int32_t page = a / kVmPageData * kVmPageData;
    if (VmPageWatched(mem, page)) [[unlikely]] return;
    otherPage = writePage;
    writePage = page;
  };
  auto dropWatchedPages = [&]() KV_VM_INLINE {
    if (!mem.watching) return;
    if (VmPageWatched(mem, writePage)) writePage = kNoPage;
    if (VmPageWatched(mem, otherPage)) otherPage = kNoPage;
  };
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
    if (static_cast<std::uint32_t>(a) < decodedEnd) [[unlikely]] VmDecodedWritten(mem, a, n);
    return true;
  };
  auto move = [&](std::int32_t from, std::int32_t to, std::int32_t n) KV_VM_INLINE -> bool {
    if (!VmRangeValid(from, n) || !VmRangeValid(to, n)) [[unlikely]] {
      error = kVmAddressMessage;
      return false;
    }
    noteRead(from, n);
    noteWrite(to, n);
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
    if (static_cast<std::uint32_t>(to) < decodedEnd) [[unlikely]] VmDecodedWritten(mem, to, n);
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

  // The stack top's window: a push of up to 4 bytes at x within [winLo, winHi], or a pop of up to
  // 4 bytes at x + 1, passes every check the loop makes (below the limit, within the space, on a
  // kept page, above the decoded copy; above the base, below readEnd) without a side effect, so a
  // handler checks only that its places lie in the window. Outside it, and after every slow path,
  // the handler runs the checks one by one as the loop does and the window is worked out again.
  std::int32_t winLo = 1, winHi = 0;
  auto reWindow = [&]() KV_VM_INLINE {
    const std::int32_t page = withinPage(sp, 4, writePage)   ? writePage
                              : withinPage(sp, 4, otherPage) ? otherPage
                                                             : kNoPage;
    if (page == kNoPage) {
      winLo = 1;
      winHi = 0;
      return;
    }
    const std::int32_t copyEnd = static_cast<std::int32_t>(std::min<std::uint32_t>(decodedEnd, kVmSpaceSize));
    winLo = std::max(std::max(base, 4), std::max(page, copyEnd));
    winHi = std::min(std::min(readEnd - 1, limit - 1), std::min(kVmSpaceSize - 4, page + kVmPageData - 4));
  };
  auto inWindow = [&](std::int32_t low, std::int32_t high) KV_VM_INLINE { return low >= winLo && high <= winHi; };
  // After a row: the pages it made watched are no longer kept.
  auto afterRow = [&]() KV_VM_INLINE {
    if (!mem.watching) return;
    const std::int32_t w = writePage, o = otherPage;
    dropWatchedPages();
    if (w != writePage || o != otherPage) reWindow();
  };
  reWindow();
  // A fetch from code the copy may grow over: as the loop's own fetch outside the copy does it.
  auto extendDecoded = [&]() KV_VM_INLINE {
    VmExtendDecoded(mem, ip);
    D = mem.decoded.data();
    decodedEnd = static_cast<std::uint32_t>(mem.decodedEnd);
    op = D[ip++];
    if (op >= kVmOpcodeCount) op = kOpNoEntry;
    reWindow();
  };

  static const TVmLeanTable kLean =
      MakeLeanTable(&&other, {{kOpAddI, &&addI}, {kOpSubI, &&subI}, {kOpGtI, &&gtI}, {kOpLtI, &&ltI},
                              {kOpGeI, &&geI}, {kOpLeI, &&leI}, {kOpJf, &&jf}, {kOpJNone, &&jNone},
                              {kOpJt, &&jt}, {kOpJmp, &&jmp}, {kOpLdAbs, &&ldAbs}, {kOpStAbs, &&stAbs},
                              {kOpPush2, &&push2}, {kOpPush4, &&push4}, {kOpPush4R, &&push4}, {kOpPush4A, &&push4},
                              {kOpPush1, &&push1}, {kOpFilterNext, &&filterNext}, {kOpEntRead, &&entRead},
                              {kOpFusedEntReadJf, &&fusedEntRead}, {kOpFusedIncAbs, &&fusedIncAbs},
                              {kOpFusedFilterNextSt, &&fusedFilterNext},
                              {kOpFusedFilterNextStJmp, &&fusedFilterNext}});

#define LEAN_NEXT                                                     \
  do {                                                                \
    if (--left < 0) [[unlikely]] {                                    \
      exit = kVmLeanStretchEnd;                                       \
      goto out;                                                       \
    }                                                                 \
    if (static_cast<std::uint32_t>(ip) >= decodedEnd) [[unlikely]] { \
      if (static_cast<std::uint32_t>(ip) >= decodeLimit) {            \
        exit = kVmLeanFetchPlain;                                     \
        goto out;                                                     \
      }                                                               \
      extendDecoded();                                                \
      goto* kLean.at[op];                                             \
    }                                                                 \
    op = D[ip++];                                                     \
    goto* kLean.at[op];                                               \
  } while (false)
#define LEAN_FAIL       \
  {                     \
    exit = kVmLeanFail; \
    goto out;           \
  }
#define LEAN_POP(v) \
  if (!pop(&(v), sizeof(v))) LEAN_FAIL
#define LEAN_PUSHV(T, expr)                         \
  {                                                 \
    T pushed_ = (expr);                             \
    if (!push(&pushed_, sizeof(pushed_))) LEAN_FAIL \
  }
  // Two 16-bit values popped, one R pushed where the first was.
#define LEAN_BINARY(R, expr)                          \
  if (inWindow(sp - 4, sp - 1)) [[likely]] {              \
    std::int16_t l, r;                                \
    std::memcpy(&r, M + sp - 2, 2);                   \
    std::memcpy(&l, M + sp - 4, 2);                   \
    const R v = (expr);                               \
    sp -= 4;                                          \
    std::memcpy(M + sp, &v, sizeof v);                \
    sp += static_cast<std::int32_t>(sizeof v);        \
  } else {                                            \
    std::int16_t l, r;                                \
    LEAN_POP(r);                                      \
    LEAN_POP(l);                                      \
    LEAN_PUSHV(R, expr);                              \
    reWindow();                                       \
  }                                                   \
  LEAN_NEXT
  // An operand of type T pushed.
#define LEAN_PUSHK(T, code)                              \
  if (ip + static_cast<std::int32_t>(sizeof(T)) <= readEnd && inWindow(sp, sp)) [[likely]] { \
    T v;                                                 \
    std::memcpy(&v, M + ip, sizeof v);                   \
    std::memcpy(M + sp, &v, sizeof v);                   \
    ip += static_cast<std::int32_t>(sizeof v);           \
    sp += static_cast<std::int32_t>(sizeof v);           \
  } else {                                               \
    LEAN_PUSHV(T, code());                               \
    reWindow();                                          \
  }                                                      \
  LEAN_NEXT

  goto* kLean.at[op];
addI:
  LEAN_BINARY(std::int16_t, VmLow16(l + r));
subI:
  LEAN_BINARY(std::int16_t, VmLow16(l - r));
gtI:
  LEAN_BINARY(std::uint8_t, l > r);
ltI:
  LEAN_BINARY(std::uint8_t, l < r);
geI:
  LEAN_BINARY(std::uint8_t, l >= r);
leI:
  LEAN_BINARY(std::uint8_t, l <= r);
  // A conditional jump: its target, the byte popped, and whether that byte jumps (J is the test of
  // the popped byte b).
#define LEAN_JUMP(J)                                                   \
  if (ip + 4 <= readEnd && inWindow(sp - 1, sp - 1)) [[likely]] {     \
    std::int32_t target;                                               \
    std::memcpy(&target, M + ip, 4);                                   \
    ip += 4;                                                           \
    const std::uint8_t b = M[--sp];                                    \
    if (J) ip = target;                                                \
  } else {                                                             \
    const std::int32_t target = code32();                              \
    std::uint8_t b;                                                    \
    LEAN_POP(b);                                                       \
    if (J) ip = target;                                                \
    reWindow();                                                        \
  }                                                                    \
  LEAN_NEXT
jf:
  LEAN_JUMP(b == 0);
jt:
  LEAN_JUMP(b != 0);
jNone:
  LEAN_JUMP(false && b);
#undef LEAN_JUMP
jmp:
  ip = code32();
  LEAN_NEXT;
ldAbs: {
  std::int16_t n;
  std::int32_t a;
  std::memcpy(&n, M + ip, 2);
  std::memcpy(&a, M + ip + 2, 4);
  if (ip + 6 <= readEnd && inWindow(sp, sp) && (n == 4 || n == 2) &&
      static_cast<std::uint32_t>(a) <= static_cast<std::uint32_t>(readEnd - n)) [[likely]] {
    ip += 6;
    if (n == 4) {
      std::uint32_t v;
      std::memcpy(&v, M + a, 4);
      std::memcpy(M + sp, &v, 4);
    } else {
      std::uint16_t v;
      std::memcpy(&v, M + a, 2);
      std::memcpy(M + sp, &v, 2);
    }
    sp += n;
    LEAN_NEXT;
  }
  n = code16();
  if (!pushBlock(code32(), n)) LEAN_FAIL
  reWindow();
  LEAN_NEXT;
}
stAbs: {
  std::int16_t n;
  std::int32_t a;
  std::memcpy(&n, M + ip, 2);
  std::memcpy(&a, M + ip + 2, 4);
  if (ip + 6 <= readEnd && inWindow(sp - 1, sp - 1) && (n == 4 || n == 2) && VmRangeValid(a, n) &&
      (withinPage(a, n, writePage) || withinPage(a, n, otherPage)) &&
      static_cast<std::uint32_t>(a) >= decodedEnd) [[likely]] {
    ip += 6;
    sp -= n;
    if (n == 4) {
      std::uint32_t v;
      std::memcpy(&v, M + sp, 4);
      std::memcpy(M + a, &v, 4);
    } else {
      std::uint16_t v;
      std::memcpy(&v, M + sp, 2);
      std::memcpy(M + a, &v, 2);
    }
    LEAN_NEXT;
  }
  n = code16();
  if (!popBlock(code32(), n)) LEAN_FAIL
  reWindow();
  LEAN_NEXT;
}
push2:
  LEAN_PUSHK(std::int16_t, code16);
push4:
  LEAN_PUSHK(std::int32_t, code32);
push1:
  LEAN_PUSHK(std::uint8_t, code8);
filterNext: {
  std::int32_t filter, rec, address = 0;
  if (inWindow(sp - 8, sp - 1)) [[likely]] {
    std::memcpy(&filter, M + sp - 4, 4);
    std::memcpy(&rec, M + sp - 8, 4);
    sp -= 8;
  } else {
    LEAN_POP(filter);
    LEAN_POP(rec);
    reWindow();
  }
  save();
  error = VmFilterNextIn(mem, rec, filter, address);
  afterRow();
  if (error != 0) LEAN_FAIL
  if (inWindow(sp, sp)) [[likely]] {
    std::memcpy(M + sp, &address, 4);
    sp += 4;
  } else {
    LEAN_PUSHV(std::int32_t, address);
    reWindow();
  }
  LEAN_NEXT;
}
entRead: {
  std::int32_t address, rec;
  if (inWindow(sp - 8, sp - 1)) [[likely]] {
    std::memcpy(&address, M + sp - 4, 4);
    std::memcpy(&rec, M + sp - 8, 4);
    sp -= 8;
  } else {
    LEAN_POP(address);
    LEAN_POP(rec);
    reWindow();
  }
  bool found = false;
  save();
  error = VmReadEntityIn(mem, rec, address, found);
  afterRow();
  if (error != 0) LEAN_FAIL
  if (inWindow(sp, sp)) [[likely]] {
    M[sp++] = found;
  } else {
    LEAN_PUSHV(std::uint8_t, found);
    reWindow();
  }
  LEAN_NEXT;
}
  // The walk's fused shapes (vm_fused.h). Each runs its plain instructions' effects in their order,
  // byte for byte, under one check of the stack's window, the code's bytes and the budget for the
  // whole shape; where that check fails its first plain instruction runs instead. A row inside a
  // shape may write over the shape's own bytes: the copy then no longer holds the shape, and the
  // instructions after the row are fetched and run one by one, as they would be unfused.
#define LEAN_PLAIN        \
  {                       \
    op = M[ip - 1];       \
    goto* kLean.at[op];   \
  }
fusedEntRead: {
  // PUSH4 r; LDABS 4, a; ENTREAD; JF t: IP is past the shape's first byte.
  const std::int32_t at = ip - 1;
  std::int32_t rec, a;
  std::memcpy(&rec, M + ip, 4);
  std::memcpy(&a, M + ip + 7, 4);
  if (left < 3 || at + 18 > readEnd || !inWindow(sp, sp + 7) ||
      static_cast<std::uint32_t>(a) > static_cast<std::uint32_t>(readEnd - 4)) [[unlikely]] {
    LEAN_PLAIN
  }
  std::memcpy(M + sp, &rec, 4);
  std::uint32_t v;
  std::memcpy(&v, M + a, 4);
  std::memcpy(M + sp + 4, &v, 4);
  std::int32_t address;
  std::memcpy(&address, M + sp + 4, 4);
  std::memcpy(&rec, M + sp, 4);
  ip = at + 13;
  left -= 2;
  bool found = false;
  save();
  error = VmReadEntityIn(mem, rec, address, found);
  afterRow();
  if (error != 0) LEAN_FAIL
  if (inWindow(sp, sp)) [[likely]] {
    M[sp++] = found;
  } else {
    LEAN_PUSHV(std::uint8_t, found);
    reWindow();
  }
  if (D[at] != kOpFusedEntReadJf) [[unlikely]] LEAN_NEXT;
  --left;
  ip = at + 14;
  goto jf;
}
fusedIncAbs: {
  // LDABS 2, a; PUSH2 k; ADDI; STABS 2, a.
  const std::int32_t at = ip - 1;
  std::int32_t a;
  std::int16_t k;
  std::memcpy(&a, M + ip + 2, 4);
  std::memcpy(&k, M + ip + 7, 2);
  if (left < 3 || at + 18 > readEnd || !inWindow(sp, sp + 3) ||
      static_cast<std::uint32_t>(a) > static_cast<std::uint32_t>(readEnd - 2) ||
      !(withinPage(a, 2, writePage) || withinPage(a, 2, otherPage)) ||
      static_cast<std::uint32_t>(a) < decodedEnd) [[unlikely]] {
    LEAN_PLAIN
  }
  std::int16_t l, r;
  std::memcpy(&l, M + a, 2);
  std::memcpy(M + sp, &l, 2);
  std::memcpy(M + sp + 2, &k, 2);
  std::memcpy(&l, M + sp, 2);
  std::memcpy(&r, M + sp + 2, 2);
  const std::int16_t sum = VmLow16(l + r);
  std::memcpy(M + sp, &sum, 2);
  std::memcpy(M + a, M + sp, 2);
  ip = at + 18;
  left -= 3;
  LEAN_NEXT;
}
fusedFilterNext: {
  // PUSH4 r; PUSH4 f; FILTERNEXT; STABS 4, a (and JMP t).
  const std::int32_t at = ip - 1;
  const std::uint8_t shape = op;
  const bool jump = shape == kOpFusedFilterNextStJmp;
  std::int32_t rec, filter, address = 0;
  std::memcpy(&rec, M + ip, 4);
  std::memcpy(&filter, M + ip + 5, 4);
  if (left < (jump ? 4 : 3) || at + (jump ? 23 : 18) > readEnd || !inWindow(sp, sp + 7)) [[unlikely]] LEAN_PLAIN
  std::memcpy(M + sp, &rec, 4);
  std::memcpy(M + sp + 4, &filter, 4);
  std::memcpy(&filter, M + sp + 4, 4);
  std::memcpy(&rec, M + sp, 4);
  ip = at + 11;
  left -= 2;
  save();
  error = VmFilterNextIn(mem, rec, filter, address);
  afterRow();
  if (error != 0) LEAN_FAIL
  if (inWindow(sp, sp)) [[likely]] {
    std::memcpy(M + sp, &address, 4);
    sp += 4;
  } else {
    LEAN_PUSHV(std::int32_t, address);
    reWindow();
  }
  if (D[at] != shape) [[unlikely]] LEAN_NEXT;
  --left;
  ip = at + 12;
  std::int32_t a;
  std::memcpy(&a, M + at + 14, 4);
  if (!(at + 18 <= readEnd && inWindow(sp - 1, sp - 1) && VmRangeValid(a, 4) &&
        (withinPage(a, 4, writePage) || withinPage(a, 4, otherPage)) &&
        static_cast<std::uint32_t>(a) >= decodedEnd)) [[unlikely]] {
    goto stAbs;
  }
  sp -= 4;
  std::memcpy(M + a, M + sp, 4);
  ip = at + 18;
  if (!jump || at + 23 > readEnd) LEAN_NEXT;
  --left;
  std::memcpy(&ip, M + at + 19, 4);
  LEAN_NEXT;
}
#undef LEAN_PLAIN
#undef LEAN_NEXT
#undef LEAN_FAIL
#undef LEAN_POP
#undef LEAN_PUSHV
#undef LEAN_BINARY
#undef LEAN_PUSHK
other:
  // The opcode this loop has no handler for, fetched and counted, as the fetch left it.
  exit = kVmLeanDispatch;
  op = D[ip - 1];
out:
  s.left = left;
  s.ip = ip;
  s.sp = sp;
  s.readEnd = readEnd;
  s.fetchEnd = fetchEnd;
  s.writePage = writePage;
  s.otherPage = otherPage;
  s.D = D;
  s.decodedEnd = decodedEnd;
  s.error = error;
  s.op = op;
  return exit;
}

}  // namespace
#endif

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


#if KV_VM_HAS_THREADED
#define KV_VM_THREADED 1
#define KV_VM_RUN_LOOP VmRunThreaded
#include "macro/vm/vm_run_loop.inc"
#undef KV_VM_RUN_LOOP
#undef KV_VM_THREADED
#endif

#define KV_VM_THREADED 0
#define KV_VM_RUN_LOOP VmRunSwitched
#include "macro/vm/vm_run_loop.inc"
#undef KV_VM_RUN_LOOP
#undef KV_VM_THREADED

bool& VmThreadedDispatch() {
  static bool threaded = KV_VM_HAS_THREADED != 0;
  return threaded;
}

void VmRun(TVmRun& run, std::int64_t budget) {
#if KV_VM_HAS_THREADED
  if (VmThreadedDispatch()) {
    VmRunThreaded(run, budget);
    return;
  }
#endif
  VmRunSwitched(run, budget);
}
#undef KV_VM_INLINE

}  // namespace kv
