/*
 * Turns the texts of import settings and mapping files into values the DXF import can use: a unit
 * factor, a hatch pattern with its scale, and a font's height and aspect. The unit factor goes
 * from the per-user value into the shared import settings. Hatch names are kept in a table
 * belonging to the current context, and matching a pattern reads that table, so it has to be
 * loaded or set first. Name cutting and the font lines depend on their arguments alone.
 */
#include "dxf/mapping/import_mapping.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <utility>

#include "database/drawing/dxf_import_settings.h"
#include "display/pipeline/display_messages.h"
#include "dxf/mapping/mapping_file.h"
#include "foundation/files/file_channel.h"
#include "symbols/hatch/hatch_pattern_file.h"
#include "foundation/core/context.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "foundation/text/short_string.h"

namespace kv {

namespace {

struct TImportMappingState {
  std::vector<std::string> hatchNames;
};

TImportMappingState& MappingState() { return Ctx().State<TImportMappingState>(); }

// The unit words are message texts, so a stored unit is recognised only while it equals the
// current word exactly.
std::string UnitWordText(int n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, static_cast<std::int16_t>(n));
  return std::string(text.View());
}

// Without the cast, an OEM letter above 127 could reach toupper as a negative value, for which its
// behaviour is undefined.
std::string UpperName(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Drops control characters as well as blanks, so the CR of a CR LF line end goes too; compared
// unsigned, bytes above 127 stay.
std::string_view TrimLine(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// A number at the start of s (digits, sign, "."), locale-free; fallback when there is none.
double LeadingReal(std::string_view s, double fallback) {
  double v = fallback;
  // from_chars skips no leading blanks, so the font lines are trimmed before they come here. Text
  // after the number is ignored, and a number out of range gives the fallback.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  (void)end;
  return ec == std::errc() ? v : fallback;
}

}  // namespace

// The factor is the size of one file unit in drawing units of 1/32 inch: an inch is 32, a foot 12
// * 32 = 384, a millimetre 1 / 0.79375, about 1.26. A text that is none of the words is tried as a
// number of millimetres.
TDxfUnitChoice DxfUnitFactorForText(std::string_view text) {
  TDxfUnitChoice c;
  if (text == UnitWordText(2389)) {
    c.factor = 32;
  } else if (text == "Feet") {
    c.factor = 384;
  } else if (text == UnitWordText(2392)) {
    c.factor = 1 / kMillimetreUnits;
  } else if (text == UnitWordText(2391)) {
    c.factor = 10 / kMillimetreUnits;
  } else if (text == UnitWordText(2390)) {
    c.factor = 1000 / kMillimetreUnits;
  } else {
    double v = 1000;
    // A comma, sign or exponent makes the whole text no number, so "2,5" gives the metre rather
    // than 2.
    const bool number = !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
      return (ch >= '0' && ch <= '9') || ch == '.';
    });
    if (number) v = LeadingReal(text, 0);
    // A zero still counts as a number: it gets the metre factor below, but shownUnit stays empty.
    if (!number) c.shownUnit = UnitWordText(2390);
    // A value too small to be a unit (0 among them) would collapse the drawing to a point.
    if (!std::isfinite(v) || v == 0) v = 1000;
    c.factor = v / kMillimetreUnits;
  }
  return c;
}

TDxfUnitChoice SetDxfUnitFactor() {
  const TDxfUnitChoice c =
      DxfUnitFactorForText(ReadUserRegistryValue(kDxfRegistrySubkey, kDxfUnitValue, UnitWordText(2390)));
  SetDxfUnitFactorValue(static_cast<float>(c.factor));
  return c;
}

float DxfUnitFactor() { return DxfImportSettings().unitFactor; }
void SetDxfUnitFactorValue(float factor) {
  // The settings are stored as a whole, so they are read first to carry the other fields over
  // unchanged.
  TDxfImportSettings settings = DxfImportSettings();
  settings.unitFactor = factor;
  SetDxfImportSettings(settings);
}

std::string CleanDxfName(std::string_view name) {
  static constexpr std::string_view kStops = ".\"/\\[]:|<>+=;,";
  std::string out;
  for (char ch : name) {
    // The cast keeps accented OEM letters, negative where char is signed, from counting as control
    // characters. A name that begins with a stop comes back empty.
    if (static_cast<unsigned char>(ch) <= ' ' || kStops.find(ch) != std::string_view::npos) break;
    out.push_back(ch);
  }
  return out;
}

namespace {
// Expects an open channel and closes it. The size is tested before the read, so no further name is
// asked for once the table is full.
bool ReadHatchNamesOf(TFileChannel& channel) {
  std::vector<std::string> names;
  std::string name8;
  while (static_cast<int>(names.size()) < kHatchNameTableSize && ReadNextHatchPatternName(channel, name8))
    names.push_back(UpperName(TrimLine(name8)));
  CloseFileChannel(channel);
  MappingState().hatchNames = std::move(names);
  return true;
}
}  // namespace

bool LoadHatchNames() {
  TFileChannel channel;
  if (const std::int16_t status = OpenHatchPatternFile(channel); status != 0) {
    ShowFileErrorText(status, HatchPatternFileName());
    return false;
  }
  return ReadHatchNamesOf(channel);
}

bool LoadHatchNamesFrom(const std::string& fileName) {
  TFileChannel channel;
  if (OpenFileChannel(channel, fileName, true, 0) != 0) return false;
  return ReadHatchNamesOf(channel);
}

const std::vector<std::string>& HatchNameTable() { return MappingState().hatchNames; }
// Names are stored as they come, but MapDxfHatch searches for an upper-cased pattern, so callers
// must pass them upper-cased.
void SetHatchNameTable(std::vector<std::string> names) {
  if (static_cast<int>(names.size()) > kHatchNameTableSize) names.resize(kHatchNameTableSize);
  MappingState().hatchNames = std::move(names);
}

// Splits at the first comma and trims nothing: "BRICK,3" gives BRICK and 3, while "BRICK" alone
// keeps the default scale text.
TDxfHatchValue SplitHatchValue(std::string_view value) {
  TDxfHatchValue v;
  const std::size_t comma = value.find(',');
  if (comma == std::string_view::npos) {
    v.pattern = std::string(value);
  } else {
    v.pattern = std::string(value.substr(0, comma));
    v.scale = std::string(value.substr(comma + 1));
    v.scaleGiven = true;
  }
  return v;
}

// Only the search uses the upper-cased name; value.pattern keeps its own case. With EARTH not in
// the table, "EARTH,4" loses its 4 and takes the standard 2.50.
bool MapDxfHatch(TDxfHatchValue& value) {
  const std::string pattern = UpperName(value.pattern);
  const auto& table = HatchNameTable();
  const bool found = std::find(table.begin(), table.end(), pattern) != table.end();
  if (!(found && value.scaleGiven)) value.scale = StandardHatchScale(pattern);
  return found;
}

// The comparison is exact, so the pattern must already be upper-cased; a name outside the list
// gives "1.00".
std::string StandardHatchScale(std::string_view pattern) {
  static constexpr std::pair<std::string_view, std::string_view> kScales[] = {
      {"ANGLE", "2.20"}, {"BOX", "2.00"},   {"BRICK", "0.75"},  {"CLAY", "0.75"},   {"CROSS", "0.67"},
      {"DOLMIT", "2.00"}, {"DOTS", "0.50"}, {"EARTH", "2.50"},  {"ESCHER", "8.00"}, {"FLEX", "8.00"},
      {"GRASS", "1.75"}, {"GRATE", "0.33"}, {"HOUND", "0.50"},  {"MUDST", "2.00"},  {"PLAST", "0.67"},
      {"PLASTI", "0.67"}, {"SACNCR", "0.37"}, {"STARS", "8.00"}, {"STEEL", "0.67"}, {"TRIANG", "1.50"},
  };
  for (const auto& [name, scale] : kScales)
    if (name == pattern) return std::string(scale);
  return "1.00";
}

TFontFactor ReadFontFactorLines(const std::vector<std::string>& lines, std::string_view fontName, bool windowsFont) {
  TFontFactor f;
  const std::string key = UpperName(fontName);
  for (const std::string& whole : lines) {
    std::string_view line = std::string_view(whole).substr(0, 80);
    // Tested before the trim, so a semicolon marks a comment only in the first column.
    if (line.empty() || line[0] == ';') continue;
    line = TrimLine(line);
    const std::size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) continue;
    const std::string name = UpperName(line.substr(0, gap));
    std::string_view rest = TrimLine(line.substr(gap));
    const bool exact = name == key;
    const bool defaults = (name == "WINDOWFONT" && windowsFont) || name == "KAVRELFONT";
    if (!exact && !defaults) continue;
    // The first number is a percentage, so 120 gives a height of 1.2; a text that is no number
    // counts as 100.
    const double percent = LeadingReal(rest, 100);
    const std::size_t next = rest.find_first_of(" \t");
    double aspect = next == std::string_view::npos ? 1 : LeadingReal(TrimLine(rest.substr(next)), 1);
    if (std::fabs(aspect) < 1e-6) aspect = 1;
    // Height and aspect are replaced together: "KAVRELFONT 70 0" after "WINDOWFONT 80 1.2" leaves
    // 0.7 and 1, with nothing kept of the 1.2.
    f.height = percent / 100;
    f.aspect = aspect;
    if (exact) break;
  }
  return f;
}

}  // namespace kv
