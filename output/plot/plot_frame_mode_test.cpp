#include "output/plot/plot_frame_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/display_services.h"
#include "engine/feedback/cursor.h"
#include "engine/testing/echo_draw_fake.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "output/plot/raster_flags.h"
#include "output/print/print_settings.h"

namespace kv {
namespace {

using TFrameLines = std::vector<testing::FakeEchoDraw::TLine>;

class PlotFrameModeTest : public ::testing::Test {
 protected:
  PlotFrameModeTest() {
    RegisterDisplayGenerators();
    RegisterPlotFrameMode();
    Sys().plottersInConfig = 0;
    TDrawingSettings& d = DrawingSettings();
    // A 10 x 5 inch user paper at 1:1: 320 x 160 drawing units.
    d.SetPlotPaperIndex(0);
    d.SetUserPaperWidth(10);
    d.SetUserPaperLength(5);
    d.SetShort(settings_at::kZoomEntries, 18);
    ZoomTable().SetInverseScale(4, 1.0f);
    d.SetPlotScaleIndex(4);
    d.SetSheetColumns(1);
    d.SetSheetRows(1);
  }
  void Printable(float length, float width) {
    PrintState().PaperLength = length;
    PrintState().PaperWidth = width;
  }
  // The frame's lines (longer than the reference marker's strokes) the echo leaves at the point.
  TFrameLines Echo(float x, float y) {
    h.Run(kPlotFrameModeNumber);  // waits for the point with the echo filled
    screen.xorLines.clear();
    DrawPlotFrameEcho(TVec3{x, y, 0});
    TFrameLines lines;
    for (const auto& [x1, y1, x2, y2] : screen.Shown())
      if (std::hypot(x2 - x1, y2 - y1) > 20) lines.emplace_back(std::round(x1), std::round(y1), std::round(x2), std::round(y2));
    std::sort(lines.begin(), lines.end());
    h.Key(kBackKey);  // the frame stays where it was
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    return lines;
  }
  bool MarkerDrawn() const {
    for (const auto& [x1, y1, x2, y2] : screen.Shown())
      if (std::hypot(x2 - x1, y2 - y1) <= 20) return true;
    return false;
  }

  testing::TEngineHarness h;
  testing::FakeEchoDraw screen;
};

TEST_F(PlotFrameModeTest, APointSetsTheOriginAndTheBackKeyKeepsIt) {
  Printable(320, 160);
  h.Point(100, 200);
  h.Run(kPlotFrameModeNumber);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FLOAT_EQ(DrawingSettings().PlotOriginX(), 100);
  EXPECT_FLOAT_EQ(DrawingSettings().PlotOriginY(), 200);
  EXPECT_EQ(Sys().echoKind, 0);
  h.Key(kBackKey);
  h.Run(kPlotFrameModeNumber);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FLOAT_EQ(DrawingSettings().PlotOriginX(), 100);
  EXPECT_FLOAT_EQ(DrawingSettings().PlotOriginY(), 200);
}

TEST_F(PlotFrameModeTest, EchoDrawsTheFramesAndTheGridOfSheets) {
  using L = testing::FakeEchoDraw::TLine;
  struct Case {
    std::int16_t columns, rows;
    float printableLength, printableWidth;
    bool marker;
    TFrameLines lines;
  } cases[] = {
      // One sheet, printable area as the paper within a millimetre (a user paper of 1066.8 mm
      // reaches the frame as 1066 mm): one rectangle and the marker.
      {1, 1, 321.01f, 158.99f, true, {L(-160, -80, -160, 80), L(-160, -80, 160, -80), L(-160, 80, 160, 80), L(160, -80, 160, 80)}},
      // Two columns on a paper without a smaller printable area: the grid in the one rectangle.
      {2, 1, 320, 160, false,
       {L(-160, -80, -160, 80), L(-160, -80, 160, -80), L(-160, 80, 160, 80), L(0, -80, 0, 80), L(160, -80, 160, 80)}},
      // A smaller printable area: both rectangles, the row line in the inner one.
      {1, 2, 300, 140, false,
       {L(-160, -80, -160, 80), L(-160, -80, 160, -80), L(-160, 80, 160, 80), L(-150, -70, -150, 70),
        L(-150, -70, 150, -70), L(-150, 0, 150, 0), L(-150, 70, 150, 70), L(150, -70, 150, 70), L(160, -80, 160, 80)}},
  };
  for (const Case& c : cases) {
    DrawingSettings().SetSheetColumns(c.columns);
    DrawingSettings().SetSheetRows(c.rows);
    Printable(c.printableLength, c.printableWidth);
    TFrameLines expected = c.lines;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Echo(0, 0), expected) << c.columns << "x" << c.rows;
    screen.xorLines.clear();
    DrawPlotFrameEcho(TVec3{0, 0, 0});
    EXPECT_EQ(MarkerDrawn(), c.marker) << c.columns << "x" << c.rows;
  }
}

TEST_F(PlotFrameModeTest, TheLayoutRotationTurnsTheFrameUnlessRasterOutputIsOn) {
  Printable(320, 160);
  DrawingSettings().SetLayoutRotated(true);
  DrawingSettings().SetLayoutRotation(static_cast<float>(M_PI / 2));
  const TFrameLines turned = Echo(0, 0);
  ASSERT_EQ(turned.size(), 4u);
  EXPECT_EQ(std::get<0>(turned.front()), -80);  // the long side now runs along y
  SetRasterPlot();
  SetRasterResolution(32);  // the same extents as the plot scale gives
  const TFrameLines raster = Echo(0, 0);
  ASSERT_EQ(raster.size(), 4u);
  EXPECT_EQ(std::get<0>(raster.front()), -160);
}

}  // namespace
}  // namespace kv
