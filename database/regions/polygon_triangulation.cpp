/*
 * Gathers the outline and holes of a polygon or slab into contour views, runs TriangulateContours
 * on them and passes the resulting triangles to the caller as temporary three-vertex records. The
 * rings are copied out of the records first and then viewed through spans, so the copies have to
 * outlive the clipping call. Style and extrusion are taken from the source once and reused for the
 * triangles. A result other than ok is reported after the clipping ends. The point count uses the
 * same vertex clamp as the triangulation, so the two agree.
 */
#include "database/regions/polygon_triangulation.h"

#include <algorithm>
#include <array>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "foundation/ports/seams.h"

namespace kv {
namespace {

// Contour() returns spans into this object's own arrays, so a view ends with the ring and does not
// follow a copy of it.
struct TTriangulationRing {
  std::array<TVec3, kMaxPolygonVertices> points{};
  std::array<bool, kMaxPolygonVertices> edges{};
  int count = 0;

  TEarContour Contour() const {
    return {std::span<const TVec3>(points.data(), count), std::span<const bool>(edges.data(), count)};
  }
};

// A count outside 0..kMaxPolygonVertices is pulled into range so that copying cannot run past the
// ring's arrays: -3 gives 0.
int TriangulationVertexCount(const TEntityRecord& record) {
  return std::clamp<int>(record.npnts, 0, kMaxPolygonVertices);
}

TTriangulationRing TriangulationRingOf(const TEntityRecord& record) {
  TTriangulationRing ring;
  ring.count = TriangulationVertexCount(record);
  std::copy_n(record.poly, ring.count, ring.points.begin());
  std::copy_n(record.isln, ring.count, ring.edges.begin());
  return ring;
}

bool IsTriangulated(const TEntityRecord& entity) {
  return entity.type == TEntityType::polygon || entity.type == TEntityType::slab3d;
}

}  // namespace

TEarResult TriangulatePolygon(const TEntityRecord& entity, const TTriangleCallback& callback) {
  if (!IsTriangulated(entity)) return TEarResult::ringLeft;
  TEntityStyle style;
  SaveEntityStyle(style, entity);
  TRecordStore& store = RecordStoreOf(entity);
  const TTriangulationRing outline = TriangulationRingOf(entity);
  std::vector<TTriangulationRing> holes;
  ForEachHole(store, entity.firstHole, [&holes](const TEntityRecord& hole) {
    holes.push_back(TriangulationRingOf(hole));
    return true;
  });
  // Views are taken once holes is complete: a push_back that reallocates would leave earlier spans
  // dangling.
  std::vector<TEarContour> holeContours;
  holeContours.reserve(holes.size());
  for (const TTriangulationRing& hole : holes) holeContours.push_back(hole.Contour());

  const bool slab = entity.slab;
  // thick is a point, so the difference is the vector: poly[0] (0, 0, 20) and thick (2, 1, 50)
  // give (2, 1, 30). An empty outline has no first vertex and gets zero.
  const TVec3 extrusion = slab && outline.count > 0 ? SubVec(entity.thick, entity.poly[0]) : TVec3{0, 0, 0};
  const TEarResult result =
      TriangulateContours(outline.Contour(), holeContours, [&](const TEarTriangle& triangle) {
        TEntityRecord record;
        InitEntityRecordIn(store, record, slab ? TEntityType::slab3d : TEntityType::polygon);
        ApplyEntityStyle(style, record);
        record.firstHole = record.lastHole = NilAddress();
        record.npnts = 3;
        TTriangleSourceMap map;
        for (int i = 0; i < 3; ++i) {
          record.poly[i] = triangle.corners[i];
          record.isln[i] = triangle.edges[i];
          map.contour[i] = EarSourceContour(triangle.source[i]);
          map.vertex[i] = static_cast<std::int16_t>(EarSourceVertex(triangle.source[i]));
        }
        record.slab = slab;
        // Has to follow the corner loop, as it starts from this triangle's own first corner.
        record.thick = slab ? AddVec(record.poly[0], extrusion) : TVec3{0, 0, 0};
        callback(record, map);
      });
  switch (result) {
    case TEarResult::ok: break;
    case TEarResult::noMemory: EnginePort().ShowInfoMessage(kTriangulationNoMemoryMessage); break;
    case TEarResult::noConvexCorner:
      EnginePort().ShowInfoMessage(kTriangulationNoEarMessage);
      EnginePort().ShowInfoMessage(kTriangulationUnfinishedMessage);
      break;
    case TEarResult::ringLeft: EnginePort().ShowInfoMessage(kTriangulationUnfinishedMessage); break;
  }
  return result;
}

void CountPolygonPoints(const TEntityRecord& entity, std::int32_t& holeCount, std::int32_t& total) {
  holeCount = 0;
  total = TriangulationVertexCount(entity);
  ForEachHole(RecordStoreOf(entity), entity.firstHole, [&](const TEntityRecord& hole) {
    ++holeCount;
    total += TriangulationVertexCount(hole);
    return true;
  });
}

}  // namespace kv
