#pragma once
// The vertex walk of cutting polygons with a plane, on bare point arrays: what stays on the
// positive side (a·x + b·y + c·z + d > 0), where the edges cross the plane, how the crossings of
// one polygon pair into section segments, how section segments chain into a closed outline, and
// how a quadrilateral is stretched towards a plane before it is cut.
//
// A point's class is 1 on the positive side, -1 on the negative side and 0 within the point
// tolerance of the plane. An edge yields a crossing point when its ends' classes have opposite
// signs, or when one is 0 and the other 1: a vertex on the plane next to a positive one survives
// as that crossing, next to two negative ones it is dropped.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

// Room of every list of a section run: crossing points, section segments, moved vertices and the
// outline.
inline constexpr int kSectionListMax = 500;

struct TSectionSegment {
  TVec3 start{}, end{};
};

// The closed polygon's part on the positive side of the plane, edge by edge: a positive vertex is
// kept, and a crossing edge adds its crossing point. Writes at most capacity points to out (every
// edge drawn, when drawn is given) and answers how many were written; fewer than 3 means nothing
// remains.
int ClipPointsToPlane(const TVec3* points, int count, const TPlane& plane, TVec3* out, bool* drawn, int capacity);

// The classes of the points; the plane has a unit normal.
void ClassifySectionPoints(const TVec3* points, int count, const TPlane& plane, std::int8_t* classes);
// 2 all points on the plane; 1 none on the negative side; -1 none on the positive side; 0 the
// plane crosses the polygon.
int ClassifyPointsPlane(const TVec3* points, int count, const TPlane& plane);
// Whether any point lies strictly on the positive side.
bool AnyPointAbovePlane(const TVec3* points, int count, const TPlane& plane);

// The crossing points of the closed polygon's edges, appended to list after listCount (a full list
// stops collecting); answers the new count.
int CollectCrossingPoints(const TVec3* points, int count, const TPlane& plane, TVec3* list, int listCount,
                          int capacity);
// Orders the points by their squared distance from the point farthest from the world origin,
// nearest first; the keys, when given, receive the squared distances in the new order.
void SortCrossingPoints(TVec3* points, int count, float* keys = nullptr);
// Pairs the sorted points 1-2, 3-4, ... into section segments appended after segmentCount, except
// pairs within the point tolerance; an odd or zero count pairs nothing. Answers the new count.
int PairCrossingPoints(const TVec3* points, int count, TSectionSegment* segments, int segmentCount, int capacity);
// One polygon's section: collect, sort and pair its crossing points; answers the new segment count.
int AddPolygonSection(const TVec3* points, int count, const TPlane& plane, TSectionSegment* segments,
                      int segmentCount, int capacity);

// Chains the segments into an outline starting with the first segment's two ends; closed tells
// whether the chain came back to its first point (which is not repeated). At most capacity points.
int ChainSectionOutline(const TSectionSegment* segments, int count, TVec3* outline, int capacity, bool& closed);

// The moved vertices of a stretch run.
struct TMovedVertices {
  TVec3* points = nullptr;
  int count = 0;
  int capacity = 0;
};
// Records the point unless a recorded one lies within a tenth of the point tolerance or the list
// is full.
void RecordMovedVertex(TMovedVertices& moved, const TVec3& point);
// Stretches a quadrilateral (other counts are left alone): for each edge with both ends strictly
// on the positive side, the end whose edge vector (from its neighbour along the edge) points the
// given direction is recorded and moved by length along that edge. True when anything moved.
bool StretchQuadrilateral(TVec3* points, int count, const TPlane& plane, const TVec3& direction, float length,
                          TMovedVertices& moved);
// Whether the polygon's distinct vertices are exactly the given set: every vertex equals one of
// the set and every member of the set equals a vertex (SamePoint3D within the tolerance).
bool SameVertexSet(const TVec3* points, int count, const TVec3* set, int setCount, float tol);

}  // namespace kv
