#pragma once
// Parallel copies of closed outlines at a signed distance: a polyline of lines and arcs offset
// into a new polyline, and outlines given as point lists (no arcs) offset in place of their
// points. A positive distance enlarges an outline, a negative one shrinks it, whichever way the
// outline runs. Everything happens in the xy plane.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// The longest path that is offset; a longer one is refused, never cut short.
inline constexpr int kOffsetOutlineMaxSegments = 2100;
inline constexpr int kPointOutlineMax = 36;
// One centimetre: the margin of the two outlines that the macro built-ins offset.
inline constexpr float kPointOutlineMargin = 12.598425f;

inline constexpr std::int16_t kOutlineLine = 0;
inline constexpr std::int16_t kOutlineArc = 1;

// One segment of a work array: its kind, its ends (the end is the start of the next segment) and
// its bulge (tan of a quarter of the sweep, positive counter-clockwise). As an offset result only
// the start, the kind and the bulge count: the segment runs to the start of the next one.
struct TOutlineSegment {
  std::int16_t kind = kOutlineLine;
  TVec3 start{}, end{};
  float bulge = 0;
};

// The segments of the polyline's own path (holes are not read), those shorter than the point
// tolerance in x and in y left out. False for fewer than 3 or more than `capacity` segments.
bool ReadOutlineSegments(const TEntityRecord& polyline, TOutlineSegment* segments, int capacity, int& count);
// The offset of n segments into `out` (room for n + 1): each segment moved by the distance to the
// outside, the neighbours cut where they meet. Arcs shrunk to nothing become lines; a junction whose
// offset curves do not meet adds no vertex. False when fewer than 3 vertices remain; `count` is
// what remains either way.
bool ComputeOutlineOffset(TOutlineSegment* segments, int n, float distance, TOutlineSegment* out, int& count);

// The closed polyline offset by the distance, added to the current layer with the source's heights
// and style, read back into `result`. A distance below the point tolerance copies the source with
// its child chains. False, nothing added, for a path of fewer than 3 or more than 2100 segments,
// fewer than 3 result vertices, no memory, or a current layer that takes nothing. The source is
// never changed.
bool OffsetPolyline(const TEntityRecord& source, TEntityRecord& result, float distance);

// ---- Point outlines ------------------------------------------------------------------------------

struct TPointOutline {
  TVec3 points[kPointOutlineMax]{};
  std::int16_t count = 0;
};

// The count points offset by the distance into `out`, in the order of the normalised polygon
// (counter-clockwise from its lowest point). A vertex between two parallel edges moves square to
// them, so the outline keeps its count.
void OffsetPointPolygon(const TVec3* points, int count, TVec3* out, float distance);
// Points nearer than sqrt(10) to the one before (and a last point that near the first) removed.
void RemoveNearOutlinePoints(TPointOutline& outline);
// The outline p[0..5] with near points removed, offset by one centimetre.
void OffsetSixPointOutline(const TVec3 (&p)[6], TPointOutline& out);

struct TOutlineArc {
  TVec3 centre{};
  float radius = 0;
  float startAngle = 0, endAngle = 0;
};
// The outline P0, arc A forwards (15 inner points), Q1..Q3, arc B backwards (15 inner points),
// R1, R2, near points removed, offset by one centimetre plus B's chord sagitta.
void OffsetTwoArcOutline(const TVec3& p0, const TOutlineArc& a, const TVec3 (&q)[3], const TOutlineArc& b,
                         const TVec3 (&r)[2], TPointOutline& out);

}  // namespace kv
