// The view image byte for byte, the matrices a macro cannot forge, and the images it refuses.
#include "macro/records/view_image.h"

#include <gtest/gtest.h>

#include <limits>

#include "database/store/stored_bytes.h"
#include "database/testing/store_fixture.h"

namespace kv {
namespace view_image_test {
namespace {

// The fields get differing values, so that two swapped offsets would show in the byte checks. The
// previous address and the perspective switch are not set here and keep what InitViewRecord gives
// them.
TViewRecord SampleView() {
  TViewRecord v;
  InitViewRecord(v);
  v.addr = {3, 64};
  v.next = {4, 96};
  v.kind = 3;
  // Indices 0, 5, 10 and 15 form the diagonal, so this is twice the identity and its inverse has
  // 0.5 at element 0.
  for (int i = 0; i < 16; ++i) v.parallel.m[i] = (i % 5 == 0) ? 2.0f : 0.0f;
  v.perspective.m[0] = v.perspective.m[5] = v.perspective.m[10] = v.perspective.m[15] = 1;
  // Element 11 is 0 in the parallel matrix, so this value tells which of the two became the
  // effective one.
  v.perspective.m[11] = -0.25f;
  v.fitted = true;
  v.name = "PLAN2";
  v.boxMin = {1, 2, 3};
  v.boxMax = {4, 5, 6};
  v.originX = 10;
  v.originY = 20;
  v.zoom = 0.5f;
  v.scaleIndex = 7;
  v.camera1 = {7, 8, 9};
  v.camera2 = {10, 11, 12};
  v.cameraValue = 384;
  v.layerHead = {5, 32};
  v.currentLayer = {6, 0};
  v.boxOn = true;
  v.flag3 = true;
  return v;
}

// The offsets are plain numbers here, not the header's constants: a constant moved by mistake
// fails the test instead of moving it along.
TEST(ViewImage, FieldsSitWhereMacrosReadThem) {
  testing::TStoreFixture f;
  const TViewRecord v = SampleView();
  TViewImageBytes image;
  EncodeViewImage(v, image);
  EXPECT_EQ(GetI16(image, 0), 3);
  EXPECT_EQ(GetI16(image, 2), 64);
  EXPECT_EQ(GetU32(image, 4), 0u);  // no store pointer crosses into a macro
  EXPECT_EQ(GetI16(image, 8), 4);
  EXPECT_EQ(GetI16(image, 12), -1);
  EXPECT_EQ(GetI16(image, 16), 3);
  EXPECT_EQ(GetF32(image, 18), 2.0f);
  // Element 11 of the perspective matrix: 82 + 44 = 126.
  EXPECT_EQ(GetF32(image, 82 + 4 * 11), -0.25f);
  EXPECT_EQ(image[274], 1);
  EXPECT_EQ(image[275], 0);
  EXPECT_EQ(image[276], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 277), 5), "PLAN2");
  EXPECT_EQ(GetF32(image, 286), 1);
  // The z of the upper corner, 298 + 8; in the same way 344 below is the z of the eye point, 336 +
  // 8.
  EXPECT_EQ(GetF32(image, 306), 6);
  EXPECT_EQ(GetF32(image, 310), 10);
  EXPECT_EQ(GetF32(image, 314), 20);
  EXPECT_EQ(GetF32(image, 318), 0.5f);
  EXPECT_EQ(GetI16(image, 322), 7);
  EXPECT_EQ(GetF32(image, 324), 7);
  EXPECT_EQ(GetF32(image, 344), 12);
  EXPECT_EQ(GetF32(image, 348), 384);
  EXPECT_EQ(GetI16(image, 352), 5);
  EXPECT_EQ(GetI16(image, 360), 6);
  EXPECT_EQ(image[364], 1);
  EXPECT_EQ(image[365], 0);
  EXPECT_EQ(image[366], 1);

  TViewRecord back;
  InitViewRecord(back);
  ASSERT_TRUE(DecodeViewImage(image, back));
  EXPECT_TRUE(SameAddress(back.next, v.next));
  EXPECT_EQ(back.name, "PLAN2");
  EXPECT_EQ(back.scaleIndex, 7);
  EXPECT_EQ(back.camera2.y, 11);
  EXPECT_TRUE(back.fitted && back.boxOn && !back.flag2 && back.flag3);
}

// The effective matrix and its inverse are rebuilt from the stored matrices, whatever the macro
// left in their bytes.
TEST(ViewImage, TheProgramsOwnMatricesAreRebuiltOnReading) {
  testing::TStoreFixture f;
  TViewRecord v = SampleView();
  TViewImageBytes image;
  EncodeViewImage(v, image);
  // Overwrites 146 to 273, the 32 reals of both matrices. 99 is an ordinary finite value, so the
  // image must still be accepted.
  for (int at = 146; at < 274; at += 4) PutF32(image, at, 99.0f);
  TViewRecord back;
  ASSERT_TRUE(DecodeViewImage(image, back));
  EXPECT_EQ(back.effective.m[0], 2.0f);  // the parallel matrix: the perspective switch is off
  EXPECT_FLOAT_EQ(back.inverse.m[0], 0.5f);
  // Only the switch byte changes, so the other result below comes from choosing the perspective
  // matrix.
  image[275] = 1;
  ASSERT_TRUE(DecodeViewImage(image, back));
  EXPECT_EQ(back.effective.m[11], -0.25f);
}

// Each case spoils one value of an otherwise good image, so the refusal must come from that value.
// Offset 102 is element 5 of the perspective matrix (82 + 20) and 290 is the y of the lower box
// corner.
TEST(ViewImage, KindsNamesAndRealsOutsideTheirRangeAreRefused) {
  testing::TStoreFixture f;
  struct Case {
    int at;
    int kind;  // 0 a real, 1 an i16, 2 a byte
    float value;
  } const cases[] = {
      {16, 1, 9},  {16, 1, -1}, {276, 2, 9}, {18, 0, std::numeric_limits<float>::quiet_NaN()},
      {102, 0, std::numeric_limits<float>::infinity()}, {290, 0, 1e30f}, {318, 0, 1e30f}, {348, 0, -1e30f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    TViewImageBytes image;
    EncodeViewImage(SampleView(), image);
    if (c.kind == 0) PutF32(image, c.at, c.value);
    if (c.kind == 1) PutI16(image, c.at, static_cast<int>(c.value));
    if (c.kind == 2) image[c.at] = static_cast<std::uint8_t>(c.value);
    TViewRecord back;
    InitViewRecord(back);
    // The image carries 7, so a 3 found after the call shows that the refused image did not reach
    // this field.
    back.scaleIndex = 3;
    EXPECT_FALSE(DecodeViewImage(image, back));
    EXPECT_EQ(back.scaleIndex, 3);
  }
}

}  // namespace
}  // namespace view_image_test
}  // namespace kv
