// The run loop (its body is vm_run_loop.inc, compiled here twice: threaded and switched), the
// instruction step and the break poll.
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

// Direct threading needs the compiler's computed goto (GCC and Clang have it); elsewhere the switch
// loop is the only one.
#if defined(__GNUC__)
#define KV_VM_HAS_THREADED 1
#else
#define KV_VM_HAS_THREADED 0
#endif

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
