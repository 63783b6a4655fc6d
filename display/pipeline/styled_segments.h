#pragma once
// The screen and plot segment output of the drawing vectoriser: a segment in the walk's
// coordinates is projected and clipped for the view, lengthened by the line extension, drawn as
// parallel copies for its width and in its line pattern, and sent to the plot stream or to the
// world line primitive.
//
// Line kinds by line type: 1 solid, 2 dotted, 3 dashed, 4 dash-dot, 5 and on the types of the
// line-type file (5 its first entry). A pattern is drawn only over the part of the segment that
// can reach the view (the view window widened by the width copies): a long dashed line seen from
// close up costs what its visible part costs, with every dash where it would have been.
#include <cstdint>
#include <string_view>

#include "database/access/display_context.h"
#include "database/drawing/drawing_state.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "display/ports/output.h"
#include "display/ports/symbols.h"
#include "geometry/vectors.h"

namespace kv {

// How DrawStyledSegment strokes a segment with the attributes: its line kind (1 solid), its width
// copies and whether its ends are extended. Solid, one copy and no extension is one plain line from
// end to end, which is all a run of such segments needs (the segment cache draws them so).
struct TStroke {
  int kind = 1;
  int copies = 1;
  bool overshoots = false;
  bool Plain() const { return kind == 1 && copies == 1 && !overshoots; }
};
TStroke StrokeOf(const TDisplayContext& ctx, const TDrawAttributes& attributes);

// The segment callback of the screen and the plot.
void DrawStyledSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                       const TDrawAttributes& attributes, const TMat4& matrix);
// The colour filter, the view's clipping or projection, then one plain segment in the colour.
void DrawClippedSegment(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                        const TDrawAttributes& attributes, const TMat4& matrix);
// A run of connected segments, from point k to point k + 1, each as DrawClippedSegment draws it;
// in a plain plan walk the run goes to the world primitive whole.
void DrawClippedRun(TDisplayContext& ctx, const TVec3* points, int count, std::int16_t mode,
                    const TDrawAttributes& attributes, const TMat4& matrix);
// Projection for perspective, the section box and the section planes, or by the current matrix;
// false when nothing of the segment is visible. The points are left projected.
bool ClipSegmentForView(const TDisplayContext& ctx, TVec3& from, TVec3& to, bool keepZ, const TMat4& matrix);
// The perspective's part of it, from the ends already carried by the walk's matrix (w 1): the
// near plane's clip, then the projection.
bool ClipEyeViewSegment(const TDisplayContext& ctx, const TVec4& e1, const TVec4& e2, TVec3& from, TVec3& to,
                            bool keepZ);
// Draws the part below z = 0 in colour 9 and leaves the part above in p1..p2; false when none is.
bool DrawBelowGround(TVec3& p1, TVec3& p2, TDisplayContext& ctx, std::int16_t mode);
// The single-point form of ClipSegmentForView: false when the point is not visible.
bool TransformPointForView(const TDisplayContext& ctx, TVec3& point, const TMat4& matrix, bool keepZ);
// The marker callback: kinds 0 and 1 a square, 2 an X, 3 a diamond, 4 a dot; a point outside the
// view is dropped.
void DrawViewMarker(TDisplayContext& ctx, const TVec3& point, std::int16_t kind, std::int16_t mode,
                    const TDrawAttributes& attributes, const TMat4& matrix);
// The shape as segments a few pixels across, or the device marker on the screen with deviceMarkers.
void DrawMarkerShape(const TDisplayContext& ctx, const TVec3& point, std::int16_t kind, std::int16_t mode,
                     std::int16_t colour);
// Rubber-band echoes in the current style, plain, on the screen without projection or section box.
void DrawEchoLine(const TVec3& from, const TVec3& to, std::int16_t mode);
// A marker of kind 1; with plan without projection, else in the current view's transform.
void DrawEchoMarker(const TVec3& point, std::int16_t mode, bool plan);
// The same with the marker's kind (DrawViewMarker's kinds).
void DrawEchoMarkerKind(const TVec3& point, std::int16_t kind, std::int16_t mode, bool plan);
// One segment to the plot stream (plotTarget) or to the world line primitive.
void DrawSegmentToTarget(const TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                         std::int16_t colour);

}  // namespace kv
