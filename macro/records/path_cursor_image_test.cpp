// The path cursor image byte for byte, and the images it refuses.
#include "macro/records/path_cursor_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "database/store/stored_bytes.h"
#include "database/testing/store_fixture.h"

namespace kv {
namespace path_cursor_image_test {
namespace {

// Reads the image at literal offsets instead of the header's constants, so a changed constant
// fails here. Each field has its own value, which makes two swapped fields show up.
TEST(PathCursorImage, FieldsSitWhereMacrosReadThem) {
  testing::TStoreFixture f;
  TPathCursor c;
  c.addr = {3, 64};
  c.next = {4, 96};
  SetNilAddress(c.prev);
  c.kind = kSegmentArc;
  c.last = true;
  c.tag = -7;
  c.bulge = 0.5f;
  c.pnt = {1, 2, 3};
  c.nextPnt = {4, 5, 6};
  TPathCursorImageBytes image;
  EncodePathCursorImage(c, image);
  EXPECT_EQ(GetI16(image, 0), 3);
  EXPECT_EQ(GetI16(image, 2), 64);
  EXPECT_EQ(GetU32(image, 4), 0u);  // no store pointer crosses into a macro
  EXPECT_EQ(GetI16(image, 8), 4);
  EXPECT_EQ(GetI16(image, 10), 96);
  // A nil address has -1 as its block, so a missing neighbour differs from block 0.
  EXPECT_EQ(GetI16(image, 12), -1);
  EXPECT_EQ(image[16], 1);
  EXPECT_EQ(image[17], 1);
  EXPECT_EQ(GetI16(image, 18), -7);
  EXPECT_EQ(GetF32(image, 20), 0.5f);
  EXPECT_EQ(GetF32(image, 24), 1);
  // The z of the point, 8 bytes past its start at 24. The following point's z at 44 fills the last
  // four of the 48 bytes.
  EXPECT_EQ(GetF32(image, 32), 3);
  EXPECT_EQ(GetF32(image, 36), 4);
  EXPECT_EQ(GetF32(image, 44), 6);
  TPathCursor back;
  ASSERT_TRUE(DecodePathCursorImage(image, back));
  EXPECT_TRUE(SameAddress(back.next, c.next));
  EXPECT_EQ(back.tag, -7);
  EXPECT_EQ(back.nextPnt.y, 5);
}

TEST(PathCursorImage, UnknownKindsAndUnstorableRealsAreRefused) {
  testing::TStoreFixture f;
  TPathCursor c;
  InitPathCursor(c);
  // Offset 20 is the bulge, 24 the point's x and 40 the following point's y. The last value is
  // finite but far beyond the 2^41 limit, so a check for finite values alone would let it through.
  struct Case {
    int at;
    float value;
  } const cases[] = {{20, std::numeric_limits<float>::quiet_NaN()},
                     {24, std::numeric_limits<float>::infinity()},
                     {40, 1e30f}};
  for (const Case& k : cases) {
    TPathCursorImageBytes image;
    EncodePathCursorImage(c, image);
    PutF32(image, k.at, k.value);
    TPathCursor out;
    // A marker that must survive the refused decode.
    out.tag = 42;
    EXPECT_FALSE(DecodePathCursorImage(image, out)) << k.at;
    EXPECT_EQ(out.tag, 42);
  }
  TPathCursorImageBytes image;
  EncodePathCursorImage(c, image);
  // The first value past the arc kind; the rest of the image stays as encoded.
  image[16] = 2;
  TPathCursor out;
  EXPECT_FALSE(DecodePathCursorImage(image, out));
}

}  // namespace
}  // namespace path_cursor_image_test
}  // namespace kv
