// A slab, a skew box and a truncated cone made by their commands and drawn in plan through the
// display: each leaves its outline where it was picked. KV_SHOT_DIR receives the picture as a PPM.
#include <gtest/gtest.h>
#include <string>

#include "commands2d/constructions/arc_input.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/objects/integrity_check.h"
#include "display/faces/flat_solid_faces.h"
#include "display/faces/testing/face_record.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "geometry/matrices.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {

constexpr int kWidth = 240, kHeight = 160;

void WritePpm(const testing::TDeviceImage& bits, const char* name) {
  testing::WriteDeviceShot(bits, kWidth, kHeight, name);
}

// The ink of the columns x0..x1 and rows y0..y1 (pixels from the top).
int Ink(const testing::TDeviceImage& bits, int x0, int x1, int y0, int y1) {
  return testing::DeviceInk(bits, kWidth, x0, x1, y0, y1);
}

TEST(PrimitivesDisplay, SlabBoxAndConeInPlan) {
  testing::TDisplayHarness h(kWidth, kHeight);
  RegisterPrimitiveModes();
  RegisterArcInputModes();
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(0.1);
  UpdateViewWindow();
  ViewState().SetPlaneKind(2);
  ViewState().SetSolidThickness(200);
  ViewState().SetCurveDivision(24);
  ViewState().SetMinCurveDivision(6);
  ViewState().SetShort(kViewArcConstructionKind, 4);
  DrawingSettings().SetDefaultHeight(3072);

  // A triangular slab on the left, a rectangular box in the middle, a whole cone on the right.
  h.Command(kSlabMode);
  h.Key(FunctionKeyCode(4));
  for (const TVec3& p : {TVec3{100, 200, 0}, TVec3{600, 200, 0}, TVec3{300, 1200, 0}}) h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Command(kSkewBoxMode);
  ViewState().SetBoxShape(0);
  ViewState().SetVerticalEdge(true);
  for (const TVec3& p : {TVec3{900, 300, 0}, TVec3{1400, 1100, 0}}) h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Command(kTruncConeMode);
  // The upright-edge option the box switched on stands the cone's axis upright too.
  for (const TVec3& p : {TVec3{1900, 700, 0}, TVec3{2200, 700, 0}, TVec3{2000, 700, 0}}) h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(h.Chain(h.layers[0]).size(), 3u);

  RepaintDrawing(1);
  const testing::TDeviceImage bits = testing::DeviceImage(kWidth, kHeight);
  ASSERT_FALSE(bits.empty());
  WritePpm(bits, "primitives_plan");
  // Pixels: x = units / 10, rows from the top = kHeight - units / 10.
  EXPECT_GT(Ink(bits, 10, 60, kHeight - 25, kHeight - 15), 20);    // the slab's base edge
  EXPECT_GT(Ink(bits, 88, 142, kHeight - 112, kHeight - 108), 20);  // the box's far side
  EXPECT_GT(Ink(bits, 215, 225, kHeight - 75, kHeight - 65), 3);     // the cone's base circle at its right
  EXPECT_EQ(Ink(bits, 145, 155, 0, kHeight - 1), 0);                 // nothing between box and cone
}

// A polygon closed on its first point as the third has two vertices: the drawing stays sound, and
// the face is drawn and faced, plainly and for rendering, like any other.
TEST(PrimitivesDisplay, ATwoVertexFaceIsSoundDrawnAndFaced) {
  testing::TDisplayHarness h(kWidth, kHeight);
  RegisterPrimitiveModes();
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(0.1);
  UpdateViewWindow();
  ViewState().SetPlaneKind(1);
  ViewState().SetPlaneHeightMode(0);
  h.Command(kPolygonInputMode);
  for (const TVec3& p : {TVec3{200, 400, 0}, TVec3{1800, 400, 0}, TVec3{200, 400, 0}}) h.Point(p.x, p.y);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const std::vector<TEntityAddress> chain = h.Chain(h.layers[0]);
  ASSERT_EQ(chain.size(), 1u);
  TEntityRecord face;
  ASSERT_TRUE(ReadEntity(face, chain[0]));
  EXPECT_EQ(face.npnts, 2);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  RepaintDrawing(1);
  const testing::TDeviceImage bits = testing::DeviceImage(kWidth, kHeight);
  ASSERT_FALSE(bits.empty());
  EXPECT_GT(Ink(bits, 30, 170, kHeight - 42, kHeight - 38), 100);  // the edge at y = 400

  TDisplayContext ctx;
  TMat4 identity{};
  SetIdentity(identity);
  for (std::uint8_t rendering : {0, 1}) {
    testing::KeptFaces().clear();
    Sys().renderFlag = rendering;
    PolygonFaces(ctx, face, identity, true, testing::KeepFace);
    for (const testing::TKeptFace& f : testing::KeptFaces()) EXPECT_LE(f.n, 2);
  }
  Sys().renderFlag = 0;
}

}  // namespace
}  // namespace kv
