/*
 * Checks the zoom table's scales, fitting, centring and view history against a window of fixed
 * size and device values set by each test. Expected numbers follow from 32 / N / correction for
 * the factor of 1:N. Several checks read the image at its raw offsets, so they hold the stored
 * format in place as well as the behaviour.
 */
#include "database/drawing/zoom_table.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/ports/display.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

class FakeWindow final : public TDrawingWindowPort {
 public:
  void DrawingWindowSize(int& w, int& h) override {
    w = 800;
    h = 600;
  }
  void UpdateViewWindow() override {}
};

// The constructor body runs once window_ exists and the destructor body before it is destroyed, so
// the installed port never points at a dead window.
class ZoomTableTest : public ::testing::Test {
 protected:
  ZoomTableTest() { InstallDrawingWindowPort(&window_); }
  ~ZoomTableTest() override { InstallDrawingWindowPort(nullptr); }
  testing::FreshContext context_;
  FakeWindow window_;
};

TEST_F(ZoomTableTest, ScalesFollowTheDevicesScaleCorrection) {
  Dev().scaleCorrect = 2;
  Dev().aspect = 1.25f;  // the pixel aspect is no part of a scale
  TZoomTable t;
  DefaultZoomTable(t);
  EXPECT_EQ(t.Step(), 8);
  EXPECT_EQ(t.InverseScale(8), 100);
  EXPECT_FLOAT_EQ(t.Factor(8), 32.0f / 100 / 2);
  EXPECT_EQ(t.CurrentFactor(), t.Factor(8));
  char label[kZoomLabelLength];
  // Step 8 is the eighth label, hence the offset of 7 labels. The characters carry no terminating
  // zero, so the string is built with an explicit length.
  t.Chars(zoom_at::kLabels + 7 * kZoomLabelLength, label, kZoomLabelLength);
  EXPECT_EQ(std::string(label, kZoomLabelLength), "1:100   ");

  // With a correction of 2, x = 4 gives the factor 4 / 2 and the inverse scale 32 / 4.
  SetZoomScale(t, 3, 4.0f);
  EXPECT_EQ(t.Factor(3), 2.0f);
  EXPECT_EQ(t.InverseScale(3), 8.0f);
  // Comparing the whole image shows that the refused calls changed no byte anywhere, not just at
  // step 3.
  const TZoomTable before = t;
  SetZoomScale(t, 19, 1.0f);
  SetZoomScale(t, 0, 1.0f);
  SetZoomScale(t, 3, 0.0f);
  EXPECT_EQ(std::memcmp(before.bytes, t.bytes, kZoomTableImageSize), 0);

  // Another screen: every factor follows, except one that is 0 and one without an inverse scale.
  t.SetFactor(5, 0);
  t.SetInverseScale(6, 0);
  const float sixth = t.Factor(6);
  Dev().scaleCorrect = 4;
  RecomputeZoomScales(t);
  EXPECT_FLOAT_EQ(t.Factor(8), 32.0f / 100 / 4);
  EXPECT_EQ(t.CurrentFactor(), t.Factor(8));
  EXPECT_EQ(t.Factor(5), 0.0f);
  EXPECT_EQ(t.Factor(6), sixth);
  Dev().scaleCorrect = 0;  // no correction known: 1
  RecomputeZoomScales(t);
  EXPECT_FLOAT_EQ(t.Factor(8), 0.32f);
}

TEST_F(ZoomTableTest, ZoomToFitTakesTheClosestStepThatShowsTheBoxAroundTheOldCentre) {
  Dev().aspect = 1;
  TZoomTable& t = ZoomTable();
  DefaultZoomTable(t);  // step 8, 1:100: the window shows 2500 x 1875 units
  // Step n shows 25 N x 18.75 N units: 1:200 is the first wider than 3000.
  ZoomToFit(3000, 1000);
  EXPECT_EQ(t.Step(), 9);
  EXPECT_FLOAT_EQ(t.CurrentFactor(), 0.16f);
  EXPECT_FLOAT_EQ(t.OriginX(), 1250 - 2500);
  EXPECT_FLOAT_EQ(t.OriginY(), 937.5f - 1875);
  // Even 1:50000 shows only 1,250,000 units across, so the walk runs out at the last step.
  ZoomToFit(1e9f, 1e9f);
  EXPECT_EQ(t.Step(), 18);
  // The zero ends the walk at step 4, although a window at that scale is far too small for the
  // box.
  t.SetInverseScale(4, 0);
  ZoomToFit(1e9f, 1e9f);
  EXPECT_EQ(t.Step(), 4);

  DefaultZoomTable(t);
  CentreViewAt(100, 50);
  EXPECT_FLOAT_EQ(t.OriginX(), 100 - 400 / 0.32f);
  EXPECT_FLOAT_EQ(t.OriginY(), 50 - 300 / 0.32f);
  t.SetCurrentFactor(0);  // nothing to divide by
  // The origin must stay where the previous centring left it.
  CentreViewAt(0, 0);
  EXPECT_FLOAT_EQ(t.OriginX(), 100 - 400 / 0.32f);
}

TEST_F(ZoomTableTest, HistoryKeepsFiveTableViewsNewestFirst) {
  TZoomTable table;
  table.PushViewHistory(0, 1, 1);  // a free zoom is not remembered
  EXPECT_EQ(table.HistoryCount(), 0);
  // The origins are derived from n, so a misplaced entry shows up in the raw reads below.
  for (std::int16_t n = 1; n <= 6; ++n) table.PushViewHistory(n, 10.0f * n, -n);
  ASSERT_EQ(table.HistoryCount(), 5);
  // The sixth push dropped the first view; the image holds the entries where the format puts them.
  EXPECT_EQ(table.Short(zoom_at::kHistory), 6);
  EXPECT_EQ(table.Real(zoom_at::kHistory + 2), 60.0f);
  EXPECT_EQ(table.Real(zoom_at::kHistory + 6), -6.0f);
  // The fifth and last entry, 4 x 10 bytes in, holds the second view.
  EXPECT_EQ(table.Short(zoom_at::kHistory + 40), 2);
  std::vector<std::int16_t> popped;
  TViewHistoryEntry entry;
  while (table.PopViewHistory(entry)) popped.push_back(entry.step);
  EXPECT_EQ(popped, (std::vector<std::int16_t>{6, 5, 4, 3, 2}));
  EXPECT_EQ(table.HistoryCount(), 0);
}

TEST_F(ZoomTableTest, HistoryCountFromTheFileIsBounded) {
  const struct {
    std::int16_t stored;
    int count;
  } cases[] = {{-3, 0}, {0, 0}, {3, 3}, {5, 5}, {200, 5}};
  for (const auto& c : cases) {
    TZoomTable table;
    // Sets the raw count directly, since pushing could never produce -3 or 200.
    table.SetShort(zoom_at::kHistoryCount, c.stored);
    EXPECT_EQ(table.HistoryCount(), c.count) << c.stored;
    TViewHistoryEntry entry;
    EXPECT_EQ(table.PopViewHistory(entry), c.count > 0) << c.stored;
    table.PushViewHistory(2, 0, 0);
    // One pop, if there was anything to take, then one push: 200 reads as 5, drops to 4 and
    // returns to 5, while -3 reads as 0 and ends at 1.
    EXPECT_EQ(table.HistoryCount(), std::min(std::max(c.count - (c.count > 0), 0) + 1, 5)) << c.stored;
  }
}

}  // namespace
}  // namespace kv
