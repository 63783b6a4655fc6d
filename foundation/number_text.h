#pragma once
// Numbers to texts and back without the process locale: "." as decimal point, "e" before an
// exponent. Only TextToFloat and TextToFloatLocal, which read dialog fields, follow the user's
// decimal separator.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/short_string.h"

namespace kv {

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
TShortString FloatToText(float x);
TShortString FloatToTextSci(double x);
// 0 success, -1 syntax error.
int ScanRealNumber(std::string_view text, double& x);
// 0 success, 1 syntax error or a value outside the single range (x untouched).
int ParseSingle(std::string_view text, float& x);
// false success, true syntax error.
bool ParseDouble(std::string_view text, double& x);
float TextToFloat(std::string_view text, float defaultValue);
double TextToFloatLocal(std::string_view text);
std::string BytesToHex(int n, const std::uint8_t* buffer);
int HexDigitValue(char c);
void HexToBytes(std::string_view text, int n, std::uint8_t* buffer);
double NaturalLog(double x);
double DecimalLog(double x);
double IntegerPart(double x);
double IntegerPower(double x, std::int32_t n);

}  // namespace kv
