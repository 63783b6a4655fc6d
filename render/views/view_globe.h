#pragma once
// The view globe of the 3D view menu: a circle drawn into a corner of the drawing window in which
// a click chooses the viewing direction (the distance from the centre the tilt, the direction the
// azimuth). Its centre and radius are fractions of the visible drawing area (the view state); each
// of the parallel and the perspective view has a marker where it was last clicked, kept as a
// fraction point and as offsets from the globe's centre with the globe radius of that time, so
// that it moves with the globe.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

struct TGlobeMarker {
  TVec3 point{};           // fractions of the drawing area; x <= 0: none
  float dx = 0, dy = 0, radius = 0;  // offsets from the globe's centre at that radius
};

struct TViewGlobeState {
  TGlobeMarker parallel, perspective;
  float rightEdge = 0;  // the visible right edge of the drawing area as last stored
};
TViewGlobeState& ViewGlobe();

// The visible drawing area: the view window, its right edge beside the side area while that shows.
struct TDrawingArea {
  float xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};
TDrawingArea VisibleDrawingArea();
TVec3 NormaliseToDrawingArea(const TVec3& p);
TVec3 DenormaliseFromDrawingArea(const TVec3& f);
// Stores the visible right edge for the globe's geometry.
void StoreVisibleRightEdge();

// The globe's centre and radius in drawing-window units.
void GlobeGeometry(double& cx, double& cy, double& radius);
// False, the outputs unchanged, for a point on the rim or outside; else the direction from the
// centre and the tilt: 0 at the centre (looking down), -pi/2 at half the radius.
bool ViewGlobeHit(const TVec3& p, float& azimuth, float& tilt);
// Draws the globe (and the marker of the current kind) in exclusive-or; twice leaves the screen
// as it was.
void DrawViewGlobe();
// Shows or hides it, tracked by the view state's visible flag so that it is never drawn twice.
void ShowViewGlobe(bool on);
// The globe back at its first place and size.
void ResetViewGlobe();
// Moves it to centre (fx, fy) with radius fr; the markers keep their place relative to it.
void SetViewGlobe(float fx, float fy, float fr);
// The marker offsets taken again from the markers and the current globe.
void TakeMarkerOffsets();
// The marker at the fraction point, with its offsets from the current globe.
void SetGlobeMarker(TGlobeMarker& marker, const TVec3& fractions);

inline constexpr float kGlobeDefaultX = 0.175f, kGlobeDefaultY = 0.8f, kGlobeDefaultRadius = 0.12f;
inline constexpr float kGlobeSmallestRadius = 0.05f;

}  // namespace kv
