#pragma once
// The polygon fence input (mode 1058): the corners of a closed fence of up to 36 points clicked in
// the current view and handed back in the caller's block (`RequestMode1058`). The fence is a plan
// figure: points that repeat one in x and y, and edges that cross an earlier edge, are refused, so
// a handed-back fence is a simple polygon (or, closed on its first point as the third, two points).
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kPolygonFenceMode = 1058;

void RegisterPolygonFenceMode();

}  // namespace kv
