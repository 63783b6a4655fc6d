// A face drawn point by point and a wall-like slab, made by their commands in plan and repainted
// in the isometric view: the slab stands up beside the flat face. KV_SHOT_DIR receives the picture
// as a PPM.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/modes/function_keys.h"
#include "geometry/matrices.h"
#include "model3d/primitives/primitive_modes.h"
#include "render/render_services.h"
#include "render/views/view_builders.h"
#include "render/views/view_modes.h"

namespace kv {
namespace {
namespace flat_3d_view_test {

constexpr int kWidth = 240, kHeight = 180;

TEST(Flat3DView, AFaceAndAWallSlabInTheIsometricView) {
  testing::TDisplayHarness h(kWidth, kHeight);
  DefaultViewState(ViewState());
  DefaultZoomTable(ZoomTable());
  ZoomTable().SetStep(0);
  ZoomTable().SetCurrentFactor(0.1f);
  ZoomTable().SetOrigin(-1200, -900);
  UpdateViewWindow();
  InstallRenderServices();
  RegisterRenderModes();
  RegisterPrimitiveModes();
  DrawingSettings().SetDefaultBase(0);
  DrawingSettings().SetDefaultHeight(600);

  // A 1000 x 1000 face at the base height, then a wall 1000 long and 100 thick beside it.
  ViewState().SetPlaneKind(1);
  ViewState().SetPlaneHeightMode(0);
  h.Command(kPolygonInputMode);
  for (const TVec3& p : {TVec3{0, 0, 0}, TVec3{1000, 0, 0}, TVec3{1000, 1000, 0}, TVec3{0, 1000, 0}})
    h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Key(kBackKey);
  h.Run();
  ViewState().SetPlaneKind(2);
  ViewState().SetWallPlaneHeightMode(0);
  ViewState().SetWallJustification(2);
  ViewState().SetSolidThickness(100);
  h.Command(kVerticalPlaneMode);
  for (const TVec3& p : {TVec3{-500, 0, 0}, TVec3{-500, 1000, 0}}) h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ASSERT_EQ(h.Chain(h.layers[0]).size(), 2u);

  SetIsometricView();
  // The window round what the view shows of the two.
  TViewMatrices m;
  ViewDisplayPort().GetViewMatrices(m);
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (float x : {-600.0f, 1000.0f})
    for (float y : {0.0f, 1000.0f})
      for (float z : {0.0f, 600.0f}) {
        const TVec3 v = TransformPoint(MakeVec(x, y, z), m.effective);
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
      }
  ZoomTable().SetCurrentFactor(0.08f);
  ZoomTable().SetOrigin((x0 + x1) / 2 - kWidth / 2 / 0.08f, (y0 + y1) / 2 - kHeight / 2 / 0.08f);
  UpdateViewWindow();
  RepaintDrawing(0);
  RepaintDrawing(1);
  const testing::TDeviceImage bits = testing::DeviceImage(kWidth, kHeight);
  ASSERT_FALSE(bits.empty());
  testing::WriteDeviceShot(bits, kWidth, kHeight, "face_and_wall_isometric");
  EXPECT_GT(testing::DeviceInk(bits, kWidth, 0, kWidth - 1, 0, kHeight - 1), 200);
}

}  // namespace flat_3d_view_test
}  // namespace
}  // namespace kv
