// The wall dimensioning settings as a drawing keeps them: the defaults of a drawing without them,
// blobs 1 to 3 and blob 20 falling back apart, and what is written read back byte for byte.
#include "annotation/wall_dimensions/wall_dim_defaults.h"

#include <gtest/gtest.h>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/id_blobs.h"
#include "database/testing/drawing_fixture.h"

namespace kv {
namespace {

namespace at = wall_dim_at;

struct WallDimDefaultsTest : ::testing::Test {
  testing::TDrawingFixture drawing_;
  WallDimDefaultsTest() { DrawingSettings().SetReal(settings_at::kDimTextSize, 8); }
};

TEST_F(WallDimDefaultsTest, ADrawingWithoutThemStartsWithEveryRowAndOpeningKindOn) {
  TWallDimDefaults d;
  d.bytes.fill(0xAB);
  EXPECT_FALSE(ReadWallDimDefaults(d));
  for (int flag : {at::kPartsRow, at::kInnerRow, at::kOuterRow, at::kPartsNearer, at::kSillTexts, at::kAlongWall,
                   at::kDimension12, at::kDimension3, at::kDimensionRecesses, at::kSill3AtBottom, at::kSill12AtBottom,
                   at::kRecessTexts})
    EXPECT_EQ(d.bytes[flag], 255) << flag;
  for (int flag : {at::kPickPosition, at::kOpeningMiddles, at::kFixedGap, at::kAlignBit7, at::kMidBit4})
    EXPECT_EQ(d.bytes[flag], 0) << flag;
  for (int distance : {at::kFirstDistance, at::kSecondDistance, at::kOuterDistance}) EXPECT_EQ(d.Real(distance), 40);
  EXPECT_EQ(d.Real(at::kFirstSingle), 1.0f);
  EXPECT_EQ(d.Real(at::kTextSizeCopy1), 8);
  EXPECT_EQ(d.Short(at::kDirectionMode), kWallDimRowsAtAngle);
  EXPECT_EQ(d.Short(at::kSillColour), 10);
  EXPECT_EQ(d.Short(at::kRecessColour), 15);
  // The prefixes are the message texts, cut to their fields ("{3032}" in the tests).
  EXPECT_EQ(d.RecessPrefix(0), "{3032}");
  EXPECT_EQ(d.RecessPrefix(6), "{3038}");
  EXPECT_EQ(d.String(at::kFloorSuffix, 11), "{3039}");
  EXPECT_EQ(d.String(at::kSillPrefix, 8), "{3031}");
  EXPECT_EQ(d.Real(at::kExtensionGap), 0);
}

TEST_F(WallDimDefaultsTest, WrittenSettingsComeBackAndBlob20FallsBackAlone) {
  TWallDimDefaults d;
  ReadWallDimDefaults(d);
  d.SetFlag(at::kInnerRow, false);
  d.SetReal(at::kSecondDistance, 123.5f);
  d.SetRecessPrefix(3, "ABCDEFGHIJ");  // cut to 7
  d.SetFlag(at::kAlignBit7, true);
  d.SetReal(at::kExtensionGap, 2.5f);
  d.bytes[186] = 7;  // not read by the command, carried through
  ASSERT_TRUE(WriteWallDimDefaults(d));

  TWallDimDefaults back;
  EXPECT_TRUE(ReadWallDimDefaults(back));
  EXPECT_EQ(back.bytes, d.bytes);
  EXPECT_EQ(back.RecessPrefix(3), "ABCDEFG");

  // Blob 20 of another version: bytes 184 on take their defaults, the rest stays.
  TIdBlob<20> other{};
  ASSERT_TRUE(WriteIdBlob(20, 2, other));
  TWallDimDefaults mixed;
  EXPECT_FALSE(ReadWallDimDefaults(mixed));
  EXPECT_FALSE(mixed.Flag(at::kInnerRow));
  EXPECT_EQ(mixed.Real(at::kSecondDistance), 123.5f);
  EXPECT_FALSE(mixed.Flag(at::kAlignBit7));
  EXPECT_EQ(mixed.Real(at::kExtensionGap), 0);
  EXPECT_EQ(mixed.bytes[186], 0);
}

}  // namespace
}  // namespace kv
