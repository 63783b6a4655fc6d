#pragma once
// Whether a point lies inside, outside or on a closed path of vertices (the outline of a polyline,
// arcs already flattened), by the crossings of a ray from the point towards +x. Unlike
// PointInPolygon (polygon_orientation.h) the path needs no normal form: any vertex, the first
// one included, may lie on the ray, and edges may run along it.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::uint8_t kPathOnContour = 0;
inline constexpr std::uint8_t kPathInside = 1;
inline constexpr std::uint8_t kPathOutside = 255;

struct TPathTolerances {
  // Points closer than this are one (the world size of a screen pixel, at most one unit); lines
  // whose determinant is within its square are parallel.
  float point = 1.0f;
  // How near the height of an edge along the ray must be to the point's for the point to lie on it.
  float line = 1e-6f;
};

// 1 inside, 0 on the contour, 255 outside. A point beyond the box (min, max: the path's extents)
// is outside before any segment is looked at; one on the box's border is walked, since it may lie
// on an edge. The ring's last vertex pairs with
// its first. A ray through a vertex counts once where the path crosses it and not at all where the
// path only touches it. `segmentTests`, when given, receives the number of segments examined.
std::uint8_t ClassifyPointInPath(const TVec3& point, const TVec3* ring, int n, const TVec3& boxMin,
                                 const TVec3& boxMax, const TPathTolerances& tol, int* segmentTests = nullptr);

}  // namespace kv
