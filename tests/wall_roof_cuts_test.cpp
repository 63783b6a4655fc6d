// The roof cuts of a zone's walls under a hip roof made by the roof generator on the zone's roof
// layer: straight walls round the outline and a curved wall inside, each cut by the face above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/wall_items.h"
#include "database/regions/slab_planes.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "geometry/planes.h"
#include "geometry/wall_axis.h"
#include "model3d/kern_dll.h"
#include "walls/edit/roof_cuts.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

// Serves as the top of the zone layer, the height of every wall and the upper z of the east wall's
// axis, so a change here moves them together.
constexpr float kTop = 6000;
constexpr float kOffset = 1e-4f;

class WallRoofCuts : public ::testing::Test, public testing::TWallFixture {
 protected:
  WallRoofCuts() {
    InstallSolidKernel();
    EXPECT_TRUE(CreateZoneLayer("A", "CON", 0, kTop));
    EXPECT_TRUE(ActivateZoneConstructionLayer("A"));
    EXPECT_TRUE(FindZoneLayer(roof, "A", "ROF", true));
    // Activated again after the roof layer lookup, because Numbered puts its walls on whatever
    // layer is current.
    EXPECT_TRUE(ActivateZoneConstructionLayer("A"));
    SetCommandsOnAllLayers(false);
    // A hip roof over 10,000 x 8,000 at 45 degrees on every edge: its ridge 4,000 up.
    TEntityRecord outline;
    // The ridge lies midway between the long edges: 8000 / 2 at a slope of 1 gives 4000 up, over y
    // = 4000 from x = 4000 to x = 6000.
    EXPECT_TRUE(testing::AddRoofOutline(outline, {{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}}, layers[1]));
    // The attribute's string holds binary data: the raw bytes of the float angle in the first four
    // places, zeros in the other eight.
    std::string single(12, '\0');
    const float angle = static_cast<float>(std::numbers::pi / 4);
    std::memcpy(&single[0], &angle, 4);
    // Edge names count from 1. The ends of the attribute chain are fields of the outline record,
    // so the outline is stored after each attribute.
    for (int e = 1; e <= 4; ++e) {
      TAttributeRecord a;
      InitAttribute(a, kAttrString);
      a.name = TShortString(testing::RoofEdgeName(e));
      a.str = TShortString(single);
      EXPECT_TRUE(AddAttribute(a, outline.attrHead, outline.attrTail));
      EXPECT_TRUE(UpdateEntity(outline));
    }
    EXPECT_EQ(GenerateRoof(outline, roof.addr, layers[1], false), kRoofDone);
    // Follows the layer's entity chain and keeps only the surfaces, polygons and 3D slabs, as the
    // faces to compare with.
    for (TEntityAddress at = ReadRoof().first; !IsNilAddress(at);) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      if (r.type == TEntityType::polygon || r.type == TEntityType::slab3d) faces.push_back(r);
      at = r.next;
    }
  }
  TLayerRecord ReadRoof() {
    TLayerRecord l;
    EXPECT_TRUE(ReadLayer(roof.addr, l));
    return l;
  }
  // Takes the axis by value so the common height can be set without touching the caller's. The
  // number given here identifies the wall in failure messages.
  TEntityRecord Numbered(TWallAxis axis) {
    axis.hite = kTop;
    TEntityRecord w = AddWall(axis, DrawingSettings().CurrentLayer());
    EnsureEntityNumber(w);
    return w;
  }

  TLayerRecord roof;
  std::vector<TEntityRecord> faces;
  testing::TWallPicking picking;
};

TEST_F(WallRoofCuts, EveryCutLiesUnderItsFaceOnItsPlaneLowered) {
  ASSERT_EQ(faces.size(), 4U);
  std::vector<TEntityRecord> walls;
  walls.push_back(Numbered(AlongX(0, 10000, 300)));
  TWallAxis east = InitAxis();
  MakeLineAxis(east, {10000, 0, 0}, {10000, 8000, kTop});
  east.width = 300;
  walls.push_back(Numbered(east));
  // Centred on (5000, 3000), the arc starts under the east face, passes y = 5000 under the north
  // face and ends under the west one, so it crosses hips.
  TWallAxis arc = Arc(2000, 0.2f, 2.8f, 200);
  arc = TranslateAxis(arc, {5000, 3000, 0});
  walls.push_back(Numbered(arc));
  // Dumped once the walls exist, so the single undo at the end must take back the cuts and nothing
  // else.
  const std::string before = testing::DumpDrawing();
  ComputeRoofCuts(kOffset);
  for (const TEntityRecord& w : walls) {
    // The wall is read again because the copy in the list dates from before the cuts were added.
    const std::vector<TEntityRecord> cuts = WallItemsOf(testing::Fresh(w), TEntityType::wallRoof);
    ASSERT_FALSE(cuts.empty()) << w.index;
    for (const TEntityRecord& cut : cuts) {
      const TEntityRecord* face = nullptr;
      for (const TEntityRecord& f : faces)
        if (testing::Fresh(f).index == cut.Index) face = &f;
      ASSERT_NE(face, nullptr) << "the cut names its face";
      const TPlane plane = PolygonPlane(face->poly, face->npnts);
      // The cut's plane is the face's, lowered by the offset.
      for (const TVec3 p : {TVec3{1000, 1000, 0}, TVec3{6000, 3000, 0}}) {
        // Solves ax + by + cz + d = 0 for z, which needs c to be non-zero, as it is on a sloping
        // face. The products are taken in double to keep float rounding out of the comparison.
        const double zFace = -(double{plane.a} * p.x + double{plane.b} * p.y + plane.d) / plane.c;
        const double zCut = -(double{cut.plane1} * p.x + double{cut.plane2} * p.y + cut.plane4) / cut.plane3;
        EXPECT_NEAR(zCut, zFace - kOffset, 2e-3) << w.index;
      }
      // Some of the wall's cross-section at the middle of the cut lies under the face.
      const TWallAxis& a = testing::Fresh(w).Bound;
      // One hit among the two sides and the axis is enough: the straight walls run along the
      // outline's edges, so part of their thickness may lie outside the face.
      int under = -1;
      for (const float across : {a.dis - a.width / 2, a.dis, a.dis + a.width / 2}) {
        const TVec3 mid = AxisLocalToWorld(a, {across, (cut.Bound.back + cut.Bound.front) / 2, 0});
        under = std::max(under, ClassifyPointInSlab(*face, mid, true, 3));
      }
      EXPECT_GE(under, 0) << w.index << ": under its face";
    }
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace
}  // namespace kv
