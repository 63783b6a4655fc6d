#include "display/pipeline/display_context.h"

#include <gtest/gtest.h>

#include "database/drawing/drawing_state.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

struct DisplayContextTest : ::testing::Test {
  testing::FreshContext fresh;
  DisplayContextTest() {
    TViewState& v = ViewState();
    v.SetShort(2, 1);     // a parallel view
    v.SetShort(4, 24);    // curve segments
    v.SetByte(11, 1);     // characteristic points
    v.SetShort(634, 6);   // both section planes
    v.SetReal(664, -1);   // lower height
    v.SetReal(668, 3);    // upper height
    v.SetShort(688, 9);   // wall flags
    TDrawingSettings& d = DrawingSettings();
    d.SetByte(264, 1);  // width copies
    d.SetByte(100, 1);  // overshoot
    d.SetByte(222, 1);  // line types
    d.SetByte(262, 1);  // texts drawn as texts
    d.SetShort(730, 4);
    TViewWindow& w = ViewWindow();
    w.xmin = 10;
    w.ymin = 20;
    w.xmax = 110;
    w.ymax = 70;
    w.pixelSizeX = 0.25f;
    w.listXmin = -40;
    w.listXmax = 160;
  }
};

TEST_F(DisplayContextTest, TheCommonBodyReadsTheViewTheSettingsAndTheWindow) {
  TDisplayContext c;
  InitDisplayContext(c);
  EXPECT_EQ(c.projKind, 1);
  EXPECT_EQ(c.curveSegs, 24);
  EXPECT_EQ(c.symDepthLimit, 5);
  EXPECT_EQ(c.maxSegs, 36);
  EXPECT_EQ(c.minSymbolPix, 4);
  EXPECT_EQ(c.widthCopies, 1);
  EXPECT_EQ(c.textBoxes, 0);
  EXPECT_FLOAT_EQ(c.pixelSize, 0.25f);
  EXPECT_FLOAT_EQ(c.widthStep, 0.25f);
  EXPECT_FLOAT_EQ(c.viewMax.x, 110);
  EXPECT_FLOAT_EQ(c.xrefFactor, 384.0f);
  EXPECT_EQ(c.sectionFlags, 0);
  EXPECT_EQ(c.viewMatrix.m[0], 1);  // the view's matrix, the identity at first
}

TEST_F(DisplayContextTest, EachVariantChangesWhatItsWalkNeeds) {
  TDisplayContext screen, echo, pick, select, bounds, plot;
  InitScreenDisplayContext(screen);
  EXPECT_EQ(screen.kind, TDisplayContextKind::screen);
  EXPECT_EQ(screen.screenTarget, 1);
  EXPECT_EQ(screen.wallFlags, 9);
  EXPECT_EQ(screen.sectionFlags, 6);  // the section planes over the view window
  EXPECT_FLOAT_EQ(screen.cutMin.x, 10);
  EXPECT_FLOAT_EQ(screen.cutMin.z, -1);
  EXPECT_FLOAT_EQ(screen.cutMax.z, 3);
  Sys().displayListMode = 2;
  InitScreenDisplayContext(screen);
  EXPECT_FLOAT_EQ(screen.viewMax.x, 160);  // the recording window with the display list

  Sys().echoThinLines = 1;
  InitEchoDisplayContext(echo);
  EXPECT_EQ(echo.projKind, 0);
  EXPECT_EQ(echo.thinLines, 1);
  EXPECT_EQ(echo.widthCopies + echo.overshoot + echo.lineTypes, 0);
  EXPECT_EQ(echo.symbolBoxes, 1);
  EXPECT_FLOAT_EQ(echo.curveDensity, 0.75f);

  ViewState().SetByte(9, 1);  // symbols as wholes
  InitPickDisplayContext(pick);
  EXPECT_EQ(pick.probeFlag, 1);
  EXPECT_EQ(pick.symbolContents, 0);
  EXPECT_EQ(pick.directText, 0);
  EXPECT_EQ(InitSelectTestDisplayContext(select), 1);
  EXPECT_EQ(select.markCentres, 1);
  EXPECT_EQ(select.curveBodies, 0);

  InitBoundsDisplayContext(bounds);
  EXPECT_EQ(bounds.projKind, 0);
  EXPECT_EQ(bounds.curveSegs, 16);
  EXPECT_EQ(bounds.planShortcuts, 0);
  InitPlotDisplayContext(plot);
  EXPECT_EQ(plot.plotTarget, 1);
  EXPECT_EQ(plot.drawPoints, 0);
  EXPECT_EQ(plot.markPoints, 0);
  // Every walk that draws walls reads the view's wall switches, not only the screen's.
  for (const TDisplayContext* c : {&echo, &pick, &select, &bounds, &plot}) EXPECT_EQ(c->wallFlags, 9);
}

TEST_F(DisplayContextTest, TheExplodeContextHandsEveryPieceToItsCallerOnce) {
  TDisplayContext c;
  InitExplodeDisplayContext(c);
  EXPECT_EQ(c.kind, TDisplayContextKind::plain);
  EXPECT_EQ(c.curveSegs, 24);  // the view's own division
  EXPECT_EQ(c.overshoot, 1);   // what the drawing settings give stays
  EXPECT_EQ(c.widthCopies + c.lineTypes + c.directText + c.planShortcuts, 0);
}

TEST(DisplayContextFilter, OnlyFilteredColoursPassWhileTheFilterIsOn) {
  TDisplayContext c;
  EXPECT_TRUE(ColourPassesFilter(c, 300));
  c.colourFilterOn = 1;
  c.colourFilter[1] = 1u << 2;  // colour 18
  EXPECT_TRUE(ColourPassesFilter(c, 18));
  EXPECT_FALSE(ColourPassesFilter(c, 17));
  EXPECT_FALSE(ColourPassesFilter(c, 300));
}

}  // namespace
}  // namespace kv
