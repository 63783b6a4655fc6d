#pragma once
// The edges of a wall piece's box drawn through its frame: which of the twelve edges show (both
// faces that meet there flagged), thin walls and flat views merged to one line per edge pair, long
// edges stepped at the frame's shared along stations, and heights following the roof cuts. Every
// point goes to the segment callback in axis coordinates with the frame's matrix.
#include <cstdint>

#include "database/access/display_context.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"
#include "geometry/wall_frame.h"

namespace kv {

// The frame of the axis at the context's curveSegs with the walk matrix multiplied in: what the
// segment callback gets as its matrix.
void InitWallFrame(TWallFrame& frame, const TWallAxis& axis, const TDisplayContext& ctx, const TMat4& walk);

// The plan shortcut holds: planShortcuts set, plan projection, no section box, not nested.
bool WallPlanTest(const TDisplayContext& ctx);

// The visible edges of the box (faces as in TAxisBox::faces: min side, max side, start cap, end
// cap, bottom, top); xformDepth raised for the call.
void DrawWallBox(const TWallFrame& frame, const TAxisBox& box, TDisplayContext& ctx, TSegmentCallback segment,
                 const TDrawAttributes& attributes, std::int16_t mode);
// One segment between two local points, mapped and clamped to the roof cuts.
void DrawWallFrameSegment(const TWallFrame& frame, const TVec3& from, const TVec3& to, TSegmentCallback segment,
                          const TDrawAttributes& attributes, std::int16_t mode, TDisplayContext& ctx);
// One segment at height lowZ, with the verticals and the segment at highZ when the view is not the
// plan shortcut and the heights differ by a pixel or more (junction faces).
void DrawWallFrameEdge(const TWallFrame& frame, const TVec3& from, const TVec3& to, TSegmentCallback segment,
                       const TDrawAttributes& attributes, std::int16_t mode, TDisplayContext& ctx, float lowZ,
                       float highZ);

}  // namespace kv
