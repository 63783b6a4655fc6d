// The 3D settings menu's display switches through the display: the control nets of the Bezier
// surfaces and the slabs' vertex marks come and go at once, drawn over what the screen holds
// without a repaint. KV_SHOT_DIR receives the pictures as PPM.
#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/modes/function_keys.h"
#include "model3d/commands/settings_3d_modes.h"
#include "model3d/commands/transform_modes.h"

namespace kv {
namespace {
namespace settings_3d_display_test {

constexpr int kWidth = 240, kHeight = 160;

int InkAt(const testing::TDeviceImage& bits, int x0, int x1, int y0, int y1) {
  return testing::DeviceInk(bits, kWidth, x0, x1, kHeight - 1 - y1, kHeight - 1 - y0);
}

void Prepare() {
  RegisterTransform3DModes();
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(0.1);
  UpdateViewWindow();
  TViewState& v = ViewState();
  v.SetSurfaceNetShown(false);
  v.SetSurfacePointsShown(false);
  v.SetWallSlabOption(false);
}

TEntityRecord AddTo(testing::TDisplayHarness& h, TEntityRecord r) {
  EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
  return r;
}

// The grid from (200, 200) to (1700, 1400) as in the surface command's own picture: net lines at
// x = 700 and 1200, the surface's own lines at x = 575, 950 and 1325.
TEST(Settings3DDisplay, TheNetKeyDrawsAndErasesTheControlNetsAlone) {
  testing::TDisplayHarness h(kWidth, kHeight);
  Prepare();
  TEntityRecord surface;
  InitEntityRecord(surface, TEntityType::bezsurf);
  surface.sdiv = surface.tdiv = 4;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) surface.bez[i][j] = MakeVec(200 + i * 500.0f, 200 + j * 400.0f, 0);
  AddTo(h, surface);
  h.Command(kSettings3DMode);
  h.Key(FunctionKeyCode(6));
  h.Run();
  ASSERT_TRUE(ViewState().SurfaceNetShown());
  const testing::TDeviceImage on = testing::DeviceImage(kWidth, kHeight);
  ASSERT_FALSE(on.empty());
  testing::WriteDeviceShot(on, kWidth, kHeight, "settings3d_net_on");
  EXPECT_GT(InkAt(on, 69, 71, 66, 74), 5);    // the net line at x = 700
  EXPECT_GT(InkAt(on, 119, 121, 66, 74), 5);  // and at x = 1200
  // Nothing else was drawn: the surface's own lines would come with a repaint.
  EXPECT_EQ(InkAt(on, 56, 58, 66, 74), 0);

  h.Key(FunctionKeyCode(6));
  h.Run();
  EXPECT_FALSE(ViewState().SurfaceNetShown());
  const testing::TDeviceImage off = testing::DeviceImage(kWidth, kHeight);
  testing::WriteDeviceShot(off, kWidth, kHeight, "settings3d_net_off");
  EXPECT_EQ(InkAt(off, 0, kWidth - 1, 0, kHeight - 1), 0);

  // Drawn over a painted screen the net joins the surface, and goes again without touching it.
  RepaintDrawing(1);
  const int surfaceInk = InkAt(testing::DeviceImage(kWidth, kHeight), 56, 58, 66, 74);
  EXPECT_GT(surfaceInk, 5);
  h.Key(FunctionKeyCode(6));
  h.Run();
  const testing::TDeviceImage both = testing::DeviceImage(kWidth, kHeight);
  testing::WriteDeviceShot(both, kWidth, kHeight, "settings3d_net_over_surface");
  EXPECT_GT(InkAt(both, 69, 71, 66, 74), 5);
  EXPECT_EQ(InkAt(both, 56, 58, 66, 74), surfaceInk);
  h.Key(FunctionKeyCode(6));
  h.Key(kBackKey);
  h.Run();
  const testing::TDeviceImage after = testing::DeviceImage(kWidth, kHeight);
  EXPECT_EQ(InkAt(after, 69, 71, 66, 74), 0);
  EXPECT_EQ(InkAt(after, 56, 58, 66, 74), surfaceInk);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

// A slab over (300, 300) .. (1500, 1100): F10 draws it again with the marks at its vertices, and
// a second F10 takes them away while its edges stay.
TEST(Settings3DDisplay, TheSlabKeyRedrawsEverySlab) {
  testing::TDisplayHarness h(kWidth, kHeight);
  Prepare();
  TEntityRecord slab;
  InitEntityRecord(slab, TEntityType::slab3d);
  slab.npnts = 4;
  const TVec3 outline[4] = {MakeVec(300, 300, 0), MakeVec(1500, 300, 0), MakeVec(1500, 1100, 0),
                            MakeVec(300, 1100, 0)};
  for (int i = 0; i < 4; ++i) slab.poly[i] = outline[i];
  slab.thick = MakeVec(300, 300, 200);
  AddTo(h, slab);
  RepaintDrawing(1);
  const testing::TDeviceImage plain = testing::DeviceImage(kWidth, kHeight);
  testing::WriteDeviceShot(plain, kWidth, kHeight, "settings3d_slab_plain");
  const int edge = InkAt(plain, 60, 120, 29, 31);  // the bottom edge at y = 300
  EXPECT_GT(edge, 20);

  h.Command(kSettings3DMode);
  h.Key(FunctionKeyCode(10));
  h.Run();
  ASSERT_TRUE(ViewState().WallSlabOption());
  const testing::TDeviceImage marked = testing::DeviceImage(kWidth, kHeight);
  testing::WriteDeviceShot(marked, kWidth, kHeight, "settings3d_slab_marked");
  EXPECT_GT(InkAt(marked, 26, 34, 26, 34), InkAt(plain, 26, 34, 26, 34)) << "a mark at the corner (300, 300)";
  EXPECT_EQ(InkAt(marked, 60, 120, 29, 31), edge);

  h.Key(FunctionKeyCode(10));
  h.Key(kBackKey);
  h.Run();
  EXPECT_FALSE(ViewState().WallSlabOption());
  const testing::TDeviceImage unmarked = testing::DeviceImage(kWidth, kHeight);
  testing::WriteDeviceShot(unmarked, kWidth, kHeight, "settings3d_slab_unmarked");
  EXPECT_EQ(InkAt(unmarked, 26, 34, 26, 34), InkAt(plain, 26, 34, 26, 34));
  EXPECT_EQ(InkAt(unmarked, 60, 120, 29, 31), edge);
}

}  // namespace settings_3d_display_test
}  // namespace
}  // namespace kv
