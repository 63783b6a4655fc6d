#pragma once
// The views the 3D view commands build: each fills a view record and makes it current with a
// redraw. A parallel view built while none was defined starts from the drawing's extents centre
// and the plan view's scale.
#include <string_view>

#include "geometry/vectors.h"

namespace kv {

// The isometric tilt, arccos(1 / sqrt 3).
inline constexpr float kIsometricTilt = 0.9553166f;

void SetGlobeParallelView(float azimuth, float tilt);
void SetGlobePerspectiveView(const TVec3& target, const TVec3& eye, float turn, float tilt);
// From azimuth -135 degrees at elevation 35.26 degrees about the drawing's extents centre.
void SetIsometricView();
// The parallel view in plan orientation.
void ResetParallelView();
// Looking horizontally from the observer A towards B, A on the window centre.
void SetViewFromPlanPoints(const TVec3& a, const TVec3& b);
// The same turn applied on top of the view in which A and B were picked.
void SetViewFromViewPoints(const TVec3& a, const TVec3& b);
// Square onto the plane through the three points; false, nothing changed, when they are collinear.
bool SetViewToPlane(const TVec3& p1, const TVec3& p2, const TVec3& p3);
// The current view under a name: message 111 (and no view) for a bad one, else 5335, the name, 5405.
void SaveNamedView(std::string_view name);
// The current layer's grid origin := p taken back through the view.
void SetGridOriginFromView(const TVec3& p);
TVec3 ReadParallelReference();
void WriteParallelReferenceHeight(float z);

}  // namespace kv
