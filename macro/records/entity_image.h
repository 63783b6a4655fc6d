#pragma once
// The byte images of the drawing's records as compiled macros hold them in their memory (the
// macro ABI). Each is written and read field by field, little-endian; a store pointer the record
// once carried is written as 0 and never read.
//
// TEntityRecord, 578 bytes:
//   0 type i16, 2 linetype i16, 4 width i16, 6 factor f32, 10 ovrshut f32, 14 attr i16,
//   16 color i16, 18 visLvl i16, 20 last (byte), 21 own address, 25 store (0), 29 next, 33 prev,
//   37 layer, 41 user0..user3 (i16 each), 49 ss u16, 51 attrHead, 55 attrTail, 59 index i32,
//   63 WallIndex i16, 65 lastWallIndex i16, 67 hatched (byte), 68-85 reserved (0);
//   86 the type's geometry, its fields in the order of the type's stored layout, each array at
//      its full capacity (entity_image.cpp lists them); the rest of the record 0;
//   576 the trailing word (0).
// An image is taken in only when it reads back sane: a type 1 to 37, every count and string
// length within its room, every real one the drawing may store (IsStorableReal: finite, of a
// magnitude below 2^41).
#include <cstdint>

#include "database/records/entity_record.h"

namespace kv {

inline constexpr int kEntityImageSize = 578;
inline constexpr int kEntityImageGeometryAt = 86;
inline constexpr int kEntityImageTrailerAt = 576;

using TEntityImageBytes = std::uint8_t[kEntityImageSize];

void EncodeEntityImage(const TEntityRecord& record, TEntityImageBytes& image);
// The same over an image that holds an earlier encoding (or zeros) with every byte from end on 0,
// as the end this returned for it: writes only what that encoding may have left different, and
// returns the new end. A writer that keeps its last image encodes the next without clearing it.
int EncodeEntityImageOver(const TEntityRecord& record, TEntityImageBytes& image, int end);
// False, with the record untouched, for an image that is not sane.
bool DecodeEntityImage(const TEntityImageBytes& image, TEntityRecord& record);
// The same without the copy that keeps a refused record untouched: a refused image leaves the
// record partly overwritten, and fields no part of the image names keep what they held. For
// callers that drop a refused record anyway.
bool DecodeEntityImageInPlace(const TEntityImageBytes& image, TEntityRecord& record);
// True when a real of the image (of its header, or of its type's geometry) is not one the drawing
// may store: the reason a writer tells when it refuses the image.
bool EntityImageHasUnstorableReal(const TEntityImageBytes& image);
// Bytes the type's geometry takes from byte 86 (0 for a type without one).
int EntityImageGeometrySize(TEntityType type);

// The addresses a record carries below its header: the child-chain anchors of its type (holes,
// path vertices, voids, wall items, wall-dimension sub-records), the owning wall of an item and
// an insert's definition. At most 8; the count is returned.
int EntityImageAnchors(TEntityRecord& record, TEntityAddress* (&anchors)[8]);

}  // namespace kv
