#pragma once
// The 3D stretch (mode 1045): a displacement vector, then fences one after another (a pick box
// around a point, a window, or a polygon through mode 1058) in the current view. Every point of an
// editable entity whose view image lies in the fence moves by the vector; each run is one undo
// step. Walls change only their heights, their openings their place along the wall and heights.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "geometry/stretch_area.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kStretch3DMode = 1045;
inline constexpr std::int16_t kStretch3DLabel = 3276;

// One run: the fence in view coordinates, the view that projects points into it, the matrix every
// point inside moves by, and what the run changed.
struct TStretch3DRun : TStretchArea {
  TDisplayContext ctx;
  TMat4 view{};
  TMat4 move{};
  std::int32_t changed = 0;
  TEntityType lastType = TEntityType::none;
  std::int32_t warped = 0;  // polygons and slabs left non-planar
};

// The screen's projection for the run (the display context and its start matrix).
void InitStretch3DView(TStretch3DRun& run);
// Whether the point's view image lies in the fence (strictly inside a pick box or window).
bool IsInStretch3DFence(const TStretch3DRun& run, const TVec3& p);
// Tests and changes one entity (stored, redrawn and counted when it changed); true when it did.
bool Stretch3DEntity(TEntityRecord& record, TStretch3DRun& run);
// Walks every editable entity as one undo step; a break key stops the walk after the entity at
// hand. The count or the one entity's type is reported, then the polygons left non-planar.
void RunStretch3D(TStretch3DRun& run);

void RegisterStretch3DMode();

}  // namespace kv
