#pragma once
// The rotated ortho frame and the small commands that live beside it: the ortho angle taken from
// a picked entity or two lines (mode 569), the coordinate readout of pointed points (552), point
// entities (555) and the view's height-range switches (1103).
//
// The frame's state is the system record's fixed ortho (on, angle in (-pi, pi], step count), its
// direction (cos, sin) and the grid direction vector; the step count is kept with the drawing's
// settings and read into 1..72 as the input wait reads it.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kOrthoAngleMode = 569;
inline constexpr std::int16_t kPointReadoutMode = 552;
inline constexpr std::int16_t kPointEntityMode = 555;
inline constexpr std::int16_t kHeightRangeMode = 1103;

// The view state's height-range word (bit 0 below ground, bit 1 cut below, bit 2 cut above) and
// its lower and upper heights, as the screen's display context reads them.
namespace height_range_at {
inline constexpr int kWord = 634;   // u16
inline constexpr int kLower = 664;  // f32
inline constexpr int kUpper = 668;  // f32
}  // namespace height_range_at

// The settings' step count within 1..72: 0 or less reads as 4, more than 72 as 72.
std::int16_t OrthoFrameStepCount();

// The frame turned to the angle (brought into (-pi, pi]; not finite reads as 0), switched on,
// with the settings' step count; shown on the input line and the switches bar.
void SetOrthoAngle(float angle);
// The same without the switches bar, and the grid direction vector recomputed: the direction
// times the crosshair's arm (10,000 pixels full-screen) in drawing units.
void SetOrthoAngleAndGrid(float angle);
// The frame's angle and step on the command input line.
void ShowOrthoInfo();

// The angle brought into [-pi/4, pi/4) by quarter turns; not finite reads as 0.
float FoldQuarter(float angle);
// The direction of the segment a-b from its end nearer to the cursor towards the other, and the
// squared distance of the cursor from the segment as the quality (smaller is better).
float LineDirectionToCursor(const TVec3& a, const TVec3& b, const TVec3& cursor, float& quality);
// The tangent direction of the circle at the point nearest to the cursor, and |d^2 - r^2| as the
// quality, d being the cursor's distance from the centre.
float CircleDirectionToCursor(const TVec3& centre, float radius, const TVec3& cursor, float& quality);

// The point's coordinates on the command input line, with the distance from the previous point
// when there is one.
void ShowPointCoordinates(const TVec3& point, bool previous, float distance);

}  // namespace kv
