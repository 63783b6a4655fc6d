/*
 * Turns a view record into a fixed block of bytes and back, one field at a time at named offsets,
 * so that neither direction depends on how the compiler lays out the record. Encoding clears the
 * block, writes the fields and cannot fail. Decoding works on a local copy of the caller's record,
 * tests the kind, the two source matrices, the name length and the reals on the way, and hands the
 * copy over only at the end. The effective matrix and its inverse go out with the rest but are
 * computed afresh on the way in.
 */
#include "macro/records/view_image.h"

#include <cstring>
#include <string_view>

#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "foundation/core/stored_reals.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// Element i goes to at + 4 * i, so a matrix fills 64 bytes: element 11 of the matrix at 82 lands
// at 126.
void PutViewImageMatrix(std::uint8_t* p, int at, const TMat4& m) {
  for (int i = 0; i < 16; ++i) PutF32(p, at + 4 * i, m.m[i]);
}
// Stops at the first real that may not be stored and leaves m half read; the decoder passes
// matrices of its local copy, which is then dropped.
bool GetViewImageMatrix(const std::uint8_t* p, int at, TMat4& m) {
  for (int i = 0; i < 16; ++i) {
    m.m[i] = GetF32(p, at + 4 * i);
    if (!IsStorableReal(m.m[i])) return false;
  }
  return true;
}
bool SaneViewPoint(const TVec3& v) { return IsStorableReal(v.x) && IsStorableReal(v.y) && IsStorableReal(v.z); }

}  // namespace

void EncodeViewImage(const TViewRecord& view, TViewImageBytes& image) {
  // Settles the bytes that no line below writes: the store word at 4, the spares at 285 and 367,
  // and the tail of a short name.
  std::memset(image, 0, sizeof image);
  std::uint8_t* p = image;
  PutAddress(p, kViewImageAddrAt, view.addr);
  PutAddress(p, kViewImageNextAt, view.next);
  PutAddress(p, kViewImagePrevAt, view.prev);
  PutI16(p, kViewImageKindAt, view.kind);
  PutViewImageMatrix(p, kViewImageParallelAt, view.parallel);
  PutViewImageMatrix(p, kViewImagePerspectiveAt, view.perspective);
  PutViewImageMatrix(p, kViewImageEffectiveAt, view.effective);
  PutViewImageMatrix(p, kViewImageInverseAt, view.inverse);
  PutFlag8(p, kViewImageFittedAt, view.fitted);
  PutFlag8(p, kViewImagePerspectiveOnAt, view.perspectiveOn);
  // The cap keeps a longer name out of the spare byte and the box corner behind it. A name of 5
  // characters puts 5 at 276 and its text at 277 to 281.
  const std::uint8_t n = view.name.len > kViewNameLength ? kViewNameLength : view.name.len;
  p[kViewImageNameAt] = n;
  std::memcpy(p + kViewImageNameAt + 1, view.name.View().data(), n);
  PutPoint(p, kViewImageBoxMinAt, view.boxMin);
  PutPoint(p, kViewImageBoxMaxAt, view.boxMax);
  PutF32(p, kViewImageOriginXAt, view.originX);
  PutF32(p, kViewImageOriginYAt, view.originY);
  PutF32(p, kViewImageZoomAt, view.zoom);
  PutI16(p, kViewImageScaleIndexAt, view.scaleIndex);
  PutPoint(p, kViewImageReferenceAt, view.camera1);
  PutPoint(p, kViewImageEyeAt, view.camera2);
  PutF32(p, kViewImageDistanceAt, view.cameraValue);
  PutAddress(p, kViewImageLayerHeadAt, view.layerHead);
  PutAddress(p, kViewImageLayerTailAt, view.layerTail);
  PutAddress(p, kViewImageCurrentLayerAt, view.currentLayer);
  PutFlag8(p, kViewImageBoxOnAt, view.boxOn);
  PutFlag8(p, kViewImageFlag2At, view.flag2);
  PutFlag8(p, kViewImageFlag3At, view.flag3);
}

bool DecodeViewImage(const TViewImageBytes& image, TViewRecord& view) {
  const std::uint8_t* p = image;
  TViewRecord r = view;
  r.kind = GetI16(p, kViewImageKindAt);
  // The number is read as signed, so both ends need a test.
  if (r.kind < 0 || r.kind > 8) return false;
  if (!GetViewImageMatrix(p, kViewImageParallelAt, r.parallel) || !GetViewImageMatrix(p, kViewImagePerspectiveAt, r.perspective)) {
    return false;
  }
  // The length is tested before any text is taken: a 9 would already draw in the spare byte at
  // 285.
  const std::uint8_t n = p[kViewImageNameAt];
  if (n > kViewNameLength) return false;
  r.name = TShortString(std::string_view(reinterpret_cast<const char*>(p + kViewImageNameAt + 1), n));
  r.boxMin = GetPoint(p, kViewImageBoxMinAt);
  r.boxMax = GetPoint(p, kViewImageBoxMaxAt);
  r.originX = GetF32(p, kViewImageOriginXAt);
  r.originY = GetF32(p, kViewImageOriginYAt);
  r.zoom = GetF32(p, kViewImageZoomAt);
  r.camera1 = GetPoint(p, kViewImageReferenceAt);
  r.camera2 = GetPoint(p, kViewImageEyeAt);
  r.cameraValue = GetF32(p, kViewImageDistanceAt);
  if (!SaneViewPoint(r.boxMin) || !SaneViewPoint(r.boxMax) || !SaneViewPoint(r.camera1) || !SaneViewPoint(r.camera2) ||
      !IsStorableReal(r.originX) || !IsStorableReal(r.originY) || !IsStorableReal(r.zoom) ||
      !IsStorableReal(r.cameraValue)) {
    return false;
  }
  r.scaleIndex = GetI16(p, kViewImageScaleIndexAt);
  r.addr = GetAddress(p, kViewImageAddrAt);
  r.next = GetAddress(p, kViewImageNextAt);
  r.prev = GetAddress(p, kViewImagePrevAt);
  r.store = &DrawingStore();
  // Any nonzero byte counts as on, here and for the other switches.
  r.fitted = p[kViewImageFittedAt] != 0;
  r.perspectiveOn = p[kViewImagePerspectiveOnAt] != 0;
  // The effective matrix and its inverse are the program's own: rebuilt, never taken.
  r.effective = r.perspectiveOn ? r.perspective : r.parallel;
  // A matrix that cannot be inverted does not refuse the image: the identity stands in, and the
  // inverse then does not undo the effective matrix.
  if (!InvertMatrix(r.effective, r.inverse)) r.inverse = IdentityMatrix;
  r.layerHead = GetAddress(p, kViewImageLayerHeadAt);
  r.layerTail = GetAddress(p, kViewImageLayerTailAt);
  r.currentLayer = GetAddress(p, kViewImageCurrentLayerAt);
  r.boxOn = p[kViewImageBoxOnAt] != 0;
  r.flag2 = p[kViewImageFlag2At] != 0;
  r.flag3 = p[kViewImageFlag3At] != 0;
  view = r;
  return true;
}

}  // namespace kv
