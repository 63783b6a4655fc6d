/*
 * Builds the seven key tables and looks up program key codes in them. Loading fills in the
 * defaults first, then lays the conversion file's entries over them and writes the effective ones
 * back. After that, characters go through table 1, while virtual keys first have their shift set
 * reduced to a modifier class, which picks the table. The conversions only read the tables they
 * are given, so these must have been filled before the first lookup.
 */
#include "engine/input/key_conversion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <vector>

#include "foundation/core/trace.h"
#include "foundation/files/config_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "platform/text/codepages.h"
#include "platform/desktop/event_source.h"

namespace kv {
namespace {

namespace pf = platform;

// In table order: table n has its section name at n - 1, so a reordering would read entries into
// the wrong table.
constexpr std::string_view kSections[kKeyTableCount] = {"ANSI_CHAR", "VK", "VK_SHIFT", "VK_ALT",
                                                         "VK_SHIFT_ALT", "VK_CTRL", "ALT_NUMPAD"};

// The ANSI characters that keep their own number rather than their OEM counterpart.
constexpr std::uint8_t kOwnAnsiCodes[] = {94,  127, 130, 133, 201, 202, 203, 204, 205, 206, 207, 208,
                                          209, 210, 221, 222, 224, 226, 227, 236, 240, 241};

// In the keypad list the code field holds a digit from 0 to 9, not a program key code.
struct TKeyCode {
  int virtualKey;
  std::int16_t code;
};

// The ten navigation keys, as tables 2 and 3 give them.
constexpr TKeyCode kNavigation[] = {{pf::kVkHome, kKeyHome}, {pf::kVkUp, kKeyUp},       {pf::kVkPrior, kKeyPgUp},
                                    {pf::kVkLeft, kKeyLeft}, {pf::kVkRight, kKeyRight}, {pf::kVkEnd, kKeyEnd},
                                    {pf::kVkDown, kKeyDown}, {pf::kVkNext, kKeyPgDn},   {pf::kVkInsert, kKeyIns},
                                    {pf::kVkDelete, kKeyDel}};
constexpr TKeyCode kAltNavigation[] = {{pf::kVkHome, 407},  {pf::kVkUp, 408},   {pf::kVkPrior, 409},
                                       {pf::kVkLeft, 411},  {pf::kVkRight, 413}, {pf::kVkEnd, 415},
                                       {pf::kVkDown, 416},  {pf::kVkNext, 417},  {pf::kVkInsert, 418},
                                       {pf::kVkDelete, 419}};
constexpr TKeyCode kCtrlNavigation[] = {{pf::kVkHome, 375}, {pf::kVkUp, 397},    {pf::kVkPrior, 388},
                                        {pf::kVkLeft, 371}, {pf::kVkRight, 372}, {pf::kVkEnd, 373},
                                        {pf::kVkDown, 401}, {pf::kVkNext, 374},  {pf::kVkInsert, 402},
                                        {pf::kVkDelete, 403}};
// The keypad keys with Num Lock off and the digits they stand for under Alt.
constexpr TKeyCode kKeypadDigits[] = {{pf::kVkInsert, 0}, {pf::kVkEnd, 1},   {pf::kVkDown, 2}, {pf::kVkNext, 3},
                                      {pf::kVkLeft, 4},   {pf::kVkClear, 5}, {pf::kVkRight, 6}, {pf::kVkHome, 7},
                                      {pf::kVkUp, 8},     {pf::kVkPrior, 9}};

// Writes just the listed keys; other entries keep what they had, so later calls can overlay
// earlier ones.
void Set(TKeyConversionTables& t, int table, const TKeyCode* first, const TKeyCode* last) {
  for (; first != last; ++first) t.At(table, first->virtualKey) = first->code;
}
template <std::size_t N>
void Set(TKeyConversionTables& t, int table, const TKeyCode (&keys)[N]) {
  Set(t, table, keys, keys + N);
}

// F1 to F10 from `first`, F11 and F12 as given.
void SetFunctionKeys(TKeyConversionTables& t, int table, std::int16_t first, std::int16_t f11, std::int16_t f12) {
  // The ten codes are consecutive: starting from 315, F5 gets 319 and F10 gets 324. F11 and F12 do
  // not continue the run, hence their own parameters.
  for (int n = 0; n < 10; ++n) t.At(table, pf::kVkF1 + n) = static_cast<std::int16_t>(first + n);
  t.At(table, pf::kVkF1 + 10) = f11;
  t.At(table, pf::kVkF1 + 11) = f12;
}

// A decimal integer as the conversion file holds it (blanks around it, an optional sign); false
// for anything else and for a number outside the 16 bits of a code.
bool ParseEntry(std::string_view text, std::int16_t& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // std::from_chars accepts a minus sign but no plus, so a plus has to be dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The number must use up the whole text: "12a" stops at the "a" and is refused. On each refusal
  // value stays untouched, which the merge relies on to keep the entry it had.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  // Checked while still an int, since 40000 would turn into a negative code in the cast.
  if (n < INT16_MIN || n > INT16_MAX) return false;
  value = static_cast<std::int16_t>(n);
  return true;
}

// The index of a key "Key_xHH" (two hexadecimal digits, any case), -1 for any other key.
int KeyNameIndex(std::string_view key) {
  // Upper case, because each character of the key is raised before it is compared. "key_x0d"
  // passes, and its digits give 0 * 16 + 13 = 13.
  constexpr std::string_view kPrefix = "KEY_X";
  if (key.size() != kPrefix.size() + 2) return -1;
  for (std::size_t i = 0; i < kPrefix.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(key[i])) != kPrefix[i]) return -1;
  int index = 0;
  for (const char c : key.substr(kPrefix.size())) {
    const int u = std::toupper(static_cast<unsigned char>(c));
    const int digit = u >= '0' && u <= '9' ? u - '0' : u >= 'A' && u <= 'F' ? u - 'A' + 10 : -1;
    if (digit < 0) return -1;
    index = index * 16 + digit;
  }
  return index;
}

// Both conversions and the table dump ask here first, so no key reaches the trace from them while
// SecretTyping() holds.
bool Tracing() { return IsTraceChannelOn(kTraceKeyEvents) && !SecretTyping(); }

void TraceTables(const TKeyConversionTables& t) {
  for (int table = 1; table <= kKeyTableCount; ++table) {
    WriteTraceLine("");
    WriteTraceLine("N** 1=Ansi2Char 2=VK, 3=VK+Shift, 4=VK+Alt, 5=VK+Shift+Alt, 6=VK+Ctrl, 7=NumPad");
    for (int index = 0; index < 256; ++index) {
      if (t.At(table, index) != -1) TraceKey("SetConversionTable", table, index, t.At(table, index));
    }
  }
}

}  // namespace

// Empty for a table number outside 1 to 7, rather than a read past the array.
std::string_view KeyTableSection(int table) {
  return table >= 1 && table <= kKeyTableCount ? kSections[table - 1] : std::string_view();
}

// The mask keeps the index to two digits, so the name has the fixed length that KeyNameIndex()
// requires.
std::string KeyTableKeyName(int index) {
  char text[16];
  std::snprintf(text, sizeof text, "Key_x%02X", static_cast<unsigned>(index & 0xFF));
  return text;
}

// Later assignments replace earlier ones, so the order within a table matters. Table 5, Shift+Alt,
// gets no defaults: its entries stay -1 until a conversion file gives some.
void SetDefaultKeyTables(TKeyConversionTables& t) {
  std::fill(&t.entries[0][0], &t.entries[0][0] + kKeyTableCount * 256, std::int16_t{-1});

  // 1: characters, converted to the OEM code page but for those that keep their number.
  for (int c = 0; c < 256; ++c) {
    // The unsigned cast keeps characters from 128 up positive; as negative numbers they would not
    // count as codes.
    const std::string oem = pf::AnsiToOem(std::string(1, static_cast<char>(c)));
    t.At(kKeyTableAnsi, c) = static_cast<std::uint8_t>(oem[0]);
  }
  // Has to follow the loop above, which has just given these characters their OEM numbers.
  for (std::uint8_t c : kOwnAnsiCodes) t.At(kKeyTableAnsi, c) = c;

  // 2: keys without a modifier. Esc, Enter, Backspace and Tab come as characters.
  SetFunctionKeys(t, kKeyTablePlain, 315, kKeyF11, kKeyF12);
  Set(t, kKeyTablePlain, kNavigation);

  // 3: with Shift.
  t.At(kKeyTableShift, pf::kVkTab) = kKeyShiftTab;
  SetFunctionKeys(t, kKeyTableShift, 340, 391, 392);
  Set(t, kKeyTableShift, kNavigation);

  // 4: with Alt; the keys of "-", ".", "'", "ß" and "=" after the fixed entries, the keypad minus
  // last.
  t.At(kKeyTableAlt, pf::kVkBack) = kKeyAltEnter;
  t.At(kKeyTableAlt, pf::kVkTab) = kKeyShiftTab;
  t.At(kKeyTableAlt, pf::kVkReturn) = kKeyAltEnter;
  t.At(kKeyTableAlt, pf::kVkEscape) = kKeyAltEscape;
  // 'A' is 65, so the letters run from 1065 to 1090, clear of the extended keys.
  for (int letter = 'A'; letter <= 'Z'; ++letter) t.At(kKeyTableAlt, letter) = static_cast<std::int16_t>(1000 + letter);
  // Alt+1 to Alt+9 become 376 to 384; the 0 key follows the 9 with 385 and so is set apart.
  for (int digit = 1; digit <= 9; ++digit) t.At(kKeyTableAlt, '0' + digit) = static_cast<std::int16_t>(375 + digit);
  t.At(kKeyTableAlt, '0') = kKeyAlt0;
  SetFunctionKeys(t, kKeyTableAlt, 340, 391, 392);
  Set(t, kKeyTableAlt, kAltNavigation);
  const std::pair<std::uint8_t, std::int16_t> layoutKeys[] = {
      {'-', kKeyAltMinus}, {'.', kKeyAltPeriod}, {'\'', kKeyAltApostrophe}, {223, kKeyAltSharpS}, {'=', kKeyAlt0}};
  // The keys that carry these characters depend on the keyboard layout, so they are looked up at
  // run time. A negative answer is skipped; At() would mask it into the index of some other key.
  for (const auto& [ansi, code] : layoutKeys) {
    const int key = pf::LayoutKeyOfChar(ansi);
    if (key >= 0) t.At(kKeyTableAlt, key) = code;
  }
  t.At(kKeyTableAlt, pf::kVkSubtract) = kKeyAltMinus;

  // 7: the keypad digits under Alt.
  Set(t, kKeyTableAltNumpad, kKeypadDigits);

  // 6: with Ctrl.
  t.At(kKeyTableCtrl, pf::kVkBack) = kKeyCtrlBackspace;
  t.At(kKeyTableCtrl, pf::kVkTab) = kKeyShiftTab;
  t.At(kKeyTableCtrl, pf::kVkReturn) = kKeyCtrlBackspace;
  t.At(kKeyTableCtrl, pf::kVkEscape) = kKeyEscape;
  // Gives the control characters: 'A' is 65 and becomes 1, 'C' becomes 3, the abort key.
  for (int letter = 'A'; letter <= 'Z'; ++letter) t.At(kKeyTableCtrl, letter) = static_cast<std::int16_t>(letter - 64);
  t.At(kKeyTableCtrl, 'I') = kKeyCtrlI;
  t.At(kKeyTableCtrl, 'Y') = kKeyCtrlY;
  t.At(kKeyTableCtrl, 'Z') = kKeyCtrlZ;
  SetFunctionKeys(t, kKeyTableCtrl, 350, 393, 394);
  Set(t, kKeyTableCtrl, kCtrlNavigation);
}

// The file wins over the tables where its text is a number. With a default of 13, the text "abc"
// leaves 13 and is rewritten as "13", while "-1" switches the entry off and stays in the file as
// it is.
void MergeKeyConversionFile(TKeyConversionTables& t, platform::TIniFile& file) {
  // Each section read once: the file's text of every entry (the first of a key given twice), then
  // the effective entries written back together, in the order entry by entry would write them.
  std::string text[kKeyTableCount][256];
  bool given[kKeyTableCount][256] = {};
  for (int table = 1; table <= kKeyTableCount; ++table) {
    for (auto& [key, value] : file.SectionValues(kSections[table - 1])) {
      const int index = KeyNameIndex(key);
      // Key names match in any case, so "Key_x0d" and "KEY_X0D" are one entry, and the first found
      // counts.
      if (index >= 0 && !given[table - 1][index]) {
        given[table - 1][index] = true;
        text[table - 1][index] = std::move(value);
      }
    }
  }
  std::vector<platform::TIniFile::TWrite> writes;
  for (int index = 0; index < 256; ++index) {
    for (int table = 1; table <= kKeyTableCount; ++table) {
      std::int16_t& entry = t.At(table, index);
      // An entry that is no code is brought to -1 before the file's text is applied, so a failed
      // parse leaves either a code or -1.
      std::int16_t value = IsTableCode(table, entry) ? entry : std::int16_t{-1};
      if (given[table - 1][index]) ParseEntry(text[table - 1][index], value);
      entry = value;
      if (!IsTableCode(table, value)) continue;
      std::string written = std::to_string(value);
      // Texts are compared, not numbers: "+315" is written back as "315", and an entry already in
      // plain form causes no write.
      if (!given[table - 1][index] || written != text[table - 1][index])
        writes.push_back({std::string(kSections[table - 1]), KeyTableKeyName(index), std::move(written)});
    }
  }
  file.WriteStrings(writes);
}

// An empty name or a missing file is no failure: the defaults stand and no file is created here.
// If opening fails the defaults remain; if closing fails the merged entries are already in the
// tables.
bool LoadKeyTables(TKeyConversionTables& tables, std::string_view fileName) {
  SetDefaultKeyTables(tables);
  bool ok = true;
  if (!fileName.empty() && FileExistsByName(fileName)) {
    TConfigFile file;
    ok = OpenIniFile(file, fileName) == 0;
    if (ok) {
      MergeKeyConversionFile(tables, file);
      ok = CloseIniFile(file) == 0;
    }
  }
  if (Tracing()) TraceTables(tables);
  return ok;
}

std::string KeyConversionFileName() {
  std::string folder = ReadRegistryValue("KAVREL");
  // Adds a separator just when the folder lacks one. With no folder set, the result is the bare
  // file name.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
  return folder + "Kvkey_conv.cfg";
}

// Each modifier adds its own bit value, so the sum names the combination: Shift with Alt is 2 + 8
// = 10, Ctrl with Alt 4 + 8 = 12.
int ModifierClass(unsigned shiftSet) {
  int c = 0;
  if (shiftSet & pf::kShiftSetShift) c += 2;
  if (shiftSet & pf::kShiftSetCtrl) c += 4;
  if (shiftSet & pf::kShiftSetAlt) c += 8;
  return c;
}

// Ctrl together with Shift or Alt (6, 12, 14) has no table, so such keys get no code from
// ConvertVirtualKey().
int TableOfClass(int modifierClass) {
  switch (modifierClass) {
    case 0: return kKeyTablePlain;
    case 2: return kKeyTableShift;
    case 4: return kKeyTableCtrl;
    case 8: return kKeyTableAlt;
    case 10: return kKeyTableShiftAlt;
    default: return 0;
  }
}

std::int16_t ConvertChar(const TKeyConversionTables& tables, std::uint8_t ansi) {
  std::int16_t code = tables.At(kKeyTableAnsi, ansi);
  // Reached when the conversion file has set the entry to 0 or below: the character then falls
  // back to its OEM number instead of being lost.
  if (!IsTableCode(kKeyTableAnsi, code)) {
    code = static_cast<std::uint8_t>(pf::AnsiToOem(std::string(1, static_cast<char>(ansi)))[0]);
  }
  if (Tracing()) TraceKey("ConvertWinCharToKavrelKey  ", 1, ansi, code);
  return code;
}

TConvertedKey ConvertVirtualKey(const TKeyConversionTables& tables, int virtualKey, unsigned shiftSet) {
  TConvertedKey k;
  k.modifierClass = ModifierClass(shiftSet);
  // At() masks the index, so without this check key 256 would read the entry of key 0. The result
  // still carries the modifier class, with no code and no digit.
  if (virtualKey < 0 || virtualKey > 255) return k;
  const int table = TableOfClass(k.modifierClass);
  if (table != 0 && IsTableCode(table, tables.At(table, virtualKey))) k.code = tables.At(table, virtualKey);
  // Looked up for Alt alone and independently of the code, so one key can give both: by the
  // defaults, Alt+Insert yields code 418 and digit 0. The caller has to decide which of them
  // counts.
  if (k.modifierClass == 8 && IsTableCode(kKeyTableAltNumpad, tables.At(kKeyTableAltNumpad, virtualKey))) {
    k.digit = tables.At(kKeyTableAltNumpad, virtualKey);
  }
  if (k.code != 0 && Tracing()) {
    TraceKey("ConvertWindowsVKtoKavrelKey", table != 0 ? table : k.modifierClass + 100, virtualKey, k.code);
  }
  // Tests for 0 or more, since 0 is a real digit and -1 means none.
  if (k.digit >= 0 && Tracing()) TraceKey("alt_numkey", kKeyTableAltNumpad, virtualKey, k.digit);
  return k;
}

}  // namespace kv
