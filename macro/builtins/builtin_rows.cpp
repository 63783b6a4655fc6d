/*
 * Serves small built-ins of table A as plain functions that take their operands from the machine's
 * stack and push their answer back there. Registration binds each function to its row number
 * together with a signature, which has to state exactly what the function pops and pushes. Where
 * an operand is popped, nothing is pushed unless the pop succeeded.
 */
#include "macro/builtins/builtin_rows.h"

#include <cstdint>

#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/redraw.h"
#include "foundation/modes/function_keys.h"
#include "foundation/ports/engine.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/vm/vm_machine.h"
#include "shell/tool_windows/status_window_state.h"
#include "shell/tool_windows/switches_window_state.h"

namespace kv {
namespace {

void BuiltinNoOp() {}

void FunctionKeyNumber() {
  std::int16_t key = 0;
  if (VmPopInteger(key)) VmPushInteger(FunctionKeyIndex(key));
}

template <class Op>
void BuiltinIntBinary(Op op) {
  // The operand written last lies on top, so b is popped before a. The operation works on promoted
  // ints, hence the cast back to 16 bits.
  std::int16_t b = 0, a = 0;
  if (VmPopInteger(b) && VmPopInteger(a)) VmPushInteger(static_cast<std::int16_t>(op(a, b)));
}
void IntAnd() { BuiltinIntBinary([](std::int16_t a, std::int16_t b) { return a & b; }); }
void IntOr() { BuiltinIntBinary([](std::int16_t a, std::int16_t b) { return a | b; }); }
void IntXor() { BuiltinIntBinary([](std::int16_t a, std::int16_t b) { return a ^ b; }); }

void PollBreak() { VmPushInteger(static_cast<std::int16_t>(BreakPort().CheckBreak())); }

void RegenerateScreen() { RefreshScreen(kRefreshRegenerate | kRefreshScreenRequest); }
void RedrawScreen() { RefreshScreen(kRefreshRedraw | kRefreshScreenRequest); }
void RepaintNow() { RepaintDrawing(0); }

// Only the lowest bit counts: 2 gives false, 3 gives true.
void IntToBool() {
  std::int16_t v = 0;
  if (VmPopInteger(v)) VmPushBoolean((v & 1) != 0);
}

void ShowLineTypeStatusB() { ShowLineTypeStatus(); }
void UpdateSwitchesBarB() { UpdateSwitchesBar(); }
void ShowSelectionSetStatusB() { ShowSelectionSetStatus(); }

// The range includes both ends: 545 and 555 pass, 544 and 556 do not.
constexpr bool IsPickModeNumber(std::int16_t mode) {
  return mode == 518 || mode == 533 || mode == 541 || mode == 542 || (mode >= 545 && mode <= 555) || mode == 575 ||
         mode == 576;
}
void IsPickMode() {
  std::int16_t mode = 0;
  if (VmPopInteger(mode)) VmPushBoolean(IsPickModeNumber(mode));
}

}  // namespace

// The results of RegisterBuiltin are not looked at here, so a refused row shows only when it is
// called or looked up.
void RegisterConventionRows() {
  constexpr TBuiltinTable a = TBuiltinTable::a;
  for (int row : {19, 162, 163, 164}) RegisterBuiltin(a, row, BuiltinNoOp, "");
  RegisterBuiltin(a, 40, FunctionKeyNumber, "i>i");
  RegisterBuiltin(a, 49, IntAnd, "ii>i");
  RegisterBuiltin(a, 50, IntOr, "ii>i");
  RegisterBuiltin(a, 51, IntXor, "ii>i");
  RegisterBuiltin(a, 72, PollBreak, ">i");
  RegisterBuiltin(a, 77, RegenerateScreen, "");
  RegisterBuiltin(a, 78, RedrawScreen, "");
  RegisterBuiltin(a, 79, RepaintNow, "");
  RegisterBuiltin(a, 113, IntToBool, "i>b");
  RegisterBuiltin(a, 174, ShowLineTypeStatusB, "");
  RegisterBuiltin(a, 175, UpdateSwitchesBarB, "");
  RegisterBuiltin(a, 176, ShowSelectionSetStatusB, "");
  RegisterBuiltin(a, 189, IsPickMode, "i>b");
}

}  // namespace kv
