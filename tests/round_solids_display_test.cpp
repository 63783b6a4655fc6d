// An upright cylinder, a cone, a torus, a dome and a surface of revolution made by their commands
// and repainted in the isometric view: each leaves ink where it stands. KV_SHOT_DIR receives the
// picture as a PGM.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "commands2d/constructions/arc_input.h"
#include "commands2d/polylines/point_sequence.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/modes/function_keys.h"
#include "geometry/constants.h"
#include "model3d/primitives/primitive_modes.h"
#include "render/views/view_builders.h"

namespace kv {
namespace {

constexpr int kRoundShotWidth = 480, kRoundShotHeight = 320;

int ShotInk(const testing::TDeviceImage& bits, int x0, int x1, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += bits[static_cast<std::size_t>(y * kRoundShotWidth + x)] != 0;
  return n;
}

void WriteRoundShot(const testing::TDeviceImage& bits, const char* name) {
  const char* dir = std::getenv("KV_SHOT_DIR");
  if (!dir) return;
  std::ofstream out(std::string(dir) + "/" + name + ".pgm", std::ios::binary);
  out << "P5\n" << kRoundShotWidth << " " << kRoundShotHeight << "\n255\n";
  for (std::uint8_t c : bits) out << static_cast<char>(c == 0 ? 255 : 0);
}

TEST(RoundSolidsDisplay, FiveSolidKindsInTheIsometricView) {
  testing::TDisplayHarness h(kRoundShotWidth, kRoundShotHeight);
  RegisterPrimitiveModes();
  RegisterArcInputModes();
  RegisterPointSequenceModes();
  DefaultViewState(ViewState());
  DefaultZoomTable(ZoomTable());
  ZoomTable().SetStep(0);
  ZoomTable().SetCurrentFactor(0.05);
  ZoomTable().SetOrigin(-1000, -1000);
  UpdateViewWindow();
  TViewState& v = ViewState();
  v.SetCurveDivision(24);
  v.SetCurveDivision2(12);
  v.SetMinCurveDivision(6);
  v.SetSolidHeightMode(3);
  v.SetUprightSolid(true);
  v.SetTorusTubeRadius(150);
  v.SetDomeLatitudeStart(0);
  v.SetDomeLatitudeEnd(HalfPi);
  v.SetLyingCylHeightMode(1);
  v.SetShort(kViewArcConstructionKind, 4);
  DrawingSettings().SetDefaultBase(0);
  DrawingSettings().SetDefaultHeight(2000);

  const auto circle = [&h](float x, float y, float r) {
    h.Point(x, y);
    h.Point(x + r, y);
  };
  // In a row along x: the cylinder, the cone, the torus, the dome, then the vase of revolution.
  h.Command(kUprightCylinderMode);
  circle(0, 0, 500);
  h.Key(kBackKey);
  h.Command(kConeMode);
  circle(1500, 0, 500);
  h.Key(kBackKey);
  h.Command(kTorusMode);
  circle(3000, 0, 500);
  h.Key(kBackKey);
  h.Command(kDomeMode);
  circle(4500, 0, 500);
  h.Key(kBackKey);
  h.Command(kRevolutionMode);
  for (const TVec3& p : {TVec3{6000, 0, 0}, TVec3{6300, 300, 0}, TVec3{6200, 1200, 0}, TVec3{6400, 1800, 0}})
    h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Point(6000, 0);
  h.Point(6000, 1800);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  ASSERT_EQ(h.Chain(h.layers[0]).size(), 5u);

  ClearActiveScreenArea();
  RepaintDrawing(1);
  const testing::TDeviceImage plan = testing::DeviceImage(kRoundShotWidth, kRoundShotHeight);
  WriteRoundShot(plan, "round_solids_plan");
  SetIsometricView();
  // The row rises to the right in the view: the window moves down and right to hold it whole.
  ZoomTable().SetOrigin(-200, -3000);
  UpdateViewWindow();
  ClearActiveScreenArea();
  RepaintDrawing(1);
  const testing::TDeviceImage bits = testing::DeviceImage(kRoundShotWidth, kRoundShotHeight);
  ASSERT_FALSE(bits.empty());
  WriteRoundShot(bits, "round_solids_isometric");
  // Something of every solid where the row rises to the right: the cylinder's foot, the cone's
  // apex, the torus, the dome, the surface's far end; and nothing beyond the row.
  const struct {
    const char* what;
    int x0, x1, y0, y1;
  } boxes[] = {{"cylinder", 45, 100, 230, 262}, {"cone", 115, 140, 125, 165}, {"torus", 145, 215, 160, 200},
               {"dome", 205, 260, 125, 170}, {"surface", 260, 295, 95, 135}};
  for (const auto& b : boxes) EXPECT_GT(ShotInk(bits, b.x0, b.x1, b.y0, b.y1), 20) << b.what;
  EXPECT_EQ(ShotInk(bits, 330, kRoundShotWidth - 1, 0, kRoundShotHeight - 1), 0);
}

}  // namespace
}  // namespace kv
