#pragma once
// Angles of the open drawing as texts, in its angle unit and with its zero direction and
// clockwise flag (the formatting itself lies in foundation/angle_format.h). The settings are read
// on every call.
#include "foundation/text/angle_format.h"
#include "foundation/text/short_string.h"

namespace kv {

// Offsets of the angle settings in the drawing settings.
namespace angle_settings_at {
inline constexpr int kAngleUnit = 628;       // i16, 0..5
inline constexpr int kZeroDirection = 1006;  // f32, radians
inline constexpr int kClockwise = 1010;      // byte
}  // namespace angle_settings_at

TAngleSettings CurrentAngleSettings();

// The angle settings one by one.
std::int16_t DrawingAngleUnit();
void SetDrawingAngleUnit(std::int16_t unit);
float DrawingZeroDirection();
void SetDrawingZeroDirection(float radians);
bool DrawingClockwise();
void SetDrawingClockwise(bool on);

// text := the value (radians) as a direction (isAngle false: the zero direction subtracted, the
// clockwise flag applied) or as an angle between directions (isAngle true).
void FormatAngle(TShortString& text, bool isAngle, bool withUnit, double value);
// Appends FormatAngle of x with its unit character, cut to the capacity `max` (kept to 0..255).
void AppendAngle(TShortString& dst, int max, bool relative, double x);

}  // namespace kv
