/*
 * Keeps the table that turns the program's one-byte characters into 16-bit Unicode, and handles
 * the raised digits for text set in Windows fonts. Start-up fills the table with defaults and lays
 * the conversion file over them; conversions then read it through one accessor, which falls back
 * to the defaults when nothing was built. The raised-digit functions work on the one-byte text and
 * do not use the table.
 */
#include "annotation/fonts/char_mapping.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/input/key_conversion.h"
#include "foundation/core/context.h"
#include "foundation/files/config_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/text/number_text.h"
#include "platform/text/codepages.h"

namespace kv {

namespace {

struct TFixedSymbol {
  std::uint8_t code;
  char16_t unicode;
};

// The symbols the program gives these codes, whatever CP852 has there.
constexpr TFixedSymbol kFixedSymbols[] = {
    {201, u'\u00B9'}, {202, u'\u00B2'}, {203, u'\u00B3'}, {204, u'4'},      {205, u'5'},      {206, u'6'},
    {207, u'7'},      {208, u'8'},      {209, u'9'},      {210, u'\u00BA'}, {128, u'\u00B1'}, {94, u'^'},
    {127, u'\u00B0'}, {130, u'\u00F8'}, {133, u'\u00A7'}, {221, u'\u00BD'}, {222, u'\u2153'}, {224, u'\u2154'},
    {226, u'\u00BE'}, {227, u'\u00BC'}, {236, u'\u221E'}, {240, u'\u20AC'},
};

// The table counts only while built is true; releasing it clears the flag and leaves the old
// entries in place.
struct TCharMappingState {
  bool built = false;
  TOemToUnicodeTable table{};
};

TCharMappingState& CharMappingState() { return Ctx().State<TCharMappingState>(); }

// The value's two bytes, low byte first, in one to four hexadecimal digits with zeros in front.
bool ParseCharValue(std::string_view text, char16_t& value) {
  // On any refusal value stays untouched, which lets the caller keep the default entry.
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  std::uint8_t bytes[2] = {};
  HexToBytes(text, 2, bytes);
  // "AC20" gives the bytes AC and 20, hence U+20AC. A short value is filled in front, so "AC" is
  // read as "00AC" and gives U+AC00, not U+00AC.
  value = static_cast<char16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

// The reverse of ParseCharValue: U+20AC becomes the bytes AC and 20, so an entry written to the
// file reads back the same.
std::string CharValueText(char16_t value) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
  return BytesToHex(2, bytes);
}

}  // namespace

TOemToUnicodeTable DefaultOemToUnicodeTable() {
  TOemToUnicodeTable table{};
  for (int c = 0; c < 256; ++c) {
    const char32_t u = platform::OemToUnicode(static_cast<std::uint8_t>(c));
    // An entry holds one 16-bit unit, so a character above U+FFFF could not be stored and becomes
    // 0.
    table[static_cast<std::size_t>(c)] = u <= 0xFFFF ? static_cast<char16_t>(u) : char16_t{0};
  }
  // Has to come after the loop, which would otherwise overwrite these codes with their CP852
  // characters.
  for (const TFixedSymbol& s : kFixedSymbols) table[s.code] = s.unicode;
  return table;
}

std::string CharToUnicodeKeyName(int code) {
  // The mask keeps the number within 0 to 255, at most three digits, so the name fits the buffer;
  // 321 gives "Chr_065", the same as 65.
  char text[16];
  std::snprintf(text, sizeof text, "Chr_%.3d", code & 0xFF);
  return text;
}

void MergeCharToUnicodeSection(TOemToUnicodeTable& table, platform::TIniFile& file) {
  // The section read once and the missing keys written in one pass: key by key, every read (and
  // every write) went through the whole file again, 256 times at each start. A key is found as a
  // read finds it: the first of its name, the name's letters in any case.
  const auto foldedName = [](std::string name) {
    // Folds only a to z, whatever the locale.
    for (char& c : name) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return name;
  };
  std::unordered_map<std::string, std::string> values;
  for (auto& [key, value] : file.SectionValues(kCharToUnicodeSection))
    values.try_emplace(foldedName(key), std::move(value));
  std::vector<platform::TIniFile::TWrite> missing;
  for (int code = 0; code < 256; ++code) {
    std::string key = CharToUnicodeKeyName(code);
    char16_t& entry = table[static_cast<std::size_t>(code)];
    if (const auto found = values.find(foldedName(key)); found != values.end() && !found->second.empty()) {
      // The result is ignored on purpose of the rule for bad values: the entry keeps its default,
      // and the key is not listed as missing, so the user's text stays in the file.
      ParseCharValue(found->second, entry);
    } else {
      // Writes the entry as it stands in the table: with the defaults, a missing Chr_240 is
      // written as "AC20".
      missing.push_back({std::string(kCharToUnicodeSection), std::move(key), CharValueText(entry)});
    }
  }
  // A file that already has all keys is not written to.
  if (!missing.empty()) file.WriteStrings(missing);
}

bool BuildOemToUnicodeTable(std::string_view fileName) {
  TCharMappingState& state = CharMappingState();
  // The defaults go in before the file is touched, so the table can be used even when opening
  // fails.
  state.table = DefaultOemToUnicodeTable();
  state.built = true;
  if (fileName.empty() || !FileExistsByName(fileName)) return true;
  TConfigFile file;
  if (OpenIniFile(file, fileName) != 0) return false;
  MergeCharToUnicodeSection(state.table, file);
  // A failed close also gives false, though the merged entries are already in the table.
  return CloseIniFile(file) == 0;
}

bool BuildOemToUnicodeTable() { return BuildOemToUnicodeTable(KeyConversionFileName()); }

void ReleaseOemToUnicodeTable() { CharMappingState().built = false; }

// Hands out a reference to the shared table, so a later build changes what the holder sees.
const TOemToUnicodeTable& OemToUnicodeTable() {
  TCharMappingState& state = CharMappingState();
  if (!state.built) {
    state.table = DefaultOemToUnicodeTable();
    state.built = true;
  }
  return state.table;
}

std::u16string OemToWide(std::string_view text) {
  const TOemToUnicodeTable& table = OemToUnicodeTable();
  std::u16string wide;
  wide.reserve(text.size());
  // The cast is needed where char is signed: code 201 would otherwise be a negative index. One
  // byte gives one character, so positions match those in the text.
  for (char c : text) wide.push_back(table[static_cast<std::uint8_t>(c)]);
  return wide;
}

// With "12", the codes 201 and 202 and "x", a search from 1 returns 3 and count 2. A start inside
// a run counts only the rest of it, and one past the end finds nothing.
int FindRaisedDigitRun(std::string_view text, int from, int& count) {
  count = 0;
  for (std::size_t i = from > 1 ? static_cast<std::size_t>(from - 1) : 0; i < text.size(); ++i) {
    if (!IsRaisedDigitCode(static_cast<std::uint8_t>(text[i]))) continue;
    std::size_t end = i;
    while (end < text.size() && IsRaisedDigitCode(static_cast<std::uint8_t>(text[end]))) ++end;
    count = static_cast<int>(end - i);
    return static_cast<int>(i + 1);
  }
  return 0;
}

std::string RaisedDigitsToDigits(std::string_view text) {
  std::string digits(text);
  for (char& c : digits) {
    const auto code = static_cast<std::uint8_t>(c);
    // Code 210 follows 209, the raised 9, so the plain offset would give the character after '9';
    // it is mapped to '0' by itself.
    if (IsRaisedDigitCode(code)) c = code == 210 ? '0' : static_cast<char>('1' + (code - 201));
  }
  return digits;
}

// 10 gives 7; 15 gives 10.5 and so 10; 25 gives 17.5 and so 18.
std::int32_t ReducedFontHeight(std::int32_t h) { return static_cast<std::int32_t>(std::nearbyint(h * 0.7)); }

// Takes turns between the plain part up to the next raised run and that run. "12", the codes 203
// and 210 and "m" give "12" plain, "30" raised and "m" plain. An empty text gives no runs.
std::vector<TTextRun> SplitRaisedDigitRuns(std::string_view text) {
  std::vector<TTextRun> runs;
  const int size = static_cast<int>(text.size());
  for (int pos = 1; pos <= size;) {
    int count = 0;
    const int at = FindRaisedDigitRun(text, pos, count);
    // Without a further raised run the plain part reaches to the end, written as one past the last
    // 1-based position.
    const int plainEnd = at == 0 ? size + 1 : at;
    // Skips the empty plain part when the text starts with a raised digit.
    if (plainEnd > pos) runs.push_back({std::string(text.substr(pos - 1, plainEnd - pos)), false});
    if (at == 0) break;
    runs.push_back({RaisedDigitsToDigits(text.substr(at - 1, count)), true});
    pos = at + count;
  }
  return runs;
}

}  // namespace kv
