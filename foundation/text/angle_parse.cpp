#include "foundation/text/angle_parse.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "foundation/text/angle_format.h"
#include "foundation/text/length_format.h"
#include "foundation/text/number_text.h"

namespace kv {
namespace {

constexpr double kFieldPi = std::numbers::pi;
constexpr double kFieldHalfPi = kFieldPi / 2;
constexpr double kFieldTwoPi = 2 * kFieldPi;
// A digit group stops growing here: the value is far beyond any turn, and stays finite however
// many digits follow.
constexpr double kAngleGroupCeiling = 1e300;

// Quadrant codes of a typed bearing: the first letter gives 0 (N), 2 (S), 4 (E) or 5 (W), a
// closing W adds 1; a number with no letter, or without its closing one, counts as kNoQuadrant.
constexpr int kNoQuadrant = 100;

// "D.M.S" of an angle in [0, 2pi): whole degrees, whole minutes and rounded seconds, a carry of
// 60 seconds or 60 minutes passed up.
std::string DegreesMinutesSecondsText(double angle) {
  const double x = NormaliseAngle(angle) * 180 / kFieldPi;
  auto d = static_cast<std::int64_t>(x);
  auto m = static_cast<std::int64_t>((x - d) * 60);
  std::int64_t s = RoundedCount((x - d - m / 60.0) * 3600);
  if (s >= 60) {
    s = 0;
    ++m;
  }
  if (m >= 60) {
    ++d;
    m = 0;
  }
  return std::to_string(d) + "." + std::to_string(m) + "." + std::to_string(s);
}

// Three decimals of a value >= 0: "30.000", "0.524".
std::string ThreeDecimalsText(double x) { return CountText(RoundedCount(x * 1000)); }

double FieldAxisDistance(double x, double axis) {
  const double d = std::fabs(x - axis);
  return std::min(d, kFieldTwoPi - d);
}

std::string BearingText(double a) {
  const struct {
    double axis;
    const char* letter;
  } axes[] = {{0, "N"}, {kFieldPi, "S"}, {1.5 * kFieldPi, "E"}, {kFieldHalfPi, "W"}};
  for (const auto& axis : axes) {
    if (FieldAxisDistance(a, axis.axis) < kBearingAxisTolerance) return axis.letter;
  }
  if (a < kFieldHalfPi) return "N" + DegreesMinutesSecondsText(a) + "W";
  if (a < kFieldPi) return "S" + DegreesMinutesSecondsText(kFieldPi - a) + "W";
  if (a < 1.5 * kFieldPi) return "S" + DegreesMinutesSecondsText(a - kFieldPi) + "E";
  return "N" + DegreesMinutesSecondsText(kFieldTwoPi - a) + "E";
}

int QuadrantOfLetter(char c) {
  switch (UpCaseChar(c)) {
    case 'N': return 0;
    case 'S': return 2;
    case 'E': return 4;
    case 'W': return 5;
    default: return kNoQuadrant;
  }
}

// The number of a typed D.M.S in degrees; false on a character that is neither digit nor "." or
// on a fourth group.
bool ReadDegreesMinutesSeconds(std::string_view text, double (&groups)[3]) {
  std::size_t pos = 0;
  for (double& g : groups) {
    g = 0;
    while (pos < text.size() && text[pos] != '.') {
      const char c = text[pos++];
      if (!IsDigitChar(c)) return false;
      if (g < kAngleGroupCeiling) g = g * 10 + (c - '0');
    }
    if (pos < text.size()) ++pos;  // the "."
  }
  return pos >= text.size();
}

}  // namespace

TShortString FormatAngleForInput(std::int16_t unit, double angle, bool relative) {
  const double a = NormaliseAngle(angle);
  switch (unit) {
    case kAngleDegreesMinutesSeconds: return TShortString(DegreesMinutesSecondsText(a));
    case kAngleBearing: return TShortString(relative ? DegreesMinutesSecondsText(-a) : BearingText(a));
    case kAngleAzimuth: return TShortString(DegreesMinutesSecondsText(relative ? -a : kFieldHalfPi - a));
    case kAngleDecimalDegrees: return TShortString(ThreeDecimalsText(a * 180 / kFieldPi));
    case kAngleRadians: return TShortString(ThreeDecimalsText(a));
    case kAngleGon: return TShortString(ThreeDecimalsText(a * 200 / kFieldPi));
    default: return TShortString();
  }
}

bool ParseAngleInput(std::string_view text, std::int16_t unit, bool relative, double& angle, std::int16_t& message) {
  message = 0;
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);

  const bool bearing = unit == kAngleBearing && !relative;
  int quadrant = kNoQuadrant;
  if (bearing && !text.empty()) {
    quadrant = QuadrantOfLetter(text.front());
    if (quadrant != kNoQuadrant) text.remove_prefix(1);
    if (!text.empty()) {
      const char last = UpCaseChar(text.back());
      if (last == 'E' || last == 'W') {
        text.remove_suffix(1);
        if (last == 'W') ++quadrant;
      } else {
        quadrant = kNoQuadrant;
      }
    }
  }

  double groups[3];
  if (!ReadDegreesMinutesSeconds(text, groups)) return false;
  if (groups[1] >= 60) {
    message = kAngleMinutesMessage;
    return false;
  }
  if (groups[2] >= 60) {
    message = kAngleSecondsMessage;
    return false;
  }
  double a = (groups[0] + groups[1] / 60 + groups[2] / 3600) * kFieldPi / 180;
  if (negative) a = -a;

  if (bearing) {
    switch (quadrant) {
      case 1: a = a + kFieldHalfPi; break;        // N..W
      case 2: a = a + 1.5 * kFieldPi; break;      // S..E
      case 3: a = 1.5 * kFieldPi - a; break;      // S..W
      case 4: break;                         // E alone
      case 5: a = kFieldPi - a; break;            // W alone
      default: a = kFieldHalfPi - a; break;       // N..E, N alone, no letters
    }
    a -= kFieldHalfPi;
  } else if (unit == kAngleBearing) {
    a = -a;
  } else if (unit == kAngleAzimuth) {
    a = relative ? -a : kFieldHalfPi - a;
  }
  angle = NormaliseAngle(a);
  return true;
}

double AngleInputToRadians(std::int16_t unit, double value) {
  switch (unit) {
    case kAngleRadians: return value;
    case kAngleGon: return value * kFieldPi / 200;
    default: return value * kFieldPi / 180;
  }
}

}  // namespace kv
