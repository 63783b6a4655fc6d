/*
 * Writes an area or a volume as text, without its sign, in the chosen unit system. The entry point
 * picks the imperial or the metric branch, and each converts the drawing units to its own unit and
 * then chooses by size: an exact count of thousandths, a floating-point text, or a message when
 * even that is too large. Both branches share the helpers for decimals and reals, so rounding and
 * trimming behave alike.
 */
#include "foundation/text/area_volume_format.h"

#include <cmath>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr double kMetricBound = 2147483.0;  // the count of thousandths must fit 32 bits
constexpr double kSquareFeetPerAcre = 43560;

// Thousandths as a decimal text: rounded to the fixed decimals, else without trailing zeros but
// never with a single decimal.
std::string CountDecimals(double thousandths, const TLengthSettings& settings) {
  // The caller must have checked the bound, because the rounding of fixed decimals reads the count
  // back as a 32-bit number. Trimming turns 12500 into "12.50" and 1000 into "1".
  const std::string count = CountText(static_cast<std::int64_t>(RoundHalfEven(thousandths)));
  if (settings.roundToDecimals) return RoundDecimalText(count, settings.decimals).Str();
  return TrimCountText(count, TCountTrim::kNoneTwoOrThree);
}

std::string Real(double v) { return FloatToText(static_cast<float>(std::fabs(v))).Str(); }

std::string ImperialText(TLengthUnitSystem system, bool area, double x, const TLengthSettings& settings) {
  const bool inches = system == kUnitsInchFraction || system == kUnitsDecimalInches;
  const double unit = inches ? kUnitsPerInch : kUnitsPerFoot;
  const double value = area ? x / (unit * unit) : x / (unit * unit * unit);
  const double t = std::fabs(value * 1000);
  // Acres are worked out from square feet even when the system counts in inches.
  const double squareFeet = x / (kUnitsPerFoot * kUnitsPerFoot);
  const bool acres = area && settings.areaInAcres;
  const std::string word = MessageText(inches ? Msg(90) : Msg(89));
  if (t <= kCountBound) {
    if (acres) {
      // Gives thousandths of an acre by way of whole tenths of a square foot. For 2178 square
      // feet: 21780 / 4356 * 10 = 50, which is written as "0.05".
      const double n = RoundHalfEven(std::fabs(RoundHalfEven(squareFeet * 10)) / 4356 * 10);
      return CountDecimals(n, settings) + MessageText(Msg(1097));
    }
    std::string text = CountDecimals(t, settings);
    if (settings.noUnitSymbol) return text;
    if (area) return text + MessageText(Msg(481)) + word;
    // The trailing 3 is the exponent of the cubic unit; feet are set off by a blank, inches are
    // not.
    return text + (inches ? "" : " ") + word + "3";
  }
  if (t < kRealBound) {
    if (acres) {
      std::string text = Real(squareFeet / kSquareFeetPerAcre) + MessageText(Msg(1097));
      ShowInfoText(text);
      return text;
    }
    std::string text = Real(value);
    if (area) text += MessageText(Msg(481));
    if (settings.noUnitSymbol) return text;
    return text + (area ? word : " " + word + "3");
  }
  // A NaN fails both comparisons above and ends here too.
  return MessageText(Msg(1324));
}

std::string MetricText(TLengthUnitSystem system, bool area, double x, const TLengthSettings& settings) {
  const int power = area ? 2 : 3;
  // Square or cubic centimetres are the common step for the metric systems, so one factor per
  // system is enough below.
  const double centimetres = x * std::pow(kMillimetresPerUnit / 10, power);
  double perCentimetre = 1;  // system units per centimetre, per length dimension
  int word = 0;
  switch (system) {
    case kUnitsCentimetres:
      word = area ? Msg(1332) : Msg(1518);
      break;
    case kUnitsMillimetres:
      perCentimetre = 10;
      word = area ? Msg(1333) : Msg(1519);
      break;
    case kUnitsMillimetresGrouped:
      perCentimetre = 10;
      break;
    default:  // metres
      perCentimetre = 0.01;
      word = area ? Msg(1331) : Msg(1517);
      break;
  }
  // The factor is per length, so it is raised to the same power: one square metre is 10000 square
  // centimetres, and 10000 * 0.01 * 0.01 = 1.
  const double value = centimetres * std::pow(perCentimetre, power);
  const std::string unitWord = word == 0 || settings.noUnitSymbol ? std::string() : MessageText(word);
  if (std::fabs(value) <= kMetricBound) return CountDecimals(std::fabs(value) * 1000, settings) + unitWord;
  // This limit is tested on the centimetres and not on the system's own value, so it is the same
  // for the metric systems.
  if (std::fabs(centimetres) * 100 < kRealBound) return Real(value) + unitWord;
  return MessageText(Msg(1324));
}

}  // namespace

void FormatAreaOrVolumeAs(TShortString& text, TLengthUnitSystem system, int kind, double x,
                          const TLengthSettings& settings) {
  // A kind other than kVolumeKind counts as an area.
  const bool area = kind != kVolumeKind;
  std::string t;
  switch (system) {
    case kUnitsFeetInchFraction:
    case kUnitsFeetInchDecimal:
    case kUnitsDecimalFeet:
    case kUnitsInchFraction:
    case kUnitsDecimalInches:
      t = ImperialText(system, area, x, settings);
      break;
    case kUnitsMetres:
    case kUnitsCentimetres:
    case kUnitsMillimetres:
    case kUnitsAutoMetric:
    case kUnitsMetresRaised:
    case kUnitsMillimetresGrouped:
      t = MetricText(system, area, x, settings);
      break;
    default:
      break;
  }
  AssignShortString(text, kShortStringMax, t);
}

}  // namespace kv
