#pragma once
// The chain of path vertices that the point-sequence and outline inputs build point by point,
// straight into the drawing store. Its head and tail belong to the caller, which stores the chain
// as a polyline or frees it: a chain nobody frees is left in the drawing as pieces no entity owns.
//
// The tail vertex carries the open chain's closing segment; appending turns it into the segment to
// the new vertex. While `show` is on the chain is drawn as a polyline that is never stored,
// without the view's projection, so that it stays in plan whatever the window shows.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

// How a chain is shown while it grows: always open, also when it will be closed. The closing side
// of a closed chain shows as the cursor's rubber lines from its first and last point while it is
// built, and is drawn once the chain is finished; drawn with each new point it would stay behind
// as a stale line from the first point to the point before.
struct TChainEcho {
  bool show = false;
};

// The direction of an arc appended to a chain.
inline constexpr int kChainArcClockwise = 0;
inline constexpr int kChainArcCounterclockwise = 1;
inline constexpr int kChainArcByThirdPoint = -1;  // the way that passes the third point

// The chain as a temporary polyline, drawn (mode 1) or erased (mode 0) when enabled.
void DrawChain(int mode, TEntityAddress head, TEntityAddress tail, bool closed, bool enable);

// The point of the tail or of the head vertex; false when there is none or it cannot be read.
bool ChainLastPoint(TEntityAddress head, TEntityAddress tail, TVec3& point);
bool ChainFirstPoint(TEntityAddress head, TVec3& point);

// A straight vertex at the point appended (the last one's segment made straight); the chain is
// drawn. False, nothing changed, when no piece could be had or the tail cannot be read.
bool AppendChainPoint(TEntityAddress& head, TEntityAddress& tail, const TVec3& point, const TChainEcho& echo);

// The arc about the centre from the last vertex L to the direction of q appended: the last vertex
// takes it as its segment and a vertex at its end follows, at the height of new entities. The
// direction is one of the kChainArc codes; by the third point r the clockwise arc is taken when
// L -> q -> r turns counter-clockwise. False, nothing changed, for an empty chain, an arc of no
// length or radius, or a store that refuses.
bool AppendChainArc(TEntityAddress& head, TEntityAddress& tail, const TVec3& centre, const TVec3& q, const TVec3& r,
                    int direction, const TChainEcho& echo);

// The last vertex taken off (erased and drawn again), the one before it left with a straight
// closing segment; false when the chain is empty.
bool RemoveChainTail(TEntityAddress& head, TEntityAddress& tail, const TChainEcho& echo);

// Every vertex freed; head and tail end as none.
void ClearChain(TEntityAddress& head, TEntityAddress& tail);

// The direction in which the chain leaves its last vertex: along its last segment, or the arc's
// tangent at its end. False for fewer than two vertices.
bool ChainEndDirection(TEntityAddress head, TEntityAddress tail, float& angle);

// The arc from start, leaving it in the direction, through end: its centre lies on the start's
// normal and on the bisector of start and end; counter-clockwise unless end lies to the right of
// the direction. False when the two lines do not meet.
bool TangentArcFrom(const TVec3& start, float direction, const TVec3& end, TEntityRecord& arc, bool& ccw);

// The prompt of the first point and of every further one; the request's own message follows.
inline constexpr std::int16_t kSequenceFirstPrompt = Msg(1550);
inline constexpr std::int16_t kSequenceNextPrompt = Msg(1551);

// The point prompt of the sequence and outline inputs: the caller's own while the request brings no
// message, else the first- or next-point prompt (by the vertex count) followed by the message.
void ShowSequencePrompt(const TShortString& callerPrompt, std::int32_t count, std::int16_t message);

// Whether the chain's newest segment (into the tail) crosses or runs along an older one. The
// older neighbour may touch it at their shared vertex, and the first segment at the head when the
// newest one closes the chain there.
bool SegmentsIntersectPath(TEntityAddress head, TEntityAddress tail);

}  // namespace kv
