#pragma once
// Visibility tests of the hidden-line method in view coordinates (+z toward the viewer): which
// side of a face's plane a point lies on, whether it lies inside a face's outline, near one of its
// edges, and where a segment meets a plane. One tolerance t governs every comparison.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

// View kind 3 is the perspective view; kinds 0, 1, 2 and 5 to 8 are parallel.
inline constexpr std::int16_t kPerspectiveViewKind = 3;
bool IsParallelViewKind(std::int16_t kind);

// The facing class of a triangle seen through the homogeneous matrix: 0 seen edge-on (normal
// size 0.2 or less), +-1 up to 0.4, +-2 beyond; flip negates. Kinds that are neither parallel nor
// perspective answer 0.
int TriangleFacing(const TVec3& p, const TVec3& q, const TVec3& r, bool flip, const TMat4& matrix,
                   std::int16_t viewKind);
inline bool TriangleFacingFlag(int facing) { return facing >= 0; }

// 1 in front of the plane, -1 behind, 0 on it (within t, or a relative 1e-6 of |z|). A plane
// with c = 0 is seen edge-on: everything counts as in front.
int PointVsPlane(const TVec3& p, const TPlane& plane, double t);
// 1 inside the closed outline (x and y), 0 on it within t, -1 outside.
int InsideFaceOutline(const TVec3* vertices, int n, const TVec3& p, double t);
// True when p lies within t (3D) of the line of some edge of the closed outline.
bool NearFaceEdge(const TVec3& p, const TVec3* vertices, int n, double t);
// True when a-b coincides with one edge of the outline (both ends within t, either way round).
bool SegmentIsFaceEdge(const TVec3& a, const TVec3& b, const TVec3* vertices, int n, double t);
// False when the segment lies wholly to one side of the box in x or in y.
bool SegmentBoxOverlap(const TVec3& a, const TVec3& b, const TVec3& min, const TVec3& max);
// False when the segment is parallel to the plane (|normal . (b - a)| <= 1e-6).
bool SegmentPlaneIntersection(const TVec3& a, const TVec3& b, const TPlane& plane, TVec3& point);
// The z of p on a-b, by x when the segment spans at least t in x, else by y, else a's.
float InterpolateZ(const TVec3& a, const TVec3& b, const TVec3& p, double t);

}  // namespace kv
