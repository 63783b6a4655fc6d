#pragma once
// The point input, mode 3: every drawing command's way of asking for a point. The user points with
// the cursor, snaps to an object point (middle button or the snap letter), or presses Space and
// types the point in one of four relative input kinds; keys the mode does not take end it, or run
// as global commands while it waits. Around its nested inputs the caller's function-key menu, input
// line and reference-point state are kept.
//
// Its request block is TPointRequest (foundation/modes/mode_requests.h); RegisterPointInputMode
// (engine/prompts/input_modes.h) registers it.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

// The relative input kinds of Space: polar from the last point, polar from the user origin,
// dx and dy from the last point, x and y from the user origin.
inline constexpr std::int16_t kRelativePolarFromLast = 0;
inline constexpr std::int16_t kRelativePolarFromOrigin = 1;
inline constexpr std::int16_t kRelativeOffsetFromLast = 2;
inline constexpr std::int16_t kRelativeFromOrigin = 3;
// A direction shown by a point, then the distance along it (negative: behind the last point).
inline constexpr std::int16_t kRelativeAlongDirection = 4;

// The point input's settings. The drawing record has no known place for them, so the program keeps
// one set for its run (as it keeps the cursor's preferences): polar from the last point, no point
// marker, no layer grid rotation, the user origin at the drawing's origin.
struct TPointInputSettings {
  std::int16_t relativeKind = kRelativePolarFromLast;
  bool pointMarker = false;  // a cross marks every point given
  bool layerGrid = false;    // typed directions turn with the current layer's grid
  double userOrigin[3] = {};
  bool userOriginValid = false;
  // The view's 3D-snap word: 1 gives snapped points in world coordinates.
  std::int16_t snap3D = 0;
};
TPointInputSettings& PointInputPreferences();

// The 3D-input flag: set while a point input asks for a 3D point, so that the global commands it
// runs know (the relative input kinds count to 6 there).
bool PointInput3D();
void SetPointInput3D(bool on);

// The key code a character key (32 to 255) stands for in the point input: the character's place n
// (from 1) in the first letter table (message 1140), else in the second (message 1141), gives
// 511 + n; a character in neither, and any other code, stays as it is.
std::int16_t PointInputKeyCode(std::int16_t key);
// The snap letter's code: the second letter of the tables.
inline constexpr std::int16_t kSnapLetterCode = 513;

// base + distance in the direction angle, turned by the ortho rotation when it is on, else by the
// current layer's grid rotation when the layer-grid switch is on; z is the base's.
TVec3 PolarFromPoint(const TVec3& base, float angle, float distance);
// The point at the distance from the base in the direction of the target (x and y; z the base's).
// A target on the base points along x.
TVec3 PolarTowards(const TVec3& base, const TVec3& target, float distance);

}  // namespace kv
