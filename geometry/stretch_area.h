#pragma once
// The area a stretch moves points in: a window between two ordered corners, or a fence polygon.
// The stretch itself and the walls, which stretch their own axes and items, test points alike.
#include <cstdint>

#include "foundation/modes/polygon_fence_request.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kStretchAreaPickBox = 0;
inline constexpr std::int16_t kStretchAreaWindow = 1;
inline constexpr std::int16_t kStretchAreaFence = 2;

// `low` and `high` are the window's ordered corners, for a fence the bounds NormalisePolygon gave
// for its points (which are then in normal form).
struct TStretchArea {
  std::int16_t areaKind = kStretchAreaWindow;
  TVec3 low{}, high{};
  std::int16_t fenceCount = 0;
  TVec3 fence[kFenceMaxPoints]{};
};

// A window takes a point on its border with the inclusive test, not with the strict one; a fence
// has one test, the parity rule of the selection. z never takes part.
bool IsInStretchArea(const TStretchArea& area, const TVec3& p, bool strict);

}  // namespace kv
