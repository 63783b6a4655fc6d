#pragma once
// Path chains: the vertex lists of polylines, their sub-contours and surfaces of revolution. Each
// vertex is one 32-byte piece (a record chain of length one), doubly linked; its owner holds the
// chain's head and tail (firstVertex and lastVertex). A vertex carries the segment that leaves
// it, straight or a circular arc given by its bulge; the segment of the last vertex runs back to
// the head (the closing segment, which the owner may or may not count).
//
// Stored vertex piece (little-endian):
//   0-3   piece link (none)       12  segment kind: 0 straight, 1 arc
//   4-7   next vertex             13  0
//   8-11  previous vertex         14-15 tag (i16), a label of the callers
//   16-19 bulge (f32): tan(sweep / 4), positive counter-clockwise
//   20-31 x, y, z (f32)
//
// Every operation puts its code into Sys().lastOpCode before it touches the store, so that an
// internal database error names the operation under way. Reads take only pieces that are used
// slots, and every walk is bounded by the store's slot count: a link cycle in a damaged file ends
// the walk.
#include <cstdint>

#include "database/store/entity_address.h"
#include "database/store/record_store.h"
#include "geometry/vectors.h"

namespace kv {

// Internal database errors of the path chains.
inline constexpr std::int16_t kPathErrorInsertAfter = 55;  // the vertex to insert after
inline constexpr std::int16_t kPathErrorAppendTail = 56;   // the tail vertex while appending
inline constexpr std::int16_t kPathErrorRead = 57;         // ReadPathVertexOrFail

// Operation codes (Sys().lastOpCode).
inline constexpr std::int16_t kOpPathLinkAfter = 71;
inline constexpr std::int16_t kOpPathAlloc = 72;
inline constexpr std::int16_t kOpPathRead = 73;
inline constexpr std::int16_t kOpPathReadNext = 74;
inline constexpr std::int16_t kOpPathWrite = 75;
inline constexpr std::int16_t kOpPathUnlinkPrev = 76;
inline constexpr std::int16_t kOpPathUnlinkNext = 77;
inline constexpr std::int16_t kOpPathReadHead = 79;

inline constexpr std::int16_t kSegmentStraight = 0;
inline constexpr std::int16_t kSegmentArc = 1;

// The working copy of one vertex.
struct TPathCursor {
  TRecordStore* store = nullptr;
  TEntityAddress addr, next, prev;
  std::int16_t kind = kSegmentStraight;
  TVec3 pnt{};
  float bulge = 0;
  TVec3 nextPnt{};  // the point of the next vertex, or of the head for the last vertex
  bool last = false;  // no next vertex: the segment is the closing one
  std::int16_t tag = 0;
};

// The drawing store, no addresses, a straight segment from and to (0, 0, 0), tag 0.
void InitPathCursor(TPathCursor& cursor);

// False, the cursor unchanged, when the address is none or not a used slot. Otherwise the cursor
// is filled from the piece, and its following point from the next vertex, or from the head
// vertex when this one is the last.
bool ReadPathVertexIn(TPathCursor& cursor, TEntityAddress address, TEntityAddress head, TRecordStore& store);
bool ReadPathVertex(TPathCursor& cursor, TEntityAddress address, TEntityAddress head);
// The same; internal error 57 when it fails.
bool ReadPathVertexOrFail(TPathCursor& cursor, TEntityAddress address, TEntityAddress head);
// Next, previous, kind, tag, bulge and point back into the cursor's piece (byte 13 becomes 0).
bool WritePathVertex(const TPathCursor& cursor);

// Allocates a piece and appends the cursor's vertex at the tail; false, nothing linked, when no
// piece can be had.
bool AppendPathVertexIn(TPathCursor& cursor, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store);
bool AppendPathVertex(TPathCursor& cursor, TEntityAddress& head, TEntityAddress& tail);
// Allocates a piece and inserts the cursor's vertex after the vertex at `after` (the tail moves
// when `after` was the tail). False, nothing linked and nothing allocated, when no piece can be
// had or `after` cannot be read (error 55).
bool InsertPathVertexIn(TPathCursor& cursor, TEntityAddress after, TEntityAddress& head, TEntityAddress& tail,
                        TRecordStore& store);
bool InsertPathVertex(TPathCursor& cursor, TEntityAddress after, TEntityAddress& head, TEntityAddress& tail);
// Links the cursor's already allocated vertex after `after` and writes it; false (error 55, the
// vertex not linked) when `after` cannot be read.
bool LinkPathVertexAfter(TPathCursor& cursor, TEntityAddress after, TEntityAddress& head, TRecordStore& store,
                         TEntityAddress& tail);
// Joins the neighbours of the cursor's vertex (or moves head and tail) and frees its piece. A
// neighbour that is no used slot gets nothing written into it.
bool UnlinkPathVertex(const TPathCursor& cursor, TEntityAddress& head, TEntityAddress& tail);
// Frees every vertex from the head on; head and tail end as none.
void FreePathChain(TRecordStore& store, TEntityAddress& head, TEntityAddress& tail);
// The vertices readable from the head by next links (drawing store).
int CountPathVertices(TEntityAddress head);
int CountPathVerticesIn(TEntityAddress head, TRecordStore& store);
// Appends copies of all source vertices (tags included), in order, to the target chain; true for
// an empty source. False, with nothing appended and nothing changed, for a source chain that runs
// round a cycle; false also when an append fails, after the vertices appended so far are freed
// again and head and tail are back as they were.
bool CopyPathChain(TEntityAddress sourceHead, TEntityAddress sourceTail, TEntityAddress& head, TEntityAddress& tail,
                   TRecordStore& sourceStore, TRecordStore& store);

// Calls visit(cursor) for each vertex from the head, at most the store's slot count of them. The
// walk ends at the end of the chain, at a vertex that cannot be read, or when visit answers false.
// False only when the bound was reached with the chain going on (a cycle).
template <class Visit>
bool WalkPath(TRecordStore& store, TEntityAddress head, Visit&& visit);

// The most vertices a walk of the store may meet.
std::int32_t PathWalkLimit(const TRecordStore& store);

template <class Visit>
bool WalkPath(TRecordStore& store, TEntityAddress head, Visit&& visit) {
  const std::int32_t limit = PathWalkLimit(store);
  TEntityAddress at = head;
  for (std::int32_t i = 0; i < limit; ++i) {
    if (IsNilAddress(at)) return true;
    TPathCursor cursor;
    if (!ReadPathVertexIn(cursor, at, head, store)) return true;
    if (!visit(static_cast<const TPathCursor&>(cursor))) return true;
    at = cursor.next;
  }
  return IsNilAddress(at);
}

}  // namespace kv
