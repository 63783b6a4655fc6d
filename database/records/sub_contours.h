#pragma once
// Sub-contours: further closed outlines kept with a polyline (voids that an area measurement can
// take off). Each is a type-25 record of three pieces with a path chain of its own; the
// sub-contours of one polyline form a doubly linked chain whose ends the owner holds in firstVoid
// and lastVoid. A sub-contour has no layer and no sub-contours of its own.
//
// Stored pieces (little-endian; small integers as their low byte; "kept": not written, a new
// piece holds zeros there):
//   1: 4-7 next, 8-11 previous, 12 type (25), 13 color, 14 linetype, 15 width, 16 attr,
//      17 visLvl, 18-19 kept, 20-23 ovrshut, 24-27 factor, 28-31 kept
//   2: 4-7 layer (none), 8-17 user0..user3 and ss, 18-19 kept, 20-23 attrHead, 24-27 attrTail,
//      28-31 index
//   3: 4-7 firstVertex, 8-11 lastVertex, 12 flags (bit 0 pclos, 1 Voids, 2 Cover), 13 Typ,
//      14-15 zero, 16-19 base, 20-23 hite, 24-31 two addresses, none
//
// Every walk along a chain of sub-contours is bounded by the store's slot count, and a neighbour
// that is no used slot gets nothing written into it.
#include <cstdint>

#include "database/store/entity_address.h"

namespace kv {

struct TRecordStore;
struct TEntityRecord;

inline constexpr int kSubContourPieces = 3;

// Internal database errors.
inline constexpr std::int16_t kSubContourErrorTail = 72;  // the tail cannot be read while appending
inline constexpr std::int16_t kSubContourErrorRead = 73;  // ReadSubContourOrFail

// Operation codes (Sys().lastOpCode).
inline constexpr std::int16_t kOpSubContourLink = 732;
inline constexpr std::int16_t kOpSubContourAdd = 733;
inline constexpr std::int16_t kOpSubContourSize = 734;
inline constexpr std::int16_t kOpSubContourWrite = 735;
inline constexpr std::int16_t kOpSubContourRead = 736;
inline constexpr std::int16_t kOpSubContourUnlinkPrev = 737;
inline constexpr std::int16_t kOpSubContourUnlinkNext = 738;
inline constexpr std::int16_t kOpSubContourFree = 739;

// A closed, empty sub-contour with the owner's drawing attributes, base and hite; every link none.
void MakeSubContour(const TEntityRecord& owner, TEntityRecord& record);
// MakeSubContour, appended to the owner's chain in the owner's store; the owner is written back
// whole (UpdateEntity). The append's result.
bool AddSubContour(TEntityRecord& owner, TEntityRecord& record);
// Allocates the three pieces, links the record at the tail and writes it; false, nothing linked,
// when no pieces can be had.
bool AppendSubContourIn(TEntityRecord& record, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store);
// Links the allocated record at the tail (error 72 when the old tail cannot be read); the record
// itself is not written.
void LinkSubContour(TEntityRecord& record, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store);
// Makes the record's chain exactly three pieces and writes them (its layer becomes none); false,
// nothing written, and the user told, when the chain cannot have that size.
bool WriteSubContour(TEntityRecord& record);
// False for a none address or one whose pieces are not used slots.
bool ReadSubContour(TEntityRecord& record, TEntityAddress address, TRecordStore& store);
// The same; internal error 73 when it fails.
bool ReadSubContourOrFail(TEntityRecord& record, TEntityAddress address, TRecordStore& store);
// Joins the record's neighbours (or moves the owner's firstVoid and lastVoid, in the owner record
// only: the caller writes the owner), frees its path chain, its attributes and its pieces.
bool UnlinkSubContour(TEntityRecord& owner, const TEntityRecord& record);
// Frees every sub-contour of the owner; its firstVoid and lastVoid end as none.
void FreeSubContours(TEntityRecord& owner);
// Appends a copy of every source sub-contour (made with MakeSubContour from it, with copies of its
// path and attributes) to the target chain. Stops at the first failure: false; false also for a
// source chain that runs round a cycle.
bool CopySubContours(TEntityAddress sourceHead, TEntityAddress& head, TEntityAddress& tail, TRecordStore& store,
                     TRecordStore& sourceStore);
// Steps over every outline of a polyline: start with the address set to the owner's own. Yields
// the owner's path first, then each sub-contour's, moving the address on; false when there is no
// further outline (the address none, or a sub-contour that cannot be read).
bool NextContourPath(const TEntityRecord& owner, TEntityAddress& address, TEntityAddress& pathHead,
                     TEntityAddress& pathTail);

}  // namespace kv
