#pragma once
// Angles as texts in the drawing's angle units, for prompts, status texts and key labels. The
// functions take the unit and the direction settings as arguments; the database reads them from
// the open drawing (database/drawing_angles.h).
//
// A value is either a direction (measured from the zero direction, clockwise when the settings say
// so) or an angle between two directions. Both are brought into [0, 2pi) first: a huge value
// (read from a damaged drawing) is reduced with fmod, so nothing loops over it, and a value that
// is not finite gives kInvalidAngleText.
#include <cstdint>
#include <string_view>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

// Angle units (a word of the drawing settings).
inline constexpr std::int16_t kAngleDegreesMinutesSeconds = 0;
inline constexpr std::int16_t kAngleBearing = 1;  // directions only; angles are written as unit 0
inline constexpr std::int16_t kAngleAzimuth = 2;  // D-M-S with angles counted the other way
inline constexpr std::int16_t kAngleDecimalDegrees = 3;
inline constexpr std::int16_t kAngleRadians = 4;
inline constexpr std::int16_t kAngleGon = 5;

// The messages that hold the code of a unit character as a decimal number.
inline constexpr std::int16_t kDegreeCharMessage = Msg(1318);
inline constexpr std::int16_t kRadianCharMessage = Msg(84);
inline constexpr std::int16_t kGonCharMessage = Msg(85);
// The bearing texts of the four axis directions: north (0), south (pi), east (3pi/2), west (pi/2).
inline constexpr std::int16_t kBearingNorthMessage = Msg(50);
inline constexpr std::int16_t kBearingSouthMessage = Msg(51);
inline constexpr std::int16_t kBearingEastMessage = Msg(52);
inline constexpr std::int16_t kBearingWestMessage = Msg(53);
// A direction closer than this (radians, around the circle) to an axis is written as the axis.
inline constexpr double kBearingAxisTolerance = 0.001;

inline constexpr std::string_view kInvalidAngleText = "???";

struct TAngleSettings {
  std::int16_t unit = kAngleDegreesMinutesSeconds;
  float zeroDirection = 0;  // radians
  bool clockwise = false;   // directions count clockwise (not in bearings)
};

// x brought into [0, 2pi); a value that is not finite gives 0.
double NormaliseAngle(double x);

// The unit character of a message: the character whose code the message's text gives; 0 when the
// text is no code of 1..255.
char AngleUnitChar(std::int16_t message);

// Degrees, minutes and seconds: "45-30'", and with seconds "45-30'-45" followed by a double quote;
// withUnit writes the degree character after the degrees.
void FormatDegreesMinutesSeconds(TShortString& text, bool withUnit, double angle);

// text := the value (radians) as a direction (isAngle false) or an angle (isAngle true) in the
// unit of the settings; an unknown unit gives the empty text.
void FormatAngleAs(TShortString& text, bool isAngle, bool withUnit, double value, const TAngleSettings& settings);

}  // namespace kv
