#pragma once
// The path cursor as compiled macros hold it in their memory: one vertex of a path chain with the
// point of the vertex after it, so that one cursor describes one segment. 48 bytes, little-endian,
// written and read field by field:
//   0 the vertex's own address, 4 store (0, never read), 8 next, 12 previous,
//   16 segment kind (0 straight, 1 arc), 17 last (1: no next vertex, the closing segment),
//   18 tag i16, 20 bulge f32, 24 point (3 x f32), 36 the next vertex's point (3 x f32).
// An image is taken in only when it reads back sane: kind 0 or 1 and every real finite and of a
// magnitude the drawing may store.
#include <cstdint>

#include "database/records/path_chains.h"

namespace kv {

inline constexpr int kPathCursorImageSize = 48;
inline constexpr int kPathCursorAddrAt = 0;
inline constexpr int kPathCursorStoreAt = 4;
inline constexpr int kPathCursorNextAt = 8;
inline constexpr int kPathCursorPrevAt = 12;
inline constexpr int kPathCursorKindAt = 16;
inline constexpr int kPathCursorLastAt = 17;
inline constexpr int kPathCursorTagAt = 18;
inline constexpr int kPathCursorBulgeAt = 20;
inline constexpr int kPathCursorPointAt = 24;
inline constexpr int kPathCursorNextPointAt = 36;
static_assert(kPathCursorNextPointAt + 12 == kPathCursorImageSize, "the cursor image is 48 bytes");

using TPathCursorImageBytes = std::uint8_t[kPathCursorImageSize];

void EncodePathCursorImage(const TPathCursor& cursor, TPathCursorImageBytes& image);
// False, with the cursor untouched, for an image that is not sane. The cursor's store is the
// drawing's.
bool DecodePathCursorImage(const TPathCursorImageBytes& image, TPathCursor& cursor);

}  // namespace kv
