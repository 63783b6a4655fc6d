#pragma once
// The stretch's run over the drawing: every point of every editable entity that lies in the area
// moves by the vector (in x and y), points outside stay; entities without points of their own move
// whole when they lie entirely in the area. One run is one undo step.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/modes/polygon_fence_request.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kStretchAreaPickBox = 0;
inline constexpr std::int16_t kStretchAreaWindow = 1;
inline constexpr std::int16_t kStretchAreaFence = 2;
// The entities one run changed; emptied by every run.
inline constexpr int kStretchedSet = 15;
inline constexpr std::int16_t kStretchLabel = 3276;

// What a run needs and counts. `low` and `high` are the window's ordered corners, for a fence the
// bounds NormalisePolygon gave for its points.
struct TStretchRun {
  std::int32_t nonPlanarCount = 0;  // polygons and slabs no longer plane after the run
  std::int32_t stretchedCount = 0;  // entities changed
  std::int16_t areaKind = kStretchAreaWindow;
  TVec3 vector{};
  TVec3 low{}, high{};
  std::int16_t fenceCount = 0;
  TVec3 fence[kFenceMaxPoints]{};
};

// The window from two corners in any order.
void SetStretchWindow(TStretchRun& run, const TVec3& a, const TVec3& b);
// The fence from its points, brought to normal form with its bounds. False for fewer than 3 points
// (a fence closed on its first point encloses nothing).
bool SetStretchFence(TStretchRun& run, const float (*points)[3], int count);

void StretchEntities(TStretchRun& run);

// Whether the polygon or slab (read again from the store by its address) is no longer plane: fewer
// than 3 vertices, no normal, or a vertex off the mean plane by more than the squared point tolerance.
bool IsPolygonNonPlanar(const TEntityRecord& polygon);
// The count with message 6398 on the info line when it is above 0; the count is reset.
void ShowNonPlanarCount(std::int32_t& count);

}  // namespace kv
