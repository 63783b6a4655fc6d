/*
 * Writes a length as the bare text of an input field and reads typed or formatted lengths back
 * into drawing units. FormatLengthForInput writes number groups separated by points, through
 * InputText. ParseLengthInput reverses that: ScanNumberGroup splits the text into up to four
 * groups, and the unit system decides their weight. ParseLengthAs takes texts with unit marks or
 * words: CleanLengthText reduces them to what ParseLengthInput accepts, and for system 8 the unit
 * word then scales the result. A change to the groups InputText writes needs a matching change in
 * ParseLengthInput.
 */
#include "foundation/text/length_parse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "platform/text/locale.h"

namespace kv {
namespace {

// A group takes no further digit once its value reaches this.
constexpr double kGroupBound = 214748354.7;
constexpr std::string_view kInchWord = "INCH";

bool IsMetric(TLengthUnitSystem system) {
  return system == kUnitsMetres || (system >= kUnitsCentimetres && system <= kUnitsMillimetresGrouped);
}

// The quantity that FormatLengthForInput counts, for the 32-bit check.
double InputCountQuantity(TLengthUnitSystem system, double w) {
  const double m = w * kMillimetresPerUnit;
  // Each case must scale as InputText does: three decimals mean counting thousandths, so
  // centimetres, at 10 mm each, give m * 100.
  switch (system) {
    case kUnitsDecimalFeet: return w / kUnitsPerFoot * 1000;
    case kUnitsMetres:
    case kUnitsMetresRaised: return m;
    case kUnitsDecimalInches: return w / kUnitsPerInch * 1000;
    case kUnitsCentimetres:
    case kUnitsAutoMetric: return m * 100;
    case kUnitsMillimetres:
    case kUnitsMillimetresGrouped: return m * 1000;
    default: return w;
  }
}

std::string InputText(TLengthUnitSystem system, double w) {
  const double m = w * kMillimetresPerUnit;
  switch (system) {
    case kUnitsFeetInchFraction: {
      // 2032 gives "5.3.1/2"; read back, the groups 5, 3, 1 and 2 make 1920 + 96 + 32 / 2 = 2032.
      const std::int64_t n = RoundedCount(w);
      std::string t = std::to_string(n / 384) + "." + std::to_string(n % 384 / 32);
      if (n % 32 > 0) t += "." + InchFractionText(n % 32);
      return t;
    }
    case kUnitsFeetInchDecimal: {
      const std::int64_t n = RoundedCount(w);
      std::string t = std::to_string(n / 384) + "." + std::to_string(n % 384 / 32);
      // The reader scales by the digit count, so 1/32 inch must be "03"; "3" would read as 0.3
      // inch. The largest remainder, 31, gives 97, so nothing carries into the inches.
      if (n % 32 > 0) t += "." + TwoDigits(RoundedCount(static_cast<double>(n % 32) / 32 * 100));
      return t;
    }
    case kUnitsDecimalFeet:
      return TrimCountText(CountText(RoundedCount(w / kUnitsPerFoot * 1000)), TCountTrim::kAnyDecimals);
    case kUnitsMetres:
      return TrimCountText(CountText(RoundedCount(m)), TCountTrim::kTwoOrThree);
    case kUnitsInchFraction: {
      const std::int64_t n = RoundedCount(w);
      std::string t = std::to_string(n / 32);
      if (n % 32 > 0) t += "." + InchFractionText(n % 32);
      return t;
    }
    case kUnitsDecimalInches:
      return TrimCountText(CountText(RoundedCount(w / kUnitsPerInch * 1000)), TCountTrim::kAnyDecimals);
    case kUnitsCentimetres:
      return TrimCountText(CountText(RoundedCount(m * 100)), TCountTrim::kNoneTwoOrThree);
    case kUnitsMillimetres:
    case kUnitsMillimetresGrouped:
      return TrimCountText(CountText(RoundedCount(m * 1000)), TCountTrim::kNoneTwoOrThree);
    case kUnitsAutoMetric:
      // Centimetres, the unit the field is read in: metres or millimetres by magnitude would read
      // back a hundred or a tenth of the length.
      return TrimCountText(CountText(RoundedCount(m * 100)), TCountTrim::kAnyDecimals);
    case kUnitsMetresRaised: {
      const std::int64_t t = RoundedCount(m);
      // 1234 mm gives "1.23.4". Centimetres keep two digits because the reader takes a single "5"
      // as 50 cm.
      return std::to_string(t / 1000) + "." + TwoDigits(t % 1000 / 10) + "." + std::to_string(t % 10);
    }
    default:
      return {};
  }
}

// 10^n for a digit count; beyond the double range it is infinite, and a group divided by it 0.
double PowerOfTen(int n) { return std::pow(10.0, n); }

// The trailing run of characters that are neither digits nor blanks ("mm" of "250 mm").
std::string_view TrailingWord(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text[start - 1] != ' ' && !IsDigitChar(text[start - 1])) --start;
  return text.substr(start);
}

}  // namespace

TShortString FormatLengthForInput(TLengthUnitSystem system, double x) {
  const double w = std::fabs(x);
  if (w == kUnitsPerInch) return TShortString(kInchWord);
  // Negated so that NaN, which fails any comparison, also gets the message and never reaches
  // RoundedCount.
  if (!(InputCountQuantity(system, w) < kCountBound)) return TShortString(MessageText(Msg(6531)));
  std::string t = InputText(system, w);
  if (x < 0 && !t.empty()) t.insert(0, "-");
  return TShortString(t);
}

// Moves pos past the separator, so repeated calls walk the text; at its end a call gives value 0
// and 0 digits. invalid is set but never cleared, so the caller starts it as false and checks it
// once after the last group.
void ScanNumberGroup(std::string_view text, std::size_t& pos, char decimalSeparator, double& value, int& digits,
                     bool& invalid) {
  value = 0;
  digits = 0;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == ' ' || c == '.' || c == '/' || c == '-' || c == decimalSeparator) return;
    ++digits;
    if (!IsDigitChar(c)) {
      invalid = true;
    } else if (!(value > -kGroupBound && value < kGroupBound)) {
      // Checked before the digit is added: at most 214748354 passes, so a value ends no higher
      // than 2147483549, within a signed 32-bit range.
      invalid = true;
    } else {
      value = value * 10 + (c - '0');
    }
  }
}

bool ParseLengthInput(std::string_view text, TLengthUnitSystem system, double& result) {
  if (text == kInchWord) {
    result = kUnitsPerInch;
    return true;
  }
  // Succeeds without touching result, so the caller must have given it a value.
  if (text.empty()) return true;
  double sign = 1;
  if (text[0] == '-') {
    sign = -1;
    text.remove_prefix(1);
  }
  const char separator = platform::DecimalSeparator();
  double g[4] = {};
  int d[4] = {};
  bool invalid = false;
  std::size_t pos = 0;
  for (int i = 0; i < 4; ++i) ScanNumberGroup(text, pos, separator, g[i], d[i], invalid);

  constexpr double mm = kMillimetresPerUnit;
  double r = 0;
  switch (system) {
    case kUnitsFeetInchFraction:
      // Without a denominator the third group counts thirty-seconds, which also avoids dividing by
      // zero: "5.3.16" gives 1920 + 96 + 16 = 2032.
      r = g[0] * 384 + g[1] * 32 + g[2] * 32 / (g[3] == 0 ? 32 : g[3]);
      break;
    case kUnitsFeetInchDecimal:
      r = g[0] * 384 + g[1] * 32 + g[2] * 32 / PowerOfTen(d[2]);
      break;
    case kUnitsDecimalFeet:
      r = g[0] * 384 + g[1] / PowerOfTen(d[1]) * 384;
      break;
    case kUnitsMetres:
      // The digit count gives decimals their place value, so leading zeros matter: "1.05" is 1050
      // mm, "1.5" is 1500 mm.
      r = (g[0] * 1000 + g[1] * 1000 / PowerOfTen(d[1])) / mm;
      break;
    case kUnitsInchFraction:
      r = g[0] * 32 + g[1] * 32 / (g[2] == 0 ? 32 : g[2]);
      break;
    case kUnitsDecimalInches:
      r = g[0] * 32 + g[1] * 32 / PowerOfTen(d[1]);
      break;
    case kUnitsMillimetres:
    case kUnitsMillimetresGrouped:
      r = (g[0] * 1000 + g[1] * 1000 / PowerOfTen(d[1])) / mm / 1000;
      break;
    case kUnitsMetresRaised:
      if (g[0] > 0) r += g[0] * 1000 / mm;
      if (g[1] > 0) {
        // Centimetres are two digits: "5" is 50 cm, "055" 5.5 cm.
        const double centimetres = d[1] <= 2 ? g[1] * PowerOfTen(2 - d[1]) : g[1] / PowerOfTen(d[1] - 2);
        r += centimetres * 10 / mm;
      }
      // Only the first digit is whole millimetres: "45" is 45 / 10 = 4.5 mm.
      if (g[2] > 0) r += g[2] / PowerOfTen(d[2] - 1) / mm;
      break;
    default:  // centimetres: 6, 8 and any other
      r = (g[0] * 1000 + g[1] * 1000 / PowerOfTen(d[1])) / mm / 100;
      break;
  }
  result = r * sign;
  return !invalid;
}

double LengthInputUnitFactor(TLengthUnitSystem system) {
  switch (system) {
    case kUnitsFeetInchFraction:
    case kUnitsFeetInchDecimal:
    case kUnitsDecimalFeet: return kUnitsPerFoot;
    case kUnitsInchFraction:
    case kUnitsDecimalInches: return kUnitsPerInch;
    case kUnitsMetres:
    case kUnitsAutoMetric:
    case kUnitsMetresRaised: return 1000 / kMillimetresPerUnit;
    case kUnitsCentimetres: return 10 / kMillimetresPerUnit;
    case kUnitsMillimetres:
    case kUnitsMillimetresGrouped: return 1 / kMillimetresPerUnit;
    default: return 1;
  }
}

TShortString CleanLengthText(std::string_view text, TLengthUnitSystem system, bool noUnitSymbol) {
  std::string out;
  if (IsMetric(system)) {
    // A Czech user types the decimal comma. System 10 writes its digit groups with the
    // separator, so there a comma stays a group mark and goes.
    const bool decimalComma = system != kUnitsMillimetresGrouped &&
                              std::count(text.begin(), text.end(), ',') == 1 &&
                              text.find('.') == std::string_view::npos;
    for (const char c : text) {
      if (IsDigitChar(c) || c == ' ' || c == '+' || c == '-' || c == '.') {
        out += c;
      } else if (c == ',' && decimalComma) {
        // "1,5" becomes "1.5", while "1,234.5", which has a point too, loses its comma and becomes
        // "1234.5".
        out += '.';
      }
    }
    return TShortString(out);
  }
  // The marks are not copied to out, so these flags keep what they said about the first number.
  // When it is inches, zero feet go before it: 3 1/4" becomes "0 3 1/4", 3 * 32 + 8 = 104 units.
  bool footMark = false;
  bool inchMark = false;
  bool feetInch = false;  // a "-" after the first character separates feet from inches
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigitChar(c) || c == ' ' || c == '+' || c == '.' || c == '/') {
      out += c;
    } else if (c == '-') {
      out += c;
      if (i > 0) feetInch = true;
    } else if (c == kFootMark) {
      footMark = true;
    } else if (c == kInchMark) {
      inchMark = true;
    }
  }
  // Nothing typed stays nothing: the zero feet would make a length of it.
  if ((system == kUnitsFeetInchFraction || system == kUnitsFeetInchDecimal) && !out.empty() &&
      ((inchMark && !footMark) || (noUnitSymbol && !feetInch))) {
    // Behind a leading "-", which the parse core takes as the sign only in first place.
    out.insert(!out.empty() && out[0] == '-' ? 1 : 0, "0 ");
  }
  return TShortString(out);
}

bool ParseLengthAs(std::string_view text, TLengthUnitSystem system, bool noUnitSymbol, double& x) {
  const TShortString cleaned = CleanLengthText(text, system, noUnitSymbol);
  // ParseLengthInput accepts an empty text, so a text with nothing to read, such as "mm" alone,
  // must fail here.
  if (cleaned.Empty()) return false;
  double length = 0;
  if (!ParseLengthInput(cleaned, system, length)) return false;
  if (system == kUnitsAutoMetric) {
    // The number was read as centimetres, so "7 mm" needs a tenth and "1.50 m" a hundredfold. The
    // word comes from the original text because cleaning drops letters; the empty checks keep a
    // bare number from matching an empty message.
    const std::string_view word = TrailingWord(text);
    if (!word.empty() && word == MessageText(Msg(93))) {
      length *= 0.1;
    } else if (!word.empty() && word == MessageText(Msg(91))) {
      length *= 100;
    }
  }
  // Reached only on success; a failed parse leaves x as it was.
  x = length;
  return true;
}

}  // namespace kv
