#pragma once
// The named view as compiled macros hold it in their memory: 368 bytes, little-endian, written and
// read field by field:
//   0 own address, 4 store (0, never read), 8 next, 12 previous (addresses),
//   16 kind (i16, 0..8),
//   18 the parallel (model) matrix, 82 the perspective matrix (16 x f32 each),
//   146 the effective matrix and 210 its inverse: written as the program holds them, rebuilt from
//       the two stored matrices and the perspective switch on reading,
//   274 fitted-distance flag, 275 perspective switch (bytes),
//   276 name (length byte and 8 characters), 285 spare,
//   286 section box lower corner, 298 upper corner (3 x f32 each),
//   310 window origin x, 314 y, 318 zoom (f32), 322 scale index (i16),
//   324 reference point, 336 eye point (3 x f32 each), 348 distance (f32),
//   352 layer-set head, 356 layer-set tail, 360 current layer (addresses),
//   364 section-box switch, 365 and 366 the two further flags (bytes), 367 spare.
// An image is taken in only when it reads back sane: a kind of 0..8, a name of at most 8
// characters and every real finite and of a magnitude the drawing may store.
#include <cstdint>

#include "database/drawing/named_views.h"

namespace kv {

inline constexpr int kViewImageSize = 368;
inline constexpr int kViewImageAddrAt = 0;
inline constexpr int kViewImageStoreAt = 4;
inline constexpr int kViewImageNextAt = 8;
inline constexpr int kViewImagePrevAt = 12;
inline constexpr int kViewImageKindAt = 16;
inline constexpr int kViewImageParallelAt = 18;
inline constexpr int kViewImagePerspectiveAt = 82;
inline constexpr int kViewImageEffectiveAt = 146;
inline constexpr int kViewImageInverseAt = 210;
inline constexpr int kViewImageFittedAt = 274;
inline constexpr int kViewImagePerspectiveOnAt = 275;
inline constexpr int kViewImageNameAt = 276;
inline constexpr int kViewImageBoxMinAt = 286;
inline constexpr int kViewImageBoxMaxAt = 298;
inline constexpr int kViewImageOriginXAt = 310;
inline constexpr int kViewImageOriginYAt = 314;
inline constexpr int kViewImageZoomAt = 318;
inline constexpr int kViewImageScaleIndexAt = 322;
inline constexpr int kViewImageReferenceAt = 324;
inline constexpr int kViewImageEyeAt = 336;
inline constexpr int kViewImageDistanceAt = 348;
inline constexpr int kViewImageLayerHeadAt = 352;
inline constexpr int kViewImageLayerTailAt = 356;
inline constexpr int kViewImageCurrentLayerAt = 360;
inline constexpr int kViewImageBoxOnAt = 364;
inline constexpr int kViewImageFlag2At = 365;
inline constexpr int kViewImageFlag3At = 366;
static_assert(kViewImageParallelAt + 64 == kViewImagePerspectiveAt && kViewImageInverseAt + 64 == kViewImageFittedAt,
              "four matrices of 64 bytes");
static_assert(kViewImageNameAt + 1 + kViewNameLength + 1 == kViewImageBoxMinAt, "the name's 9 bytes and a spare");
static_assert(kViewImageDistanceAt + 4 == kViewImageLayerHeadAt, "the set-up values end before the layer set");
static_assert(kViewImageFlag3At + 2 == kViewImageSize, "the view image is 368 bytes");

using TViewImageBytes = std::uint8_t[kViewImageSize];

void EncodeViewImage(const TViewRecord& view, TViewImageBytes& image);
// False, with the record untouched, for an image that is not sane. The record's store is the
// drawing's.
bool DecodeViewImage(const TViewImageBytes& image, TViewRecord& view);

}  // namespace kv
