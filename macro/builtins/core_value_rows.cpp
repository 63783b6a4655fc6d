// The machine's own rows on numbers, bits, texts, paths, names and program state words.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/output.h"
#include "display/pipeline/palette.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_file.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "geometry/tolerance.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/builtins/core_row_access.h"
#include "macro/ports/output.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace core_rows {
namespace {

// Gives macros arithmetic, bit and text conversions, paths and names from the settings, and small
// words of program state. A row pops its arguments last one first, checks indexes and addresses,
// then pushes a result, writes into macro memory or changes a setting. CoreRowState holds what has
// to outlast one call, such as the words, the pair and the file choice, so one row can store what
// a later one reads. Faults are raised through VmError with a message number and no result is
// pushed; RealToLong throws instead. RegisterCoreValueRows binds the handlers to three tables.
inline constexpr std::int16_t kRegistryTextMessage = Msg(1454);
inline constexpr std::int16_t kTangentMessage = Msg(1539);
inline constexpr std::int16_t kSetNameReadMessage = Msg(1541);
inline constexpr std::int16_t kSetNameWriteMessage = Msg(1542);
inline constexpr std::int16_t kColourNameMessage = Msg(1544);
inline constexpr std::int16_t kWordReadMessage = Msg(1546);
inline constexpr std::int16_t kWordWriteMessage = Msg(1547);
inline constexpr int kDrawingNameMax = 80;
// One length byte and up to 255 characters, the full size of a short string in macro memory.
inline constexpr int kShortStringBytes = 256;

// ---- Numbers and bits -------------------------------------------------------------------------

void SetSlot() {
  std::int16_t column = 0, row = 0;
  std::int32_t value = 0;
  // The value is taken with VmPopAddress because that pops 32 bits; it is stored as a plain number
  // and not followed as an address.
  if (!VmPopInteger(column) || !VmPopInteger(row) || !VmPopAddress(value)) return;
  // The table is 30 x 35: a cell outside it would be memory of the program.
  if (row < 0 || row >= kMacroSlotRows || column < 0 || column >= kMacroSlotColumns) {
    VmError(kVmIndexMessage);
    return;
  }
  Sys().vm.slots[row][column] = value;
}

// Pops the bit number and the word, and hands op the word with a one-bit mask. Bit 3 gives mask 8,
// so setting it in 5 yields 13 and clearing it in 13 yields 5. Bit 16 gives mask 0: the test is
// false, and set and clear return the word unchanged.
template <class Op>
void BitRow(Op op) {
  std::int16_t bit = 0, value = 0;
  if (!VmPopInteger(bit) || !VmPopInteger(value)) return;
  // A bit outside the word is never set and never changes it.
  const std::uint16_t mask = bit >= 0 && bit < 16 ? static_cast<std::uint16_t>(1u << bit) : 0;
  op(static_cast<std::uint16_t>(value), mask);
}
void BitTest() { BitRow([](std::uint16_t v, std::uint16_t m) { VmPushBoolean((v & m) != 0); }); }
// The work is done unsigned and cast back, so setting bit 15 of 0 returns -32768.
void BitSet() { BitRow([](std::uint16_t v, std::uint16_t m) { VmPushInteger(static_cast<std::int16_t>(v | m)); }); }
void BitClear() {
  BitRow([](std::uint16_t v, std::uint16_t m) { VmPushInteger(static_cast<std::int16_t>(v & ~m)); });
}

void Tangent() {
  float x = 0;
  if (!VmPopReal(x)) return;
  // Computed in double so that the test below sees how near to 0 the cosine is. The
  // single-precision number closest to a quarter turn, about 1.5707964, has a cosine near -4.4e-8,
  // below FLT_EPSILON, and raises the error.
  const double c = std::cos(static_cast<double>(x));
  // A cosine that single precision cannot tell from 0 (or no number at all) has no tangent.
  if (!(std::fabs(c) >= FLT_EPSILON)) {
    VmError(kTangentMessage);
    return;
  }
  VmPushReal(static_cast<float>(std::sin(static_cast<double>(x)) / c));
}

// A real turned into a long integer as the floating-point unit does: a value no 64-bit integer
// holds is the program's arithmetic fault; of the others the low 32 bits.
std::int32_t RealToLong(double x) {
  // The bounds are 2^63, excluded, and -2^63, included. The test has to come before the cast,
  // since casting a value outside the 64-bit range is undefined in C++.
  if (std::isnan(x) || x >= 9223372036854775808.0 || x < -9223372036854775808.0) {
    TShortString text;
    GetMessageText(kVmArithmeticMessage, text, 255);
    throw EVmArithmetic(OemToAnsiText(text.View()));
  }
  // Going through unsigned types keeps the low 32 bits: 3000000000 becomes -1294967296, and
  // 4294967296 becomes 0.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(x))));
}
void RoundToLong() {
  float x = 0;
  // std::nearbyint follows the current rounding mode; in the default one halves go to the even
  // neighbour, so 2.5 gives 2 and 3.5 gives 4.
  if (VmPopReal(x)) VmPushAddress(RealToLong(std::nearbyint(static_cast<double>(x))));
}
void TruncToLong() {
  float x = 0;
  // Cuts towards zero, so -2.7 gives -2.
  if (VmPopReal(x)) VmPushAddress(RealToLong(std::trunc(static_cast<double>(x))));
}

void LongToText() {
  TStrArg dest;
  std::int32_t value = 0;
  if (PopStr(dest) && VmPopAddress(value)) WriteStr(dest, std::to_string(value));
}

void TextToLong() {
  std::int32_t varAt = 0;
  TStrArg text;
  TShortString s;
  if (!VmPopAddress(varAt) || !PopStr(text) || !ReadStr(text, s)) return;
  std::int32_t value = 0;
  // A prefix alone ("x", "#") reads as 0 to the parser; to a macro asking for a number it is none.
  const bool hasDigit = std::any_of(s.ch, s.ch + s.len, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  });
  // ParseInteger reports success as 0. A text without a digit is turned down before it gets there.
  const bool ok = hasDigit && ParseInteger(s.View(), value) == 0;
  // There are three outcomes: a number is stored and true pushed; a text that is no number leaves
  // the variable alone and pushes false; a bad address raises the error and pushes nothing.
  if (ok && !VmWriteInt32(varAt, value)) {
    VmError(kVmAddressMessage);
    return;
  }
  VmPushBoolean(ok);
}

void TextToLength() {
  std::int32_t varAt = 0;
  TStrArg text;
  TShortString s;
  if (!VmPopAddress(varAt) || !PopStr(text) || !ReadStr(text, s)) return;
  double x = 0;
  const bool ok = ParseLength(s.View(), x);
  // Same outcomes as in TextToLong. The length is parsed in double but stored as a
  // single-precision real, so digits beyond that precision are lost.
  if (ok && !VmWriteReal(varAt, static_cast<float>(x))) {
    VmError(kVmAddressMessage);
    return;
  }
  VmPushBoolean(ok);
}

void RegistryText() {
  TStrArg dest, name;
  TShortString key;
  if (!PopStr(dest) || !PopStr(name) || !ReadStr(name, key)) return;
  const std::string value = ReadRegistryValue(key.View());
  // A value longer than the macro's string can hold is an error, not a cut text, and the string
  // stays as it was.
  if (static_cast<int>(value.size()) > StrRoom(dest)) {
    VmError(kRegistryTextMessage);
    return;
  }
  WriteStr(dest, value);
}

// ---- Paths and names --------------------------------------------------------------------------

template <class Get>
void PathRow(Get get) {
  // Shared by the three path rows, which differ just in the lookup passed as get.
  std::int16_t slot = 0;
  TStrArg dest;
  if (!VmPopInteger(slot) || !PopStr(dest)) return;
  // The file choice is reset to -1 only when the path has reached the macro's string; a failed
  // write leaves the choice standing.
  if (WriteStr(dest, get(slot))) CoreRowState().fileChoice = -1;
}
void PathOfSlot() { PathRow([](int n) { return GetPath(n); }); }
void ConfiguredPath() { PathRow([](int n) { return GetConfiguredPath(n); }); }
void ConfiguredPathNoProject() { PathRow([](int n) { return GetConfiguredPathNoProject(n); }); }

void SetPathOfSlot() {
  std::int16_t slot = 0;
  TStrArg path;
  TShortString text;
  if (VmPopInteger(slot) && PopStr(path) && ReadStr(path, text)) SetPath(slot, text.View());
}

// Both strings come as bare addresses: dest is written only where a whole short string fits in
// the macro's memory, never past its end.
void ConfigPathOfName() {
  std::int32_t destAt = 0, nameAt = 0;
  if (!VmPopAddress(destAt) || !VmPopAddress(nameAt)) return;
  TShortString name;
  // Both addresses are checked before anything is built. The whole 256 bytes must fit at dest even
  // for a short path, because the length of the result is not yet known.
  if (!VmRangeValid(destAt, kShortStringBytes) || !VmReadString(nameAt, 255, name)) {
    VmError(kVmAddressMessage);
    return;
  }
  TShortString path;
  // The name is appended directly to the configured path, with no separator added here, and the
  // joined text is limited to 255 characters.
  AssignShortString(path, 255, ReadConfigPath("PATH") + std::string(name.View()));
  VmWriteString(destAt, path);
}

void TextFontName() {
  TStrArg dest;
  if (PopStr(dest)) WriteStr(dest, DrawingSettings().String(settings_at::kTextFont, kSettingsFontNameMax).View());
}
void SetTextFontName() {
  TStrArg name;
  TShortString text;
  if (!PopStr(name) || !ReadStr(name, text)) return;
  // A name longer than the settings field is cut to kSettingsFontNameMax characters, without an
  // error.
  DrawingSettings().SetString(settings_at::kTextFont, kSettingsFontNameMax,
                              text.View().substr(0, kSettingsFontNameMax));
}

// Takes blanks and zero bytes off the end only; leading blanks stay, and a name of nothing but
// blanks becomes empty. The result points into the caller's buffer, so it must be used while that
// buffer lives.
std::string_view TrimBlanks(std::string_view v) {
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
  return v;
}

void SelectionSetName() {
  TStrArg dest;
  std::int16_t index = 0;
  if (!PopStr(dest) || !VmPopInteger(index)) return;
  // Selection set names are numbered 0 to 7. Reading and writing refuse other numbers with
  // different messages.
  if (index < 0 || index > 7) {
    VmError(kSetNameReadMessage);
    return;
  }
  char name[kSelectionSetNameLength];
  DrawingSettings().SelectionSetName(index, name);
  WriteStr(dest, TrimBlanks({name, sizeof name}));
}
void SetSelectionSetName() {
  TStrArg text;
  std::int16_t index = 0;
  TShortString s;
  if (!PopStr(text) || !VmPopInteger(index) || !ReadStr(text, s)) return;
  if (index < 0 || index > 7) {
    VmError(kSetNameWriteMessage);
    return;
  }
  char name[kSelectionSetNameLength];
  // The stored name has a fixed width and no terminator. Filling with blanks first means a shorter
  // name leaves no undefined characters behind it, and a longer one is cut. SelectionSetName takes
  // the padding off again, so blanks at the end of a name do not come back.
  std::fill_n(name, kSelectionSetNameLength, ' ');
  std::copy_n(s.ch, std::min<int>(s.len, kSelectionSetNameLength), name);
  DrawingSettings().SetSelectionSetName(index, name);
}

void ColourName() {
  TStrArg dest;
  std::int16_t colour = 0;
  if (!PopStr(dest) || !VmPopInteger(colour)) return;
  TShortString text;
  GetColourNameText(colour, true, text);
  WriteStr(dest, text.View());
}
void SetColourNameRow() {
  TStrArg text;
  std::int16_t colour = 0;
  TShortString s;
  if (!PopStr(text) || !VmPopInteger(colour) || !ReadStr(text, s)) return;
  // SetColourName decides whether the colour and the name are acceptable; a refusal becomes the
  // error.
  if (!SetColourName(colour, s.View())) VmError(kColourNameMessage);
}

// ---- Program state ------------------------------------------------------------------------------

bool IsWordIndex(std::int16_t index) { return index >= 1 && index <= kProgramWords; }

void GetWord() {
  std::int16_t index = 0;
  if (!VmPopInteger(index)) return;
  if (!IsWordIndex(index)) {
    VmError(kWordReadMessage);
    return;
  }
  // Words count from 1 and the index is used as it is, so the array needs kProgramWords + 1
  // elements and element 0 is out of reach of these rows.
  VmPushInteger(CoreRowState().words[index]);
}
void SetWord() {
  std::int16_t value = 0, index = 0;
  if (!VmPopInteger(value) || !VmPopInteger(index)) return;
  if (!IsWordIndex(index)) {
    VmError(kWordWriteMessage);
    return;
  }
  CoreRowState().words[index] = value;
}
void SetWordQuietly() {
  // Index comes off first here, so a macro passes value, then index, the reverse of SetWord. An
  // index out of range is dropped without an error.
  std::int16_t index = 0, value = 0;
  if (!VmPopInteger(index) || !VmPopInteger(value)) return;
  if (IsWordIndex(index)) CoreRowState().words[index] = value;
}

void SetQuietLevel() {
  std::int16_t v = 0;
  if (VmPopInteger(v)) Sys().vm.quietLevel = v;
}
void SetCommandWord() {
  std::int16_t v = 0;
  if (VmPopInteger(v)) CoreRowState().commandWord = v;
}
void StorePair() {
  // The second value is on top of the stack. GetPair uses the same order, so a macro names first
  // and second alike in both rows.
  std::int16_t second = 0, first = 0;
  if (!VmPopInteger(second) || !VmPopInteger(first)) return;
  CoreRowState().pairFirst = first;
  CoreRowState().pairSecond = second;
}
void GetPair() {
  std::int32_t secondAt = 0, firstAt = 0;
  if (!VmPopAddress(secondAt) || !VmPopAddress(firstAt)) return;
  // First is written before second: if the first address is bad, the second variable is not
  // touched, and if both addresses are the same, it ends up holding the second value.
  if (!VmWriteInt16(firstAt, CoreRowState().pairFirst) || !VmWriteInt16(secondAt, CoreRowState().pairSecond))
    VmError(kVmAddressMessage);
}

void PixelSize() { VmPushReal(GeometryState().WorldPixelSize); }
void SeveralPens() { VmPushBoolean(PlotterPensPort().PlotterHasSeveralPens()); }

void Now() {
  std::array<std::int32_t, 7> at{};  // year, month, day, hour, minute, second, millisecond
  // The macro passes year first, so the millisecond address is on top and the array is filled from
  // index 6 down to 0.
  for (int i = 6; i >= 0; --i)
    if (!VmPopAddress(at[i])) return;
  std::int16_t hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0, ms = 0;
  DecodeNow(hour, minute, second, day, month, year, ms);
  // DecodeNow delivers the time before the date; this array puts the values into the order of the
  // addresses. The two arrays must keep the same order.
  const std::int16_t values[7] = {year, month, day, hour, minute, second, ms};
  for (int i = 0; i < 7; ++i) {
    // A bad address stops the row there; the variables before it already hold their new values.
    if (!VmWriteInt16(at[i], values[i])) {
      VmError(kVmAddressMessage);
      return;
    }
  }
}

void DrawingName() {
  TStrArg dest;
  // Gives at most the first 80 characters of the drawing name.
  if (PopStr(dest)) WriteStr(dest, Sys().drawingName.View().substr(0, kDrawingNameMax));
}
void SetFileDialogOptions() {
  std::int16_t v = 0;
  if (VmPopInteger(v)) CoreRowState().fileDialogOptions = v;
}
void ViewFlag() { VmPushBoolean(CoreRowState().viewFlag != 0); }
void SetMacroDisplay() {
  bool on = false;
  if (VmPopBoolean(on)) MacroRunFields().macroDisplay = on ? 1 : 0;
}

void PlotDriverRecord() {
  std::int32_t recordAt = 0, value = 0;
  if (!VmPopAddress(recordAt) || !VmPopAddress(value)) return;
  std::array<std::uint8_t, kMacroPlotRecordSize> record{};
  // The record is worked on as a local copy. If it cannot be read in full, the driver is not
  // called; otherwise the copy is written back to the same address afterwards.
  if (!ReadBytes(record.data(), recordAt, kMacroPlotRecordSize)) return;
  MacroPlotDriverPort().PlotDriverLoop(record, value);
  WriteBytes(record.data(), recordAt, kMacroPlotRecordSize);
}
void PlotDriverAnswer() {
  TStrArg dest;
  std::int32_t value = 0;
  if (PopStr(dest) && VmPopAddress(value)) WriteStr(dest, MacroPlotDriverPort().PlotDriverText(value));
}

// The service behind this row is absent: false, and the variable 0.
void AbsentService() {
  std::int32_t varAt = 0;
  TStrArg text;
  // The text is not used, but it has to be popped to keep the stack balanced before the result is
  // pushed.
  if (!VmPopAddress(varAt) || !PopStr(text)) return;
  if (!VmWriteInt32(varAt, 0)) {
    VmError(kVmAddressMessage);
    return;
  }
  VmPushBoolean(false);
}

}  // namespace
}  // namespace core_rows

void RegisterCoreValueRows() {
  using namespace core_rows;
  // Row numbers count within a table: 141 and 195 in table b are not the rows 141 and 195 of table
  // a. The strings follow the macro's argument order, so they read backwards against the pops.
  constexpr TBuiltinTable a = TBuiltinTable::a, b = TBuiltinTable::b, c = TBuiltinTable::c;
  RegisterBuiltin(a, 1, SetSlot, "lii");
  RegisterBuiltin(a, 52, BitTest, "ii>b");
  RegisterBuiltin(a, 53, BitSet, "ii>i");
  RegisterBuiltin(a, 54, BitClear, "ii>i");
  RegisterBuiltin(a, 117, Tangent, "r>r");
  RegisterBuiltin(a, 120, RoundToLong, "r>l");
  RegisterBuiltin(a, 121, TruncToLong, "r>l");
  RegisterBuiltin(a, 122, LongToText, "ls");
  RegisterBuiltin(a, 123, TextToLong, "sl>b");
  RegisterBuiltin(b, 69, TextToLength, "sl>b");
  RegisterBuiltin(a, 48, RegistryText, "ss");
  RegisterBuiltin(a, 21, PathOfSlot, "si");
  RegisterBuiltin(a, 254, ConfiguredPath, "si");
  RegisterBuiltin(a, 255, ConfiguredPathNoProject, "si");
  RegisterBuiltin(a, 22, SetPathOfSlot, "si");
  RegisterBuiltin(c, 135, ConfigPathOfName, "ll");
  RegisterBuiltin(a, 84, TextFontName, "s");
  RegisterBuiltin(a, 85, SetTextFontName, "s");
  RegisterBuiltin(a, 140, SelectionSetName, "is");
  RegisterBuiltin(a, 141, SetSelectionSetName, "is");
  RegisterBuiltin(a, 142, ColourName, "is");
  RegisterBuiltin(a, 143, SetColourNameRow, "is");
  RegisterBuiltin(a, 148, GetWord, "i>i");
  RegisterBuiltin(a, 149, SetWord, "ii");
  RegisterBuiltin(a, 243, SetWordQuietly, "ii");
  RegisterBuiltin(a, 244, SetQuietLevel, "i");
  RegisterBuiltin(a, 250, SetCommandWord, "i");
  RegisterBuiltin(a, 172, StorePair, "ii");
  RegisterBuiltin(a, 173, GetPair, "ll");
  RegisterBuiltin(a, 153, PixelSize, ">r");
  RegisterBuiltin(a, 184, SeveralPens, ">b");
  RegisterBuiltin(a, 239, Now, "lllllll");
  RegisterBuiltin(b, 67, DrawingName, "s");
  RegisterBuiltin(b, 68, SetFileDialogOptions, "i");
  RegisterBuiltin(b, 141, ViewFlag, ">b");
  RegisterBuiltin(b, 195, SetMacroDisplay, "b");
  RegisterBuiltin(a, 146, PlotDriverRecord, "ll");
  RegisterBuiltin(a, 154, PlotDriverAnswer, "ls");
  RegisterBuiltin(a, 147, AbsentService, "sl>b");
}

}  // namespace kv
