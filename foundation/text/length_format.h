#pragma once
// Lengths as texts in the drawing's unit systems. A length is a count of drawing units (1/32 inch,
// 0.79375 mm); it is shown in one of eleven unit systems, with the drawing's unit-symbol, rounding
// and system-9 settings. These functions take the system and the settings as arguments; the
// database reads them from the open drawing (database/drawing_lengths.h).
//
// Two families write lengths:
//   - FormatLengthAs: the plain text of a length, unit words from the message file (91 metres,
//     92 centimetres, 93 millimetres). Its texts read back through ParseLengthAs
//     (foundation/length_parse.h), except system 1's empty zero and, without unit symbols, its
//     whole feet ("5", which reads as inches).
//   - FormatLengthInUnits: prompts, status texts and texts written into the drawing: fixed unit
//     texts, system 8 always by magnitude, a shorter system-9 form and the grouped millimetres of
//     system 10. The "text style" forms (raised millimetre digit, blank digit groups) are meant
//     for the drawing fonts, not for reading back.
// The sign is never written; texts never exceed 255 characters; a value too large for a 32-bit
// count is written as a real, and one too large for that as message 1324.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

// The drawing's display unit system (16-bit code).
using TLengthUnitSystem = std::int16_t;
inline constexpr TLengthUnitSystem kUnitsFeetInchFraction = 0;
inline constexpr TLengthUnitSystem kUnitsFeetInchDecimal = 1;
inline constexpr TLengthUnitSystem kUnitsDecimalFeet = 2;
inline constexpr TLengthUnitSystem kUnitsMetres = 3;
inline constexpr TLengthUnitSystem kUnitsInchFraction = 4;
inline constexpr TLengthUnitSystem kUnitsDecimalInches = 5;
inline constexpr TLengthUnitSystem kUnitsCentimetres = 6;
inline constexpr TLengthUnitSystem kUnitsMillimetres = 7;
inline constexpr TLengthUnitSystem kUnitsAutoMetric = 8;
inline constexpr TLengthUnitSystem kUnitsMetresRaised = 9;   // metres, centimetres and a millimetre digit
inline constexpr TLengthUnitSystem kUnitsMillimetresGrouped = 10;

inline constexpr double kMillimetresPerUnit = 0.79375;
inline constexpr double kUnitsPerFoot = 384;
inline constexpr double kUnitsPerInch = 32;

// The foot and inch marks.
inline constexpr char kFootMark = '\'';
inline constexpr char kInchMark = '"';

// The drawing's settings that shape a length text.
struct TLengthSettings {
  bool noUnitSymbol = false;     // no unit mark or word; system 8 of FormatLengthAs then shows centimetres
  bool roundToDecimals = false;  // decimal texts go through RoundDecimalText
  std::int16_t decimals = 0;     // for RoundDecimalText, used clamped to 0..3
  bool halfMillimetres = false;  // system 9 counts half millimetres
  bool fiveMillimetres = false;  // system 9 rounds to 5 mm (ignored with half millimetres)
  bool areaInAcres = false;      // areas of the feet and inch systems in acres
};

// The text of |x| (drawing units) in the system; `raised` writes system 9's millimetre digit as
// the raised digit of the drawing fonts (character 200 + digit). System 10 is written as 7.
void FormatLengthAs(TShortString& text, TLengthUnitSystem system, bool raised, double x,
                    const TLengthSettings& settings);

// `text` holds a count with exactly three decimals; the result keeps `decimals` (0..3) of them,
// rounded half up, and may begin with "." (0.005 with 3 decimals gives ".005"); a count of 0 or
// less gives "0".
TShortString RoundDecimalText(std::string_view text, int decimals);

// 10 to the power e, as exp(e * ln 10).
double TenPower(double e);

// The text of |x| for prompts, status texts (textStyle off) and texts written into the drawing
// (textStyle on).
void FormatLengthInUnits(TShortString& text, TLengthUnitSystem system, bool textStyle, double x,
                         const TLengthSettings& settings);

// System 9 as metres throughout: 50 mm gives "0.05.0 m", 5 mm "0.00.5 m", 0 "0.00".
void FormatMetresCentimetres(TShortString& text, bool textStyle, double x, const TLengthSettings& settings);

// ---- What the length, area and volume texts share --------------------------------------------

// Rounded to the nearest integer, ties to even.
double RoundHalfEven(double v);
// The same as a count.
std::int64_t RoundedCount(double v);
// n with a leading "0" below 10.
std::string TwoDigits(std::int64_t n);
// The digits of a count n >= 0, left-padded with "0" to four, with "." before the last three:
// 1234 gives "1.234", 5 gives "0.005".
std::string CountText(std::int64_t n);
// How the trailing zeros of a count text go when no fixed number of decimals is set.
enum class TCountTrim {
  kAnyDecimals,      // 0 to 3 decimals: "1.000" gives "1", "0.500" gives "0.5"
  kTwoOrThree,       // "1.000" gives "1.00", "1.200" gives "1.20"
  kNoneTwoOrThree,   // "12.000" gives "12", "12.500" gives "12.50"
};
std::string TrimCountText(std::string count, TCountTrim trim);
// k thirty-seconds of an inch (1..31) as a fraction reduced while both parts are even: 16 gives "1/2".
std::string InchFractionText(std::int64_t k);

}  // namespace kv
