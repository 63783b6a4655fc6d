/*
 * Keeps text styles as sections of an ini file and remembers in the drawing which file is in use.
 * Load and Save carry a TStyleData between its section and its fields, turning height and slant
 * from the file's plain numbers into text in the drawing's units and back. Those conversions read
 * the current drawing settings, so the settings must be in place first. LoadTextStyleFile picks
 * the path that ListTextStyles and the style's StyleFile can then use. The path itself is cut into
 * numbered string attributes of the drawing and joined again on reading.
 */
#include "annotation/styles/text_styles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "annotation/fonts/vector_fonts.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/number_text.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/dialogs/message_box.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {
namespace text_styles {

constexpr int kUnknownStyleFileCaption = 3400;
constexpr int kUnknownStyleFileText = 3401;
// "Výška" and "Šířka" in CP1250, as the style files of every installation spell them.
constexpr const char* kHeightKey = "V\xFD\x9Aka";
constexpr const char* kWidthKey = "\x8A\xED\xF8ka";

// Only a to z change, so letters outside ASCII must match byte for byte.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The result points into the caller's characters and must not outlive them.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Precision counts significant digits, trailing zeros are dropped, and the decimal sign is a point
// in any locale. The sum 0.1 + 0.2 at 15 digits gives 0.3.
std::string Digits(double x, int precision) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, precision);
  return std::string(buf, r.ptr);
}

// A key read as an integer; the default when it is no integer.
std::int32_t ReadInteger(const platform::TIniFile& ini, std::string_view section, std::string_view key,
                         std::int32_t def) {
  std::string value;
  if (!ini.ReadValue(section, key, value)) return def;
  std::int32_t n = 0;
  return ParseInteger(value, n) == 0 ? n : def;
}

// A missing key or one that is no integer reads as false; any integer but 0 is true.
bool ReadBool(const platform::TIniFile& ini, std::string_view section, std::string_view key) {
  return ReadInteger(ini, section, key, 0) != 0;
}

bool LoadIni(platform::TIniFile& ini, std::string_view file) {
  // A file that cannot be read behaves as an empty one.
  if (!ini.Load(file)) ini = platform::TIniFile::FromBytes("");
  return true;
}

bool EndsWithSty(std::string_view path) { return path.size() >= 4 && SameAscii(path.substr(path.size() - 4), ".sty"); }

// A slant as the text the style holds: a direction of the drawing's angle settings. The degree
// units whose display forms are no plain number (degrees-minutes, bearings, azimuths) are written
// as decimal degrees, which is how a style's slant is read back in any degree unit: their own
// form would not read back and a style saved again would lose its slant.
std::string SlantText(double radians) {
  TAngleSettings settings = CurrentAngleSettings();
  // The unit is changed in a copy, so the drawing's own settings stay as they are.
  if (settings.unit >= 0 && settings.unit <= 3) settings.unit = kAngleDecimalDegrees;
  TShortString s;
  FormatAngleAs(s, false, false, radians, settings);
  return s.Str();
}

// 7 gives 07. Hundreds are dropped, so n has to stay within 99.
std::string TwoDigits(int n) {
  std::string s = "00";
  s[0] = static_cast<char>('0' + n / 10 % 10);
  s[1] = static_cast<char>('0' + n % 10);
  return s;
}

}  // namespace text_styles
}  // namespace

using namespace text_styles;

// StyleFile must be set beforehand. A section without a Face counts as missing: Name and Face are
// then already overwritten, while the other fields keep their old values.
void TStyleData::Load(std::string_view name) {
  if (name.empty() || StyleFile.empty()) return;
  platform::TIniFile ini;
  LoadIni(ini, StyleFile);
  Name = std::string(name);
  Face = ini.ReadString(name, "Face", "");
  if (Face.empty()) return;
  Height = HeightFromFileText(ini.ReadString(name, kHeightKey, "1.0"));
  ByPlotScale = ReadBool(ini, name, "byPlotScale");
  Bold = ReadBool(ini, name, "Bold");
  Italic = ReadBool(ini, name, "Italic");
  Width = ini.ReadString(name, kWidthKey, "1.0");
  ItalicAngle = AngleTextFromRadians(ini.ReadString(name, "ItalicAngle", "0.0"));
  Aspect = ini.ReadString(name, "Aspect", "1.0");
  LineDistFixed = ReadBool(ini, name, "LineDistFixed");
  LineDistFix = ReadInteger(ini, name, "LineDistFix", 0);
  LineDistance = ini.ReadString(name, "LineDistance", "1.0");
}

// Loads the file, sets the section's keys in that content and writes it back. Height and slant
// leave the drawing's units here; Width, Aspect and LineDistance go out as they stand.
bool TStyleData::Save() const {
  if (StyleFile.empty() || Name.empty()) return false;
  platform::TIniFile ini;
  if (!ini.Load(StyleFile)) return false;
  auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
  const std::vector<platform::TIniFile::TWrite> writes = {
      {Name, "Face", Face},
      {Name, kHeightKey, HeightToFileText(Height)},
      {Name, "byPlotScale", flag(ByPlotScale)},
      {Name, "Bold", flag(Bold)},
      {Name, "Italic", flag(Italic)},
      {Name, kWidthKey, Width},
      {Name, "ItalicAngle", AngleTextToRadians(ItalicAngle)},
      {Name, "Aspect", Aspect},
      {Name, "LineDistFixed", flag(LineDistFixed)},
      {Name, "LineDistFix", std::to_string(LineDistFix)},
      {Name, "LineDistance", LineDistance},
  };
  ini.WriteStrings(writes);
  return ini.Save();
}

void TStyleData::Erase() const {
  if (StyleFile.empty() || Name.empty()) return;
  platform::TIniFile ini;
  if (!ini.Load(StyleFile)) return;
  if (ini.EraseSection(Name)) ini.Save();
}

void TStyleData::Assign(const TStyleData& other) {
  // StyleFile says where this object is stored, so it is held aside while the assignment copies
  // the rest.
  const std::string file = StyleFile;
  *this = other;
  StyleFile = file;
}

bool TStyleData::SectionExists(std::string_view name) const {
  if (name.empty() || StyleFile.empty()) return false;
  platform::TIniFile ini;
  LoadIni(ini, StyleFile);
  // The same test as in Load: a section counts as a style once it has a Face.
  return !ini.ReadString(name, "Face", "").empty();
}

// Compares in stages, and kFontOnlyCaller stops before plot scale and line spacing. Height, slant
// and aspect are compared by value, so different spellings of a number match, but a text that does
// not parse equals nothing, itself included.
bool TStyleData::SameAs(const TStyleData& other, std::int16_t caller) const {
  if (!SameAscii(Name, other.Name) || !SameAscii(Face, other.Face)) return false;
  if (!SameLengthText(Height, other.Height) || Bold != other.Bold || Italic != other.Italic) return false;
  // Width and slant texts count for vector faces alone; two styles of a Windows face may differ in
  // them and still be the same.
  if (!Face.empty() && Face[0] == 'S') {
    if (TrimBlanks(Width) != TrimBlanks(other.Width)) return false;
    if (!SameLengthText(ItalicAngle, other.ItalicAngle)) return false;
  }
  if (!SameLengthText(Aspect, other.Aspect)) return false;
  if (caller == kFontOnlyCaller) return true;
  if (ByPlotScale != other.ByPlotScale || LineDistFixed != other.LineDistFixed) return false;
  // Just the spacing in force is compared; the field of the other kind may differ.
  return LineDistFixed ? LineDistFix == other.LineDistFix : SameLengthText(LineDistance, other.LineDistance);
}

double TStyleData::LineFactor() const {
  // LineDistFix counts half lines above single spacing: 0 gives 1.0, 1 gives 1.5, 2 gives 2.0, and
  // a negative one falls back to 1.0.
  if (LineDistFixed) return LineDistFix >= 0 ? 1.0 + 0.5 * LineDistFix : 1.0;
  double x = 0;
  // ParseDouble returns true on failure, which gives single spacing.
  return ParseDouble(LineDistance, x) ? 1.0 : x;
}

std::string TStyleData::LineFactorText() const { return FloatToText(static_cast<float>(LineFactor())).Str(); }

// Reads the text in the drawing's length unit and writes a plain number, so that the file does not
// depend on the unit. A text that is no finite length gives an empty string.
std::string HeightToFileText(std::string_view text) {
  double x = 0;
  if (!ParseLength(text, x) || !std::isfinite(x)) return {};
  return Digits(x, 15);
}

// The way back from HeightToFileText. The negated comparison also turns away NaN, and the cast to
// single precision limits how many digits survive.
std::string HeightFromFileText(std::string_view text) {
  double x = 0;
  // A height beyond the single range has no length text.
  if (ParseDouble(text, x) || !(std::fabs(x) <= 3.4e38)) return {};
  TShortString s;
  FormatLength(s, static_cast<float>(x));
  return s.Str();
}

// Units 0 to 3 take 180 to the half turn and unit 5 takes 200, so 90 in unit 0 and 100 in unit 5
// both give 1.5708. Unit 4 is radians already, and an unknown unit gives 0.
double AngleToRadians(double value, std::int16_t unit) {
  constexpr double kPi = 3.14159265358979323846;
  if (unit >= 0 && unit <= 3) return value / 180.0 * kPi;
  if (unit == 4) return value;
  if (unit == 5) return value / 200.0 * kPi;
  return 0;
}

// In a degree unit, 15 gives 0.261799: six significant digits, which a single can hold.
std::string AngleTextToRadians(std::string_view text) {
  float x = 0;
  if (ParseSingle(text, x) != 0) return {};
  return Digits(static_cast<float>(AngleToRadians(x, DrawingAngleUnit())), 6);
}

std::string AngleTextFromRadians(std::string_view text) {
  double x = 0;
  if (ParseDouble(text, x) || !std::isfinite(x)) return {};
  return SlantText(x);
}

bool SameLengthText(std::string_view a, std::string_view b) {
  double x = 0, y = 0;
  if (!ParseLength(a, x) || !ParseLength(b, y)) return false;
  return std::fabs(x - y) < 1e-6;
}

// A Windows face gets width 1 and slant 0 whatever weight and slant are passed in.
void SetStyleWeightAndSlant(TStyleData& style, bool bold, bool italic, std::int16_t weight, double slant,
                            bool windowsFont) {
  style.Bold = bold;
  style.Italic = italic;
  style.Width = windowsFont ? "1" : std::to_string(weight);
  style.ItalicAngle = SlantText(windowsFont ? 0.0 : slant);
}

bool CreateStandardTextStyle(std::string_view file) {
  TStyleData s;
  s.StyleFile = std::string(file);
  s.Name = kStandardStyleName;
  s.Face = "SRoman";
  TShortString height;
  // The metre is written in the drawing's unit because Save reads Height back in that unit, so the
  // file gets the same height in any drawing.
  FormatLength(height, static_cast<float>(kOneMetre));
  s.Height = height.Str();
  s.Width = "1";
  s.ItalicAngle = "0.0";
  s.Aspect = "1.0";
  s.LineDistFixed = true;
  s.LineDistFix = 0;
  s.LineDistance = "1.0";
  return s.Save();
}

// The standard style is in the result even when the file lacks it or cannot be read. It is also
// written to the file, but only for a .sty path, and a failed write does not change the list.
std::vector<std::string> ListTextStyles(std::string_view file) {
  platform::TIniFile ini;
  LoadIni(ini, file);
  std::vector<std::string> names = ini.SectionNames();
  const bool hasStandard = std::any_of(names.begin(), names.end(),
                                       [](const std::string& n) { return SameAscii(n, kStandardStyleName); });
  if (!hasStandard) {
    names.emplace_back(kStandardStyleName);
    if (EndsWithSty(file)) CreateStandardTextStyle(file);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return platform::CompareCaseFree(a, b) < 0;
  });
  return names;
}

std::string DefaultStyleFilePath() { return GetPath(kFontPathSlot) + "default.sty"; }

// The path must end in .sty, resolve to a system path and lead to a readable regular file. stat
// follows links, so a link to such a file passes.
bool IsUsableStyleFile(std::string_view path) {
  if (!EndsWithSty(path)) return false;
  std::string system;
  if (platform::ResolvePath(path, system) != 0) return false;
  struct stat st {};
  return ::stat(system.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(system.c_str(), R_OK) == 0;
}

// Returns the path stored in the drawing when it is usable, else the default one. With quiet set,
// the fallback happens without a message.
std::string LoadTextStyleFile(bool quiet, bool remember) {
  std::string result = DefaultStyleFilePath();
  std::string remembered;
  if (ReadStyleFilePath(remembered)) {
    if (IsUsableStyleFile(remembered)) {
      result = remembered;
      // The drawing already holds this path, so storing it again is needless.
      remember = false;
    } else if (!quiet) {
      std::string text(platform::ResourceString(kUnknownStyleFileText));
      // The table writes the line break as the two characters of its escape.
      for (std::size_t at = text.find("\\r"); at != std::string::npos; at = text.find("\\r", at + 1)) {
        text.replace(at, 2, "\r");
      }
      // The path goes in after the escapes are replaced; done earlier, a path with a backslash
      // followed by r would be broken up as well.
      const std::size_t star = text.find('*');
      if (star != std::string::npos) text.replace(star, 1, remembered);
      MessageBoxPort().ShowMessageBox(text, platform::ResourceString(kUnknownStyleFileCaption),
                                      platform::kMbOk | platform::kMbIconError);
    }
  }
  // When the stored path was unusable, this puts the default in its place.
  if (remember) StoreStyleFilePath(result);
  return result;
}

std::string StyleFilePathAttribute(int piece) {
  // The two digits must survive the cut to an attribute name's 12 characters, else every piece
  // would share one name and the pieces would overwrite each other.
  std::string name = MessageText(kStyleFilePathMessage);
  if (name.size() > kAttributeNameMax - 2) name.resize(kAttributeNameMax - 2);
  return name + TwoDigits(piece);
}

// Writes the path as two digits of piece count followed by the path itself, cut into attributes
// numbered from 01. Pieces left from a longer earlier path stay, but ReadStyleFilePath goes no
// further than the count. A blank path leaves the stored one alone.
void StoreStyleFilePath(std::string_view path) {
  if (TrimBlanks(path).empty()) return;
  const int max = kAttributeStringMax;
  if (static_cast<int>(path.size()) <= max - 2) {
    SetDrawingStringAttribute(StyleFilePathAttribute(1), "01" + std::string(path));
    return;
  }
  const int n = (static_cast<int>(path.size()) + 81) / max;
  if (n > 99) return;  // no count of two digits holds it
  // The count is put in front before the cutting, so it takes the first two characters of piece 1
  // and the later pieces hold path text alone.
  const std::string text = TwoDigits(n) + std::string(path);
  for (int i = 1; i <= n; ++i) {
    const std::size_t from = static_cast<std::size_t>(i - 1) * max;
    if (from >= text.size()) break;
    SetDrawingStringAttribute(StyleFilePathAttribute(i), std::string_view(text).substr(from, max));
  }
}

// Joins the pieces StoreStyleFilePath wrote. The caller's path is assigned at the very end, so it
// is unchanged when a piece is missing or has another type.
bool ReadStyleFilePath(std::string& path) {
  const TEntityAddress head = DrawingSettings().AttributeHead();
  TAttributeRecord a;
  if (!FindAttribute(head, StyleFilePathAttribute(1), a) || a.typ != kAttrString) return false;
  const std::string_view first = a.str.View();
  std::int32_t count = 0;
  if (first.size() < 2 || ParseInteger(first.substr(0, 2), count) != 0) return false;
  std::string joined(first.substr(2));
  bool found = true;
  // A count of 01 skips this loop, since the first piece already holds the whole path.
  for (int i = 2; i <= count; ++i) {
    TAttributeRecord piece;
    if (FindAttribute(head, StyleFilePathAttribute(i), piece) && piece.typ == kAttrString) {
      joined += piece.str.Str();
    } else {
      found = false;
    }
  }
  if (!found) return false;
  path = joined;
  return true;
}

// Overwrites a string attribute of that name, or appends a new one when there is none. An empty or
// overlong value is refused, not cut.
bool SetDrawingStringAttribute(std::string_view name, std::string_view value) {
  if (value.empty() || static_cast<int>(value.size()) > kAttributeStringMax) return false;
  TDrawingSettings& settings = DrawingSettings();
  TAttributeRecord a;
  if (FindAttribute(settings.AttributeHead(), name, a)) {
    // An attribute of another type under the same name is left untouched.
    if (a.typ != kAttrString) return false;
    a.str = TShortString(value);
    return WriteAttribute(a);
  }
  InitAttribute(a, kAttrString);
  a.name = TShortString(name.substr(0, kAttributeNameMax));
  a.str = TShortString(value);
  TEntityAddress head = settings.AttributeHead();
  TEntityAddress tail = settings.AttributeTail();
  const bool added = AddAttribute(a, head, tail);
  // AddAttribute works on local copies of the chain's ends, so both go back to the settings;
  // otherwise a change it makes to either end would be lost.
  settings.SetAttributeHead(head);
  settings.SetAttributeTail(tail);
  return added;
}

}  // namespace kv
