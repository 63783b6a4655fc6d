#pragma once
// Numbers to texts and back without the process locale: "." as decimal point, "e" before an
// exponent. Only TextToFloat and TextToFloatLocal, which read dialog fields, follow the user's
// decimal separator.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

// A quantity is counted in 32 bits only while it lies below this; above, its text is a real.
inline constexpr double kCountBound = 2147483647.0;
// Below this a real is written; above, the value counts as too large to print.
inline constexpr double kRealBound = 1e35;

// Raised by TextToFloatLocal for a text that is no number.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

TShortString IntToText(std::int32_t n);
TShortString SmallIntToText(std::int16_t n);
// 0 success, 1 error (value 0).
int ParseInteger(std::string_view text, std::int32_t& value);
int ParseSmallInt(std::string_view text, std::int16_t& value);
// Seven significant digits ("12.0", "2.50", "0.001234", "1.e6"); an infinity gives "inf" or "-inf"
// and a NaN "nan", texts that ScanRealNumber refuses.
TShortString FloatToText(float x);
// Seventeen significant digits, cut rather than rounded ("1.5000000000000000e0"); infinities and
// NaN as FloatToText.
TShortString FloatToTextSci(double x);
// 0 success, -1 syntax error (x untouched). The exponent is counted with saturation, so a text of
// valid syntax always succeeds: a magnitude beyond the double range gives an infinity, one below
// it zero, each with the text's sign ("1e999999999999" is +inf, "1e-999999999999" is 0).
int ScanRealNumber(std::string_view text, double& x);
// 0 success, 1 syntax error or a value outside the single range (|x| > FLT_MAX, x untouched).
int ParseSingle(std::string_view text, float& x);
// false success, true syntax error or a value outside the double range (x untouched).
bool ParseDouble(std::string_view text, double& x);
// A dialog text in the user's decimal separator (platform::DecimalSeparator), retried with the
// first "." as ","; the default when both fail or the value lies outside the single range.
float TextToFloat(std::string_view text, float defaultValue);
// Every "," and "." read as the user's decimal separator; EConvertError for a text that is no
// number or lies outside the double range.
double TextToFloatLocal(std::string_view text);
std::string BytesToHex(int n, const std::uint8_t* buffer);
int HexDigitValue(char c);
void HexToBytes(std::string_view text, int n, std::uint8_t* buffer);
double NaturalLog(double x);
double DecimalLog(double x);
double IntegerPart(double x);
double IntegerPower(double x, std::int32_t n);

}  // namespace kv
