/*
 * Checks, through a display that records what it is given, that a point marker reaches the display
 * with its point and mode while the store's used size stays the same.
 */
#include "walls/core/wall_edits.h"

#include <gtest/gtest.h>

#include "database/store/record_store.h"
#include "foundation/testing/port_fake.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

// Keeps just the last record and mode, enough here because DrawPointMarker makes one DrawEntity
// call.
class TMarkerDisplay final : public testing::TPortFake<TEditDisplayPort> {
 public:
  void BeginDeviceDraw() override {}
  void EndDeviceDraw() override {}
  void DrawEntity(const TEntityRecord& record, int mode) override {
    drawn = record;
    drawnMode = mode;
  }
  void FormatFileErrorText(std::int32_t, std::string_view) override {}
  void ReportEntityError(std::int16_t, TEntityType) override {}
  TEntityRecord drawn;
  int drawnMode = -1;
};

// The marker of a point is a point entity at it, drawn or erased as asked, and nothing is stored.
TEST(WallEdits, APointMarkerIsDrawnAndNeverStored) {
  testing::TWallFixture d;
  TMarkerDisplay display;
  // Taken after the fixture is set up, so what the fixture itself stores does not count.
  const auto used = DrawingStore().UsedTotal;
  for (const int mode : {kDrawDraw, kDrawErase}) {
    DrawPointMarker({12, -3, 40}, mode);
    EXPECT_EQ(display.drawn.type, TEntityType::pt);
    EXPECT_EQ(display.drawn.mrkpnt.x, 12);
    EXPECT_EQ(display.drawn.mrkpnt.y, -3);
    EXPECT_EQ(display.drawn.mrkpnt.z, 40);
    EXPECT_EQ(display.drawnMode, mode);
  }
  EXPECT_EQ(DrawingStore().UsedTotal, used);
}

}  // namespace
}  // namespace kv
