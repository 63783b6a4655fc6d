#pragma once
// How the import maps a file's units, hatch pattern names and text heights onto the program's own:
// the unit factor from the per-user value DXFIN_UNIT, the pattern names a file may use (read from the
// hatching's pattern file), the pattern and scale chosen for a file pattern, and the height factors of
// the font factor file. Names are OEM.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "symbols/hatch/hatch_records.h"  // kHatchNameMax: the names are the hatching's

namespace kv {

inline constexpr std::string_view kDxfUnitValue = "DXFIN_UNIT";
// Drawing units (1/32 inch) in a millimetre is 1 / kMillimetreUnits.
inline constexpr double kMillimetreUnits = 0.79375;
// Pattern names beyond this many are ignored.
inline constexpr int kHatchNameTableSize = 200;

// The unit factor that a DXFIN_UNIT text gives, and the text the dialog's unit field should show
// instead when the text was not a number (empty when it stands).
struct TDxfUnitChoice {
  double factor = 0;
  std::string shownUnit;
};
TDxfUnitChoice DxfUnitFactorForText(std::string_view text);
// Reads DXFIN_UNIT (default: the metre word) and keeps the factor for the import.
TDxfUnitChoice SetDxfUnitFactor();
float DxfUnitFactor();
void SetDxfUnitFactorValue(float factor);

// The name cut before its first blank, control character or one of . " / \ [ ] : | < > + = ; ,
std::string CleanDxfName(std::string_view name);

// The pattern names of the hatching's pattern file: every line beginning with "*", upper-cased, the
// first eight characters; at most kHatchNameTableSize. False when the file cannot be read, which is
// shown as the hatching shows it (the file error and the name); the table is then empty.
bool LoadHatchNames();
// The same from the named file, without a report.
bool LoadHatchNamesFrom(const std::string& fileName);
const std::vector<std::string>& HatchNameTable();
void SetHatchNameTable(std::vector<std::string> names);

// A mapping value "PATTERN" or "PATTERN,SCALE": scaleGiven tells whether the scale text came with it.
struct TDxfHatchValue {
  std::string pattern;
  std::string scale = "1.00";
  bool scaleGiven = false;
};
TDxfHatchValue SplitHatchValue(std::string_view value);
// True when the pattern is in the table; the scale text stays only when it was given and found.
bool MapDxfHatch(TDxfHatchValue& value);
std::string StandardHatchScale(std::string_view pattern);

// The height factor and aspect of a font in the font factor file's lines: an exact name ends the
// search; the later of the default lines ("WINDOWFONT" for Windows fonts only, "KAVRELFONT") applies.
struct TFontFactor {
  double height = 1;
  double aspect = 1;
};
TFontFactor ReadFontFactorLines(const std::vector<std::string>& lines, std::string_view fontName, bool windowsFont);

}  // namespace kv
