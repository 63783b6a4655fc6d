#pragma once
// Angles in an input field: the text a field shows and the text a user types, in the drawing's
// angle unit (foundation/text/angle_format.h names the units). The two are inverse to each other
// up to the field's precision (a second of arc, or three decimals).
//
// The field's forms: D.M.S in units 0 and 2 ("30.30.0" is 30.5 degrees; unit 2 counts clockwise
// from north); in unit 1 a bearing, the D.M.S between its quadrant letters ("N30.0.0W") or a
// letter alone for an axis ("N", "S", "E", "W"); three decimals in units 3 to 5. A relative field
// holds a rotation rather than a direction: bearings and azimuths then turn the other way.
#include <cstdint>
#include <string_view>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

// The minutes or the seconds of a D.M.S text are 60 or more.
inline constexpr std::int16_t kAngleMinutesMessage = Msg(104);
inline constexpr std::int16_t kAngleSecondsMessage = Msg(1018);

// The field text of an angle (radians, brought into [0, 2pi) first; one that is not finite counts
// as 0). Empty for an unknown unit.
TShortString FormatAngleForInput(std::int16_t unit, double angle, bool relative);

// A D.M.S or bearing text read back into `angle` (radians, in [0, 2pi)): up to three digit groups
// ended by "." or the end of the text, a leading "-" negating. An empty text (or a bearing letter
// alone) has the angle 0. False, `angle` untouched, when a character fits nowhere or a fourth
// group follows; also when the minutes or the seconds are 60 or more, with `message` set to
// kAngleMinutesMessage or kAngleSecondsMessage (0 otherwise). Groups are added up in double, so
// no count of digits overflows.
bool ParseAngleInput(std::string_view text, std::int16_t unit, bool relative, double& angle, std::int16_t& message);

// A decimal value typed in units 3 to 5 in radians: degrees in units 0 to 3 (and any unknown
// unit), radians as they are in 4, gon in 5.
double AngleInputToRadians(std::int16_t unit, double value);

}  // namespace kv
