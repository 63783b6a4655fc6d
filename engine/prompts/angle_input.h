#pragma once
// The angle inputs and their neighbours: mode 14 edits an angle as a text in the drawing's angle
// unit (foundation/text/angle_parse.h), ending also on a pointer press; mode 15 adds the angle
// step list of the system record, a sign, zero, and angles measured off a drawn line or between
// two points; mode 257 asks a length given at the plot scale; mode 17 a yes or a no typed as one
// of two words. RegisterAngleInputModes (engine/prompts/input_modes.h) registers them.
//
// Mode 15 works in the user's frame: the drawing's zero direction is taken off a direction (and
// the clockwise count applied) while it runs, and put back when it leaves, so that confirming the
// value shown gives back the angle it was started with.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kEditAngleMode = 14;
inline constexpr std::int16_t kGetAngleMode = 15;
inline constexpr std::int16_t kYesNoWordMode = 17;
inline constexpr std::int16_t kScaledLengthMode = 257;

// How many of the angle steps the function keys offer (at most 16).
int AngleStepKeyCount();

// The factor N of the plot scale 1:N that mode 257 offers a length at: the inverse scale of the
// zoom step that the settings' plot-scale index selects. 0 when the index names no step or the
// step's scale is not a positive finite number: the length then passes unscaled.
double PlotScaleFactor();

}  // namespace kv
