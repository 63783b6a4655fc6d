#pragma once
// Path chains for tests: vertices given as x, y and bulge (0 for a straight segment) appended to
// a chain, and the chain's vertices read back.
//
//   TPathChain path = BuildPath({{0, 0}, {10, 0, 1}, {10, 10}});
//   float area; PathArea(path.head, area);
#include <initializer_list>
#include <vector>

#include "database/records/path_chains.h"
#include "database/store/record_store.h"

namespace kv::testing {

struct TPathPoint {
  float x = 0, y = 0, bulge = 0;
  float z = 0;
  std::int16_t tag = 0;
};

struct TPathChain {
  TEntityAddress head, tail;
};

// Appends the vertices in order; a vertex with a bulge gets kind 1. The chain's ends (none when an
// append failed).
inline TPathChain AppendPath(TPathChain chain, const std::vector<TPathPoint>& points,
                             TRecordStore& store = DrawingStore()) {
  for (const TPathPoint& p : points) {
    TPathCursor cursor;
    InitPathCursor(cursor);
    cursor.pnt = {p.x, p.y, p.z};
    cursor.bulge = p.bulge;
    cursor.kind = p.bulge != 0 ? kSegmentArc : kSegmentStraight;
    cursor.tag = p.tag;
    if (!AppendPathVertexIn(cursor, chain.head, chain.tail, store)) return TPathChain{};
  }
  return chain;
}

inline TPathChain BuildPath(const std::vector<TPathPoint>& points, TRecordStore& store = DrawingStore()) {
  return AppendPath(TPathChain{}, points, store);
}

// The vertices from the head by next links (at most 1000).
inline std::vector<TPathCursor> ReadPath(TEntityAddress head, TRecordStore& store = DrawingStore()) {
  std::vector<TPathCursor> vertices;
  for (TEntityAddress at = head; !IsNilAddress(at) && vertices.size() < 1000;) {
    TPathCursor cursor;
    if (!ReadPathVertexIn(cursor, at, head, store)) break;
    vertices.push_back(cursor);
    at = cursor.next;
  }
  return vertices;
}

// The x coordinates of the chain read forward, then checked against the backward walk from tail.
inline std::vector<float> PathXs(TPathChain chain, TRecordStore& store = DrawingStore()) {
  std::vector<float> xs;
  for (const TPathCursor& c : ReadPath(chain.head, store)) xs.push_back(c.pnt.x);
  std::vector<float> backward;
  for (TEntityAddress at = chain.tail; !IsNilAddress(at) && backward.size() < 1000;) {
    TPathCursor cursor;
    if (!ReadPathVertexIn(cursor, at, chain.head, store)) break;
    backward.insert(backward.begin(), cursor.pnt.x);
    at = cursor.prev;
  }
  if (backward != xs) xs.push_back(-1e9f);  // marks a chain whose two directions disagree
  return xs;
}

// The slots that records hold: the used count without the blocks' header slots, so that a store
// grown by a block compares with itself before.
inline std::int32_t UsedPieces(const TRecordStore& store) { return store.UsedTotal - store.BlockCount; }

}  // namespace kv::testing
