// A dormer on a rectangle's roof in the isometric view: fitted, roofed and its opening cut with the
// built kernel, the drawing repaints with lines on the screen. The picture is kept as a PGM file
// in the temporary folder to be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/roofgeometry/dormer_fit.h"
#include "building/roofgeometry/dormer_opening.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/sub_contours.h"
#include "database/selection/selection_sets.h"
#include "database/testing/path_builder.h"
#include "display/pipeline/redraw.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "geometry/tolerance.h"
#include "model3d/kern_dll.h"
#include "render/views/view_builders.h"

namespace kv {
namespace {

// Builds a roof with a dormer in the store, paints it isometrically and counts the drawn pixels.
// The main roof comes first, because its faces and lines have to be gathered into selection sets 3
// and 4 before the dormer is fitted, roofed and its opening cut. These three steps share the two
// generated layers, and the cut is told through the sets which entities belong to the main roof.
constexpr int kDormerShotWidth = 320;
constexpr int kDormerShotHeight = 240;

TEST(DormerDisplay, TheSeatedDormerRepaintsInTheIsometricView) {
  testing::TDisplayHarness h{kDormerShotWidth, kDormerShotHeight, 3};
  InstallSolidKernel();
  ZoomTable().SetOrigin(-5, -10);
  ZoomTable().SetCurrentFactor(10);
  const float slope = std::numbers::pi_v<float> / 4;
  TEntityRecord roof;
  ASSERT_TRUE(testing::AddRoofOutline(roof, {{0, 0}, {20, 0}, {20, 10}, {0, 10}}, h.layers[0]));
  ASSERT_TRUE(testing::AddRoofSlopes(roof, 4, slope));
  ASSERT_EQ(GenerateRoof(roof, h.layers[1], h.layers[2], false), kRoofDone);
  ASSERT_TRUE(ReadEntity(roof, roof.addr));

  // The main roof climbs one unit per unit at 45 degrees and its outline is 10 deep, so a foot
  // from y = 0.5 to 4 stays on the slope in front of the middle at y = 5.
  const std::vector<testing::TPathPoint> foot = {{8, 0.5f}, {12, 0.5f}, {12, 4}, {8, 4}};
  TEntityRecord dormer;
  ASSERT_TRUE(testing::AddRoofOutline(dormer, foot, h.layers[0]));
  for (int e = 1; e <= 4; ++e)
    ASSERT_TRUE(testing::AddRoofString(dormer, testing::RoofEdgeName(e), testing::RoofSingleSlope(slope, 2.5f)));
  TAttributeRecord eave;
  InitAttribute(eave, kAttrReal);
  eave.name = TShortString("&HghtEve");
  eave.rl = 2.5f;
  ASSERT_TRUE(AddAttribute(eave, dormer.attrHead, dormer.attrTail));
  // The new attribute hangs on the chain ends in the local record, so the record has to be written
  // back.
  ASSERT_TRUE(UpdateEntity(dormer));
  TEntityRecord sub;
  ASSERT_TRUE(AddSubContour(dormer, sub));
  const testing::TPathChain path = testing::BuildPath(foot);
  // The sub-contour gets a vertex chain of its own with the same four points as the outline; its
  // ends are set in the local copy and reach the store with WriteSubContour.
  sub.firstVertex = path.head;
  sub.lastVertex = path.tail;
  ASSERT_TRUE(WriteSubContour(sub));
  ASSERT_TRUE(ReadEntity(dormer, dormer.addr));

  ClearSelectionSet(3);
  ClearSelectionSet(4);
  for (int k = 1; k <= 2; ++k) {
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(h.layers[k], layer));
    for (TEntityAddress at = layer.first; !IsNilAddress(at);) {
      TEntityRecord r;
      ASSERT_TRUE(ReadEntity(r, at));
      // The next address is taken before r is passed on, so the walk does not depend on what
      // happens to the record afterwards.
      at = r.next;
      // Layer 1 feeds set 3 and layer 2 feeds set 4, the numbers DormerOpening gets below.
      // Matching both user fields keeps out entities that do not belong to this roof.
      if (r.user1 == roof.user1 && r.user2 == roof.user2) AddToSelectionSet(k == 1 ? 3 : 4, r);
    }
  }
  ASSERT_EQ(DormerFitToRoof(h.layers[1], roof, dormer), kDormerFitDone);
  ASSERT_EQ(GenerateRoof(dormer, h.layers[1], h.layers[2], false), kRoofDone);
  EXPECT_TRUE(DormerOpening(h.layers[1], h.layers[2], dormer, 3, 4));
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  SetIsometricView();
  RepaintDrawing(1);
  const testing::TDeviceImage bits = testing::DeviceImage(kDormerShotWidth, kDormerShotHeight);
  ASSERT_FALSE(bits.empty());
  EXPECT_GT(std::count_if(bits.begin(), bits.end(), [](std::uint8_t c) { return c != 0; }), 200);
  const std::string shot = (std::filesystem::temp_directory_path() / "kv_dormer_isometric.pgm").string();
  // A picture that can't be opened for writing is skipped without failing the test. Binary mode
  // keeps the pixel bytes as they are, and drawn pixels are written black on white.
  if (std::FILE* f = std::fopen(shot.c_str(), "wb")) {
    std::fprintf(f, "P5\n%d %d\n255\n", kDormerShotWidth, kDormerShotHeight);
    for (std::uint8_t c : bits) std::fputc(c ? 0 : 255, f);
    std::fclose(f);
  }
  ClearSelectionSet(3);
  ClearSelectionSet(4);
}

}  // namespace
}  // namespace kv
