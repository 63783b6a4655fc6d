/*
 * Turns radian values into short texts in one of six angle units. FormatAngleAs first makes a
 * direction relative to the zero direction and mirrors it if clockwise, then rejects non-finite
 * values, normalises the rest and hands them to the formatter for the unit. Bearings reuse the
 * degrees-minutes-seconds formatter for the angle off north or south, while the decimal units
 * share one scaling routine. Unit characters and axis names come from message texts, so the output
 * depends on the message file.
 */
#include "foundation/text/angle_format.h"

#include <cmath>
#include <numbers>

#include "foundation/core/system_variables.h"
#include "foundation/text/length_format.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
// Beyond this the steps of 2pi would take long and lose the value anyway: fmod first.
constexpr double kLoopLimit = 1e6;

void AppendUnitChar(TShortString& text, std::int16_t message) {
  const char c = AngleUnitChar(message);
  if (c != 0) AppendChar(text, kShortStringMax, c);
}

// The distance from x to a, both in [0, 2pi), the short way round the circle: 2pi - 0.0005 lies
// 0.0005 from 0.
double CircularDistance(double x, double a) {
  const double d = std::fabs(x - a);
  return std::min(d, kTwoPi - d);
}

// Expects an angle already in [0, 2pi). The axes are tested first, so the quadrant branches see
// only angles clear of them. The offset is measured from the nearer of north and south: 3pi/4
// gives pi - 3pi/4 = pi/4, written as S 45-0'W.
void FormatBearing(TShortString& text, bool withUnit, double angle) {
  const struct {
    double axis;
    std::int16_t message;
  } axes[] = {{0, kBearingNorthMessage},
              {kPi, kBearingSouthMessage},
              {1.5 * kPi, kBearingEastMessage},
              {0.5 * kPi, kBearingWestMessage}};
  for (const auto& a : axes) {
    if (CircularDistance(angle, a.axis) < kBearingAxisTolerance) {
      AssignMessageText(text, kShortStringMax, a.message);
      return;
    }
  }
  const char* from;
  const char* to;
  double offset;
  if (angle < 0.5 * kPi) {
    from = "N ", to = "W", offset = angle;
  } else if (angle < kPi) {
    from = "S ", to = "W", offset = kPi - angle;
  } else if (angle < 1.5 * kPi) {
    from = "S ", to = "E", offset = angle - kPi;
  } else {
    from = "N ", to = "E", offset = kTwoPi - angle;
  }
  TShortString dms;
  FormatDegreesMinutesSeconds(dms, withUnit, offset);
  text = TShortString(from);
  AppendText(text, kShortStringMax, dms.View());
  AppendText(text, kShortStringMax, to);
}

void FormatDecimal(TShortString& text, bool withUnit, double value, double factor, std::int16_t unitMessage) {
  // The value is passed on as a whole number of thousandths: pi/2 with factor 180/pi becomes
  // 90000.
  const auto n = static_cast<std::int64_t>(RoundHalfEven(value * factor * 1000));
  text = TShortString(CountText(n));
  if (withUnit) AppendUnitChar(text, unitMessage);
}

}  // namespace

double NormaliseAngle(double x) {
  if (!std::isfinite(x)) return 0;
  // fmod keeps the sign of x, so the loops are still needed afterwards. Adding before subtracting
  // matters: a tiny negative x can round to exactly 2pi, which the second loop takes back to 0.
  if (std::fabs(x) > kLoopLimit) x = std::fmod(x, kTwoPi);
  while (x < 0) x += kTwoPi;
  while (x >= kTwoPi) x -= kTwoPi;
  return x;
}

char AngleUnitChar(std::int16_t message) {
  std::int32_t code = 0;
  if (ParseInteger(MessageText(MessageFileIndex(message)), code) != 0 || code < 1 || code > 255) return 0;
  return static_cast<char>(code);
}

void FormatDegreesMinutesSeconds(TShortString& text, bool withUnit, double angle) {
  const double g = NormaliseAngle(angle) * 180 / kPi;
  auto d = static_cast<std::int32_t>(g);
  auto m = static_cast<std::int32_t>((g - d) * 60);
  // Degrees and minutes are truncated but seconds are rounded, so they can reach 60 and must
  // carry: 29.9999 degrees splits into 29, 59 and 60, which becomes 30-0'.
  auto s = static_cast<std::int32_t>(RoundHalfEven((g - d - m / 60.0) * 3600));
  if (s >= 60) {
    ++m;
    s = 0;
  }
  if (m >= 60) {
    ++d;
    m = 0;
  }
  text = IntToText(d);
  if (withUnit) AppendUnitChar(text, kDegreeCharMessage);
  AppendText(text, kShortStringMax, "-");
  AppendInteger(text, kShortStringMax, m);
  AppendText(text, kShortStringMax, "'");
  if (s != 0) {
    AppendText(text, kShortStringMax, "-");
    AppendInteger(text, kShortStringMax, s);
    AppendText(text, kShortStringMax, "\"");
  }
}

void FormatAngleAs(TShortString& text, bool isAngle, bool withUnit, double value, const TAngleSettings& settings) {
  text = TShortString();
  std::int16_t unit = settings.unit;
  if (isAngle && unit == kAngleBearing) unit = kAngleDegreesMinutesSeconds;
  if (unit < kAngleDegreesMinutesSeconds || unit > kAngleGon) return;
  if (!isAngle) {
    value -= settings.zeroDirection;
    if (settings.clockwise && unit != kAngleBearing) value = kTwoPi - value;
  }
  // The value or the zero direction may come from a damaged drawing.
  if (!std::isfinite(value)) {
    text = TShortString(kInvalidAngleText);
    return;
  }
  // Must follow the finite check, because NormaliseAngle would turn a non-finite value into a
  // plausible 0.
  value = NormaliseAngle(value);
  switch (unit) {
    case kAngleDegreesMinutesSeconds:
      FormatDegreesMinutesSeconds(text, withUnit, value);
      break;
    case kAngleBearing:
      FormatBearing(text, withUnit, value);
      break;
    case kAngleAzimuth:
      FormatDegreesMinutesSeconds(text, withUnit, isAngle ? -value : value);
      break;
    case kAngleDecimalDegrees:
      FormatDecimal(text, withUnit, value, 180 / kPi, kDegreeCharMessage);
      break;
    case kAngleRadians:
      FormatDecimal(text, withUnit, value, 1, kRadianCharMessage);
      break;
    default:
      // Only gon gets here, since the range check above has already returned for unknown units.
      FormatDecimal(text, withUnit, value, 200 / kPi, kGonCharMessage);
      break;
  }
}

}  // namespace kv
