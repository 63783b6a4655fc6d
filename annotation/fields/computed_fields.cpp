#include "annotation/fields/computed_fields.h"

#include <charconv>
#include <cmath>
#include <string>

#include "database/drawing/calculator.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "foundation/text/length_format.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace computed_fields {

constexpr std::int16_t kTooLarge = Msg(1324);
constexpr std::int16_t kMetres = Msg(91);
constexpr std::int16_t kCentimetres = Msg(92);
constexpr std::int16_t kMillimetres = Msg(93);
constexpr std::int16_t kSquare = Msg(481);
constexpr std::int16_t kFeetWord = Msg(89);
constexpr std::int16_t kInchWord = Msg(90);
constexpr std::int16_t kSquareMetres = Msg(1331);
constexpr std::int16_t kSquareCentimetres = Msg(1332);
constexpr std::int16_t kSquareMillimetres = Msg(1333);

constexpr double kMetre = 1000.0 / 0.79375;
constexpr double kCentimetre = 10.0 / 0.79375;
constexpr double kLimit = 2147483648.0;  // thousandths from here on are written as a real
constexpr double kHuge = 1e35;

// A value beyond the thousandths' range: six significant digits, in no locale.
TShortString RealText(double v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
  return TShortString(std::string_view(buffer, static_cast<std::size_t>(end.ptr - buffer)));
}

// The thousandths as digits, at least four, with "." before the last three.
TShortString ThousandthsText(double thousandths) {
  std::string digits = std::to_string(static_cast<long long>(thousandths));
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  digits.insert(digits.size() - 3, ".");
  return TShortString(digits);
}

// Trailing zeros off; a bare "." at the end goes (feet and inches) or gets one "0" (metric).
void DropTrailingZeros(TShortString& digits, bool metric) {
  std::string s = digits.Str();
  if (s.find('.') == std::string::npos) return;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') {
    if (metric) s.push_back('0');
    else s.pop_back();
  }
  digits = TShortString(s);
}

void RoundTo(TShortString& digits, int decimals) {
  TShortString rounded = RoundDecimalText(digits.View(), decimals);
  if (!rounded.Empty() && rounded.At(1) == '.') rounded = TShortString("0" + rounded.Str());
  digits = rounded;
}

}  // namespace computed_fields
}  // namespace

void RoundDecimalDigits(TShortString& digits) {
  int decimals = CurrentLengthSettings().decimals;
  if (decimals < 0) decimals = 0;
  if (decimals > 3) decimals = 3;
  computed_fields::RoundTo(digits, decimals);
}

void RoundTwoDecimals(TShortString& digits) { computed_fields::RoundTo(digits, 2); }

void ScaleToInternal(double& value, int power) {
  // The calculator divides its element values by the same factor, so a field over them comes
  // back to the drawing units it started from in every unit system.
  const double factor = GetUnitsPerDisplayUnit(CurrentLengthUnitSystem());
  value *= power == 2 ? factor * factor : factor;
}

namespace {
namespace computed_fields {

// The value's digits as the fields write them: rounded to the drawing's decimals, or to two with
// (for lengths) the trailing zeros dropped. False, with the too-large text, for a value beyond it.
bool FieldNumberText(TShortString& text, double v, bool dropZeros, bool metric) {
  if (v >= kHuge) {
    AssignMessageText(text, kShortStringMax, kTooLarge);
    return false;
  }
  const double thousandths = std::floor(v * 1000 + 0.5);
  if (thousandths >= kLimit) {
    text = RealText(v);
  } else {
    text = ThousandthsText(thousandths);
    if (CurrentLengthSettings().roundToDecimals) {
      RoundDecimalDigits(text);
    } else {
      RoundTwoDecimals(text);
      if (dropZeros) DropTrailingZeros(text, metric);
    }
  }
  return true;
}

}  // namespace computed_fields
}  // namespace

void FormatComputedLength(TShortString& text, std::int16_t unitSystem, double length) {
  using namespace computed_fields;
  text = TShortString();
  const double l = std::fabs(length);
  double v = 0;
  std::int16_t word = 0;
  const char* mark = nullptr;
  bool metric = true;
  switch (unitSystem) {
    case 2: v = l / 384; mark = "'"; metric = false; break;
    case 3: case 9: v = l / kMetre; word = kMetres; break;
    case 5: v = l / 32; mark = "\""; metric = false; break;
    case 6: v = l / kCentimetre; word = kCentimetres; break;
    case 7: v = l * 0.79375; word = kMillimetres; break;
    case 8: {
      const double mm = l * 0.79375;
      if (mm < 10) {
        v = mm;
        word = kMillimetres;
      } else if (mm < 1000) {
        v = mm / 10;
        word = kCentimetres;
      } else {
        v = mm / 1000;
        word = kMetres;
      }
      break;
    }
    default: return;
  }
  if (!FieldNumberText(text, v, true, metric) || CurrentLengthSettings().noUnitSymbol) return;
  if (mark) {
    AppendText(text, kShortStringMax, mark);
  } else {
    AppendText(text, kShortStringMax, " ");
    AppendMessageText(text, kShortStringMax, word);
  }
}

void FormatComputedArea(TShortString& text, bool forceSquareUnits, double area) {
  using namespace computed_fields;
  (void)forceSquareUnits;  // acres are never on: the drawing keeps no switch for them
  text = TShortString();
  const double a = std::fabs(area);
  double v = 0;
  std::int16_t first = 0, second = 0;
  switch (CurrentLengthUnitSystem()) {
    case 0: case 1: case 2: v = a / (384.0 * 384.0); first = kSquare; second = kFeetWord; break;
    case 4: case 5: v = a / 1024.0; first = kSquare; second = kInchWord; break;
    // Unit system 10 writes millimetres but measures its areas in square metres like the other
    // metre systems.
    case 3: case 8: case 9: case 10: v = a / (kMetre * kMetre); first = kSquareMetres; break;
    case 6: v = a / (kCentimetre * kCentimetre); first = kSquareCentimetres; break;
    case 7: v = a * 0.79375 * 0.79375; first = kSquareMillimetres; break;
    default: return;
  }
  if (!FieldNumberText(text, v, false, false) || CurrentLengthSettings().noUnitSymbol) return;
  AppendMessageText(text, kShortStringMax, first);
  if (second) AppendMessageText(text, kShortStringMax, second);
}

bool EvaluateFieldExpression(TShortString& expression, std::int16_t angleUnit, double& value, bool& displayOnly) {
  displayOnly = !expression.Empty() && (expression.At(1) == '?' || expression.At(1) == '=');
  TShortString evaluated = expression;
  bool isExpression = false;
  const bool failed = EvaluateExpression(evaluated, angleUnit, value, isExpression) != kCalcOk;
  // The calculator marks the error of any expression; a field marks only its display-only ones.
  if (failed && displayOnly) expression = evaluated;
  if (failed) value = 0;
  return failed;
}

int ExpandComputedTextField(const TShortString& text, TShortString& out) {
  out = text;
  const std::string s = text.Str();
  const std::size_t bar = s.find('|');
  if (bar == std::string::npos) return kFieldNotExpanded;
  int power = 0;
  std::size_t start = 0;
  const std::size_t dis = s.find("{dis:");
  const std::size_t area = s.find("{area:");
  if (dis != std::string::npos && dis < bar) {
    power = 1;
    start = dis + 5;
  } else if (area != std::string::npos && area < bar) {
    power = 2;
    start = area + 6;
  } else {
    return kFieldNotExpanded;
  }
  TShortString expression(std::string_view(s).substr(start, bar - start));
  double value = 0;
  bool displayOnly = false;
  const std::int16_t angleUnit = DrawingSettings().Short(angle_settings_at::kAngleUnit);
  if (EvaluateFieldExpression(expression, angleUnit, value, displayOnly)) return kFieldNotExpanded;
  ScaleToInternal(value, power);
  const std::int16_t system = CurrentLengthUnitSystem();
  const bool ownFormat = system == 0 || system == 1 || system == 4 || !ViewState().FieldFormatSwitch();
  TShortString shown;
  if (power == 1) {
    if (ownFormat) FormatCurrentLength(shown, static_cast<float>(value));
    else FormatComputedLength(shown, system, value);
  } else {
    if (ownFormat) FormatCurrentArea(shown, static_cast<float>(value));
    else FormatComputedArea(shown, false, value);
  }
  std::string expanded = s;
  if (expanded.size() + static_cast<std::size_t>(shown.Length()) <= kShortStringMax) {
    expanded.insert(bar + 1, shown.Str());
  }
  out = TShortString(expanded);
  return kFieldExpanded;
}

void ClearComputedFieldValue(const TShortString& text, TShortString& out) {
  std::string s = text.Str();
  const std::size_t bar = s.find('|');
  if (bar != std::string::npos) {
    const std::size_t close = s.find('}', bar + 1);
    if (close != std::string::npos) s.erase(bar + 1, close - bar - 1);
  }
  out = TShortString(s);
}

}  // namespace kv
