/*
 * Copies vectors, matrices and point polygons to and from little-endian macro images, one single
 * at a time. The polygon functions build on the vector ones and check the count before touching
 * any memory.
 */
#include "macro/records/vector_images.h"

#include "database/store/stored_bytes.h"

namespace kv {

void EncodeVec3Image(const TVec3& v, std::uint8_t* image) {
  PutF32(image, kVec3XAt, v.x);
  PutF32(image, kVec3YAt, v.y);
  PutF32(image, kVec3ZAt, v.z);
}

TVec3 DecodeVec3Image(const std::uint8_t* image) {
  return TVec3{GetF32(image, kVec3XAt), GetF32(image, kVec3YAt), GetF32(image, kVec3ZAt)};
}

void EncodeMat4Image(const TMat4& m, TMat4ImageBytes& image) {
  for (int i = 0; i < kMat4Cells; ++i) PutF32(image, 4 * i, m.m[i]);
}

TMat4 DecodeMat4Image(const TMat4ImageBytes& image) {
  TMat4 m{};
  for (int i = 0; i < kMat4Cells; ++i) m.m[i] = GetF32(image, 4 * i);
  return m;
}

// The count is signed, so the lower bound also stops negative values from the macro.
bool IsPointPolygonCount(std::int32_t count) { return count >= 1 && count <= kPointPolygonCapacity; }

bool EncodePointPolygonImage(const TVec3* points, std::int32_t count, TPointPolygonImageBytes& image) {
  if (!IsPointPolygonCount(count)) return false;
  // Point i starts at byte 12 * i: point 2 at 24, and the last, point 35, at 420.
  for (int i = 0; i < count; ++i) EncodeVec3Image(points[i], image + i * kVec3ImageSize);
  return true;
}

bool DecodePointPolygonImage(const TPointPolygonImageBytes& image, std::int32_t count, TVec3* points) {
  if (!IsPointPolygonCount(count)) return false;
  for (int i = 0; i < count; ++i) points[i] = DecodeVec3Image(image + i * kVec3ImageSize);
  return true;
}

}  // namespace kv
