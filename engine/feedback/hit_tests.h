#pragma once
// The geometric tests that decide whether an entity lies in a window, a polygon or a circle, and
// which of its drawn edges or points lies nearest to a point, judged in the view: every point the
// probe walk gives and every segment the vectoriser draws (TVectoriserPort) passes through the
// view's transform and clip (TEchoDrawPort) before it is compared. A point the view rejects
// (clipped, behind the eye) is never inside anything.
//
// Whether a point lies inside a polygon is geometry's PointInPolygon (polygon_orientation.h); the
// polygons here are in its normal form with the box NormalisePolygon gave.
#include <cstdint>
#include <functional>

#include "database/access/display_context.h"
#include "database/ports/engine.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

// The window test. Without crossing the whole entity must lie strictly inside the box (the planar
// types 1..5, 7..10 and 15 by their extents while the view is the plan); with crossing a point of
// it inside suffices, or one of its segments crossing an edge of the box. Unless ordered, the
// corners are put in order first.
bool IsEntityInsideBox(const TEntityRecord& record, const TVec3& corner1, const TVec3& corner2, bool crossing,
                       bool ordered);
// The same for a polygon of count vertices in normal form and its box. Without crossing every
// point must lie strictly inside and a line must not cross an edge.
bool IsEntityInPolygon(const TEntityRecord& record, const TVec3* vertices, std::int16_t count, const TVec3& boxMin,
                       const TVec3& boxMax, bool crossing);
// Every visible probe point within radius of the point in the plan, and at least one visible.
bool IsEntityNearPoint(const TEntityRecord& record, const TVec3& point, float radius);

// The nearest drawn segment of the entity in the view: segments of at most three pixels are
// passed over. When its nearest segment is nearer than bestDistanceSq (or first is set) it becomes
// the best: the squared distance and the two ends (in the drawing's frame while the context
// transforms every point, else in the view's), and first is cleared.
void NearestEntitySegment(const TDisplayContext& context, const TEntityRecord& record, const TVec3& point,
                          float& bestDistanceSq, TVec3& segStart, TVec3& segEnd, bool& first);
// Every entity of the filter near the point, until visit answers false: from the display list's
// pick window of half size halfSize around the point while the list answers picks and the filter's
// scope is one layer or the visible layers (each hit read and checked against the filter), else
// from walking the filter (on a copy: the caller's filter is not moved).
void ForEachPickCandidate(const TEntityFilter& filter, const TVec3& point, float halfSize,
                          const std::function<bool(const TEntityRecord&)>& visit);

// Every member of selection set n in set order, until visit answers false; visit may take the
// member out of the set.
void ForEachSelectionMember(int set, const std::function<bool(TEntityRecord&)>& visit);

// The nearest drawn segment over the filter's entities (through the display list's pick window
// around the point while it answers picks); true when one was found.
bool FindNearestSegment(const TEntityFilter& filter, const TVec3& point, TVec3& segStart, TVec3& segEnd);

// The nearest drawn vertex of an entity within an aperture of a cursor in the view.
struct TNearestVertex {
  bool found = false;
  TVec3 view{};   // where the view shows it
  TVec3 world{};  // in the drawing
  float distanceSq = 0;
};
// Walks the entity's probe points: a visible point within the aperture (squared, in the plan of
// the view) that is the first or strictly nearer than the best so far becomes the best.
void NearestEntityVertex(const TDisplayContext& context, const TEntityRecord& record, const TVec3& cursor,
                         float apertureSq, TNearestVertex& best);

// The end points of an elliptic arc; false for a full ellipse or a vanishing radius.
bool EllipseArcEnds(const TEntityRecord& record, TVec3& start, TVec3& end);

// The window and polygon tests as the entity filter asks for them, judged in the view. Start-up
// installs it in place of the plan's judgement of the database.
TEntityWindowPort& ViewEntityWindow();

}  // namespace kv
