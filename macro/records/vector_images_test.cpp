// The vector, matrix and point polygon images byte for byte, and the polygon counts they refuse.
#include "macro/records/vector_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "database/store/stored_bytes.h"

namespace kv {
namespace vector_images_test {
namespace {

TEST(VectorImages, VectorAndMatrixFieldsSitWhereMacrosReadThem) {
  TVec3ImageBytes v;
  EncodeVec3Image(TVec3{1.5f, -2.0f, 3.25f}, v);
  EXPECT_EQ(GetF32(v, 0), 1.5f);
  EXPECT_EQ(GetF32(v, 4), -2.0f);
  EXPECT_EQ(GetF32(v, 8), 3.25f);
  EXPECT_EQ(v[3], 0x3f);  // little-endian: 1.5f is 0x3fc00000
  EXPECT_EQ(v[2], 0xc0);

  TMat4 m{};
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
  TMat4ImageBytes image;
  EncodeMat4Image(m, image);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(GetF32(image, 4 * i), i + 1) << i;
  EXPECT_EQ(GetF32(image, kMat4TranslationAt), 13.0f);  // the translation row starts with m12
  const TMat4 back = DecodeMat4Image(image);
  EXPECT_EQ(std::memcmp(back.m, m.m, sizeof m.m), 0);

  // A macro's value comes back bit for bit, whatever it holds.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EncodeVec3Image(TVec3{nan, -0.0f, std::numeric_limits<float>::infinity()}, v);
  const TVec3 w = DecodeVec3Image(v);
  EXPECT_NE(w.x, w.x);
  EXPECT_TRUE(std::signbit(w.y));
  EXPECT_EQ(w.z, std::numeric_limits<float>::infinity());
}

TEST(VectorImages, PolygonKeepsItsCountWithinThirtySixPoints) {
  TVec3 points[kPointPolygonCapacity];
  for (int i = 0; i < kPointPolygonCapacity; ++i) points[i] = TVec3{float(i), float(2 * i), float(-i)};
  TPointPolygonImageBytes image;
  std::memset(image, 0xAB, sizeof image);
  ASSERT_TRUE(EncodePointPolygonImage(points, 3, image));
  EXPECT_EQ(GetF32(image, 24), 2.0f);  // point 2's x
  EXPECT_EQ(GetF32(image, 28), 4.0f);
  EXPECT_EQ(image[36], 0xAB);  // the slots past the count keep what the macro had there
  ASSERT_TRUE(EncodePointPolygonImage(points, 36, image));
  EXPECT_EQ(GetF32(image, 420), 35.0f);  // the last slot ends the 432 bytes
  EXPECT_EQ(GetF32(image, 428), -35.0f);

  TVec3 back[kPointPolygonCapacity] = {};
  ASSERT_TRUE(DecodePointPolygonImage(image, 36, back));
  EXPECT_TRUE(back[35] == points[35]);

  for (const std::int32_t count : {0, -1, 37, std::numeric_limits<std::int32_t>::min()}) {
    TPointPolygonImageBytes untouched;
    std::memcpy(untouched, image, sizeof image);
    EXPECT_FALSE(EncodePointPolygonImage(points, count, image)) << count;
    EXPECT_EQ(std::memcmp(untouched, image, sizeof image), 0) << count;
    TVec3 out{7, 7, 7};
    EXPECT_FALSE(DecodePointPolygonImage(image, count, &out)) << count;
    EXPECT_TRUE(out == (TVec3{7, 7, 7}));
  }
}

}  // namespace
}  // namespace vector_images_test
}  // namespace kv
