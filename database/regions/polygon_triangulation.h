#pragma once
// Polygons and slabs with their holes cut into triangles (the ear clipping of
// geometry/ear_clipping.h on the entity's rings). Each triangle comes to the caller as a polygon
// or slab record of three vertices with the source's style and edge visibility, and a map of the
// source contour and vertex of each corner; nothing is stored in the drawing.
#include <cstdint>
#include <functional>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"
#include "geometry/ear_clipping.h"

namespace kv {

inline constexpr std::int16_t kTriangulationNoMemoryMessage = Msg(2062);
inline constexpr std::int16_t kTriangulationNoEarMessage = Msg(2063);
inline constexpr std::int16_t kTriangulationUnfinishedMessage = Msg(2064);

// Per corner: contour 0 is the outline, k the k-th hole along the hole chain; vertex from 1.
struct TTriangleSourceMap {
  std::int32_t contour[3]{};
  std::int16_t vertex[3]{};
};

using TTriangleCallback = std::function<void(const TEntityRecord& triangle, const TTriangleSourceMap& map)>;

// Calls back once per triangle. Records of type 14, or 23 when the source's slab flag is set (then
// thick is the first vertex carried by the source's extrusion; a polygon's thick is zero). A failure
// is shown on the info line: 2062 no memory, 2063 and 2064 when no ear is left to clip
// (self-overlapping input), 2064 alone when the clipping ends without a last triangle. Triangles
// handed out before it stay with the caller. Other entity types give no triangles and no message
// (result ringLeft).
TEarResult TriangulatePolygon(const TEntityRecord& entity, const TTriangleCallback& callback);

// holeCount: the hole records along the chain; total: the outline's vertices and all holes'.
void CountPolygonPoints(const TEntityRecord& entity, std::int32_t& holeCount, std::int32_t& total);

}  // namespace kv
