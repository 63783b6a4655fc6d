#pragma once
// The modes the shell's windows own, registered by the program's start-up.
//
// Mode 1043 reads a point with the coordinate window showing the current input kind (cartesian,
// cylindrical or spherical, from the last point or from the relative origin): a click gives the
// point, Ins steps through the six kinds, Space types the point as three values from the last
// point, and any other key ends the input with that key. Its echo is the axis marker.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

// The echo kind of the axis marker.
inline constexpr std::int16_t kEchoAxisMarker = 34;

// Mode 1043 and the axis marker's echo drawer.
void RegisterShellModes();

// The axis marker at the point, in exclusive-or through the view: three axes 0.07 view widths
// long, with the letters X, Y and Z beyond their ends while the drawing settings ask for them.
void DrawAxisMarker(const TVec3& point);
double AxisMarkerLength();

}  // namespace kv
