#pragma once
// Passing over what cannot reach the screen: the world box that the screen callbacks can still
// put a pixel into, and the tests that an entity's output, or a stretch of a curve, stays outside
// it. Every test answers "outside" only where that is certain (a plan view, the screen's own
// callbacks, a box widened by the widest stroke and marker the entity can draw); anything else is
// drawn and left to the clipping, so the picture is the same with and without the tests.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

// An axis-aligned world rectangle.
struct TCullBox {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;

  bool Misses(const TCullBox& other) const {
    return other.xmax < xmin || other.xmin > xmax || other.ymax < ymin || other.ymin > ymax;
  }
};

// The world rectangle outside which the context's segments and markers leave no pixel, widened by
// a margin of a few pixels: false when the walk cannot be culled (culling off, other callbacks
// than the screen's, a projected or sectioned view, a plot or a redirected output).
bool ScreenCullBox(const TDisplayContext& ctx, TSegmentCallback segment, TMarkerCallback marker, TCullBox& box);

// How far beyond its geometry a segment with these attributes can draw: its width copies and its
// extension. Negative when it cannot be said (a line type from the file, whose elements may stand
// off the segment).
double StrokeReach(const TDisplayContext& ctx, const TDrawAttributes& attributes);

// Whether the entity's own output (the generator of its type) stays outside the box, given the
// walk matrix. Only the plain types whose output lies within their geometry answer true: lines,
// circles and arcs, ellipses and points.
bool EntityOutsideBox(const TDisplayContext& ctx, const TEntityRecord& entity, const TMat4& matrix,
                      const TCullBox& box);

// Whether output within the 3D box lo..hi of the walk's coordinates, reaching `reach` beyond it
// (StrokeReach; negative: unknown), stays outside the window.
bool BoxOutside(const TDisplayContext& ctx, const TVec3& lo, const TVec3& hi, double reach, const TMat4& matrix,
                const TCullBox& box);

// The box of what the entity's own generator can draw, in its coordinates and independent of the
// view: the plain types above, and polylines without voids or room texts (their path, each arc
// segment by its whole circle). False for every other type.
bool OutputGeometryBox(const TEntityRecord& entity, TVec3& lo, TVec3& hi);

}  // namespace kv
