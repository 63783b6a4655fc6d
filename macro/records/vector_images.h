#pragma once
// The vector, the matrix and the point polygon as compiled macros hold them in their memory,
// little-endian singles written and read field by field:
//   TVec3          12 bytes: 0 x, 4 y, 8 z.
//   TMat4          64 bytes: the sixteen singles row by row, m[0] at 0 ... m[15] at 60 (the
//                  translation row at 48).
//   TPointPolygon 432 bytes: 36 TVec3 images one after another; the count of points in use travels
//                  beside it, never inside, so a row checks it against the capacity before it reads.
// Every bit pattern of a single reads back as it was written: a macro may hold any value in a
// vector, and the rows that store a vector into the drawing check it there.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr int kVec3ImageSize = 12;
inline constexpr int kVec3XAt = 0;
inline constexpr int kVec3YAt = 4;
inline constexpr int kVec3ZAt = 8;
static_assert(kVec3ZAt + 4 == kVec3ImageSize, "the vector image is 12 bytes");
static_assert(sizeof(TVec3) == kVec3ImageSize, "a TVec3 is three singles");

inline constexpr int kMat4ImageSize = 64;
inline constexpr int kMat4Cells = 16;
inline constexpr int kMat4TranslationAt = 48;
static_assert(kMat4Cells * 4 == kMat4ImageSize, "the matrix image is 64 bytes");
static_assert(sizeof(TMat4) == kMat4ImageSize, "a TMat4 is sixteen singles");

inline constexpr int kPointPolygonCapacity = 36;
inline constexpr int kPointPolygonImageSize = 432;
static_assert(kPointPolygonCapacity * kVec3ImageSize == kPointPolygonImageSize, "the polygon image is 432 bytes");

using TVec3ImageBytes = std::uint8_t[kVec3ImageSize];
using TMat4ImageBytes = std::uint8_t[kMat4ImageSize];
using TPointPolygonImageBytes = std::uint8_t[kPointPolygonImageSize];

void EncodeVec3Image(const TVec3& v, std::uint8_t* image);
TVec3 DecodeVec3Image(const std::uint8_t* image);

void EncodeMat4Image(const TMat4& m, TMat4ImageBytes& image);
TMat4 DecodeMat4Image(const TMat4ImageBytes& image);

// True when a polygon of `count` points fits the image: 1 to 36.
bool IsPointPolygonCount(std::int32_t count);
// Writes the first `count` points into their slots and leaves the slots past them as they were, so
// a macro's own points beyond the count survive. False, nothing written, for a count outside 1..36.
bool EncodePointPolygonImage(const TVec3* points, std::int32_t count, TPointPolygonImageBytes& image);
// Reads the first `count` points. False, `points` untouched, for a count outside 1..36.
bool DecodePointPolygonImage(const TPointPolygonImageBytes& image, std::int32_t count, TVec3* points);

}  // namespace kv
