#pragma once
// The views the parallel view command (1003) makes: each turns about the view state's centre of
// rotation and moves the view in depth so that the current layer's grid origin lies in its plane.
namespace kv {

// The view from a globe click: azimuth and tilt as the view globe gives them (0 and 0 at its
// centre, looking straight down).
void SetTurnedParallelView(float azimuth, float tilt);

}  // namespace kv
