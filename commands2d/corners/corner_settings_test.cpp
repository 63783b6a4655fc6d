// The corner settings in the drawing's blob 40: defaults without it or with a blob of another
// length, values written and read back, and a write the full drawing refuses.
#include "commands2d/corners/corner_settings.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>

#include "commands2d/testing/construction_fixture.h"
#include "database/drawing/id_blobs.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"

namespace kv {
namespace {
namespace corner_settings_test {

class CornerSettingsTest : public testing::TConstructionFixture {
 protected:
  CornerSettingsTest() { Fresh(); }
  // Counts the logged message that a refused write leaves in the engine's calls.
  int NotStoredReports() {
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), "info 5041"));
  }
};

void ExpectDefaults(const char* what) {
  EXPECT_EQ(FilletRadius(), 0) << what;
  EXPECT_TRUE(TrimAfterFillet()) << what;
  EXPECT_EQ(ChamferDistance1(), 0) << what;
  EXPECT_EQ(ChamferDistance2(), 0) << what;
}

TEST_F(CornerSettingsTest, DefaultsWithoutTheBlobOrWithOneOfAnotherLengthAndTheValuesKept) {
  ExpectDefaults("no blob");
  // One byte short of the 13 but stored under the right version, so only the length can turn it
  // away. Its bytes are non-zero, so decoding them by mistake would not pass for the defaults.
  const std::array<std::uint8_t, 12> shorter{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_TRUE(WriteIdBlob(kCornerSettingsBlob, kCornerSettingsVersion, shorter));
  ExpectDefaults("another length");
  // This first setter starts from the defaults, as the short blob cannot be read, and replaces it
  // with a full record.
  SetFilletRadius(250);
  SetTrimAfterFillet(false);
  SetChamferDistance1(30);
  // A negative distance comes back as given; nothing clamps it.
  SetChamferDistance2(-10);
  EXPECT_EQ(FilletRadius(), 250);
  EXPECT_FALSE(TrimAfterFillet());
  EXPECT_EQ(ChamferDistance1(), 30);
  EXPECT_EQ(ChamferDistance2(), -10);
  std::array<std::uint8_t, 13> stored{};
  EXPECT_TRUE(ReadIdBlobVersion(kCornerSettingsBlob, kCornerSettingsVersion, stored));
  EXPECT_EQ(NotStoredReports(), 0);
}

TEST_F(CornerSettingsTest, AWriteTheFullDrawingRefusesKeepsTheValueForTheRunAndIsReportedOnce) {
  ASSERT_TRUE(testing::FillStore(DrawingStore()));
  {
    // In force for both setters and gone before the reads below. The second setter starts from the
    // held record, so the radius of 40 is still there after the 12 is set.
    testing::TDiskFull full;
    SetFilletRadius(40);
    SetChamferDistance1(12);
  }
  EXPECT_EQ(FilletRadius(), 40);
  EXPECT_EQ(ChamferDistance1(), 12);
  // Two refused writes, one message.
  EXPECT_EQ(NotStoredReports(), 1);
  std::array<std::uint8_t, 13> stored{};
  // With no readable blob in the drawing, the 40 and 12 above can only have come from the held
  // copy.
  EXPECT_FALSE(ReadIdBlobVersion(kCornerSettingsBlob, kCornerSettingsVersion, stored));
}

}  // namespace corner_settings_test
}  // namespace
}  // namespace kv
