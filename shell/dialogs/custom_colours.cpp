/*
 * Converts between sixteen colour slots and the text lines that hold them, and moves those lines
 * to and from an INI section. Reading goes in two steps: LoadCustomColours returns the lines as
 * raw text, and CustomColourSlots parses them later, so a bad line costs no more than its own
 * colour. On the way back CustomColourLines formats the slots and SaveCustomColours hands the
 * lines over as one batch of writes. No state is kept between calls.
 */
#include "shell/dialogs/custom_colours.h"

#include <charconv>
#include <cstdio>

#include "platform/files/ini_file.h"

namespace kv {
namespace {
namespace custom_colours {

constexpr std::string_view kKeyHead = "Color";
constexpr std::size_t kMaxDigits = 6;
// Nine decimal digits reach 999999999 at most, which fits even a 32-bit long.
constexpr std::size_t kMaxCountDigits = 9;

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters only, so the comparison does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace custom_colours
}  // namespace

std::optional<TCustomColourLine> ParseCustomColourLine(std::string_view line) {
  using namespace custom_colours;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trim(line.substr(0, equals));
  const std::string_view value = Trim(line.substr(equals + 1));
  // The size test comes first, so the head and the slot letter both exist below. "Colour" has the
  // right length too, but its first five letters differ from the head.
  if (key.size() != kKeyHead.size() + 1 || !SameLetters(key.substr(0, kKeyHead.size()), kKeyHead)) return std::nullopt;
  char letter = key.back();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  // With 16 slots the first letter refused is 'Q'; 'P' gives slot 15.
  if (letter < 'A' || letter >= 'A' + kCustomColourCount) return std::nullopt;
  if (value.empty() || value.size() > kMaxDigits) return std::nullopt;
  unsigned long number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number, 16);
  // from_chars stops at the first character that is no digit: "12G" yields 0x12 with end at the
  // 'G', so the whole value is refused.
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  TCustomColourLine out;
  out.slot = letter - 'A';
  // The low byte is red: "0000FF" gives {255, 0, 0}. A short value counts as padded with zeros on
  // the left, so "80" is red 128.
  out.colour = {static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>((number >> 8) & 0xFF),
                static_cast<std::uint8_t>((number >> 16) & 0xFF)};
  return out;
}

std::string CustomColourLine(int slot, TRgb colour) {
  char text[32];
  // The parser's byte order in reverse: {1, 2, 3} becomes 0x030201 and is written as "030201".
  const unsigned value = colour.red | (colour.green << 8) | (static_cast<unsigned>(colour.blue) << 16);
  // The mask keeps the letter within 'A'..'P'; slot 16 would wrap round to 'A'.
  std::snprintf(text, sizeof text, "Color%c=%.6X", static_cast<char>('A' + (slot & 15)), value);
  return text;
}

std::vector<std::string> LoadCustomColours(const platform::TIniFile& ini, std::string_view section,
                                           std::string_view ident) {
  std::vector<std::string> lines;
  const std::string stored = ini.ReadString(section, ident, "");
  const std::string countText(custom_colours::Trim(stored));
  long count = 0;
  if (countText.empty() || countText.size() > custom_colours::kMaxCountDigits) return lines;
  const auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
  // Digits followed by anything else are no count. A negative number passes here, but the loop
  // below then never runs and the result is empty.
  if (error != std::errc() || end != countText.data() + countText.size()) return lines;
  // The keys past 16 are the dialog's to drop: only 16 slots come back.
  for (long i = 1; i <= count && i <= kCustomColourCount; ++i) lines.push_back(ini.ReadString(section, std::to_string(i), ""));
  return lines;
}

void SaveCustomColours(platform::TIniFile& ini, std::string_view section, std::string_view ident,
                       const std::vector<std::string>& lines) {
  // Changes only the TIniFile object passed in; TFrmColorDlg calls Save on it afterwards.
  std::vector<platform::TIniFile::TWrite> writes;
  writes.push_back({std::string(section), std::string(ident), std::to_string(lines.size())});
  for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(kCustomColourCount); ++i)
    writes.push_back({std::string(section), std::to_string(i + 1), lines[i]});
  ini.WriteStrings(writes);
}

std::array<TRgb, kCustomColourCount> CustomColourSlots(const std::vector<std::string>& lines) {
  std::array<TRgb, kCustomColourCount> slots;
  slots.fill(TRgb{255, 255, 255});
  // The letter in the line picks the slot, not its place in the list, so when two lines name one
  // slot the later wins. The parser has already limited the index to 0..15.
  for (const std::string& line : lines)
    if (const auto read = ParseCustomColourLine(line)) slots[read->slot] = read->colour;
  return slots;
}

std::vector<std::string> CustomColourLines(const std::array<TRgb, kCustomColourCount>& slots) {
  std::vector<std::string> lines;
  for (int i = 0; i < kCustomColourCount; ++i) lines.push_back(CustomColourLine(i, slots[i]));
  return lines;
}

}  // namespace kv
