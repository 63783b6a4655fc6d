#pragma once
// The geometry of path segments: arcs given by their bulge and back, segments as line and arc
// entity records and back, and distances from a point to segments and whole paths.
//
// The bulge of an arc segment is tan(s / 4), s being the angle it sweeps from its vertex to the
// following one, positive counter-clockwise; a half circle has bulge 1 or -1. A segment of kind 1
// whose bulge is (near) zero, infinite or NaN describes no arc: it is measured, drawn and
// converted as the straight segment between its two points, while the stored kind and bulge stay
// as they are.
#include <cstdint>

#include "database/records/path_chains.h"
#include "database/store/entity_address.h"
#include "geometry/vectors.h"

namespace kv {

struct TRecordStore;
struct TEntityRecord;

// Bulges below this in magnitude (a sagitta of a millionth of the chord) make no arc.
inline constexpr float kMinArcBulge = 1e-6f;

// A finite bulge of at least kMinArcBulge in magnitude.
bool IsArcBulge(float bulge);
// Kind 1 with an arc bulge.
bool IsArcSegment(const TPathCursor& cursor);

struct TArcOfBulge {
  TVec3 centre{};  // z of the start point
  float radius = 0;
  float startAngle = 0, endAngle = 0;  // normalised: start in [0, 2pi), end above it
  bool ccw = false;
};

// The arc from p0 to p1 with the bulge. False for a bulge that makes no arc (IsArcBulge), with the
// chord's midpoint as centre and everything else 0.
bool ArcFromBulge(const TVec3& p0, const TVec3& p1, float bulge, TArcOfBulge& arc);
// The end points (centre z) and the bulge of the arc about the centre from the start to the end
// angle, normalised first: counter-clockwise the arc between them, clockwise its complement run
// the other way (bulge -1 / tan(sweep / 4)). Equal angles make a full turn.
void BulgeFromArc(const TVec3& centre, bool ccw, float startAngle, float endAngle, float radius, TVec3& p0,
                  TVec3& p1, float& bulge);

// The segment as a line (type 1) or, for an arc segment, an arc (type 4, always counter-clockwise
// from Startang to Endang, z of the vertex, base and hite the following point's z), each started
// from the entity initialisation.
void PathSegmentToEntity(const TPathCursor& cursor, TEntityRecord& record);
// A line (1, 8), arc (4) or point (5) as a segment; other types leave the cursor as it is. With
// ccw cleared an arc's segment runs clockwise from Startang to Endang.
void EntityToPathSegment(const TEntityRecord& record, TPathCursor& cursor, bool ccw);

// The squared 2D distance from the point to the segment.
float PathSegmentDistance(const TPathCursor& cursor, const TVec3& point);
// The least over the chain, the closing segment only when closed; 2147483648 for an empty chain.
float PathChainDistance(TRecordStore& store, TEntityAddress head, const TVec3& point, bool closed);
// The segment of the polyline nearest to the point (the first of equal ones; the closing one only
// when pclos is set): its cursor, its vertex number from 1 and the squared distance. False unless
// the record is a polyline.
bool NearestPolylineSegment(const TEntityRecord& record, const TVec3& point, TPathCursor& cursor,
                            std::int16_t& index, float& distance);
// An arc cursor from start to end about the centre passing on the side of `side`; the cursor's
// two points are start and end as given.
void ArcSegmentTowards(const TVec3& centre, const TVec3& side, const TVec3& start, TPathCursor& cursor,
                       float radius, const TVec3& end);

}  // namespace kv
