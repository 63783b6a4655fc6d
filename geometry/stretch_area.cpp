/*
 * Chooses the polygon test for a fence and a comparison with the ordered corners for any other
 * area kind, the pick box included.
 */
#include "geometry/stretch_area.h"

#include <algorithm>

#include "geometry/polygon_orientation.h"

namespace kv {

bool IsInStretchArea(const TStretchArea& area, const TVec3& p, bool strict) {
  if (area.areaKind == kStretchAreaFence) {
    // Clamping keeps the count within the fixed array; fewer than three points enclose nothing.
    const int n = std::clamp<int>(area.fenceCount, 0, kFenceMaxPoints);
    return n >= 3 && PointInPolygon(p, area.fence, n, area.low, area.high) == kPointInside;
  }
  if (strict) return area.low.x < p.x && p.x < area.high.x && area.low.y < p.y && p.y < area.high.y;
  return area.low.x <= p.x && p.x <= area.high.x && area.low.y <= p.y && p.y <= area.high.y;
}

}  // namespace kv
