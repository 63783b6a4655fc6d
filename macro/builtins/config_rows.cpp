/*
 * Lets macros read and write configuration keys, evaluate typed expressions, use the calculator's
 * variables and turn reals into decimal or hexadecimal texts. A row pops its parameters from the
 * machine's stack, last pushed first, fetches strings from macro memory by address, calls the
 * configuration, calculator or text function, then writes through the popped addresses, pushes a
 * result, or both. An address outside macro memory goes to VmError through CfgRowOutside.
 * HexScaleOffset and RealToHexDigits belong together: the first writes the scale and offset texts
 * that the second reads back. RegisterConfigRows binds the functions to their row numbers and
 * signatures.
 */
#include "macro/builtins/config_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "database/drawing/calculator.h"
#include "foundation/files/config_file.h"
#include "foundation/text/number_text.h"
#include "foundation/text/short_string.h"
#include "macro/builtins/builtin_tables.h"
#include "macro/vm/vm_machine.h"
#include "macro/vm/vm_memory.h"

namespace kv {
namespace config_rows {
namespace {

// The largest single the program uses as a limit: what an expression's value is clamped to.
constexpr double kRealLimit = 1.7014e38;
// Digits of a hexadecimal text beyond the sixteenth lie above every 64-bit value.
constexpr int kHexDigitsOf64 = 16;

// ---- Memory ----------------------------------------------------------------------------------------

struct TCfgStringVar {
  std::int32_t at = 0;
  std::int16_t lower = 0, upper = 0;
};
// A string variable takes three stack values: the upper bound is pushed first and the address
// last, so the address comes off first.
bool PopCfgStringVar(TCfgStringVar& v) { return VmPopAddress(v.at) && VmPopInteger(v.lower) && VmPopInteger(v.upper); }

// The constant false lets a caller end an "access || CfgRowOutside()" chain: the error is raised
// and the whole expression fails.
bool CfgRowOutside() {
  VmError(kVmAddressMessage);
  return false;
}
bool ReadText(std::int32_t at, TShortString& text) {
  return VmReadString(at, kShortStringMax, text) || CfgRowOutside();
}
// Cuts the text to what a short string can hold before it is written; the room of the macro's own
// variable is not known here.
void WriteText(std::int32_t at, std::string_view text) {
  if (!VmWriteString(at, TShortString(text.substr(0, kShortStringMax)))) CfgRowOutside();
}

// The number a text holds; 0 for a text that holds none.
double NumberIn(const TShortString& text) {
  std::string_view v = text.View();
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  double x = 0;
  // A true answer from ParseDouble means failure, so "kolo" counts as 0 while " 12 " gives 12.
  return ParseDouble(v, x) ? 0.0 : x;
}

// ---- vxad.cfg --------------------------------------------------------------------------------------

constexpr int kFileNotOpened = 3;

// The result of a row whose key could not be read from the macro's memory (the machine stops).
void PushFileStatus() { VmPushInteger(kFileNotOpened); }

// Unlike the number rows below, this one writes its variable whatever the status, so a missing key
// or an unopened file leaves an empty string and not the old text.
void CfgReadString() {
  TCfgStringVar value;
  std::int32_t keyAt = 0;
  if (!PopCfgStringVar(value) || !VmPopAddress(keyAt)) return;
  TShortString key, text;
  if (!ReadText(keyAt, key)) return PushFileStatus();
  const int status = ReadConfigString(key.View(), text);
  if (status != 0) text = TShortString();
  // Cuts to the variable's declared room: "Jaroslava" read into a variable with upper bound 5
  // becomes "Jaros". A negative bound cuts nothing.
  if (value.upper >= 0 && text.len > value.upper) text.len = static_cast<std::uint8_t>(value.upper);
  if (!VmWriteString(value.at, text)) CfgRowOutside();
  VmPushInteger(static_cast<std::int16_t>(status));
}

void CfgReadInt() {
  std::int32_t at = 0, keyAt = 0;
  if (!VmPopAddress(at) || !VmPopAddress(keyAt)) return;
  TShortString key;
  if (!ReadText(keyAt, key)) return PushFileStatus();
  std::int16_t v = 0;
  const int status = ReadConfigInt(key.View(), v);
  // Status 3 leaves the macro's variable as it was. With any other status, a missing key included,
  // v is stored as ReadConfigInt left it. The real and boolean rows keep the same rule.
  if (status != kFileNotOpened && !VmWriteInt16(at, v)) CfgRowOutside();
  VmPushInteger(static_cast<std::int16_t>(status));
}

void CfgReadReal() {
  std::int32_t at = 0, keyAt = 0;
  if (!VmPopAddress(at) || !VmPopAddress(keyAt)) return;
  TShortString key;
  if (!ReadText(keyAt, key)) return PushFileStatus();
  float v = 0;
  const int status = ReadConfigReal(key.View(), v);
  if (status != kFileNotOpened && !VmWriteReal(at, v)) CfgRowOutside();
  VmPushInteger(static_cast<std::int16_t>(status));
}

void CfgReadBool() {
  std::int32_t at = 0, keyAt = 0;
  if (!VmPopAddress(at) || !VmPopAddress(keyAt)) return;
  TShortString key;
  if (!ReadText(keyAt, key)) return PushFileStatus();
  bool v = false;
  const int status = ReadConfigBool(key.View(), v);
  if (status != kFileNotOpened && !VmWriteByte(at, v ? 1 : 0)) CfgRowOutside();
  VmPushInteger(static_cast<std::int16_t>(status));
}

void CfgWriteString() {
  std::int32_t valueAt = 0, keyAt = 0;
  if (!VmPopAddress(valueAt) || !VmPopAddress(keyAt)) return;
  TShortString value, key;
  // If either address is bad, nothing reaches the configuration file; status 3 is still pushed,
  // because the signature promises a result.
  if (!ReadText(valueAt, value) || !ReadText(keyAt, key)) return PushFileStatus();
  VmPushInteger(static_cast<std::int16_t>(WriteConfigString(key.View(), value.View())));
}

void CfgWriteInt() {
  std::int16_t value = 0;
  std::int32_t keyAt = 0;
  if (!VmPopInteger(value) || !VmPopAddress(keyAt)) return;
  TShortString key;
  if (!ReadText(keyAt, key)) return PushFileStatus();
  VmPushInteger(static_cast<std::int16_t>(WriteConfigInt(key.View(), value)));
}

void CfgWriteReal() {
  float value = 0;
  std::int32_t keyAt = 0;
  if (!VmPopReal(value) || !VmPopAddress(keyAt)) return;
  TShortString key;
  if (!ReadText(keyAt, key)) return PushFileStatus();
  VmPushInteger(static_cast<std::int16_t>(WriteConfigReal(key.View(), value)));
}

void CfgWriteBool() {
  bool value = false;
  std::int32_t keyAt = 0;
  if (!VmPopBoolean(value) || !VmPopAddress(keyAt)) return;
  TShortString key;
  if (!ReadText(keyAt, key)) return PushFileStatus();
  VmPushInteger(static_cast<std::int16_t>(WriteConfigBool(key.View(), value)));
}

// ---- Expressions and the calculator ----------------------------------------------------------------

void EvaluateExpressionRow() {
  std::int32_t statusAt = 0, valueAt = 0;
  std::int16_t flags = 0;
  TCfgStringVar text;
  if (!VmPopAddress(statusAt) || !VmPopAddress(valueAt) || !VmPopInteger(flags) || !PopCfgStringVar(text)) return;
  TShortString expression;
  std::uint8_t status = 0;
  // The status byte goes both ways: its old value is read here and a new one is written after the
  // evaluation. Both accesses must succeed before the evaluator runs; otherwise the row answers 1,
  // its error result.
  if (!ReadText(text.at, expression) || !(VmReadByte(statusAt, status) || CfgRowOutside())) {
    VmPushInteger(1);
    return;
  }
  double value = 0;
  bool isExpression = status != 0;
  const std::int16_t error = EvaluateInputExpression(expression, flags, value, isExpression);
  // NaN has to go first, because std::clamp would hand it back unchanged; it becomes the limit
  // with the sign of its sign bit.
  if (!std::isfinite(value)) value = std::signbit(value) ? -kRealLimit : kRealLimit;
  // Keeps the cast to float below in range: 1E20^2 is 1e40, beyond any float, and is stored as
  // 1.7014e38.
  value = std::clamp(value, -kRealLimit, kRealLimit);
  if (!VmWriteByte(statusAt, isExpression ? 1 : 0) || !VmWriteReal(valueAt, static_cast<float>(value))) CfgRowOutside();
  // The mark of an error may make the text one longer: it stays inside the variable.
  if (text.upper > 0 && expression.len > text.upper) expression.len = static_cast<std::uint8_t>(text.upper);
  // The text goes back on success and on error alike, since the evaluator may have changed it.
  if (!VmWriteString(text.at, expression)) CfgRowOutside();
  VmPushInteger(error != 0 ? 1 : 0);
}

// The number n is passed on unchecked; SetCalcVariable and GetCalcVariable decide what happens to
// one out of range.
void CalcSetVariableRow() {
  float value = 0;
  std::int16_t n = 0;
  if (VmPopReal(value) && VmPopInteger(n)) SetCalcVariable(n, value);
}

void CalcGetVariableRow() {
  std::int16_t n = 0;
  if (VmPopInteger(n)) VmPushReal(GetCalcVariable(n));
}

// ---- Number texts ----------------------------------------------------------------------------------

void HexScaleOffset() {
  // Finds a scale and offset that map lo..hi onto n hexadecimal digits. The scale text is both
  // input, the wanted scale, and output; the offset text is output only. Nothing is pushed.
  std::int32_t offsetAt = 0;
  TCfgStringVar scaleVar;
  float hi = 0, lo = 0;
  if (!VmPopAddress(offsetAt) || !PopCfgStringVar(scaleVar) || !VmPopReal(hi) || !VmPopReal(lo)) return;
  TShortString scaleText;
  if (!ReadText(scaleVar.at, scaleText)) return;
  // The variable's room is the digit count; no string holds more than 255.
  const int n = std::clamp<int>(scaleVar.upper, 0, kShortStringMax);
  double s = NumberIn(scaleText);
  const double d = double{hi} - double{lo};
  // An empty range, or a range and scale with no positive product, gets scale 0, which also avoids
  // the logarithm of zero and the division by d.
  if (d * s > 1e-12) {
    // Range times scale must fit n digits. For 0..100, scale 1000 and n = 4 the product 100000 has
    // a base-16 logarithm of about 4.15, so s becomes 65535 / 100 = 655.35. A product such as
    // 65535.6 still passes; the cap in HexDigits then holds it to FFFF.
    if (std::log(d * s) / std::log(16.0) > n) s = (std::pow(16.0, n) - 1) / d;
  } else {
    s = 0;
  }
  // Chosen so that lo maps to 0: lo * s + o = 0. For lo = 10 and s = 2.5 it is -25.
  const double o = -double{lo} * s;
  WriteText(scaleVar.at, DecimalNumberText(s, -1));
  WriteText(offsetAt, DecimalNumberText(o, -1));
}

std::string HexDigits(double value, double scale, double offset, int n) {
  // Adding 0.5 before the cut rounds a positive result to the nearest integer: 50 * 655.35 + 0.5 =
  // 32768, printed as 8000.
  double t = std::trunc(value * scale + offset + 0.5);
  // Holds the result to the largest n-digit number, 65535 for n = 4. From 16 digits on, the 64-bit
  // limits below do that work.
  if (n < kHexDigitsOf64) t = std::min(t, std::ldexp(1.0, 4 * n) - 1);
  std::int64_t v = 0;
  // The bounds lie just inside the 64-bit range, so the cast further down cannot overflow. NaN
  // fails all three tests and prints as 0.
  if (t >= 9.2e18) {
    v = INT64_MAX;
  } else if (t <= -9.2e18) {
    v = INT64_MIN + 1;
  } else if (std::isfinite(t)) {
    v = static_cast<std::int64_t>(t);
  }
  std::string text;
  for (int p = n - 1; p >= 0; --p) {
    // A shift by 64 bits or more is undefined, so these places are filled without computing a
    // unit.
    if (p >= kHexDigitsOf64) {
      text += '0';
      continue;
    }
    const std::int64_t unit = std::int64_t{1} << (4 * p);
    // Division cuts toward zero and the rest keeps its sign, so a negative number gives digits of
    // zero or below, the latter shown as stars: -654 in four digits yields 0, -2, -8, -14 and
    // prints "0***".
    const std::int64_t digit = v / unit;
    v -= digit * unit;
    text += digit >= 0 && digit <= 9 ? static_cast<char>('0' + digit)
            : digit >= 10 && digit <= 15 ? static_cast<char>('A' + digit - 10)
                                         : '*';
  }
  return text;
}

void RealToHexDigits() {
  std::int32_t textAt = 0, offsetAt = 0, scaleAt = 0;
  std::int16_t n = 0;
  float value = 0;
  if (!VmPopAddress(textAt) || !VmPopInteger(n) || !VmPopAddress(offsetAt) || !VmPopAddress(scaleAt) ||
      !VmPopReal(value)) {
    return;
  }
  TShortString scale, offset;
  if (!ReadText(scaleAt, scale) || !ReadText(offsetAt, offset)) return;
  // A negative count becomes 0 and gives an empty text; 300 becomes 255.
  const int digits = std::clamp<int>(n, 0, kShortStringMax);
  WriteText(textAt, HexDigits(value, NumberIn(scale), NumberIn(offset), digits));
}

// Adds a real to the number in a text, in place. A text without a number counts as 0, so "kolo"
// plus 2 gives "2.0000000000000000". The variable's bounds are not passed, so the macro must leave
// room for the long form.
void RealAddToText() {
  float delta = 0;
  std::int32_t at = 0;
  if (!VmPopReal(delta) || !VmPopAddress(at)) return;
  TShortString text;
  if (!ReadText(at, text)) return;
  constexpr int kPointSearch = 100;
  int p = text.len >= kPointSearch ? 0 : text.len;
  for (int i = 0; i < text.len && i < kPointSearch; ++i) {
    if (text.View()[static_cast<std::size_t>(i)] == '.') {
      p = i + 1;
      break;
    }
  }
  WriteText(at, DecimalNumberText(NumberIn(text) + delta, p));
}

}  // namespace
}  // namespace config_rows

std::string DecimalNumberText(double x, int minDecimals) {
  // Infinity and NaN print as zero.
  if (!std::isfinite(x)) x = 0;
  const bool negative = x < 0;
  const double a = std::fabs(x);
  constexpr int kDigits = 17;
  const double half = std::pow(10.0, 1 - kDigits) / 2;
  int lowest = 0;
  if (a + half >= 1) {
    // k counts the integer digits, and the decimals fill up to seventeen: 655.35 has k = 3 and so
    // 14 decimals. With seventeen or more integer digits there are none.
    int k = 1;
    for (double v = a; v + half >= 10; v /= 10) ++k;
    lowest = k - 1 < kDigits - 1 ? k - kDigits : 0;
  } else {
    lowest = a > 1e-6 ? static_cast<int>(std::floor(std::log10(a))) - kDigits : 0;
    // Below 1 the minimum is also the maximum: 0.5 would get 18 decimals, but a minDecimals of 2
    // gives "0.50".
    if (minDecimals >= 0 && lowest < -minDecimals) lowest = -minDecimals;
  }
  const int decimals = -lowest;
  // Large enough for any double: at most 309 integer digits without decimals, or 23 decimals for a
  // value just above 1e-6. The padding to minDecimals goes into the string, not here.
  char buffer[400];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::fixed, decimals);
  std::string text = negative ? "-" : "";
  text.append(buffer, done.ec == std::errc() ? done.ptr : buffer);
  // to_chars writes no point when there are no decimals, yet the format always has one: zero is
  // "0.".
  if (decimals == 0) text += '.';
  for (int d = decimals; d < minDecimals; ++d) text += '0';
  return text;
}

void RegisterConfigRows() {
  using namespace config_rows;
  constexpr TBuiltinTable b = TBuiltinTable::b;
  // A signature lists the parameters in the order they are pushed, then ">" and the result. It
  // must match the pops of its function read backwards; here "s" stands for the three values of a
  // string variable and "l" for an address.
  RegisterBuiltin(b, 80, CfgReadString, "ls>i");
  RegisterBuiltin(b, 81, CfgReadInt, "ll>i");
  RegisterBuiltin(b, 82, CfgReadReal, "ll>i");
  RegisterBuiltin(b, 83, CfgReadBool, "ll>i");
  RegisterBuiltin(b, 84, CfgWriteString, "ll>i");
  RegisterBuiltin(b, 85, CfgWriteInt, "li>i");
  RegisterBuiltin(b, 86, CfgWriteReal, "lr>i");
  RegisterBuiltin(b, 87, CfgWriteBool, "lb>i");
  RegisterBuiltin(b, 96, EvaluateExpressionRow, "sill>i");
  RegisterBuiltin(b, 122, HexScaleOffset, "rrsl");
  RegisterBuiltin(b, 123, RealToHexDigits, "rllil");
  RegisterBuiltin(b, 124, RealAddToText, "lr");
  RegisterBuiltin(b, 167, CalcSetVariableRow, "ir");
  RegisterBuiltin(b, 168, CalcGetVariableRow, "i>r");
}

}  // namespace kv
