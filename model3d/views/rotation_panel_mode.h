#pragma once
// The view rotation panel (mode 1060): a strip of eight buttons along the top of the drawing
// window turns the current parallel view by a step angle about the x, y or z axis (of the view or
// of the model, about the view's centre) or zooms one step; keys do the same, set the step angle,
// a new view centre, the plan orientation, and store the view under a name. The panel shares the
// view state's overlay flag with the view globe, so the two are never on the screen together.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kRotationPanelMode = 1060;

// The panel in view coordinates of the drawing window: its lower-left and upper-right corners, the
// button width and the right edges x1 .. x8 of the eight buttons.
struct TRotationPanel {
  float left = 0, bottom = 0, right = 0, top = 0;
  float width = 0;
  float edges[8] = {};
};

// The panel of the current view window.
TRotationPanel RotationPanelGeometry();
// The button (1..8) under a point in view coordinates; 0 below the panel's lower edge or right of
// its last button.
int RotationPanelButton(const TRotationPanel& panel, const TVec3& viewPoint);
// Draws the panel in exclusive-or in the overlay colour: twice leaves the screen as it was.
void DrawViewRotationPanel(const TRotationPanel& panel);
// Turns the current view by the angle (negative with `positive` false) about the axis (0 x, 1 y,
// 2 z) through the view's centre: in view axes (centre mode 1) or in model axes (2), and redraws.
void RotateViewStep(int axis, int centreMode, bool positive, float step);

void RegisterRotationPanelMode();

}  // namespace kv
