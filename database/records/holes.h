#pragma once
// Hole records: the openings of polygons and slabs. Each is a record of type 28 with a vertex
// list of its own (at most 36 vertices), kept in a doubly linked chain whose head and tail the
// owner holds in firstHole and lastHole. A hole's own firstHole and lastHole are always none.
//
// Stored pieces (little-endian; small integers as their low byte). Bytes not listed are neither
// written nor read, so the header's WallIndex, lastWallIndex, flags word and index keep what the
// pieces held:
//   1:     4-7 next hole, 8-11 previous hole, 12 type (28), 13 color, 14 linetype, 15 width,
//          16 attr, 17 visLvl, 20-23 ovrshut, 24-27 factor
//   2:     4-7 layer, 8-15 user0..user3, 16-17 ss, 20-23 attrHead, 24-27 attrTail
//   3:     8 npnts, 9 convex (bit 0), 10 slab (bit 0), 12-15 firstHole, 16-27 thick, 28-31 lastHole
//   4 + k: 4-15 vertex 2k, 16-27 vertex 2k + 1, 28 and 29 their isln (bit 0); an odd count
//          writes the second half of its last piece from the record all the same
//
// thick holds where the extrusion carries vertex 0: the extrusion is thick - poly[0].
//
// Every operation puts its code into Sys().lastOpCode before it touches the store. Walks along a
// hole chain are bounded by the store's slot count, and a neighbour that is no used slot gets
// nothing written into it.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "database/store/record_store.h"

namespace kv {

// Internal database errors.
inline constexpr std::int16_t kHoleErrorTail = 62;  // the tail cannot be read while linking
inline constexpr std::int16_t kHoleErrorRead = 63;  // ReadHoleRecordOrFail

// Operation codes (Sys().lastOpCode).
inline constexpr std::int16_t kOpHoleLink = 732;
inline constexpr std::int16_t kOpHoleAdd = 733;
inline constexpr std::int16_t kOpHoleSize = 734;
inline constexpr std::int16_t kOpHoleWrite = 735;
inline constexpr std::int16_t kOpHoleRead = 736;
inline constexpr std::int16_t kOpHoleUnlinkPrev = 737;
inline constexpr std::int16_t kOpHoleUnlinkNext = 738;
inline constexpr std::int16_t kOpHoleFree = 739;

// 3 + ceil(npnts / 2).
int HolePieceCount(const TEntityRecord& hole);
// The holes readable along the owner's chain.
int CountHoles(const TEntityRecord& owner);
// Prepares a hole whose npnts and poly are filled: the owner's drawing attributes, type 28, every
// link none, user words and ss 0, and thick placed as the owner's extrusion carries poly[0].
void InitHoleFromOwner(const TEntityRecord& owner, TEntityRecord& hole);
// Appends the hole at the tail of the chain (error 62 when the old tail cannot be read); the hole
// itself is not written.
void LinkHoleRecord(TEntityRecord& hole, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store);
// Allocates the hole's pieces, links it at the tail and writes it; false, nothing linked, when no
// pieces can be had or its vertex count is outside 0..36.
bool AllocHoleRecord(TEntityRecord& hole, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store);
// InitHoleFromOwner and AllocHoleRecord into the owner's chain and store, then the owner written
// back whole (UpdateEntity). The allocation's result.
bool AddHoleRecord(TEntityRecord& owner, TEntityRecord& hole);
// Makes the chain exactly HolePieceCount pieces long and writes it. False, nothing written, for a
// vertex count outside 0..36, and (the user told) when the chain cannot have that size.
bool WriteHoleRecord(const TEntityRecord& hole);
// False at none, for pieces that are not used slots, and for a stored vertex count above 36.
bool ReadHoleRecord(TEntityRecord& hole, TEntityAddress address, TRecordStore& store);
// The same; internal error 63 when it fails.
bool ReadHoleRecordOrFail(TEntityRecord& hole, TEntityAddress address, TRecordStore& store);
// Joins the hole's neighbours (the owner's firstHole or lastHole where it was an end; the owner is
// not written) and frees its pieces.
void DeleteHoleRecord(TEntityRecord& owner, const TEntityRecord& hole);
// Deletes every hole from the head; firstHole and lastHole end as none.
void DeleteHoleChain(TEntityRecord& owner);
// Appends a copy of every source hole to the target chain; false at the first failure, and for a
// source chain that runs round a cycle.
bool CopyHoleChain(TEntityAddress sourceHead, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store,
                   TRecordStore& sourceStore);

// Calls visit(hole) for each hole readable along the chain, at most the store's slot count;
// stops early when visit answers false.
template <class Visit>
void ForEachHole(TRecordStore& store, TEntityAddress head, Visit&& visit);

std::int32_t HoleWalkLimit(const TRecordStore& store);

template <class Visit>
void ForEachHole(TRecordStore& store, TEntityAddress head, Visit&& visit) {
  const std::int32_t limit = HoleWalkLimit(store);
  TEntityAddress at = head;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord hole;
    if (!ReadHoleRecord(hole, at, store)) return;
    if (!visit(static_cast<const TEntityRecord&>(hole))) return;
    at = hole.next;
  }
}

}  // namespace kv
