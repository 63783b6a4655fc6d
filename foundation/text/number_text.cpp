#include "foundation/text/number_text.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/locale.h"

namespace kv {
namespace {

// Exponents are counted up to this and no further: far beyond any double, far within int64.
constexpr std::int64_t kExponentCap = 1'000'000'000;

// The parts of a decimal number as a scanner found them: digits before and after the point (views
// into the scanned text) and the exponent, already saturated.
struct TDecimalParts {
  bool negative = false;
  std::string_view intDigits;
  std::string_view fracDigits;
  std::int64_t exponent = 0;
};

void AddExponentDigit(std::int64_t& exponent, char digit) {
  exponent = std::min(exponent * 10 + (digit - '0'), kExponentCap);
}

// The double nearest to the parts (correctly rounded by from_chars, which ignores the locale).
// A magnitude beyond the double range gives an infinity, one below it zero, both with the sign.
double ComposeDouble(const TDecimalParts& parts) {
  std::string_view intDigits = parts.intDigits;
  while (!intDigits.empty() && intDigits.front() == '0') intDigits.remove_prefix(1);
  std::string_view fracDigits = parts.fracDigits;
  while (!fracDigits.empty() && fracDigits.back() == '0') fracDigits.remove_suffix(1);
  const double zero = parts.negative ? -0.0 : 0.0;
  const double inf = parts.negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  std::int64_t magnitude = 0;  // the value lies in [10^(magnitude-1), 10^magnitude)
  if (!intDigits.empty()) {
    magnitude = static_cast<std::int64_t>(intDigits.size());
  } else {
    const std::size_t first = fracDigits.find_first_not_of('0');
    if (first == std::string_view::npos) return zero;
    magnitude = -static_cast<std::int64_t>(first);
  }
  // Texts are far shorter than the cap, so neither sum can overflow.
  magnitude += parts.exponent;
  if (magnitude > 310) return inf;
  if (magnitude < -330) return zero;

  // "<sign><int>.<frac>e<exponent>"; short texts fit the stack buffer.
  const std::size_t length = 1 + intDigits.size() + 2 + fracDigits.size() + 1 + 24;
  std::array<char, 96> small;
  std::string large;
  char* buffer = small.data();
  if (length > small.size()) {
    large.resize(length);
    buffer = large.data();
  }
  char* out = buffer;
  if (parts.negative) *out++ = '-';
  if (intDigits.empty()) *out++ = '0';
  out = std::copy(intDigits.begin(), intDigits.end(), out);
  *out++ = '.';
  out = std::copy(fracDigits.begin(), fracDigits.end(), out);
  *out++ = 'e';
  out = std::to_chars(out, buffer + length, parts.exponent).ptr;

  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(buffer, out, value);
  if (ec == std::errc::result_out_of_range) return magnitude > 0 ? inf : zero;
  if (ec != std::errc() || ptr != out) return zero;  // cannot happen for the text built above
  return value;
}

// Reads a dialog text the way the run-time library does: blanks around it allowed, an optional
// sign, digits, the separator and more digits (at least one digit in all), an optional exponent
// "e"/"E" with an optional sign and at least one digit. False for anything else.
bool ConvertDialogText(std::string_view text, char separator, double& x) {
  std::size_t i = 0;
  const auto digitsFrom = [&](std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && IsDigitChar(text[end])) ++end;
    return end;
  };
  while (i < text.size() && text[i] == ' ') ++i;
  TDecimalParts parts;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) parts.negative = text[i++] == '-';
  std::size_t end = digitsFrom(i);
  parts.intDigits = text.substr(i, end - i);
  i = end;
  if (i < text.size() && text[i] == separator) {
    end = digitsFrom(++i);
    parts.fracDigits = text.substr(i, end - i);
    i = end;
  }
  if (parts.intDigits.empty() && parts.fracDigits.empty()) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    end = digitsFrom(i);
    if (end == i) return false;
    for (; i < end; ++i) AddExponentDigit(parts.exponent, text[i]);
    if (negativeExponent) parts.exponent = -parts.exponent;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (i != text.size()) return false;
  x = ComposeDouble(parts);
  return true;
}

// The value of x as a single, false when it lies outside the single range.
bool FitsSingleRange(double x) { return std::fabs(x) <= FLT_MAX; }

}  // namespace

TShortString IntToText(std::int32_t n) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return TShortString(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

TShortString SmallIntToText(std::int16_t n) { return IntToText(n); }

int ParseInteger(std::string_view text, std::int32_t& value) {
  value = 0;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 1;
  std::uint32_t base = 10;
  bool negative = false;
  if (!IsDigitChar(text[i])) {
    switch (text[i]) {
      case '#': base = 16; break;
      case '%': base = 8; break;
      case 'b': base = 2; break;
      case '-': negative = true; break;
      default: break;  // '+' and any other prefix read as decimal ("x12" is 12)
    }
    ++i;
  }
  // Unsigned arithmetic wraps modulo 2^32 where the 32-bit original overflowed without a check.
  std::uint32_t accumulated = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    std::uint32_t digit;
    if (IsDigitChar(c)) {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return 1;
    }
    if (digit >= base) return 1;
    accumulated = accumulated * base + digit;
  }
  if (negative) accumulated = 0u - accumulated;
  value = static_cast<std::int32_t>(accumulated);
  return 0;
}

int ParseSmallInt(std::string_view text, std::int16_t& value) {
  std::int32_t wide = 0;
  const int result = ParseInteger(text, wide);
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(wide)));
  return result;
}

TShortString FloatToText(float x) {
  if (std::isnan(x)) return TShortString("nan");
  if (std::isinf(x)) return TShortString(x < 0 ? "-inf" : "inf");
  const double v = std::fabs(static_cast<double>(x));
  if (v < 1e-30) return TShortString("0.0");

  // Seven significant digits, correctly rounded from the exact binary value, so that powers of ten
  // and values that round up to one (9999.9995 -> 1.000000e4) get the right exponent; a
  // logarithm would misplace both.
  char sci[32];
  const auto converted = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 6);
  // sci is "d.dddddde[+-]xx"
  std::string_view text(sci, static_cast<std::size_t>(converted.ptr - sci));
  const std::size_t ePos = text.find('e');
  char digits[8];
  int count = 0;
  for (std::size_t i = 0; i < ePos; ++i) {
    if (text[i] != '.') digits[count++] = text[i];
  }
  while (count > 1 && digits[count - 1] == '0') --count;
  int e = 0;
  std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), e);

  char out[48];
  int n = 0;
  if (x < 0) out[n++] = '-';
  if (e >= -3 && e <= -1) {
    out[n++] = '0';
    out[n++] = '.';
    for (int z = 0; z < -e - 1; ++z) out[n++] = '0';
    for (int i = 0; i < count; ++i) out[n++] = digits[i];
  } else if (e >= 1 && e <= 5) {
    // At least one decimal: digits padded with zeros to e + 2, the point before the last of them
    // when the digits are no longer.
    const int width = std::max(count, e + 2);
    for (int i = 0; i < width; ++i) {
      if (i == e + 1) out[n++] = '.';
      out[n++] = i < count ? digits[i] : '0';
    }
  } else {
    out[n++] = digits[0];
    out[n++] = '.';
    for (int i = 1; i < count; ++i) out[n++] = digits[i];
    if (e == 0) {
      out[n++] = '0';
    } else {
      out[n++] = 'e';
      n = static_cast<int>(std::to_chars(out + n, out + sizeof out, e).ptr - out);
    }
  }
  return TShortString(std::string_view(out, static_cast<std::size_t>(n)));
}

TShortString FloatToTextSci(double x) {
  if (std::isnan(x)) return TShortString("nan");
  if (std::isinf(x)) return TShortString(x < 0 ? "-inf" : "inf");
  const double v = std::fabs(x);
  if (v < 1e-30) return TShortString("0.0");
  // The exact decimal expansion (a double has at most 767 significant digits), cut after the
  // seventeenth digit as the text files have always held them. Cutting exact digits, in place of
  // digits peeled off a rounded mantissa, keeps 1234.5 from turning into 1.2344999999999999e3.
  char exact[832];
  const auto converted = std::to_chars(exact, exact + sizeof exact, v, std::chars_format::scientific, 800);
  const std::string_view digits(exact, static_cast<std::size_t>(converted.ptr - exact));  // "d.ddd...e[+-]xx"
  const std::size_t ePos = digits.find('e');
  int e = 0;
  std::from_chars(digits.data() + ePos + (digits[ePos + 1] == '+' ? 2 : 1), digits.data() + digits.size(), e);
  char out[40];
  int n = 0;
  if (x < 0) out[n++] = '-';
  out[n++] = digits[0];
  out[n++] = '.';
  for (std::size_t i = 2; i < 18; ++i) out[n++] = digits[i];
  out[n++] = 'e';
  n = static_cast<int>(std::to_chars(out + n, out + sizeof out, e).ptr - out);
  return TShortString(std::string_view(out, static_cast<std::size_t>(n)));
}

int ScanRealNumber(std::string_view text, double& x) {
  // States: 0 start, 1 after the sign, 2 integer part, 3 fraction, 4 after "E", 5 exponent sign,
  // 6 exponent digits.
  TDecimalParts parts;
  bool negativeExponent = false;
  int state = 0;
  std::size_t digitsBegin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = UpCaseChar(text[i]);
    const bool digit = IsDigitChar(c);
    switch (state) {
      case 0:
      case 1:
        if (digit) {
          digitsBegin = i;
          state = 2;
        } else if (c == '.') {
          digitsBegin = i + 1;
          state = 3;
        } else if (state == 0 && (c == '+' || c == '-')) {
          parts.negative = c == '-';
          state = 1;
        } else {
          return -1;
        }
        break;
      case 2:
        if (digit) break;
        parts.intDigits = text.substr(digitsBegin, i - digitsBegin);
        if (c == '.') {
          digitsBegin = i + 1;
          state = 3;
        } else if (c == 'E') {
          state = 4;
        } else {
          return -1;
        }
        break;
      case 3:
        if (digit) break;
        if (c != 'E') return -1;
        parts.fracDigits = text.substr(digitsBegin, i - digitsBegin);
        state = 4;
        break;
      case 4:
      case 5:
        if (digit) {
          AddExponentDigit(parts.exponent, c);
          state = 6;
        } else if (state == 4 && (c == '+' || c == '-')) {
          negativeExponent = c == '-';
          state = 5;
        } else {
          return -1;
        }
        break;
      default:  // 6
        if (!digit) return -1;
        AddExponentDigit(parts.exponent, c);
        break;
    }
  }
  switch (state) {
    case 2: parts.intDigits = text.substr(digitsBegin); break;
    case 3: parts.fracDigits = text.substr(digitsBegin); break;
    case 4:
    case 6: break;
    default: return -1;
  }
  if (negativeExponent) parts.exponent = -parts.exponent;
  x = ComposeDouble(parts);
  return 0;
}

int ParseSingle(std::string_view text, float& x) {
  double value = 0.0;
  if (ScanRealNumber(text, value) != 0 || !FitsSingleRange(value)) return 1;
  x = static_cast<float>(value);
  return 0;
}

bool ParseDouble(std::string_view text, double& x) {
  double value = 0.0;
  if (ScanRealNumber(text, value) != 0 || std::isinf(value)) return true;
  x = value;
  return false;
}

float TextToFloat(std::string_view text, float defaultValue) {
  const char separator = platform::DecimalSeparator();
  double value = 0.0;
  if (ConvertDialogText(text, separator, value) && FitsSingleRange(value)) return static_cast<float>(value);
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return defaultValue;
  std::string retry(text);
  retry[dot] = ',';
  if (ConvertDialogText(retry, separator, value) && FitsSingleRange(value)) return static_cast<float>(value);
  return defaultValue;
}

double TextToFloatLocal(std::string_view text) {
  const char separator = platform::DecimalSeparator();
  std::string local(text);
  std::replace_if(local.begin(), local.end(), [](char c) { return c == ',' || c == '.'; }, separator);
  double value = 0.0;
  if (!ConvertDialogText(local, separator, value) || std::isinf(value)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  }
  return value;
}

std::string BytesToHex(int n, const std::uint8_t* buffer) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  if (n < 1 || buffer == nullptr) return out;
  out.resize(static_cast<std::size_t>(n) * 2);
  for (int i = 0; i < n; ++i) {
    out[2 * static_cast<std::size_t>(i)] = kDigits[buffer[i] >> 4];
    out[2 * static_cast<std::size_t>(i) + 1] = kDigits[buffer[i] & 15];
  }
  return out;
}

int HexDigitValue(char c) {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - '0';
}

void HexToBytes(std::string_view text, int n, std::uint8_t* buffer) {
  if (n < 1 || buffer == nullptr) return;
  const std::size_t width = static_cast<std::size_t>(n) * 2;
  const std::size_t pad = width > text.size() ? width - text.size() : 0;
  const auto at = [&](std::size_t k) { return k < pad ? '0' : text[k - pad]; };
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    // Characters are not checked; a non-hex one gives some byte, never undefined behaviour.
    const int value = 16 * HexDigitValue(at(2 * i)) + HexDigitValue(at(2 * i + 1));
    buffer[i] = static_cast<std::uint8_t>(value);
  }
}

double NaturalLog(double x) { return std::log(x); }

double DecimalLog(double x) { return std::log10(x); }

double IntegerPart(double x) { return std::trunc(x); }

double IntegerPower(double x, std::int32_t n) {
  // Square and multiply over |n|, taken unsigned so that INT32_MIN has a magnitude too.
  std::uint32_t k = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  long double base = x;
  long double result = 1.0L;
  while (k != 0) {
    if (k & 1u) result *= base;
    base *= base;
    k >>= 1;
  }
  if (n < 0) {
    if (result == 0.0L) return std::copysign(std::numeric_limits<double>::infinity(), static_cast<double>(result));
    result = 1.0L / result;
  }
  // Beyond the double range the result is an infinity of the same sign, stated rather than left
  // to the conversion.
  if (std::fabs(result) > static_cast<long double>(DBL_MAX)) {
    return std::copysign(std::numeric_limits<double>::infinity(), static_cast<double>(std::signbit(result) ? -1 : 1));
  }
  return static_cast<double>(result);
}

}  // namespace kv
