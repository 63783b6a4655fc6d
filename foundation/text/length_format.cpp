/*
 * Writes a length as text in the drawing's unit systems, for two families: plain texts, whose unit
 * words are messages, and prompt texts with fixed symbols. Both pass through one switch, which
 * drops the sign, checks that the value fits a count, rounds it to whole steps of the system and
 * only then splits it into digits, so carries are settled before any text is built. Values beyond
 * the count become a real, or a message when larger still. The number helpers towards the end also
 * serve the area and angle texts.
 */
#include "foundation/text/length_format.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "platform/text/locale.h"

namespace kv {
namespace {

// The raised digits of the drawing fonts: character 200 + digit.
constexpr int kRaisedDigitBase = 200;

// Which family a text belongs to (see the header).
enum class TFamily { kPlain, kInUnits };

// The count n (thousandths of the unit) as the settings want it: rounded to the fixed decimals,
// or trimmed. The prompt texts never begin with ".".
std::string DecimalText(std::int64_t n, TCountTrim trim, TFamily family, const TLengthSettings& settings) {
  const std::string count = CountText(n);
  if (!settings.roundToDecimals) return TrimCountText(count, trim);
  std::string t = RoundDecimalText(count, settings.decimals).Str();
  // Rounding leaves out the zero before the point: 500 with two decimals comes back as ".50" and
  // becomes "0.50" here.
  if (family == TFamily::kInUnits && !t.empty() && t[0] == '.') t.insert(0, "0");
  return t;
}

// The caller has checked that v lies in 0..kCountBound.
// The unit symbols of one family: message words after a blank, or the fixed texts.
struct TUnitTexts {
  std::string metres, centimetres, millimetres;
};

TUnitTexts UnitTexts(TFamily family) {
  // The blank belongs to the symbol, so leaving the symbol out leaves no trailing blank.
  if (family == TFamily::kInUnits) return {" m", " cm", " mm"};
  return {" " + MessageText(Msg(91)), " " + MessageText(Msg(92)), " " + MessageText(Msg(93))};
}

// A value beyond the 32-bit count: the real in the system's main unit and its symbol while
// `magnitude` is below 1e35, else message 1324.
std::string OverflowText(double magnitude, double mainUnit, const std::string& symbol, bool noUnitSymbol) {
  // Written as a negated "less than" so that a NaN takes this way out as well. The bound also
  // keeps the value within the range of the float below.
  if (!(magnitude < kRealBound)) return MessageText(Msg(1324));
  std::string t = FloatToText(static_cast<float>(mainUnit)).Str();
  if (!noUnitSymbol) t += symbol;
  return t;
}

// System 9 split into metres M, centimetres C, a millimetre digit D and a half-millimetre digit H.
struct TMetreParts {
  std::int64_t M = 0;
  std::int64_t C = 0;
  std::int64_t D = 0;
  std::int64_t H = 0;
};

// Rounds to the finest step first and splits afterwards, so 999.8 mm becomes 1 metre and not 99
// centimetres with 10 millimetres. Half millimetres win when both settings are on.
TMetreParts SplitMetres(double m, const TLengthSettings& settings) {
  TMetreParts p;
  if (settings.halfMillimetres) {
    // Counts half millimetres: 1234.5 mm gives 2469, so M = 1, the rest 469 gives C = 23, and the
    // last 9 gives D = 4 and H = 5.
    std::int64_t t = RoundedCount(2 * m);
    p.M = t / 2000;
    t %= 2000;
    p.C = t / 20;
    t %= 20;
    p.D = t / 2;
    p.H = t - 2 * p.D > 0 ? 5 : 0;
  } else if (settings.fiveMillimetres) {
    // Counts steps of five millimetres: 1237 mm gives 247, so M = 1, C = 23 and D = 5.
    std::int64_t t = RoundedCount(m / 5);
    p.M = t / 200;
    t %= 200;
    p.C = t / 2;
    p.D = t - 2 * p.C > 0 ? 5 : 0;
  } else {
    std::int64_t t = RoundedCount(m);
    p.M = t / 1000;
    t %= 1000;
    p.C = t / 10;
    p.D = t % 10;
  }
  return p;
}

// The millimetre digits after the centimetres: raised characters, or "." and digits.
std::string MillimetreDigits(const TMetreParts& p, bool raised, bool point, const TLengthSettings& settings) {
  std::string t;
  const bool half = p.H != 0 && settings.halfMillimetres;
  if (raised) {
    if (p.D != 0) {
      // One character per digit: 4 millimetres become character 204.
      t += static_cast<char>(kRaisedDigitBase + p.D);
      if (half) t += static_cast<char>(kRaisedDigitBase + p.H);
    }
    return t;
  }
  if (point) t += '.';
  t += std::to_string(p.D);
  // The half follows the millimetre digit directly, so 4.5 mm is written "45" after the point.
  if (half) t += std::to_string(p.H);
  return t;
}

std::string Suffixed(std::string t, const std::string& suffix, const TLengthSettings& settings) {
  if (!settings.noUnitSymbol) t += suffix;
  return t;
}

// System 10 of the prompt texts: whole millimetres in groups of three, no unit.
std::string GroupedMillimetres(std::int64_t n, bool textStyle) {
  const char separator = textStyle ? ' ' : platform::DecimalSeparator();
  std::string t = std::to_string(n);
  // Four digits at least, so the loop below has a group to split off for small numbers too; the
  // zeros and the separator this puts in front are taken off again at the end. 5 goes through
  // "0005" and "0 005" to "5", and 0 keeps its last digit.
  if (t.size() < 4) t.insert(0, 4 - t.size(), '0');
  // Works from the right, so an insertion does not shift the places still to come: 1234567 becomes
  // "1234 567" and then "1 234 567".
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(t.size()) - 3; at > 0; at -= 3) {
    t.insert(static_cast<std::size_t>(at), 1, separator);
  }
  while (t.size() > 1 && (t[0] == '0' || t[0] == separator)) t.erase(0, 1);
  return t;
}

// The system-9 text of the plain family.
std::string PlainMetresRaised(double m, bool raised, const TLengthSettings& settings, const TUnitTexts& units) {
  // Half millimetres count 2m, which must fit the count as well.
  const double counted = settings.halfMillimetres ? 2 * m : m;
  if (!(counted < kCountBound)) return OverflowText(m, m / 1000, units.metres, settings.noUnitSymbol);
  const TMetreParts p = SplitMetres(m, settings);
  // The centimetres need two digits to keep their place: 1234 mm is written "1.23.4", or "1.23"
  // with a raised 4.
  std::string t = std::to_string(p.M) + "." + TwoDigits(p.C);
  t += MillimetreDigits(p, raised, true, settings);
  return Suffixed(t, units.metres, settings);
}

// The system-9 text of the prompt family: metres only when there are any, else centimetres or
// millimetres.
std::string ShortMetresRaised(double m, bool textStyle, const TLengthSettings& settings) {
  // Tests 2m whether or not half millimetres are on, which keeps every way of counting in
  // SplitMetres within range.
  if (!(2 * m < kCountBound)) return OverflowText(m, m / 1000, " m", settings.noUnitSymbol);
  const TMetreParts p = SplitMetres(m, settings);
  std::string t;
  std::string suffix;
  if (p.M > 0) {
    t = std::to_string(p.M) + ".";
    suffix = " m";
  }
  if (p.C > 0) {
    // After metres the centimetres are padded; alone they are not: 1034 mm begins "1.03", while 34
    // mm is "3.4 cm".
    t += p.M > 0 ? TwoDigits(p.C) : std::to_string(p.C);
    if (p.M == 0) suffix = " cm";
  } else {
    t += p.M > 0 ? "00" : "0";
  }
  t += MillimetreDigits(p, textStyle, p.M > 0 || p.C > 0, settings);
  if (p.M == 0 && p.C == 0 && p.D > 0) suffix = " mm";
  return Suffixed(t, suffix, settings);
}

std::string LengthText(TLengthUnitSystem system, TFamily family, bool raised, double x,
                       const TLengthSettings& settings) {
  const double w = std::fabs(x);
  // The imperial systems work from w, which counts 1/32 inch, and the metric ones from m in
  // millimetres.
  const double m = w * kMillimetresPerUnit;
  const bool noSymbol = settings.noUnitSymbol;
  const TUnitTexts units = UnitTexts(family);
  const std::string inch(1, kInchMark);
  const std::string foot(1, kFootMark);
  const auto decimal = [&](std::int64_t n, TCountTrim trim) { return DecimalText(n, trim, family, settings); };
  switch (system) {
    case kUnitsFeetInchFraction:
    case kUnitsFeetInchDecimal: {
      // The bound is tested before rounding, here and in the other systems, because RoundedCount
      // converts to an integer and a value out of range must not reach it.
      if (!(w < kCountBound)) return OverflowText(w, w / kUnitsPerFoot, foot, noSymbol);
      const std::int64_t c = RoundedCount(w);
      // One foot is 384 units and one inch 32. For w = 488: f = 1, r = 104, i = 3 and k = 8, which
      // is 1 foot 3 1/4 inches, or 3.25 in the decimal form.
      const std::int64_t f = c / 384;
      const std::int64_t r = c % 384;
      const std::int64_t i = r / 32;
      const std::int64_t k = r % 32;
      std::string t;
      if (system == kUnitsFeetInchFraction) {
        // The dash stands outside Suffixed, so it still parts feet from inches when the foot mark
        // is left out.
        if (f >= 1) t = Suffixed(std::to_string(f), foot, settings) + "-";
        t += std::to_string(i);
        if (k > 0) t += " " + InchFractionText(k);
        return Suffixed(t, inch, settings);
      }
      if (f >= 1) t = Suffixed(std::to_string(f), foot, settings);
      // Whole feet end here without an inch part, unlike the fraction form, which writes 0 inches.
      if (r == 0) return t;
      if (f >= 1) t += "-";
      t += std::to_string(i);
      // Two digits, or 1/32 would read as .3 instead of .03. The largest case, 31/32, rounds to
      // 97, so there is no carry into the inches.
      if (k > 0) t += "." + TwoDigits(RoundedCount(static_cast<double>(k) / 32 * 100));
      return Suffixed(t, inch, settings);
    }
    case kUnitsDecimalFeet: {
      // Thousandths of a foot: 576 units give 1500, written as "1.5".
      const double q = w / 32 / 12 * 1000;
      if (!(q < kCountBound)) return OverflowText(q, w / kUnitsPerFoot, foot, noSymbol);
      return Suffixed(decimal(RoundedCount(q), TCountTrim::kAnyDecimals), foot, settings);
    }
    case kUnitsMetres:
      if (!(m < kCountBound)) return OverflowText(m, m / 1000, units.metres, noSymbol);
      // Millimetres are already thousandths of a metre, so m is the count itself. At least two
      // decimals stay: 2000 gives "2.00".
      return Suffixed(decimal(RoundedCount(m), TCountTrim::kTwoOrThree), units.metres, settings);
    case kUnitsInchFraction: {
      if (!(w < kCountBound)) return OverflowText(w / kUnitsPerInch, w / kUnitsPerInch, inch, noSymbol);
      const std::int64_t c = RoundedCount(w);
      std::string t = std::to_string(c / 32);
      if (c % 32 > 0) t += " " + InchFractionText(c % 32);
      return Suffixed(t, inch, settings);
    }
    case kUnitsDecimalInches: {
      const double q = w / 32 * 1000;
      if (!(q < kCountBound)) return OverflowText(w / kUnitsPerInch, w / kUnitsPerInch, inch, noSymbol);
      return Suffixed(decimal(RoundedCount(q), TCountTrim::kAnyDecimals), inch, settings);
    }
    case kUnitsCentimetres: {
      // A millimetre is a hundred thousandths of a centimetre, hence the factor 100.
      const double q = m * 100;
      if (!(q < kCountBound)) return OverflowText(q, m / 10, units.centimetres, noSymbol);
      return Suffixed(decimal(RoundedCount(q), TCountTrim::kNoneTwoOrThree), units.centimetres, settings);
    }
    case kUnitsMillimetresGrouped:
      // Grouping belongs to the prompt texts only; a plain text in this system falls through and
      // is written like ordinary millimetres, with symbol.
      if (family == TFamily::kInUnits) {
        if (!(m < kCountBound)) return OverflowText(m, m, "", true);
        return GroupedMillimetres(RoundedCount(m), raised);
      }
      [[fallthrough]];
    case kUnitsMillimetres: {
      const double q = m * 1000;
      if (!(q < kCountBound)) return OverflowText(q, m, units.millimetres, noSymbol);
      return Suffixed(decimal(RoundedCount(q), TCountTrim::kNoneTwoOrThree), units.millimetres, settings);
    }
    case kUnitsAutoMetric: {
      if (!(m < kCountBound)) return OverflowText(m, m / 1000, units.metres, noSymbol);
      if (noSymbol && family == TFamily::kPlain) {
        // Always centimetres; their count may pass 32 bits where the millimetres did not.
        if (!(m * 100 < kCountBound)) return OverflowText(m, m / 1000, units.metres, noSymbol);
        return decimal(RoundedCount(m * 100), TCountTrim::kNoneTwoOrThree);
      }
      // The choice of unit uses the rounded count, so that text and unit agree: 999.6 mm rounds to
      // 1000 and is written "1.00" in metres, not as centimetres. From here down m is below 1000,
      // so the finer counts need no bound of their own.
      if (RoundHalfEven(m) >= 1000) {
        return Suffixed(decimal(RoundedCount(m), TCountTrim::kTwoOrThree), units.metres, settings);
      }
      // True from about 10 mm upwards, as 1000 thousandths are one centimetre.
      if (RoundHalfEven(m * 100) >= 1000) {
        return Suffixed(decimal(RoundedCount(m * 100), TCountTrim::kNoneTwoOrThree), units.centimetres, settings);
      }
      return Suffixed(decimal(RoundedCount(m * 1000), TCountTrim::kNoneTwoOrThree), units.millimetres, settings);
    }
    case kUnitsMetresRaised:
      if (family == TFamily::kInUnits) return ShortMetresRaised(m, raised, settings);
      return PlainMetresRaised(m, raised, settings, units);
    default:
      return {};
  }
}

}  // namespace

// The caller must make sure that v fits the integer; the conversion is undefined otherwise.
std::int64_t RoundedCount(double v) { return static_cast<std::int64_t>(RoundHalfEven(v)); }

std::string TwoDigits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Rounds to the nearest whole number and a tie to the even neighbour: 2.5 gives 2, 3.5 gives 4 and
// -2.5 gives -2.
double RoundHalfEven(double v) {
  const double lower = std::floor(v);
  const double rest = v - lower;
  if (rest > 0.5) return lower + 1;
  if (rest < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

// Expects n >= 0, since a minus sign would be counted as a digit. The padding guarantees a digit
// before the point: 5 becomes "0005" and then "0.005".
std::string CountText(std::int64_t n) {
  std::string t = std::to_string(n);
  if (t.size() < 4) t.insert(0, 4 - t.size(), '0');
  t.insert(t.size() - 3, 1, '.');
  return t;
}

// Halves both numbers while they are even, which reduces fully because 32 is a power of two: 12
// gives 3/8.
std::string InchFractionText(std::int64_t k) {
  std::int64_t d = 32;
  while (k % 2 == 0 && d % 2 == 0) {
    k /= 2;
    d /= 2;
  }
  return std::to_string(k) + "/" + std::to_string(d);
}

// The text must contain a point, as those of CountText do; without one the zeros of a whole number
// would be stripped too.
std::string TrimCountText(std::string t, TCountTrim trim) {
  while (!t.empty() && t.back() == '0') t.pop_back();
  const std::size_t point = t.find('.');
  // Puts one zero back where a single decimal is left: "12.500" is cut to "12.5" and ends as
  // "12.50".
  if (trim != TCountTrim::kAnyDecimals && point != std::string::npos && t.size() - point - 1 == 1) t += '0';
  // Nothing but zeros followed the point: "12.000" ends as "12.00" or as "12", depending on the
  // trim.
  if (!t.empty() && t.back() == '.') {
    if (trim == TCountTrim::kTwoOrThree) {
      t += "00";
    } else {
      t.pop_back();
    }
  }
  return t;
}

TShortString RoundDecimalText(std::string_view text, int decimals) {
  const int a = std::clamp(decimals, 0, 3);
  const int b = 3 - a;
  std::string digits(text);
  // Removes the point by its place, fourth from the end, so the text must have exactly three
  // decimals.
  if (digits.size() >= 4) digits.erase(digits.size() - 4, 1);
  std::int32_t v = 0;
  // The number is read into 32 bits, which is why callers keep the count within bounds. Zero and
  // unreadable texts give a bare "0" whatever the decimals.
  if (ParseInteger(digits, v) != 0 || v <= 0) return TShortString("0");
  std::int64_t divisor = 1;
  for (int i = 0; i < b; ++i) divisor *= 10;
  std::int64_t kept = v / divisor;
  // A half goes up here, unlike in RoundHalfEven: 12.250 with one decimal leaves the remainder 50
  // of 100 and becomes 12.3. The test for b is needed, because with three decimals the divisor is
  // 1, the threshold would be 0 and every value would be raised by one.
  if (b > 0 && v % divisor >= 5 * (divisor / 10)) ++kept;
  std::string t = std::to_string(kept);
  if (a > 0) {
    // Pads to the number of decimals, so 4 with three decimals becomes "004" and then ".004".
    if (static_cast<int>(t.size()) < a) t.insert(0, static_cast<std::size_t>(a) - t.size(), '0');
    t.insert(t.size() - static_cast<std::size_t>(a), 1, '.');
  }
  return TShortString(t);
}

// Goes through the exponential function, so the result may differ from the exact power in its last
// digits.
double TenPower(double e) { return std::exp(e * std::log(10.0)); }

void FormatLengthAs(TShortString& text, TLengthUnitSystem system, bool raised, double x,
                    const TLengthSettings& settings) {
  AssignShortString(text, kShortStringMax, LengthText(system, TFamily::kPlain, raised, x, settings));
}

void FormatLengthInUnits(TShortString& text, TLengthUnitSystem system, bool textStyle, double x,
                         const TLengthSettings& settings) {
  AssignShortString(text, kShortStringMax, LengthText(system, TFamily::kInUnits, textStyle, x, settings));
}

// Keeps to metres even below one metre, where the short prompt form changes to centimetres: 234 mm
// gives "0.23.4 m".
void FormatMetresCentimetres(TShortString& text, bool textStyle, double x, const TLengthSettings& settings) {
  const double m = std::fabs(x) * kMillimetresPerUnit;
  std::string t;
  // Twice the length has to fit, since half millimetres are counted as 2m.
  if (!(2 * m < kCountBound)) {
    t = OverflowText(m, m / 1000, " m", settings.noUnitSymbol);
  } else {
    const TMetreParts p = SplitMetres(m, settings);
    std::string suffix;
    if (p.M > 0) {
      t = std::to_string(p.M) + ".";
      suffix = " m";
    } else {
      t = "0.";
    }
    if (p.C > 0) {
      t += TwoDigits(p.C);
      if (p.M == 0) suffix = " m";
    } else {
      t += p.M > 0 ? "00" : "0";
    }
    // Replaces the "0.0" built so far. The new text already ends in a point, and MillimetreDigits
    // adds none in this case, so 4 mm become "0.00.4 m".
    if (p.M == 0 && p.C == 0 && p.D > 0) {
      t = "0.00.";
      suffix = " m";
    }
    t += MillimetreDigits(p, textStyle, p.M > 0 || p.C > 0, settings);
    t = Suffixed(t, suffix, settings);
  }
  AssignShortString(text, kShortStringMax, t);
}

}  // namespace kv
