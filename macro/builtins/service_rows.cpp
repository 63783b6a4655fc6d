#include "macro/builtins/service_rows.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "database/drawing/drawing_header.h"
#include "database/drawing/named_views.h"
#include "database/drawing/pen_tables.h"
#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/screen_areas.h"
#include "engine/input/key_buffer.h"
#include "engine/input/keyboard_macros.h"
#include "foundation/core/screen_words.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/program_launch.h"
#include "foundation/text/short_string.h"
#include "annotation/fonts/windows_font_attributes.h"
#include "annotation/styles/text_style_openers.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/dialogs/macro_dialog_box.h"
#include "macro/records/entity_image.h"
#include "macro/records/text_change_image.h"
#include "macro/vm/vm_entity_rows.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"
#include "platform/files/files.h"
#include "shell/startup/version_texts.h"
#include "shell/tool_windows/icon_bars_state.h"

namespace kv {
namespace {

// A var string parameter: its address and the bounds the compiler passed with it.
struct TServiceStringVar {
  std::int32_t at = 0;
  std::int16_t lower = 0;
  std::int16_t upper = 0;
};

bool PopServiceStringVar(TServiceStringVar& v) {
  return VmPopAddress(v.at) && VmPopInteger(v.lower) && VmPopInteger(v.upper);
}

// A string read through its address; a bad address is the macro's error, reported once.
bool ReadServiceString(std::int32_t at, int max, TShortString& text) {
  if (VmReadString(at, max, text)) return true;
  VmError(kVmAddressMessage);
  return false;
}

void WriteServiceString(std::int32_t at, const TShortString& text) {
  if (!VmWriteString(at, text)) VmError(kVmAddressMessage);
}
void WriteServiceInt(std::int32_t at, std::int16_t v) {
  if (!VmWriteInt16(at, v)) VmError(kVmAddressMessage);
}
void WriteServiceReal(std::int32_t at, float v) {
  if (!VmWriteReal(at, v)) VmError(kVmAddressMessage);
}
void WriteServiceByte(std::int32_t at, std::uint8_t v) {
  if (!VmWriteByte(at, v)) VmError(kVmAddressMessage);
}

// ---- The text-style dialog and the style of text entities ---------------------------------------

// The macro's option bits as the dialog's control bits: the first three as they are, the next ten
// one place higher (the plot-scale switch has no macro bit), the last on the help button.
std::uint32_t MacroStyleDisabledMask(std::int16_t flags) {
  constexpr std::uint32_t kAlwaysDisabled = 0x3C008u;  // plot scale, save, save as, rename, delete
  std::uint32_t mask = kAlwaysDisabled;
  const auto bits = static_cast<std::uint16_t>(flags);
  for (int bit = 0; bit <= 13; ++bit) {
    if (((bits >> bit) & 1u) == 0) continue;
    mask |= bit < 3 ? 1u << bit : bit < 13 ? 1u << (bit + 1) : 0x100000u;
  }
  return mask;
}

bool ReadTextChange(std::int32_t at, TTextChangeImageBytes& image) {
  if (VmReadMemory(image, at, kTextChangeImageSize)) return true;
  VmError(kVmAddressMessage);
  return false;
}

// A82: the record shown in the dialog and, on OK, the edited style written back; the answer is the
// dialog's modal result (1 OK, 2 Cancel).
void TextStyleDialog() {
  std::int16_t flags = 0;
  std::int32_t at = 0;
  if (!VmPopInteger(flags) || !VmPopAddress(at)) return;
  TTextChangeImageBytes image;
  if (!ReadTextChange(at, image)) return;
  TChangeData data;
  DecodeTextChangeImage(image, data);
  const bool ok = EditMacroChangeDataDialog(data, MacroStyleDisabledMask(flags));
  if (ok) {
    EncodeTextChangeImage(data, image);
    if (!VmWriteMemory(image, at, kTextChangeImageSize)) {
      VmError(kVmAddressMessage);
      return;
    }
  }
  VmPushInteger(ok ? 1 : 2);
}

// The Windows-font flag of a text (its font number byte) or of a changed dimension text or wall
// dimension; other entities have none.
std::uint8_t* WindowsFontFlag(TEntityRecord& r) {
  if (r.type == TEntityType::chars) return &r.WinFontNum;
  if (r.type == TEntityType::disTxt || r.type == TEntityType::wallDim) return &r.WinFont;
  return nullptr;
}

bool ReadEntityVar(std::int32_t at, TEntityImageBytes& bytes) {
  if (VmReadMemory(bytes, at, kEntityImageSize)) return true;
  VmError(kVmAddressMessage);
  return false;
}

// A83: the style's attributes and the Windows-font flag given to the entity e names, written
// through the checked update of the record rows; e then holds the entity as stored. An e that
// names no entity of the drawing, or one that may not be changed, changes nothing.
void TextStyleApply() {
  std::int32_t dataAt = 0, entityAt = 0;
  if (!VmPopAddress(dataAt) || !VmPopAddress(entityAt)) return;
  TTextChangeImageBytes image;
  TEntityImageBytes bytes;
  if (!ReadTextChange(dataAt, image) || !ReadEntityVar(entityAt, bytes)) return;
  TChangeData data;
  DecodeTextChangeImage(image, data);
  TEntityRecord e, stored;
  if (!DecodeEntityImage(bytes, e) || !VmIsWritableEntity(e.addr, stored) || WindowsFontFlag(e) == nullptr) return;
  WriteTextStyleAttributes(stored, data.WinFont, data.StyleName, data.FontName, data.LogFont);
  // The attribute chain is the store's now; the rest of e is the macro's, as the update takes it.
  e.attrHead = stored.attrHead;
  e.attrTail = stored.attrTail;
  *WindowsFontFlag(e) = data.WinFont ? 1 : 0;
  EncodeEntityImage(e, bytes);
  if (!VmWriteMemory(bytes, entityAt, kEntityImageSize)) {
    VmError(kVmAddressMessage);
    return;
  }
  VmUpdateEntity(entityAt);
  if (VmIsDrawingEntity(e.addr, stored)) {
    EncodeEntityImage(stored, bytes);
    VmWriteMemory(bytes, entityAt, kEntityImageSize);
  }
}

// A118: whether the text e holds is in a Windows font; e stays as it is.
void TextWindowsFont() {
  std::int32_t at = 0;
  if (!VmPopAddress(at)) return;
  TEntityImageBytes bytes;
  if (!ReadEntityVar(at, bytes)) return;
  TEntityRecord e;
  const std::uint8_t* flag = DecodeEntityImage(bytes, e) ? WindowsFontFlag(e) : nullptr;
  VmPushByte(flag != nullptr && *flag != 0 ? 1 : 0);
}

// ---- The macro dialog box -----------------------------------------------------------------------

void DlgBegin() {
  std::int16_t l = 0, t = 0, r = 0, b = 0, buttons = 0, texts = 0, fields = 0;
  if (!VmPopInteger(fields) || !VmPopInteger(texts) || !VmPopInteger(buttons) || !VmPopInteger(b) ||
      !VmPopInteger(r) || !VmPopInteger(t) || !VmPopInteger(l)) {
    return;
  }
  BeginMacroDialog(l, t, r, b, buttons, texts, fields);
}

void DlgText() {
  std::int32_t text = 0;
  std::int16_t n = 0, x = 0, y = 0;
  if (!VmPopAddress(text) || !VmPopInteger(y) || !VmPopInteger(x) || !VmPopInteger(n)) return;
  TShortString s;
  if (ReadServiceString(text, kShortStringMax, s)) SetDialogText(n, x, y, s.View());
}

void DlgButton() {
  std::int32_t label = 0, hint = 0;
  std::int16_t n = 0, x = 0, y = 0;
  if (!VmPopAddress(label) || !VmPopAddress(hint) || !VmPopInteger(y) || !VmPopInteger(x) || !VmPopInteger(n)) return;
  TShortString l, h;
  if (ReadServiceString(label, kShortStringMax, l) && ReadServiceString(hint, kShortStringMax, h)) {
    SetDialogButton(n, x, y, l.View(), h.View());
  }
}

// The head every field row shares: n, x, y, label columns, label, width (popped last first after
// the row's own tail).
struct TFieldHead {
  std::int16_t n = 0, x = 0, y = 0, labelColumns = 0, width = 0;
  std::int32_t label = 0;
};

bool PopFieldHead(TFieldHead& h) {
  return VmPopInteger(h.width) && VmPopAddress(h.label) && VmPopInteger(h.labelColumns) && VmPopInteger(h.y) &&
         VmPopInteger(h.x) && VmPopInteger(h.n);
}

void DefineField(const TFieldHead& h, TDialogField f) {
  if (!ReadServiceString(h.label, kShortStringMax, f.label)) return;
  f.x = h.x;
  f.y = h.y;
  f.labelColumns = h.labelColumns;
  f.width = h.width;
  SetDialogField(h.n, f);
}

void DlgTextField() {
  std::int32_t value = 0;
  std::int16_t options = 0;
  TFieldHead h;
  if (!VmPopAddress(value) || !VmPopInteger(options) || !PopFieldHead(h)) return;
  TDialogField f;
  f.kind = kDialogFieldText;
  f.option = options;
  if (ReadServiceString(value, kShortStringMax, f.text)) DefineField(h, f);
}

void DlgRealField() {
  float value = 0;
  std::int16_t options = 0;
  TFieldHead h;
  if (!VmPopReal(value) || !VmPopInteger(options) || !PopFieldHead(h)) return;
  TDialogField f;
  f.kind = kDialogFieldReal;
  f.option = options;
  f.real = value;
  DefineField(h, f);
}

template <TDialogFieldKind kind>
void DlgMeasureField() {
  float value = 0;
  TFieldHead h;
  if (!VmPopReal(value) || !PopFieldHead(h)) return;
  TDialogField f;
  f.kind = kind;
  f.real = value;
  DefineField(h, f);
}

void DlgIntField() {
  std::int16_t value = 0, options = 0;
  TFieldHead h;
  if (!VmPopInteger(value) || !VmPopInteger(options) || !PopFieldHead(h)) return;
  TDialogField f;
  f.kind = kDialogFieldInteger;
  f.option = options;
  f.integer = value;
  DefineField(h, f);
}

void DlgYesNoField() {
  std::uint8_t value = 0;
  TFieldHead h;
  if (!VmPopByte(value) || !PopFieldHead(h)) return;
  TDialogField f;
  f.kind = kDialogFieldYesNo;
  f.yesNo = value & 1;
  DefineField(h, f);
}

void DlgShow() { ShowMacroDialog(); }
void DlgRedraw() { RedrawMacroDialog(); }
void DlgDrawFields() { DrawDialogFields(); }
void DlgEnd() { EndMacroDialog(); }

// n, then the address the value goes to.
bool PopFieldOut(std::int16_t& n, std::int32_t& at) { return VmPopAddress(at) && VmPopInteger(n); }

void DlgGetText() {
  std::int16_t n = 0;
  std::int32_t at = 0;
  if (PopFieldOut(n, at)) WriteServiceString(at, GetDialogText(n));
}
void DlgGetReal() {
  std::int16_t n = 0;
  std::int32_t at = 0;
  if (PopFieldOut(n, at)) WriteServiceReal(at, GetDialogReal(n));
}
void DlgGetFieldKind() {
  std::int16_t n = 0;
  std::int32_t at = 0;
  if (PopFieldOut(n, at)) WriteServiceInt(at, GetDialogFieldKind(n));
}
void DlgGetYesNo() {
  std::int16_t n = 0;
  std::int32_t at = 0;
  if (PopFieldOut(n, at)) WriteServiceByte(at, GetDialogYesNo(n));
}

void DlgSetText() {
  std::int16_t n = 0;
  std::int32_t at = 0;
  TShortString text;
  if (PopFieldOut(n, at) && ReadServiceString(at, kShortStringMax, text)) SetDialogFieldText(n, text.View());
}
void DlgSetReal() {
  std::int16_t n = 0;
  float v = 0;
  if (VmPopReal(v) && VmPopInteger(n)) SetDialogFieldReal(n, v);
}
void DlgSetInt() {
  std::int16_t n = 0, v = 0;
  if (VmPopInteger(v) && VmPopInteger(n)) SetDialogFieldInteger(n, v);
}
void DlgSetYesNo() {
  std::int16_t n = 0;
  std::uint8_t v = 0;
  if (VmPopByte(v) && VmPopInteger(n)) SetDialogFieldYesNo(n, v & 1);
}
void DlgCurrentField() { VmPushInteger(GetDialogCurrentField()); }

// ---- Programs, names and keys -------------------------------------------------------------------

// B55: started, not waited for: exitCode receives the launcher's error code, 0 when it started.
void ExecuteProgram() {
  std::int32_t exitCode = 0;
  TServiceStringVar program, parameters, folder;
  if (!VmPopAddress(exitCode) || !PopServiceStringVar(folder) || !PopServiceStringVar(parameters) ||
      !PopServiceStringVar(program)) {
    return;
  }
  TShortString p, a, f;
  std::int16_t result = 0;
  if (ReadServiceString(program.at, kShortStringMax, p) && ReadServiceString(parameters.at, kShortStringMax, a) &&
      ReadServiceString(folder.at, kShortStringMax, f)) {
    std::int32_t error = 0;
    result = ExecuteFromConsole(f.View(), p.View(), a.View(), error);
    WriteServiceInt(exitCode, static_cast<std::int16_t>(std::clamp<std::int32_t>(error, -32768, 32767)));
  }
  VmPushInteger(result);
}

void ConsoleShell() { VmPushInteger(RunShellDefault()); }

void MacroQueueClear() { ClearNameStack(); }

void MacroQueuePush() {
  TServiceStringVar name;
  TShortString text;
  if (PopServiceStringVar(name) && ReadServiceString(name.at, kShortStringMax, text)) PushName(text.View());
}

void MacroQueuePop() {
  TServiceStringVar name;
  if (PopServiceStringVar(name)) WriteServiceString(name.at, PopName());
}

void UngetKeyB() {
  std::int16_t key = 0;
  if (VmPopInteger(key)) UngetKey(key);
}

// B128: at most 132 characters, trailing blanks dropped. The keyboard-macro player takes a text
// from its second character (the first is a hotkey), so the text gets a blank in front.
void FeedKeyMacro() {
  TServiceStringVar text;
  TShortString s;
  if (!PopServiceStringVar(text) || !ReadServiceString(text.at, kShortStringMax, s)) return;
  std::string keys(s.View().substr(0, kMacroTextMax));
  while (!keys.empty() && keys.back() == ' ') keys.pop_back();
  if (!keys.empty()) PlayKeyboardMacro(" " + keys);
}

// ---- The context icon bar -----------------------------------------------------------------------

void IconMenuGetName() {
  TServiceStringVar name;
  if (!PopServiceStringVar(name)) return;
  TShortString text;
  if (ContextIconsState() != nullptr) text = TShortString(CurrentIconSetName());
  if (name.upper >= 0 && text.len > name.upper) text.len = static_cast<std::uint8_t>(name.upper);
  WriteServiceString(name.at, text);
}

void IconMenuSetName() {
  TServiceStringVar name;
  TShortString text;
  if (!PopServiceStringVar(name) || !ReadServiceString(name.at, kShortStringMax, text)) return;
  if (ContextIconsState() != nullptr && text.View() != CurrentIconSetName()) ActivateIconSet(text.View());
}

void IconGetState() {
  std::int32_t at = 0;
  std::int16_t n = 0;
  if (!VmPopAddress(at) || !VmPopInteger(n)) return;
  const TIconsState* icons = ContextIconsState();
  WriteServiceByte(at, icons != nullptr && icons->IsItemDown(n) ? 1 : 0);
}

void IconSetState() {
  std::uint8_t on = 0;
  std::int16_t n = 0;
  if (!VmPopByte(on) || !VmPopInteger(n)) return;
  TIconsState* icons = ContextIconsState();
  if (icons != nullptr && n >= 0 && n < icons->ItemCount() && icons->IsItemDown(n) != ((on & 1) != 0)) {
    icons->ToggleItem(n);
  }
}

void IconMenuSwitch() {
  std::int16_t index = 0, spare = 0;
  std::int32_t file = 0;
  if (!VmPopInteger(spare) || !VmPopInteger(index) || !VmPopAddress(file)) return;
  TShortString name;
  bool done = false;
  if (ReadServiceString(file, kShortStringMax, name)) done = SwitchIconMenu(name.View(), index);
  VmPushByte(done ? 1 : 0);
}

// ---- Files --------------------------------------------------------------------------------------

void FileGetAttributes() {
  std::int32_t at = 0;
  TServiceStringVar name;
  if (!VmPopAddress(at) || !PopServiceStringVar(name)) return;
  TShortString file;
  std::int16_t result = -1;
  if (ReadServiceString(name.at, 79, file)) {
    std::uint16_t attributes = 0;
    if (platform::GetFileAttributes(file.View(), attributes)) result = static_cast<std::int16_t>(attributes);
    WriteServiceInt(at, result);
  }
  VmPushInteger(result);
}

void FileSetAttributes() {
  std::int16_t attributes = 0;
  TServiceStringVar name;
  if (!VmPopInteger(attributes) || !PopServiceStringVar(name)) return;
  TShortString file;
  std::int16_t result = 2;
  if (ReadServiceString(name.at, 79, file)) {
    result = platform::SetFileAttributes(file.View(), static_cast<std::uint16_t>(attributes & platform::kAttrReadOnly))
                 ? 0
                 : static_cast<std::int16_t>(std::clamp<std::int32_t>(platform::LastFileError(), 1, 32767));
  }
  VmPushInteger(result);
}

// B127: what the drawing holds in memory goes to its file and the file to the disk. The store's
// file stays open: closing and reopening it would leave the drawing without its file should the
// reopen fail.
void DrawingFlush() {
  SaveCurrentView();
  SavePenTablesToAttributes();
  WriteDrawingHeader();
  FlushRecordStores();
  const std::int32_t handle = DrawingStore().FileHandle;
  if (handle >= 0) platform::FlushFile(handle);
}

// ---- Fill set, shading steps, screen words, version ---------------------------------------------

void SetFillSet() {
  std::int16_t set = 0;
  if (VmPopInteger(set)) Sys().fillSelectionSet = set >= -1 && set <= 15 ? set : std::int16_t{-1};
}
void GetFillSet() { VmPushInteger(Sys().fillSelectionSet); }
void SetShadeSteps() {
  std::int16_t n = 0;
  if (VmPopInteger(n)) ColourPalette().rampLength = n >= 1 && n <= 14 ? n : std::int16_t{kShadeRampLength};
}
void GetShadeSteps() {
  const std::int16_t n = ColourPalette().rampLength;
  VmPushInteger(n >= 1 && n <= 14 ? n : std::int16_t{kShadeRampLength});
}

// Out words popped last first into `at`, then written in the order the macro named them.
template <int N>
bool PopOuts(std::int32_t (&at)[N]) {
  for (int i = N - 1; i >= 0; --i) {
    if (!VmPopAddress(at[i])) return false;
  }
  return true;
}
template <int N>
void WriteOuts(const std::int32_t (&at)[N], const std::int16_t (&v)[N]) {
  for (int i = 0; i < N; ++i) WriteServiceInt(at[i], v[i]);
}

void GetCharCellSize() {
  std::int32_t at[2];
  if (PopOuts(at)) WriteOuts(at, {Sys().charWidth, Sys().charHeight});
}
void GetMenuCellSize() {
  std::int32_t at[4];
  const TScreenWords& w = ScreenWords();
  if (PopOuts(at)) WriteOuts(at, {w.menuCellWidth, w.menuCellHeight, w.menuCellPitchX, w.menuCellPitchY});
}
void WriteRect(const TRect16& r) {
  std::int32_t at[4];
  if (PopOuts(at)) WriteOuts(at, {r.left, r.top, r.right, r.bottom});
}
void GetScreenRect() { WriteRect(Sys().screenAreas[kAreaDevice]); }
void GetWorkRect() { WriteRect(Sys().screenAreas[kAreaDrawingWindow]); }
void GetDrawingRect() {
  TRect16 r = Sys().drawingRect;
  if (CurrentGraphicsDevice() != nullptr) {
    TRect16 device{};
    DeviceGetActiveRect(device.left, device.top, device.right, device.bottom);
    if (device.right > device.left || device.bottom > device.top) r = device;
  }
  WriteRect(r);
}
void GetViewportRect() { WriteRect(Sys().viewport); }

// Compared in single precision, as the macro's real is: 10.3 asked of version 10.3 is met.
void VersionAtLeast() {
  float version = 0;
  if (VmPopReal(version)) VmPushByte(static_cast<float>(GetProgramVersion()) >= version ? 1 : 0);
}
void GetConsoleMode() { VmPushInteger(ScreenWords().consoleMode); }
void GetConsoleRow() { VmPushInteger(ScreenWords().consoleRow); }

}  // namespace

void RegisterServiceRows() {
  constexpr TBuiltinTable b = TBuiltinTable::b, c = TBuiltinTable::c;
  RegisterBuiltin(c, 150, DlgBegin, "iiiiiii");
  RegisterBuiltin(c, 151, DlgText, "iiil");
  RegisterBuiltin(c, 152, DlgButton, "iiill");
  RegisterBuiltin(c, 153, DlgTextField, "iiiiliil");
  RegisterBuiltin(c, 154, DlgRealField, "iiiiliir");
  RegisterBuiltin(c, 155, DlgMeasureField<kDialogFieldLength>, "iiiilir");
  RegisterBuiltin(c, 156, DlgMeasureField<kDialogFieldAngle>, "iiiilir");
  RegisterBuiltin(c, 157, DlgIntField, "iiiiliii");
  RegisterBuiltin(c, 158, DlgShow, "");
  RegisterBuiltin(c, 160, DlgEnd, "");
  RegisterBuiltin(c, 161, DlgGetText, "il");
  RegisterBuiltin(c, 162, DlgGetReal, "il");
  RegisterBuiltin(c, 163, DlgGetReal, "il");
  RegisterBuiltin(c, 164, DlgGetReal, "il");
  RegisterBuiltin(c, 165, DlgGetFieldKind, "il");
  RegisterBuiltin(c, 166, DlgYesNoField, "iiiilib");
  RegisterBuiltin(c, 167, DlgGetYesNo, "il");
  RegisterBuiltin(c, 168, DlgRedraw, "");
  RegisterBuiltin(c, 169, DlgDrawFields, "");
  RegisterBuiltin(c, 170, DlgSetText, "il");
  RegisterBuiltin(c, 171, DlgSetReal, "ir");
  RegisterBuiltin(c, 172, DlgSetReal, "ir");
  RegisterBuiltin(c, 173, DlgSetReal, "ir");
  RegisterBuiltin(c, 174, DlgSetInt, "ii");
  RegisterBuiltin(c, 175, DlgSetYesNo, "ib");
  RegisterBuiltin(c, 176, DlgCurrentField, ">i");

  constexpr TBuiltinTable a = TBuiltinTable::a;
  RegisterBuiltin(a, 82, TextStyleDialog, "li>i");
  RegisterBuiltin(a, 83, TextStyleApply, "ll");
  RegisterBuiltin(a, 118, TextWindowsFont, "l>b");
  RegisterBuiltin(b, 55, ExecuteProgram, "sssl>i");
  RegisterBuiltin(b, 56, ConsoleShell, ">i");
  RegisterBuiltin(b, 70, MacroQueueClear, "");
  RegisterBuiltin(b, 71, MacroQueuePush, "s");
  RegisterBuiltin(b, 72, MacroQueuePop, "s");
  RegisterBuiltin(b, 73, UngetKeyB, "i");
  RegisterBuiltin(b, 125, IconMenuGetName, "s");
  RegisterBuiltin(b, 126, IconMenuSetName, "s");
  RegisterBuiltin(b, 127, DrawingFlush, "");
  RegisterBuiltin(b, 128, FeedKeyMacro, "s");
  RegisterBuiltin(b, 129, IconGetState, "il");
  RegisterBuiltin(b, 130, IconSetState, "ib");
  RegisterBuiltin(b, 133, FileGetAttributes, "sl>i");
  RegisterBuiltin(b, 134, FileSetAttributes, "si>i");
  RegisterBuiltin(b, 154, SetFillSet, "i");
  RegisterBuiltin(b, 155, GetFillSet, ">i");
  RegisterBuiltin(b, 156, SetShadeSteps, "i");
  RegisterBuiltin(b, 157, GetShadeSteps, ">i");
  RegisterBuiltin(b, 163, IconMenuSwitch, "lii>b");

  RegisterBuiltin(c, 180, GetCharCellSize, "ll");
  RegisterBuiltin(c, 181, GetMenuCellSize, "llll");
  RegisterBuiltin(c, 182, GetScreenRect, "llll");
  RegisterBuiltin(c, 183, GetWorkRect, "llll");
  RegisterBuiltin(c, 184, GetDrawingRect, "llll");
  RegisterBuiltin(c, 185, GetViewportRect, "llll");
  RegisterBuiltin(c, 186, VersionAtLeast, "r>b");
  RegisterBuiltin(c, 187, GetConsoleMode, ">i");
  RegisterBuiltin(c, 188, GetConsoleRow, ">i");
}

}  // namespace kv
