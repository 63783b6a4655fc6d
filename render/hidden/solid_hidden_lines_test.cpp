// Hidden lines of the 3D primitives through the hidden-line menu, in a parallel view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/records/holes.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"
#include "render/hidden/hidden_line_modes.h"
#include "render/hidden/hidden_line_run.h"
#include "render/hidden/hidden_line_settings.h"
#include "render/render_services.h"
#include "render/views/view_builders.h"

namespace kv {
namespace {

constexpr std::int16_t kSolidHlF1 = 315, kSolidHlShiftF10 = 349;

// Each test builds its solids in a fresh drawing and reads the number of lines found back through
// the global HiddenLineSeams. The constructor and the destructor both reset these seams, and the
// destructor also clears the outline switch, so neither a count nor the switch set by the cylinder
// test reaches the next test.
class SolidHiddenLines : public ::testing::Test {
 protected:
  SolidHiddenLines() : h(800, 600) {
    DefaultViewState(ViewState());
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
    ZoomTable().SetStep(9);
    // The origin is worked out from the current factor, so the factor has to be set first. 400 and
    // 300 are half of the harness's 800 by 600 pixels, which puts the drawing's origin in the
    // middle of the window.
    ZoomTable().SetCurrentFactor(ZoomTable().Factor(9));
    ZoomTable().SetOrigin(-400 / ZoomTable().CurrentFactor(), -300 / ZoomTable().CurrentFactor());
    UpdateViewWindow();
    InstallRenderServices();
    RegisterRenderModes();
    HiddenLineSeams() = THiddenLineSeams{};
    THiddenLineSettingsView(ViewState()).SetLineOptions(kLineMerge);
  }
  ~SolidHiddenLines() override {
    HiddenLineSeams() = THiddenLineSeams{};
    Sys().outlineSwitch = 0;
  }
  // A failed ASSERT leaves only this helper; the test itself runs on and then fails on its line
  // count as well.
  static void Add(TEntityRecord& e) { ASSERT_TRUE(AddEntity(e, DrawingState().style, DrawingSettings().CurrentLayer())); }
  static std::vector<TEntityRecord> ResultLines() {
    std::vector<TEntityRecord> lines;
    TLayerRecord layer;
    if (!ReadLayer(DrawingState().lastLayer, layer)) return lines;
    TEntityRecord e;
    for (TEntityAddress a = layer.first; !IsNilAddress(a) && ReadEntity(e, a); a = e.next) lines.push_back(e);
    return lines;
  }
  // The keys are queued before the mode starts, since the run takes its input from the harness.
  // The message check does not stop the test, so the count is returned even when it fails.
  std::int32_t Run() {
    h.Keys({kSolidHlF1});
    h.Key(kSolidHlShiftF10);
    h.Run(kHiddenLineMenuMode);
    EXPECT_EQ(HiddenLineSeams().lastMessage, 5005);
    return HiddenLineSeams().lastFound;
  }
  testing::TDisplayHarness h;
};

TEST_F(SolidHiddenLines, ASkewBoxShowsNineEdges) {
  TEntityRecord box;
  box.type = TEntityType::skewbox;
  box.spnt1 = {0, 0, 0};
  box.spnt2 = {100, 0, 0};
  box.spnt3 = {0, 100, 0};
  box.spnt4 = {0, 0, 100};
  Add(box);
  SetIsometricView();
  // A cube has 12 edges; from an isometric viewpoint the three that meet at the far corner are
  // hidden, which leaves 9.
  EXPECT_EQ(Run(), 9);
}

TEST_F(SolidHiddenLines, AClosedCylinderInOutlineShowsSilhouettesAndRims) {
  TEntityRecord cylinder;
  cylinder.type = TEntityType::cylin3d;
  SetIdentity(cylinder.modmat);
  cylinder.rad = 50;
  cylinder.cylLen = 100;
  cylinder.division = 16;
  cylinder.bang = 0;
  cylinder.eang = static_cast<float>(2 * M_PI);
  cylinder.clos = true;
  Add(cylinder);
  SetIsometricView();
  // The same cylinder is run twice with only the outline switch changed, so the two counts can be
  // compared directly.
  const std::int32_t plain = Run();
  Sys().outlineSwitch = 1;
  const std::int32_t outline = Run();
  // Two silhouettes, the top rim whole and the front half of the bottom rim: fewer lines than
  // the facets' edges.
  EXPECT_GT(outline, 2);
  EXPECT_LT(outline, plain);
}

TEST_F(SolidHiddenLines, ASlabsHoleIsSeenThrough) {
  TEntityRecord slab;
  slab.type = TEntityType::slab3d;
  slab.npnts = 4;
  const TVec3 p[4] = {{0, 0, 0}, {200, 0, 0}, {200, 200, 0}, {0, 200, 0}};
  for (int i = 0; i < 4; ++i) {
    slab.poly[i] = p[i];
    slab.isln[i] = true;
  }
  slab.thick = {0, 0, 20};
  // The slab starts with an empty hole chain; the first run therefore counts the solid slab, and
  // the hole is added only after it.
  SetNilAddress(slab.firstHole);
  SetNilAddress(slab.lastHole);
  Add(slab);
  SetIsometricView();
  const std::int32_t solid = Run();
  TEntityRecord hole;
  hole.npnts = 4;
  const TVec3 q[4] = {{60, 60, 0}, {140, 60, 0}, {140, 140, 0}, {60, 140, 0}};
  for (int i = 0; i < 4; ++i) {
    hole.poly[i] = q[i];
    hole.isln[i] = true;
  }
  ASSERT_TRUE(AddHoleRecord(slab, hole));
  // The hole's top rim, its bottom rim where seen through and its far walls' verticals.
  EXPECT_GE(Run(), solid + 6);
}

}  // namespace
}  // namespace kv
