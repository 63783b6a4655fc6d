#pragma once
// The stretch's run over the drawing: every point of every editable entity that lies in the area
// moves by the vector (in x and y), points outside stay; entities without points of their own move
// whole when they lie entirely in the area. One run is one undo step.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/stretch_area.h"
#include "geometry/vectors.h"

namespace kv {

// The entities one run changed; emptied by every run.
inline constexpr int kStretchedSet = 15;
inline constexpr std::int16_t kStretchLabel = 3276;

// What a run needs and counts: the area, the vector, and what it changed.
struct TStretchRun : TStretchArea {
  std::int32_t nonPlanarCount = 0;  // polygons and slabs no longer plane after the run
  std::int32_t stretchedCount = 0;  // entities changed
  TVec3 vector{};
};

// The window from two corners in any order.
void SetStretchWindow(TStretchRun& run, const TVec3& a, const TVec3& b);
// The fence from its points, brought to normal form with its bounds. False for fewer than 3 points
// (a fence closed on its first point encloses nothing).
bool SetStretchFence(TStretchRun& run, const float (*points)[3], int count);

// One run: every editable entity by its type's test, then the visible attributes whose text lies
// in the area, then the junctions of the walls it stretched; one undo step.
void StretchEntities(TStretchRun& run);

}  // namespace kv
