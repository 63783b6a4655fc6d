#pragma once
// Closed polyline outlines as segment chains: exact arcs, and a 16-bit tag per vertex that the
// intersection leaves behind. Intersecting two outlines splits both at every crossing and gives the
// vertex starting there on each chain the same crossing number; signing turns it into +n where the
// chain enters the other region and -n where it leaves; walking the signed chains yields the loops
// of the common region. Tags are working data: they live in the stored vertices and the walks clear
// them again.
//
// Everything reads and writes the drawing store; a vertex that cannot be read ends a walk with the
// result so far. The point tolerance t is the square root of PointToleranceSq.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/records/path_chains.h"
#include "database/regions/chain_flatten.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

// Crossing numbers must fit the 16-bit tags.
inline constexpr std::int32_t kChainMaxCrossings = 32767;

// ---- Walking chains ----

// Sets every tag of the chain to 0 (written); the number of vertices.
std::int32_t ClearChainTags(TEntityAddress head);
// The first vertex whose |tag| is |tag|; false when there is none or tag is 0.
bool FindTaggedVertex(TPathCursor& cursor, std::int16_t tag, TEntityAddress head);
// The vertex before the cursor's, the tail for the head.
bool ReadPreviousVertex(TPathCursor& previous, const TPathCursor& cursor, TEntityAddress head, TEntityAddress tail);
// The vertex after the cursor's, the head after the last.
bool ReadNextVertexCyclic(TPathCursor& next, const TPathCursor& cursor, TEntityAddress head);
// Reverses the chain in place: every vertex takes its former end point and the negated bulge, its
// links exchanged; then head and tail are exchanged. The same segments, run backwards. False when
// a vertex cannot be read or written (the chain may then be half reversed).
bool ReversePathChain(TEntityAddress& head, TEntityAddress& tail);
// Reverses the path when its signed area (sub-contours left out) is negative; the record gets the
// new head and tail and is written when it is stored. False only when that fails.
bool MakePolylineCounterClockwise(TEntityRecord& polyline);

// ---- Intersecting chains ----

// The 0, 1 or 2 points where segments A and B cross. A hit on the end point of either segment is
// left for the following segments, so a crossing at a shared vertex is found once.
int SegmentHits(const TPathCursor& a, const TPathCursor& b, TVec3& hit1, TVec3& hit2);
// Orders the two hits on the segment from start to end, their tags with them: hit 1 becomes the
// one nearer the start along the segment (judged by the distances to both ends, which stays right
// on arcs past a half turn).
void OrderHitsOnSegment(const TVec3& start, TVec3& hit1, TVec3& hit2, const TVec3& end, std::int16_t& tag1,
                        std::int16_t& tag2);
// Tags the cursor's vertex when the point is its start and it has no tag yet; otherwise splits the
// segment there (an arc into two arcs about the same centre) and inserts a vertex carrying the tag
// after it. The cursor is reread and describes the first part. False when the store fails.
bool InsertHitVertex(const TVec3& point, std::int16_t tag, TPathCursor& cursor, TEntityAddress& head,
                     TEntityAddress& tail);
// Splits segment A of chain A and segment B of chain B at their hits, numbering them from
// counter + 1 on (the counter advances). Both cursors are reread.
bool IntersectSegmentPair(TPathCursor& a, TEntityAddress& headA, TEntityAddress& tailA, std::int32_t& counter,
                          TEntityAddress& headB, TEntityAddress& tailB, TPathCursor& b);
// Clears both chains' tags, splits both outlines at every crossing and numbers the crossings 1, 2,
// ... on both; both records are written. False when the store fails, when the crossings would not
// fit the tags (over kChainMaxCrossings) or when the search stops at its limit a * b + 1 (a and b
// the vertex counts).
bool IntersectChains(TEntityRecord& a, TEntityRecord& b);
// The number of crossings the last IntersectChains numbered (0 after a failure before any).
std::int32_t LastChainCrossingCount();

// ---- Signing crossings ----

// The direction of the segment at the point: a line's end - start, an arc's radius vector turned a
// quarter in its sense.
TVec3 SegmentTangentAt(const TVec3& point, const TPathCursor& cursor);
// z of the cross product of the two segments' tangents at the point.
float TangentCross(const TVec3& point, const TPathCursor& cursor1, const TPathCursor& cursor2);
// At the crossing where aAfter and bAfter start: 1 when A enters B there, -1 when it leaves, 0 when
// the chains only touch.
int ClassifyCrossing(const TPathCursor& aBefore, const TPathCursor& aAfter, const TPathCursor& bBefore,
                     const TPathCursor& bAfter);
// Gives every crossing of A its sign on both chains: +n on A and -n on B when A enters B there, the
// opposite when it leaves, 0 on both when they touch. False when a vertex cannot be written.
bool SignChainTags(const TEntityRecord& a, const TEntityRecord& b);
// From the start vertex on A (positive tag, both outlines counter-clockwise) collects one loop of
// the common region into `loop`: a new closed polyline record (not stored; its path is in the
// drawing store, base and hite from A), clearing the tags it passes. The walk is bounded by both
// chains' vertex counts; when it does not come back to the start, or the store fails, the loop's
// path is freed, the start's tag cleared and the answer is false.
bool WalkIntersectionLoop(const TEntityRecord& a, const TEntityRecord& b, const TPathCursor& start,
                          TEntityRecord& loop);

// ---- Containment and points ----

// 1 when A lies inside B (every mid point of A on or in B), 2 when B lies inside A (no mid point of
// B outside A), else 0 and false.
bool ClosedPolylineRelation(const TEntityRecord& a, const TEntityRecord& b, int& relation);
// -2 not a closed polyline, -1 outside (or inside a sub-contour when checkSubContours), 0 on a
// border, 1 inside.
int ClassifyPointInPolyline(const TEntityRecord& polyline, const TVec3& point, bool checkSubContours);
// The point lies on a segment of the path (closing one included) within t.
bool PointOnChainBorder(const TEntityRecord& polyline, const TVec3& point);
// The angles the segments subtend at the point sum to a full turn.
bool WindingInside(const TEntityRecord& polyline, const TVec3& point);
// 0 on a sub-contour's border, 1 inside a sub-contour, -1 neither (the first that answers counts).
int ClassifyPointInSubContours(const TEntityRecord& polyline, const TVec3& point);
// A line's mid point, an arc's point at the mean of its start and end angles; z 0.
void SegmentMidPoint(const TPathCursor& cursor, TVec3& point);

// ---- Polygons and slabs ----

// A new closed polyline of the outline of a polygon (14) or slab (23), z 0, repeated vertices
// dropped, added to the current layer with the current style. False, nothing left in the drawing,
// for any other type, a store failure or under 3 distinct vertices.
bool PolylineFromPolygon(const TEntityRecord& source, TEntityRecord& polyline);
// The plane through the vertices as z = a x + b y + c (plane.a, .b, .c; .d is 0). False for under 3
// vertices or a (near) vertical plane.
bool PolygonHeightPlane(const TEntityRecord& source, TPlane& plane);
// As ClassifyPointInPolyline for a polygon or slab outline (-2 for other types or no plane); `out`
// is the point lifted onto the plane when there is one.
int ClassifyPointInPolygonPlane(const TEntityRecord& source, const TVec3& point, TVec3& out);

}  // namespace kv
