// The machine's own rows on the function-key menu, the message lines, direct drawing and the
// rubber-band figures that follow the cursor.
#include <algorithm>
#include <cstdint>
#include <string>

#include "display/devices/gdt_device.h"
#include "display/pipeline/world_primitives.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/shell.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/core_row_access.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace core_rows {
namespace {

inline constexpr std::uint8_t kGaugeCyan[3] = {128, 255, 255};

void ScreenNoOp() {}

void KeyToMenuTitle() {
  std::int16_t menu = 0, key = 0;
  if (VmPopInteger(menu) && VmPopInteger(key)) SetKeyToMenuTitle(key, menu);
}

void ToggleKeyText() {
  bool on = false;
  TStrArg label;
  std::int16_t key = 0;
  TShortString text;
  if (!VmPopBoolean(on) || !PopStr(label) || !VmPopInteger(key) || !ReadStr(label, text)) return;
  std::string padded(text.View().substr(0, kMenuKeyLabelLength));
  padded.resize(kMenuKeyLabelLength, ' ');
  SetToggleKeyLabelText(key, padded, on);
}

void ToggleKeyMessage() {
  bool on = false;
  std::int16_t message = 0, key = 0;
  if (!VmPopBoolean(on) || !VmPopInteger(message) || !VmPopInteger(key)) return;
  char label[kKeyLabelLength];
  GetKeyLabelText(message, label);
  SetToggleKeyLabelText(key, {label, sizeof label}, on);
}

void MenuNumber() {
  std::int16_t n = 0;
  if (VmPopInteger(n)) SetMenuNumber(n);
}
void InfoMessage() {
  std::int16_t n = 0;
  if (VmPopInteger(n)) ShowInfoMessage(n);
}
void PromptMessage() {
  std::int16_t n = 0;
  if (VmPopInteger(n)) ShowPromptMessage(n);
}

void GaugeHighlight() {
  bool on = false;
  if (!VmPopBoolean(on)) return;
  if (on)
    StatusPort().SetGaugeBackground(kGaugeCyan[0], kGaugeCyan[1], kGaugeCyan[2]);
  else
    StatusPort().SetGaugeBackground(255, 255, 255);
}

// Text at a character cell of the drawing window, or of the text screen while the graphics
// device is closed.
void CellText() {
  bool plain = false;
  std::int16_t ignored = 0, colour = 0, row = 0, column = 0;
  TStrArg arg;
  TShortString text;
  if (!VmPopBoolean(plain) || !VmPopInteger(ignored) || !VmPopInteger(colour) || !VmPopInteger(row) ||
      !VmPopInteger(column) || !PopStr(arg) || !ReadStr(arg, text))
    return;
  if (Sys().graphicsOpen == 0) {
    TextConsolePort().WriteCrtText(column, row, text.View());
    return;
  }
  const int w = Sys().charWidth > 0 ? Sys().charWidth : 8;
  const int h = Sys().charHeight > 0 ? Sys().charHeight : 16;
  const auto cell = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
  DeviceText(cell(column * w), cell(row * h), text.View(), colour, 0, plain ? 1 : 0, 0);
}

void WorldLine() {
  std::int16_t style = 0, colour = 0;
  float y2 = 0, x2 = 0, y1 = 0, x1 = 0;
  if (!VmPopInteger(style) || !VmPopInteger(colour) || !VmPopReal(y2) || !VmPopReal(x2) || !VmPopReal(y1) ||
      !VmPopReal(x1))
    return;
  if (Sys().graphicsOpen != 0) DrawWorldLine(colour, style, x1, y1, x2, y2);
}

void KeyHint() {
  TStrArg arg;
  std::int16_t key = 0;
  TShortString text;
  if (PopStr(arg) && VmPopInteger(key) && ReadStr(arg, text)) SetKeyHint(key, text.View());
}

void KeyText() {
  TStrArg dest;
  std::int16_t key = 0;
  if (!PopStr(dest) || !VmPopInteger(key)) return;
  if (const TBtnState* k = GetKey(key)) WriteStr(dest, k->label.View());
}

void ViewWord() {
  std::int32_t varAt = 0;
  if (!VmPopAddress(varAt)) return;
  if (!VmWriteInt16(varAt, CoreRowState().viewWord)) {
    VmError(kVmAddressMessage);
    return;
  }
  VmPushBoolean(CoreRowState().viewWordFlag != 0);
}

}  // namespace
}  // namespace core_rows

void RegisterCoreScreenRows() {
  using namespace core_rows;
  constexpr TBuiltinTable a = TBuiltinTable::a;
  RegisterBuiltin(a, 4, KeyToMenuTitle, "ii");
  RegisterBuiltin(a, 5, ToggleKeyText, "isb");
  RegisterBuiltin(a, 6, ToggleKeyMessage, "iib");
  RegisterBuiltin(a, 7, MenuNumber, "i");
  RegisterBuiltin(a, 8, InfoMessage, "i");
  RegisterBuiltin(a, 9, PromptMessage, "i");
  RegisterBuiltin(a, 76, GaugeHighlight, "b");
  RegisterBuiltin(a, 80, CellText, "siiiib");
  RegisterBuiltin(a, 159, WorldLine, "rrrrii");
  RegisterBuiltin(a, 180, KeyHint, "is");
  RegisterBuiltin(a, 241, KeyText, "is");
  RegisterBuiltin(a, 246, ViewWord, "l>b");
  for (int row : {167, 185, 245}) RegisterBuiltin(a, row, ScreenNoOp, "");
}

}  // namespace kv
