// The roof cuts of walls under the roof faces of their zone: the planes and stretches of the items,
// faces above and below a wall, the choice of layers, and the one undo step of each command.
#include "walls/edit/roof_cuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/regions/slab_planes.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/planes.h"
#include "geometry/wall_axis.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

constexpr float kTop = 3000;

// A flat quadrilateral face on the roof layer over x0..x1, y0..y1 whose height is z0 + slope x.
struct TFaceSpec {
  float x0, x1, y0, y1, z0, slope;
};

// The drawing's dump without the numbers of the roof cuts: they are given afresh whenever a cut is
// made again (by the command or by Undo), and nothing names them.
std::string Dump() {
  std::string out, line;
  std::istringstream in(testing::DumpDrawing());
  while (std::getline(in, line)) {
    const std::size_t at = line.find("item type=36 index=");
    if (at != std::string::npos) line = line.substr(0, at) + "item type=36" + line.substr(line.find(' ', at + 19));
    out += line + "\n";
  }
  return out;
}

class RoofCutsTest : public ::testing::Test, public testing::TWallFixture {
 protected:
  RoofCutsTest() {
    EXPECT_TRUE(CreateZoneLayer("A", "CON", 0, kTop));
    EXPECT_TRUE(ActivateZoneConstructionLayer("A"));
    EXPECT_TRUE(FindZoneLayer(roof, "A", "ROF", true));
    EXPECT_TRUE(ActivateZoneConstructionLayer("A"));
    SetCommandsOnAllLayers(false);
  }

  TEntityRecord Straight(float x0, float x1, float y = 0) {
    TWallAxis a = InitAxis();
    MakeLineAxis(a, {x0, y, 0}, {x1, y, kTop});
    a.width = 20;
    return Numbered(AddWall(a, DrawingSettings().CurrentLayer()));
  }
  static TEntityRecord Numbered(TEntityRecord r) {
    EnsureEntityNumber(r);
    return r;
  }
  TEntityRecord Curved(float radius, float a, float b) {
    TWallAxis axis = Arc(radius, a, b, 20);
    axis.hite = kTop;
    return Numbered(AddWall(axis, DrawingSettings().CurrentLayer()));
  }
  TEntityRecord Face(const TFaceSpec& f, TEntityType type = TEntityType::polygon) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.npnts = 4;
    const float xs[] = {f.x0, f.x1, f.x1, f.x0}, ys[] = {f.y0, f.y0, f.y1, f.y1};
    for (int i = 0; i < 4; ++i) r.poly[i] = {xs[i], ys[i], f.z0 + f.slope * xs[i]};
    r.thick = r.poly[0];
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), roof.addr));
    return Numbered(r);
  }
  static std::vector<TEntityRecord> Cuts(const TEntityRecord& wall) {
    return WallItemsOf(testing::Fresh(wall), TEntityType::wallRoof);
  }
  static double PlaneZ(const TEntityRecord& cut, double x, double y) {
    return -(cut.plane1 * x + cut.plane2 * y + cut.plane4) / cut.plane3;
  }

  TLayerRecord roof;
  testing::TWallPicking picking;
};

// Under a face sloping from 2000 at x 0 to 3000 at x 1000, every cut's plane is the face's lowered
// by the offset, and its stretch lies under the face; a face over the whole wall above it adds none.
TEST_F(RoofCutsTest, CutPlanesFollowTheFaceLoweredByTheOffset) {
  struct TCase {
    const char* name;
    bool curved;
    float offset;
  };
  const TCase cases[] = {{"straight", false, 0}, {"straight, an offset", false, 1e-4f},
                         {"straight, a long offset", false, 50}, {"curved", true, 0}, {"curved, an offset", true, 30}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TEntityRecord wall = c.curved ? Curved(500, -1.2f, 1.2f) : Straight(0, 900);
    const TEntityRecord face = Face({-100, 1000, -600, 600, 2000, 1});
    ComputeRoofCuts(c.offset);
    const std::vector<TEntityRecord> cuts = Cuts(wall);
    ASSERT_FALSE(cuts.empty());
    for (const TEntityRecord& cut : cuts) {
      for (const double x : {0.0, 400.0, 800.0}) EXPECT_NEAR(PlaneZ(cut, x, 0), 2000 + x - c.offset, 1e-2) << x;
      EXPECT_LT(cut.Bound.back, cut.Bound.front);
      EXPECT_GE(cut.Bound.back, wall.Bound.back);
      EXPECT_LE(cut.Bound.front, wall.Bound.front);
      const TVec3 mid = AxisLocalToWorld(wall.Bound, {wall.Bound.dis, (cut.Bound.back + cut.Bound.front) / 2, 0});
      EXPECT_GE(ClassifyPointInSlab(testing::Fresh(face), mid, true, 3), 0) << "under the face";
      EXPECT_EQ(cut.Index, testing::Fresh(face).index);
    }
    DeleteEntity(testing::Fresh(wall));
    DeleteEntity(testing::Fresh(face));
  }
}

// The cut ends where a curved wall leaves the face, not at the wall's end; a face above every wall
// adds nothing; one that dips below a wall's base cuts it there with the base plane.
TEST_F(RoofCutsTest, FacesAboveAndBelowAndTheEndOfACurvedCut) {
  // The arc runs out of the face west of x 250 at both its ends and leaves it about its middle.
  const TEntityRecord curved = Curved(500, -1.5f, 1.5f);
  Face({-600, 250, -600, 600, 2000, 0});
  ComputeRoofCuts(0);
  std::vector<TEntityRecord> cuts = Cuts(curved);
  ASSERT_EQ(cuts.size(), 2U);
  // The inner bottom corner (radius 490) crosses x 250 at the angles -+acos(250 / 490).
  const double leaves = 500 * std::acos(250.0 / 490);
  EXPECT_NEAR(cuts[0].Bound.back, curved.Bound.back, 1);
  EXPECT_NEAR(cuts[0].Bound.front, -leaves, 3) << "ends where the wall leaves the face";
  EXPECT_NEAR(cuts[1].Bound.back, leaves, 3);
  EXPECT_NEAR(cuts[1].Bound.front, curved.Bound.front, 1);

  const TEntityRecord straight = Straight(1000, 2000, 2000);
  Face({900, 2100, 1800, 2200, 5000, 0});
  ComputeRoofCuts(0);
  EXPECT_TRUE(Cuts(straight).empty()) << "above the wall";

  const TEntityRecord low = Straight(3000, 4000, 4000);
  Face({2900, 4100, 3800, 4200, -3500, 1});  // below base up to x 3500
  ComputeRoofCuts(0);
  bool basePlane = false;
  for (const TEntityRecord& cut : Cuts(low)) {
    if (cut.plane3 == 1 && cut.plane4 == 0 && cut.plane1 == 0 && cut.plane2 == 0) {
      basePlane = true;
      EXPECT_NEAR(cut.Bound.back, low.Bound.back, 1e-3);
      EXPECT_NEAR(cut.Bound.front, low.Bound.back + 500, 1e-2);
    }
  }
  EXPECT_TRUE(basePlane);
}

// Computing twice gives the same items; removing takes them all; each is one undo step.
TEST_F(RoofCutsTest, ComputeTwiceRemoveAndUndo) {
  const TEntityRecord wall = Straight(0, 900);
  Face({-100, 1000, -600, 600, 2000, 1});
  const std::string empty = Dump();
  ComputeRoofCuts(0);
  const std::string once = Dump();
  ASSERT_FALSE(Cuts(wall).empty());
  ComputeRoofCuts(0);
  EXPECT_EQ(testing::DumpDifferences(once, Dump()), "");
  Undo();
  EXPECT_EQ(testing::DumpDifferences(once, Dump()), "") << "the second computation undone";
  Undo();
  EXPECT_EQ(testing::DumpDifferences(empty, Dump()), "") << "the first";
  ComputeRoofCuts(0);
  RemoveRoofCuts();
  EXPECT_TRUE(Cuts(wall).empty());
  Undo();
  EXPECT_EQ(testing::DumpDifferences(once, Dump()), "") << "the removal undone";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Without the all-layers switch only a current construction layer is worked on, with it every
// shown one; an empty roof layer is reported.
TEST_F(RoofCutsTest, TheLayersWorkedOn) {
  const TEntityRecord wall = Straight(0, 900);
  const auto shown = [&](const char* tag) {
    int n = 0;
    for (const std::string& t : Infos()) n += t.find(tag) != std::string::npos ? 1 : 0;
    return n;
  };
  ComputeRoofCuts(0);
  EXPECT_EQ(shown("6027"), 1) << "an empty roof layer";
  Face({-100, 1000, -600, 600, 2000, 1});
  TLayerRecord floor;
  ASSERT_TRUE(FindZoneLayer(floor, "A", "FLO", true));
  ASSERT_TRUE(MakeLayerCurrent(floor.addr, false));
  ComputeRoofCuts(0);
  EXPECT_TRUE(Cuts(wall).empty()) << "a current layer of another kind is left alone";
  SetCommandsOnAllLayers(true);
  ComputeRoofCuts(0);
  EXPECT_FALSE(Cuts(wall).empty()) << "every shown construction layer";
  SetCommandsOnAllLayers(false);
}

}  // namespace
}  // namespace kv
