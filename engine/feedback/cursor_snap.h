#pragma once
// The cursor's grid, slope and ortho snapping. The set-up runs before every read of an input
// event, so a change of the current layer or of its grid takes effect at the next event; the snap
// runs at every pointer move as well, so the crosshair, the rubber band and the point a mode
// receives agree. All state is in the system record's cursor fields.
#include <cstdint>

namespace kv {

// What the drawing settings give the set-up.
struct TCursorSettings {
  bool orthoSwitch = false;
  bool rawEcho = false;              // the echo follows the raw pointer, not the snapped point
  bool fullScreenCrosshair = false;
  std::int16_t crosshairPixels = 0;  // arm length when not full-screen
  bool snapSwitch = true;            // off: no grid snap, whatever the layer sets
};

// The crosshair arm of a full-screen crosshair, in pixels.
inline constexpr float kFullScreenCrosshairPixels = 10000;

// The switches every read of an input event sets the cursor up with. The program keeps one set
// for its whole run, whatever drawing is open: ortho on, the echo on the snapped point, a crosshair
// of 10-pixel arms until the user changes them.
TCursorSettings& CursorPreferences();

// The grid frame, the snap steps, the ortho directions and the crosshair from the current layer,
// or from the fixed ortho where it is set. A direction count of 0 or less reads as 4, one above 72
// as 72; a grid angle or origin that is not finite reads as 0.
void PrepareCursorSnap(const TCursorSettings& settings);

// In view, the snapped point (cursorPoint) and the echo point from the raw point.
void SnapCursorPoint();

// n directions from the ortho origin angle, spaced by the ortho step angle; n is brought into
// 1..72 as by the set-up.
void SetOrthoDirections(int n);

// The crosshair vector: length pixels along angle, in drawing units.
void SetCrosshairDirection(float length, float angle);

}  // namespace kv
