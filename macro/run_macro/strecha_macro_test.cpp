// The shipped roof macro through the run-macro command: a point on a closed outline asks its slope,
// points on edges give them slopes of their own, Shift+F10 builds the roof and one Undo takes roof
// and slopes back; a point on nothing tells so and asks again, a key at the outline prompt ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "building/roof/roof_attributes.h"
#include "building/roof/roof_work.h"
#include "building/testing/roof_outline.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_dump.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/undo/undo_journal.h"
#include "engine/input/key_conversion.h"
#include "engine/input/keyboard_macros.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/testing/macro_harness.h"
#include "platform/codepages.h"
#include "platform/testing/source_dir.h"

namespace kv {
namespace strecha_test {
namespace {

class StrechaMacroTest : public ::testing::Test, public testing::TMacroHarness {
 protected:
  using TMacroHarness::Run;

  StrechaMacroTest() {
    ready = InitUndoJournals();
    ClearUndoJournals();
    std::ifstream shipped(testing::FindSourceDir() + "/data/MACROS/STRECHA.VXX", std::ios::binary);
    std::ostringstream bytes;
    bytes << shipped.rdbuf();
    testing::TVxxAssembler::Write(macros.Path("STRECHA.VXX"), bytes.str());
  }
  ~StrechaMacroTest() override { CloseUndoJournals(); }

  std::vector<TEntityRecord> OnCurrentLayer() {
    std::vector<TEntityRecord> out;
    TLayerRecord l;
    ReadLayer(DrawingSettings().CurrentLayer(), l);
    for (TEntityAddress at = l.first; !IsNilAddress(at) && out.size() < 1000;) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      out.push_back(r);
      at = r.next;
    }
    return out;
  }
  void ExpectRoof() {
    std::vector<int> corners;
    std::map<int, int> lines;
    for (const TEntityRecord& e : OnCurrentLayer()) {
      if (e.type == TEntityType::slab3d) corners.push_back(e.npnts);
      if (e.type == TEntityType::line3) ++lines[e.user3];
    }
    std::sort(corners.begin(), corners.end());
    EXPECT_EQ(corners, (std::vector<int>{3, 3, 4, 4}));
    EXPECT_EQ(lines, (std::map<int, int>{{1, 4}, {2, 1}, {3, 4}}));
    EXPECT_EQ(CheckDrawingStore(), 0);
  }
  bool Shown(const std::string& utf8) const {
    const std::vector<std::string> infos = InfoTexts();
    return std::find(infos.begin(), infos.end(), platform::Utf8ToOem(utf8)) != infos.end();
  }
  void Rectangle() {
    EXPECT_TRUE(testing::AddRoofOutline(outline, {{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}}, layers[1]));
    EnsureEntityNumber(outline);  // journalling numbers an entity; the dump compares numbers too
    EXPECT_TRUE(UpdateEntity(outline));
  }
  std::vector<TEntityRecord> Slabs() {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& e : OnCurrentLayer())
      if (e.type == TEntityType::slab3d) out.push_back(e);
    return out;
  }
  // The slope of a roof face: its plane from three of its corners.
  static double Slope(const TEntityRecord& slab) {
    const TVec3 a = slab.poly[0], b = slab.poly[1], c = slab.poly[2];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return std::atan2(std::hypot(nx, ny), std::fabs(nz));
  }
  static float Top(const TEntityRecord& slab) {
    float top = -1e30f;
    for (int i = 0; i < slab.npnts; ++i) top = std::max(top, slab.poly[i].z);
    return top;
  }
  // Every edge's first step as the roof generator reads the outline.
  std::vector<float> EdgeAngles() {
    auto work = std::make_unique<TRoofWork>();
    work->n = 4;
    EXPECT_FALSE(ReadRoofEdgeAttributes(*work, outline, true));
    std::vector<float> out;
    for (int e = 1; e <= 4; ++e) out.push_back(work->slopes[e].steps[1].angle);
    return out;
  }

  TEntityRecord outline;

  bool ready = false;
};

TEST_F(StrechaMacroTest, APointOnTheOutlineBuildsItsRoofAndShiftF10Ends) {
  ASSERT_TRUE(ready);
  Rectangle();
  PushName("STRECHA");
  Point(5000, 0);
  Text("45");
  Key(kKeyShiftF10);
  Key(kKeyShiftF10);
  Run(kRunMacroMode);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(Shown("Střecha: ukažte uzavřený obrys (Shift+F10 konec)"));
  ExpectRoof();
}

TEST_F(StrechaMacroTest, APointOnNothingIsToldAndAskedAgain) {
  ASSERT_TRUE(ready);
  PushName("STRECHA");
  Point(30000, 30000);
  // The outline comes only after the first point, which therefore finds nothing.
  Raw().Call([this] { Rectangle(); }).Then();
  Point(10000, 4000);
  Text("45");
  Key(kKeyShiftF10);
  Key(kKeyShiftF10);
  Run(kRunMacroMode);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(Shown("Nic nenalezeno"));
  ExpectRoof();
}

TEST_F(StrechaMacroTest, GableEdgesLeaveTwoSlopesMeetingAtTheRidgeAndOneUndoTakesAllBack) {
  ASSERT_TRUE(ready);
  Rectangle();
  const std::string before = testing::DumpDrawing();
  PushName("STRECHA");
  Point(5000, 0);
  Text("30");
  Point(10000, 3000);  // near edge 2
  Text("90");
  Point(10, 5000);     // near edge 4
  Text("90");
  Key(kKeyShiftF10);
  Key(kKeyShiftF10);
  Run(kRunMacroMode);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(Shown("Ukažte hranu s jiným sklonem (Shift+F10 střecha)"));
  const double thirty = std::numbers::pi / 6;
  const std::vector<TEntityRecord> slabs = Slabs();
  ASSERT_EQ(slabs.size(), 2u);
  for (const TEntityRecord& s : slabs) {
    EXPECT_EQ(s.npnts, 4);
    EXPECT_NEAR(Slope(s), thirty, 1e-3);
    EXPECT_NEAR(Top(s), 4000 * std::tan(thirty), 1e-3 * 4000);
  }
  EXPECT_NEAR(Top(slabs[0]), 2309.4f, 0.05f);
  ASSERT_TRUE(ReadEntity(outline, outline.addr));
  const float half = static_cast<float>(std::numbers::pi / 2);
  const std::vector<float> angles = EdgeAngles();
  ASSERT_EQ(angles.size(), 4u);
  EXPECT_NEAR(angles[0], thirty, 1e-6);
  EXPECT_NEAR(angles[1], half, 1e-6);
  EXPECT_NEAR(angles[2], thirty, 1e-6);
  EXPECT_NEAR(angles[3], half, 1e-6);
  for (int e = 1; e <= 4; ++e) {
    TAttributeRecord a;
    EXPECT_TRUE(FindAttribute(outline.attrHead, testing::RoofEdgeName(e), a)) << e;
    EXPECT_EQ(a.str.len, 13);
  }
  EXPECT_EQ(CheckDrawingStore(), 0);

  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(StrechaMacroTest, OneSlopeForAllEdgesGivesAHipRoofAtThatSlope) {
  ASSERT_TRUE(ready);
  Rectangle();
  PushName("STRECHA");
  Point(5000, 0);
  Text("30");
  Key(kKeyShiftF10);
  Key(kKeyShiftF10);
  Run(kRunMacroMode);
  std::vector<int> corners;
  for (const TEntityRecord& s : Slabs()) {
    corners.push_back(s.npnts);
    EXPECT_NEAR(Slope(s), std::numbers::pi / 6, 1e-3);
  }
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (std::vector<int>{3, 3, 4, 4}));
  EXPECT_EQ(CheckDrawingStore(), 0);
}

}  // namespace
}  // namespace strecha_test
}  // namespace kv

