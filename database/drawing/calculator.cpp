/*
 * Evaluates typed arithmetic by recursive descent straight from the text, with no tree in between.
 * CalcNextToken reads one token into the shared state; CalcExpression, Term, Power and Factor each
 * handle one level of precedence, and Function covers names. Each level starts on its own first
 * token and leaves the first one it does not use as the current token. Errors travel in the state:
 * the first is kept and shown, and the levels above return 0 when they see it. Variables and fixed
 * values live in a separate store that outlasts an evaluation.
 */
#include "database/drawing/calculator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "database/drawing/drawing_state.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/seams.h"
#include "foundation/text/length_parse.h"
#include "foundation/text/message_numbers.h"
#include "geometry/constants.h"

namespace kv {
namespace {

// The pointer is null until AllocCalcVariables has run, so each user of Store() tests it first.
struct TCalcStoreState {
  std::unique_ptr<TCalcStore> store;
};

TCalcStore* Store() { return Ctx().State<TCalcStoreState>().store.get(); }

constexpr int kNameListMax = 240;
constexpr int kNameMax = 77;
constexpr double kVanishing = 1e-6;
constexpr double kDegree = static_cast<double>(Pi) / 180.0;
// Digit runs longer than any text saturate here rather than overflow.
constexpr int kSaturatedInt = 1'000'000;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::int16_t ErrorMessage(std::int16_t error) {
  switch (error) {
    case kCalcErrOpen: return Msg(2147);
    case kCalcErrClose: return Msg(2148);
    case kCalcErrRightAngle: return Msg(2149);
    case kCalcErrLogarithm: return Msg(2150);
    case kCalcErrRoot: return Msg(2151);
    case kCalcErrNegativeBase: return Msg(2152);
    case kCalcErrComma: return Msg(2153);
    case kCalcErrDivision: return Msg(2154);
    case kCalcErrDegrees: return Msg(2168);
    default: return Msg(2166);
  }
}

// The first error wins and is the only one shown.
double Fail(TCalcState& s, std::int16_t error) {
  if (s.error == kCalcOk) {
    s.error = error;
    EnginePort().ShowInfoMessage(ErrorMessage(error));
  }
  return 0;
}

// A value that left the range of a double (a power, exp, a product of long digit runs, a value set
// from outside) must not reach a length.
double Finite(TCalcState& s, double v) { return std::isfinite(v) ? v : Fail(s, kCalcErrOverflow); }

// Positions count from 1, so pos equal to the length is still the last character.
char Peek(const TCalcState& s) { return s.pos <= s.text.Length() ? s.text.At(s.pos) : '\0'; }
bool AtDigit(const TCalcState& s) { return s.pos <= s.text.Length() && IsDigitChar(s.text.At(s.pos)); }

// A run of digits as a double (no digit: 0), with their count.
double ReadDigits(TCalcState& s, int& count) {
  double v = 0;
  count = 0;
  for (; AtDigit(s); ++s.pos, ++count) v = v * 10 + (s.text.At(s.pos) - '0');
  return v;
}

// The angle marker: the first character of its message, upper case; none when the text is empty.
bool AngleMarker(char& marker) {
  const std::string text = MessageText(Msg(2167));
  if (text.empty()) return false;
  marker = UpCaseChar(text[0]);
  return true;
}

bool AtMarker(const TCalcState& s) {
  char marker = 0;
  return s.pos <= s.text.Length() && AngleMarker(marker) && UpCaseChar(s.text.At(s.pos)) == marker;
}

// Reads the whole part, an optional point with minutes, then at most one ending: an exponent, a
// second point with seconds, or the angle marker. 12.5 gives whole 12, minutes 5 and scale 10,
// hence 12.5; before a marker in mode 0 the same digits are 12 degrees 5 minutes, which is why
// minutes is kept as an integer beside its scale. A point alone reads as 0.
void ReadNumber(TCalcState& s) {
  int count = 0;
  const double whole = ReadDigits(s, count);
  double minutes = 0;  // the digits after the point read as an integer
  double scale = 1;
  if (Peek(s) == '.') {
    ++s.pos;
    minutes = ReadDigits(s, count);
    scale = std::pow(10.0, count);
  }
  double v = whole + minutes / scale;
  if (UpCaseChar(Peek(s)) == 'E') {
    ++s.pos;
    bool negative = false;
    if (Peek(s) == '+' || Peek(s) == '-') negative = s.text.At(s.pos++) == '-';
    int e = 0;
    // This cap keeps e * 10 + 9 within an int; the next one limits the power, so 1E25 reads as
    // 1E20. Without digits e stays 0.
    for (; AtDigit(s); ++s.pos) e = std::min(e * 10 + (s.text.At(s.pos) - '0'), kSaturatedInt);
    e = std::min(e, 20);
    v *= std::pow(10.0, negative ? -e : e);
  } else if (Peek(s) == '.') {
    ++s.pos;
    const double seconds = ReadDigits(s, count);
    if (AtMarker(s)) {
      ++s.pos;
      // Angles come out in radians: 12.30.36 with the marker is 12 + 30 / 60 + 36 / 3600 = 12.51
      // degrees, about 0.2183.
      v = s.angleMode == 0 || s.angleMode == 1 ? (whole + minutes / 60 + seconds / 3600) * kDegree
                                               : Fail(s, kCalcErrDegrees);
    } else {
      v += seconds / 1000;
    }
  } else if (AtMarker(s)) {
    ++s.pos;
    // Modes 0 and 1 take the second group as minutes (12.30 is 12.5 degrees), 2 and 3 as decimals
    // of a degree. Mode 4 takes radians as typed, and 5 splits a half turn into 200, so 100 is a
    // right angle.
    switch (s.angleMode) {
      case 0:
      case 1: v = (whole + minutes / 60) * kDegree; break;
      case 2:
      case 3: v *= kDegree; break;
      case 4: break;
      case 5: v *= static_cast<double>(Pi) / 200; break;
      default: v = 0; break;
    }
  }
  s.tokenKind = kCalcNumber;
  s.tokenValue = v;
}

// The kind of a function name: the number of commas before " NAME," in the name list. Only the
// function kinds count; a name anywhere else in the list is no name.
std::int16_t NameKind(const std::string& name) {
  std::string list = MessageText(Msg(2143)) + MessageText(Msg(2144)) + MessageText(Msg(2145));
  if (list.size() > static_cast<std::size_t>(kNameListMax)) list.resize(kNameListMax);
  for (char& c : list) c = UpCaseChar(c);
  // The blank before and the comma after force a whole-name match, so a name inside a longer one
  // is not found.
  const std::size_t at = list.find(" " + name + ",");
  if (at == std::string::npos) return kCalcInvalid;
  const auto commas = std::count(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(at), ',');
  // Variables and "=" are recognised by their own spelling, so a word at their places in the list
  // is refused. Kinds above kCalcLastFunction pass here and fail as syntax in Function.
  if (commas < kCalcFirstFunction || commas == kCalcVariable || commas == kCalcAssign) return kCalcInvalid;
  return static_cast<std::int16_t>(std::min<std::ptrdiff_t>(commas, INT16_MAX));
}

void ReadName(TCalcState& s) {
  std::string name;
  for (; s.pos <= s.text.Length() && IsLetter(s.text.At(s.pos)); ++s.pos) name += UpCaseChar(s.text.At(s.pos));
  s.tokenValue = 0;
  // V is a variable only with a digit right after it; otherwise it is looked up like other names.
  if (name == "V" && AtDigit(s)) {
    int n = 0;
    for (; AtDigit(s); ++s.pos) n = std::min(n * 10 + (s.text.At(s.pos) - '0'), kSaturatedInt);
    s.tokenValue = n;
    s.tokenKind = n < kCalcVariables ? kCalcVariable : kCalcInvalid;
    return;
  }
  s.tokenKind = name.size() > static_cast<std::size_t>(kNameMax) ? kCalcInvalid : NameKind(name);
}

double Factor(TCalcState& s);

// Powers group from the left: 2^3^2 is 8^2 = 64. The exponent is a Factor and may carry a sign, as
// in 2^-1. So may the base, hence -2^2 has a negative base and fails. A base of 0 stays 0 whatever
// the exponent.
double Power(TCalcState& s) {
  double v = Factor(s);
  while (s.error == kCalcOk && s.tokenKind == kCalcPower) {
    s.isExpression = true;
    CalcNextToken(s);
    const double exponent = Factor(s);
    if (s.error != kCalcOk) return 0;
    if (v > 0) {
      v = Finite(s, std::pow(v, exponent));
    } else if (v < 0) {
      return Fail(s, kCalcErrNegativeBase);
    }
  }
  return s.error == kCalcOk ? v : 0;
}

double Term(TCalcState& s) {
  double v = Power(s);
  while (s.error == kCalcOk && (s.tokenKind == kCalcTimes || s.tokenKind == kCalcDivide)) {
    // Noted before CalcNextToken overwrites tokenKind.
    const bool times = s.tokenKind == kCalcTimes;
    s.isExpression = true;
    CalcNextToken(s);
    const double operand = Power(s);
    if (s.error != kCalcOk) return 0;
    if (!times && std::fabs(operand) <= kVanishing) return Fail(s, kCalcErrDivision);
    v = Finite(s, times ? v * operand : v / operand);
  }
  return s.error == kCalcOk ? v : 0;
}

bool Expect(TCalcState& s, std::int16_t kind, std::int16_t error) {
  if (s.tokenKind != kind) {
    Fail(s, error);
    return false;
  }
  CalcNextToken(s);
  return true;
}

// "(" expression ")", for the functions with one argument.
double Argument(TCalcState& s) {
  if (!Expect(s, kCalcOpen, kCalcErrOpen)) return 0;
  const double x = CalcExpression(s);
  if (s.error != kCalcOk || !Expect(s, kCalcClose, kCalcErrClose)) return 0;
  return x;
}

double ArcTangent(TCalcState& s, double y, double x) {
  // The axes are answered without atan2; (0, 0) has no direction and fails.
  if (x == 0) {
    if (y == 0) return Fail(s, kCalcErrRightAngle);
    return y > 0 ? HalfPi : ThreeHalfPi;
  }
  if (y == 0) return x > 0 ? 0.0 : static_cast<double>(Pi);
  return std::atan2(y, x);
}

double FixedValue(int n) {
  const TCalcStore* store = Store();
  // Fixed values follow the variables and count from 1: value 1 is at index 20, value 7 at 26.
  return store ? store->values[kCalcVariables + n - 1] : 0;
}

double CurrentPoint(int axis) { return HasSystemVariables() ? Sys().currentPoint[axis] : 0; }

// The function of the current token. Whatever else stands where an operand must is error 1.
double Function(TCalcState& s) {
  const std::int16_t kind = s.tokenKind;
  // Dividing an internal length by f gives it in the user's units: in system 3 a height of about
  // 2519.69 reads as 2.
  const double f = GetUnitsPerDisplayUnit(DrawingSettings().LengthUnitSystem());
  switch (kind) {
    case 21:
    case 27: case 28: case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37: case 38: {
      s.isExpression = true;
      CalcNextToken(s);
      switch (kind) {
        case 21: return Pi;
        case 27: case 28: case 29: return FixedValue(kind - 26) / f;
        case 30: case 31: case 32: return CurrentPoint(kind - 30) / f;
        case 33: return DrawingSettings().DefaultBase() / f;
        case 34: return DrawingSettings().DefaultHeight() / f;
        case 35: case 36: return FixedValue(kind - 31) / f;
        case 37: return FixedValue(6) / (f * f);
        default: return FixedValue(7) / f;
      }
    }
    case 13: {
      s.isExpression = true;
      CalcNextToken(s);
      if (!Expect(s, kCalcOpen, kCalcErrOpen)) return 0;
      const double y = CalcExpression(s);
      if (s.error != kCalcOk || !Expect(s, kCalcComma, kCalcErrComma)) return 0;
      const double x = CalcExpression(s);
      if (s.error != kCalcOk || !Expect(s, kCalcClose, kCalcErrClose)) return 0;
      return ArcTangent(s, y, x);
    }
    case 12: case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 24: case 25: case 26: {
      s.isExpression = true;
      CalcNextToken(s);
      const double x = Argument(s);
      if (s.error != kCalcOk) return 0;
      switch (kind) {
        case 12: return std::fabs(x);
        case 14: return std::sin(x);
        case 15: return std::cos(x);
        // Takes radians; ReadNumber has already converted a number with the angle marker.
        case 16:
          if (std::fabs(std::cos(x)) <= kVanishing) return Fail(s, kCalcErrRightAngle);
          return std::sin(x) / std::cos(x);
        case 17:
          if (!(x > Epsilon)) return Fail(s, kCalcErrLogarithm);
          return std::log(x);
        case 18: return std::exp(x);
        case 19: return x * x;
        case 20:
          if (x < 0) return Fail(s, kCalcErrRoot);
          return std::sqrt(x);
        case 24: return std::trunc(x);
        case 25: return x - std::trunc(x);
        default:
          // The decimal logarithm of 0 or less has no value (it would be -inf or NaN).
          if (!(x > 0)) return Fail(s, kCalcErrLogarithm);
          return std::log10(x);
      }
    }
    default: return Fail(s, kCalcErrSyntax);
  }
}

// Takes at most one sign, so 2--3 is valid and gives 5, but 2---3 is a syntax error.
double Factor(TCalcState& s) {
  double sign = 1;
  if (s.tokenKind == kCalcPlus || s.tokenKind == kCalcMinus) {
    if (s.tokenKind == kCalcMinus) sign = -1;
    CalcNextToken(s);
  }
  double v = 0;
  if (s.tokenKind == kCalcNumber) {
    v = s.tokenValue;
    CalcNextToken(s);
  } else if (s.tokenKind == kCalcVariable) {
    s.isExpression = true;
    // Copied out because reading the next token resets tokenValue. That token decides between
    // reading and assigning.
    const int n = static_cast<int>(s.tokenValue);
    CalcNextToken(s);
    if (s.tokenKind == kCalcAssign) {
      CalcNextToken(s);
      // The right side is a whole sum, so 2*V1=3+4 stores 7 and yields 14. A sign in front is
      // stored too: -V1=5 keeps -5. An error in the right side leaves the variable as it was.
      v = Finite(s, CalcExpression(s));
      if (s.error != kCalcOk) return 0;
      if (TCalcStore* store = Store()) store->values[n] = sign * v;
    } else {
      const TCalcStore* store = Store();
      v = store ? store->values[n] : 0;
    }
  } else if (s.tokenKind == kCalcOpen) {
    s.isExpression = true;
    CalcNextToken(s);
    v = CalcExpression(s);
    if (s.error != kCalcOk || !Expect(s, kCalcClose, kCalcErrClose)) return 0;
  } else {
    v = Function(s);
  }
  if (s.error != kCalcOk) return 0;
  return Finite(s, sign * v);
}

// Puts "$" in at pos; in a full text the last character gives way, so the mark is always seen.
void MarkErrorAt(TShortString& text, int pos) {
  if (text.Length() >= kShortStringMax) SetStringLength(text, kShortStringMax - 1);
  // pos is already behind the token that stopped evaluation: 2+*3 becomes 2+*$3, and 2+ becomes
  // 2+$.
  InsertString(text, static_cast<std::int16_t>(std::min(pos, text.Length() + 1)), "$");
}

}  // namespace

bool AllocCalcVariables() {
  std::unique_ptr<TCalcStore> store(new (std::nothrow) TCalcStore());
  if (!store) return false;
  // This frees the old store, so a pointer from Store() must not be kept across the call.
  Ctx().State<TCalcStoreState>().store = std::move(store);
  return true;
}

void SetCalcVariable(int n, float x) {
  TCalcStore* store = Store();
  if (!store || n < 0 || n >= kCalcVariables) return;
  store->values[n] = std::clamp(x, -HugeSingle, HugeSingle);
}

float GetCalcVariable(int n) {
  const TCalcStore* store = Store();
  if (!store || n < 0 || n >= kCalcVariables) return 0;
  const double v = store->values[n];
  // Expressions work on the full double: after V1=10^300 they see that value, while this returns
  // HugeSingle. NaN needs its own test because the clamp would not catch it.
  if (std::isnan(v)) return 0;
  return static_cast<float>(std::clamp(v, -static_cast<double>(HugeSingle), static_cast<double>(HugeSingle)));
}

void SetCalcConstant(int n, double x) {
  TCalcStore* store = Store();
  if (!store || n < 1 || n > kCalcConstants) return;
  store->values[kCalcVariables + n - 1] = x;
}

// The same factor turns a calculator result into a length at the prompts.
double GetUnitsPerDisplayUnit(std::int16_t system) { return LengthInputUnitFactor(system); }

TCalcState& CalcState() { return Ctx().State<TCalcState>(); }

void InitCalcState(TCalcState& state, std::string_view text, std::int16_t angleMode) {
  state.text = TShortString(text);
  state.pos = 1;
  state.tokenKind = 0;
  state.tokenValue = 0;
  state.error = kCalcOk;
  state.angleMode = angleMode;
}

void CalcNextToken(TCalcState& s) {
  while (Peek(s) == ' ') ++s.pos;
  s.tokenValue = 0;
  if (s.pos > s.text.Length()) {
    s.tokenKind = kCalcEnd;
    return;
  }
  const char c = s.text.At(s.pos);
  if (IsDigitChar(c) || c == '.') return ReadNumber(s);
  if (IsLetter(c)) return ReadName(s);
  // Unknown characters are stepped over too, so the error mark lands behind them.
  ++s.pos;
  switch (c) {
    case ',': s.tokenKind = kCalcComma; break;
    case '+': s.tokenKind = kCalcPlus; break;
    case '-': s.tokenKind = kCalcMinus; break;
    case '*': s.tokenKind = kCalcTimes; break;
    case '/':
    case ':': s.tokenKind = kCalcDivide; break;
    case '^': s.tokenKind = kCalcPower; break;
    case '(': s.tokenKind = kCalcOpen; break;
    case ')': s.tokenKind = kCalcClose; break;
    case '=': s.tokenKind = kCalcAssign; break;
    default: s.tokenKind = kCalcInvalid; break;
  }
}

double CalcExpression(TCalcState& s) {
  double v = Term(s);
  while (s.error == kCalcOk && (s.tokenKind == kCalcPlus || s.tokenKind == kCalcMinus)) {
    const bool plus = s.tokenKind == kCalcPlus;
    s.isExpression = true;
    CalcNextToken(s);
    const double operand = Term(s);
    if (s.error != kCalcOk) return 0;
    v = Finite(s, plus ? v + operand : v - operand);
  }
  return s.error == kCalcOk ? v : 0;
}

std::int16_t EvaluateExpression(TShortString& text, std::int16_t angleMode, double& value, bool& isExpression) {
  // The context holds one such state, so an evaluation must not start another before it has
  // finished.
  TCalcState& s = CalcState();
  s.isExpression = false;
  const char first = text.Empty() ? '\0' : text.At(1);
  if (first == '?' || first == '=') {
    s.isExpression = true;
    // Blanked rather than removed, so that positions in s.text and text agree for the mark. On
    // success the blank stays.
    text.At(1) = ' ';
  }
  InitCalcState(s, text, angleMode);
  CalcNextToken(s);
  value = CalcExpression(s);
  // A sum stops at the first token it cannot use: 2 3 ends at the 3.
  if (s.error == kCalcOk && s.tokenKind != kCalcEnd) Fail(s, kCalcErrSyntax);
  if (s.error != kCalcOk) {
    value = 0;
    // An entry that never counted as an expression, such as an empty one, keeps its text unmarked.
    if (s.isExpression) {
      MarkErrorAt(text, s.pos);
      // pos is at least 2 here, so the mark has not displaced the first character.
      if (first == '?' || first == '=') text.At(1) = first;
    }
  }
  isExpression = s.isExpression;
  return s.error;
}

std::int16_t EvaluateInputExpression(TShortString& text, std::int16_t angleMode, double& value,
                                     bool& isExpression) {
  // These systems skip the evaluator altogether, so text stays unchanged and no error is shown.
  switch (DrawingSettings().LengthUnitSystem()) {
    case 0: case 1: case 2: case 4: case 5:
      value = 0;
      isExpression = false;
      return kCalcOk;
    default: return EvaluateExpression(text, angleMode, value, isExpression);
  }
}

}  // namespace kv
