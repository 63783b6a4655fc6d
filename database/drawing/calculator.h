#pragma once
// The expression calculator: wherever a metric drawing asks for a number the user may type an
// expression instead, with sums, products, powers, parentheses, functions, twenty variables that
// keep their values for the whole run, and read-only values (the current point, the base and
// height of the drawing, seven values that the computed text fields set).
//
// It lives in database/ because it reads the drawing settings (unit system, base and height) and
// the shared constants of geometry/; everything that evaluates expressions (value prompts,
// computed text fields, macros, element values) sits at this level or above.
//
// Function names and the angle marker come from the message file, so that they follow the
// language of the user interface: messages 2143, 2144 and 2145 joined (at most 240 characters)
// are the name list, and a name stands in it as " NAME," after as many commas as its token kind;
// the first character of message 2167 is the marker that makes a number an angle.
//
// All arithmetic is in double precision. Every error stops evaluation where it occurs, shows its
// message on the info line once and yields 0; a result that is not finite is an error too.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kCalcVariables = 20;  // V0 .. V19
inline constexpr int kCalcConstants = 7;   // fixed values 1 .. 7
inline constexpr int kCalcStoreSize = kCalcVariables + kCalcConstants;

// The calculator store: the variables V0..V19, then the fixed values 1..7.
struct TCalcStore {
  double values[kCalcStoreSize] = {};
};

// Token kinds.
inline constexpr std::int16_t kCalcNumber = 1;
inline constexpr std::int16_t kCalcInvalid = 2;  // unknown character or name, too long a name, V20 and above
inline constexpr std::int16_t kCalcEnd = 3;
inline constexpr std::int16_t kCalcComma = 4;
inline constexpr std::int16_t kCalcPlus = 5;
inline constexpr std::int16_t kCalcMinus = 6;
inline constexpr std::int16_t kCalcTimes = 7;
inline constexpr std::int16_t kCalcDivide = 8;  // "/" or ":"
inline constexpr std::int16_t kCalcPower = 9;
inline constexpr std::int16_t kCalcOpen = 10;
inline constexpr std::int16_t kCalcClose = 11;
inline constexpr std::int16_t kCalcVariable = 22;  // "V" and digits; tokenValue is the number
inline constexpr std::int16_t kCalcAssign = 23;
// Function names: 12 abs, 13 two-argument arc tangent, 14 sin, 15 cos, 16 tan, 17 ln, 18 exp,
// 19 square, 20 square root, 21 pi, 24 integer part, 25 fraction, 26 log10, 27..29 fixed values
// 1..3, 30..32 current point x, y, z, 33 base and 34 height of the drawing, 35..38 fixed values
// 4..7. The read-only values are divided by the units per display unit (fixed value 6, an area,
// by its square).
inline constexpr std::int16_t kCalcFirstFunction = 12;
inline constexpr std::int16_t kCalcLastFunction = 38;

// Error codes; each shows its message on the info line.
inline constexpr std::int16_t kCalcOk = 0;
inline constexpr std::int16_t kCalcErrSyntax = 1;       // 2166: no operand where one must be, text left over
inline constexpr std::int16_t kCalcErrOpen = 3;         // 2147: "(" expected
inline constexpr std::int16_t kCalcErrClose = 4;        // 2148: ")" expected
inline constexpr std::int16_t kCalcErrRightAngle = 5;   // 2149: tangent of a right angle, arc tangent of (0, 0)
inline constexpr std::int16_t kCalcErrLogarithm = 6;    // 2150
inline constexpr std::int16_t kCalcErrRoot = 7;         // 2151: square root of a negative value
inline constexpr std::int16_t kCalcErrNegativeBase = 8; // 2152
inline constexpr std::int16_t kCalcErrComma = 9;        // 2153: "," expected
inline constexpr std::int16_t kCalcErrDivision = 10;    // 2154: divisor of magnitude 1e-6 or less
inline constexpr std::int16_t kCalcErrDegrees = 11;     // 2168: degrees, minutes, seconds in another angle mode
inline constexpr std::int16_t kCalcErrOverflow = 12;    // 2166: a result beyond the range of a double

struct TCalcState {
  TShortString text;              // the expression
  std::int16_t pos = 1;           // 1-based position of the next character
  std::int16_t tokenKind = 0;
  double tokenValue = 0;          // a number token's value, a variable token's number
  std::int16_t error = kCalcOk;
  std::int16_t angleMode = 0;     // how numbers with the angle marker are read
  // The text is more than a plain number: a leading "?" or "=", an operator between two operands,
  // a variable, a parenthesis or a function. A sign in front of a number does not count.
  bool isExpression = false;
};

// The start-up step (message 6113): the store with all 27 values 0. Run again, it starts afresh.
// Before it variables read 0 and assignments are not kept.
bool AllocCalcVariables();
// n in 0..19, else nothing; x is clamped to +-1.7014e38.
void SetCalcVariable(int n, float x);
// Variable n (clamped to the single range); 0 outside 0..19.
float GetCalcVariable(int n);
// Fixed value n, n in 1..7, else nothing.
void SetCalcConstant(int n, double x);

// Internal units (1/32 inch) per display unit of a length unit system: 384 for 0..2, 32 for 4 and
// 5, 1000/0.79375 for 3, 8 and 9, 10/0.79375 for 6, 1/0.79375 for 7 and 10, 1 for any other.
double GetUnitsPerDisplayUnit(std::int16_t system);

// The calculator's own state, for the evaluations below.
TCalcState& CalcState();

// pos 1, no token, no error; the text is cut to 255 characters. isExpression is left as it is.
void InitCalcState(TCalcState& state, std::string_view text, std::int16_t angleMode);
// Reads the next token into tokenKind and tokenValue.
void CalcNextToken(TCalcState& state);
// Evaluates a sum from the current token on; 0 when an error is set.
double CalcExpression(TCalcState& state);

// Evaluates text as a whole. A leading "?" or "=" marks an expression and is read as a blank.
// Returns the error code (0 none); value is 0 on an error. On an error in an expression a "$" is
// put into the text where evaluation stopped (the last character gives way when the text is
// full) and the leading "?" or "=" comes back, so that the caller can show the text with the mark.
std::int16_t EvaluateExpression(TShortString& text, std::int16_t angleMode, double& value, bool& isExpression);
// The same for the value prompts: in the feet and inch unit systems (0, 1, 2, 4, 5) of the
// drawing nothing is evaluated: 0, value 0 and isExpression false.
std::int16_t EvaluateInputExpression(TShortString& text, std::int16_t angleMode, double& value,
                                     bool& isExpression);

}  // namespace kv
