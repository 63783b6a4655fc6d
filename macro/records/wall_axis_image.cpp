/*
 * Copies a wall axis to and from its byte image. Both directions walk one list of member pointers,
 * so the order of the reals is stated once and cannot differ between them.
 */
#include "macro/records/wall_axis_image.h"

#include <array>
#include <cstring>

#include "database/store/stored_bytes.h"

namespace kv {
namespace {

// The eight reals in their image order.
template <class Axis>
auto WallAxisReals(Axis& a) {
  // A const axis gives pointers to const, a mutable one gives writable pointers, so encoder and
  // decoder can share the list.
  return std::array{&a.vecx, &a.vecy, &a.dis, &a.width, &a.back, &a.front, &a.base, &a.hite};
}

}  // namespace

void EncodeWallAxisImage(const TWallAxis& axis, TWallAxisImageBytes& image) {
  std::memset(image, 0, sizeof image);
  PutU8(image, kWallAxisKindAt, axis.curved);
  PutU16(image, kWallAxisFlagsAt, axis.hinge);
  // Moves on by 4 per real, from 4 for the first to 32 for the eighth.
  int at = kWallAxisRealsAt;
  for (const float* v : WallAxisReals(axis)) {
    PutF32(image, at, *v);
    at += 4;
  }
}

TWallAxis DecodeWallAxisImage(const TWallAxisImageBytes& image) {
  TWallAxis axis{};
  axis.curved = GetU8(image, kWallAxisKindAt);
  axis.hinge = GetU16(image, kWallAxisFlagsAt);
  int at = kWallAxisRealsAt;
  for (float* v : WallAxisReals(axis)) {
    *v = GetF32(image, at);
    at += 4;
  }
  return axis;
}

}  // namespace kv
