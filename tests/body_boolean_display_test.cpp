// A rectangle's roof, closed by its base slab, less a dormer box, repainted in the isometric view:
// the front slope keeps the box's section as a hole and the box's walls inside the roof appear.
// KV_SHOT_DIR receives the picture as a PGM.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

#include "building/roof/roof_generator.h"
#include "building/roofgeometry/body_boolean.h"
#include "building/testing/face_bodies.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/selection/selection_sets.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "geometry/tolerance.h"
#include "model3d/kern_dll.h"
#include "render/render_services.h"
#include "render/views/view_builders.h"

namespace kv {
namespace {

constexpr int kShotWidth = 480, kShotHeight = 320;

void WriteBodyShot(const char* name) {
  const char* dir = std::getenv("KV_SHOT_DIR");
  if (!dir) return;
  const testing::TDeviceImage bits = testing::DeviceImage(kShotWidth, kShotHeight);
  std::ofstream out(std::string(dir) + "/" + name + ".pgm", std::ios::binary);
  out << "P5\n" << kShotWidth << " " << kShotHeight << "\n255\n";
  for (std::uint8_t c : bits) out << static_cast<char>(c == 0 ? 255 : 0);
}

void HideLayer(TEntityAddress address) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(address, layer));
  layer.Visible = false;
  WriteLayer(layer);
}

int BodyShotInk() {
  int n = 0;
  for (std::uint8_t c : testing::DeviceImage(kShotWidth, kShotHeight)) n += c != 0;
  return n;
}

TEST(BodyBooleanDisplay, ARoofLessADormerBoxInTheIsometricView) {
  // The outline keeps off the origin: a roof slab there would carry its extrusion point at the
  // origin, which no body operand may. Layers: 0 outline, 1 roof faces, 2 roof lines, 3 dormer box, 4 result.
  testing::TDisplayHarness h(kShotWidth, kShotHeight, 5);
  InstallSolidKernel();
  InstallRenderServices();
  GeometryState().WorldPixelSize = 0.01f;
  DefaultViewState(ViewState());
  DefaultZoomTable(ZoomTable());
  ZoomTable().SetStep(0);
  ZoomTable().SetCurrentFactor(10);
  ZoomTable().SetOrigin(2, 2);
  UpdateViewWindow();

  TEntityRecord outline;
  ASSERT_TRUE(testing::AddRoofOutline(outline, {{10, 10}, {30, 10}, {30, 20}, {10, 20}}, h.layers[0]));
  ASSERT_TRUE(testing::AddRoofSlopes(outline, 4, std::numbers::pi_v<float> / 4));
  ASSERT_EQ(GenerateRoof(outline, h.layers[1], h.layers[2], false), kRoofDone);
  TLayerRecord roof;
  ASSERT_TRUE(ReadLayer(h.layers[1], roof));
  int roofFaces = 0;
  for (TEntityAddress at = roof.first; !IsNilAddress(at);) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, at));
    ASSERT_TRUE(AddToSelectionSet(1, r));
    ++roofFaces;
    at = r.next;
  }
  ASSERT_GE(roofFaces, 4);
  testing::TFaceBodyBuilder base(h.layers[1], 1), dormer(h.layers[3], 2);
  base.Face({{10, 10, 0}, {10, 20, 0}, {30, 20, 0}, {30, 10, 0}});
  dormer.Box({15, 6, 1}, {19, 13, 4});

  ASSERT_EQ(BodyBoolean(1, 2, h.layers[4], kBodyDifference), kBodyDone);
  // The front slope keeps the box's section as a hole; the box's walls inside the roof join it.
  TLayerRecord result;
  ASSERT_TRUE(ReadLayer(h.layers[4], result));
  int holed = 0, faces = 0;
  for (TEntityAddress at = result.first; !IsNilAddress(at); ++faces) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, at));
    holed += IsNilAddress(r.firstHole) ? 0 : 1;
    at = r.next;
  }
  EXPECT_EQ(holed, 1);
  EXPECT_EQ(faces, roofFaces + 1 + 4);
  for (int i = 0; i < 4; ++i) HideLayer(h.layers[i]);
  ClearActiveScreenArea();
  RepaintDrawing(1);
  WriteBodyShot("roof_less_dormer_plan");
  EXPECT_GT(BodyShotInk(), 200);
  SetIsometricView();
  ClearActiveScreenArea();
  RepaintDrawing(1);
  WriteBodyShot("roof_less_dormer");
  GeometryState().WorldPixelSize = 1;
}

}  // namespace
}  // namespace kv
