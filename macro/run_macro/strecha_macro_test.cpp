// The shipped roof macro through the run-macro command: a point on a closed outline asks the height
// of its eaves (the walls' top offered) and one slope, points on edges give them slopes of their
// own, Shift+F10 builds the roof and one Undo takes roof and slopes back; a point on nothing tells
// so and asks again, a key at the outline prompt ends it. Every question stands on the input line
// while what it is about is shown highlighted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <regex>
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
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/undo/undo_journal.h"
#include "engine/input/key_conversion.h"
#include "engine/input/keyboard_macros.h"
#include "engine/ports/display.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "foundation/text/length_format.h"
#include "macro/run_macro/run_macro_command.h"
#include "macro/testing/macro_harness.h"
#include "macro/vm/vm_fused.h"
#include "macro/vm/vm_machine.h"
#include "platform/text/codepages.h"
#include "platform/testing/source_dir.h"

namespace kv {
namespace strecha_test {
namespace {

// The display as the highlight draws on it: the highlighted look of an outline or a 3D line drawn
// and erased, and its normal look drawn, are noted in the status log among the prompts, so a test
// sees what was highlighted while each question stood on the input line. Everything else goes to
// the display below.
class HighlightLog final : public testing::TPortFake<TEchoDrawPort> {
 public:
  explicit HighlightLog(std::vector<std::string>& log) : log_(log) {}
  void BeginDraw() override { Below().BeginDraw(); }
  void EndDraw() override { Below().EndDraw(); }
  void DrawWorldLine(std::int16_t colour, std::int16_t mode, double x1, double y1, double x2, double y2) override {
    Below().DrawWorldLine(colour, mode, x1, y1, x2, y2);
  }
  void DrawEchoLine(const TVec3& from, const TVec3& to, std::int16_t mode) override {
    Below().DrawEchoLine(from, to, mode);
  }
  void DrawEchoMarker(const TVec3& point, std::int16_t mode, bool plan) override {
    Below().DrawEchoMarker(point, mode, plan);
  }
  bool TransformPointForView(const TDisplayContext& context, TVec3& point, bool keepZ) override {
    return Below().TransformPointForView(context, point, keepZ);
  }
  bool TransformSegmentForView(const TDisplayContext& context, TVec3& from, TVec3& to, bool keepZ) override {
    return Below().TransformSegmentForView(context, from, to, keepZ);
  }
  void DrawEntityInMode(const TDisplayContext& context, const TEntityRecord& record, std::int16_t mode,
                        bool pick) override {
    const bool shown = record.type == TEntityType::polyline || record.type == TEntityType::line3;
    if (shown && (context.highlight || mode == 1)) {
      std::string what = !context.highlight ? "draw " : mode == 0 ? "unhighlight " : "highlight ";
      if (record.type == TEntityType::line3) {
        char text[96];
        std::snprintf(text, sizeof text, "edge %g,%g,%g %g,%g,%g", record.pt1.x, record.pt1.y, record.pt1.z,
                      record.pt2.x, record.pt2.y, record.pt2.z);
        what += text;
      } else {
        what += "outline";
      }
      log_.push_back(what);
    }
    Below().DrawEntityInMode(context, record, mode, pick);
  }
  void DrawTextCursor(std::int16_t font, std::int16_t mode, float x, float y, float height, float angle, float a,
                      float b) override {
    Below().DrawTextCursor(font, mode, x, y, height, angle, a, b);
  }
  void ShowArrowCursor(std::int16_t x, std::int16_t y, std::int16_t colour) override {
    Below().ShowArrowCursor(x, y, colour);
  }
  void RemoveArrowCursor() override { Below().RemoveArrowCursor(); }
  void ShowCrossCursor(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t colour,
                       const TIntRect& zoom, std::int16_t zoomScale) override {
    Below().ShowCrossCursor(x, y, width, height, colour, zoom, zoomScale);
  }
  void RemoveCrossCursor() override { Below().RemoveCrossCursor(); }

 private:
  std::vector<std::string>& log_;
};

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
    // Lengths in metres, as the prototype drawing gives them: the eaves offered come back as shown.
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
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

  // The prompts (the input line's texts that end in a colon, not the values typed into its field)
  // and the highlights in the order they came, from the first highlight on.
  std::vector<std::string> Questions() const {
    std::vector<std::string> out;
    for (const std::string& c : status.calls) {
      const bool prompt = c.rfind("input ", 0) == 0 && c.back() == ':';
      if (c.rfind("highlight ", 0) == 0 ||
          (!out.empty() && (prompt || c.rfind("unhighlight ", 0) == 0 || c.rfind("draw ", 0) == 0)))
        out.push_back(prompt ? "input " + platform::OemToUtf8(c.substr(6)) : c);
    }
    return out;
  }
  // The eaves lines (code 1) and the ridge (code 2) of the roof built: their heights.
  void ExpectEavesAndRidge(float eaves, float ridge) {
    int eaveLines = 0, ridges = 0;
    for (const TEntityRecord& e : OnCurrentLayer()) {
      if (e.type == TEntityType::line3 && e.user3 == 1) {
        ++eaveLines;
        EXPECT_NEAR(e.pt1.z, eaves, 0.05f);
        EXPECT_NEAR(e.pt2.z, eaves, 0.05f);
      }
      if (e.type == TEntityType::line3 && e.user3 == 2) {
        ++ridges;
        EXPECT_NEAR(e.pt1.z, ridge, 0.05f);
        EXPECT_NEAR(e.pt2.z, ridge, 0.05f);
      }
      if (e.type == TEntityType::slab3d) {
        float low = 1e30f;
        for (int i = 0; i < e.npnts; ++i) low = std::min(low, e.poly[i].z);
        EXPECT_NEAR(low, eaves, 0.05f);
        EXPECT_NEAR(Top(e), ridge, 0.05f);
      }
    }
    EXPECT_EQ(eaveLines, 4);
    EXPECT_EQ(ridges, 1);
  }

  TEntityRecord outline;
  testing::FakeInputLine inputLine;
  HighlightLog highlights{status.calls};

  bool ready = false;
};

// Metres in drawing units (1/32 inch).
constexpr float Metres(double m) { return static_cast<float>(m * 1000 / 0.79375); }
constexpr float kWallTop = Metres(2.80);

TEST_F(StrechaMacroTest, APointOnTheOutlineBuildsItsRoofAndShiftF10Ends) {
  ASSERT_TRUE(ready);
  Rectangle();
  PushName("STRECHA");
  Point(5000, 0);
  Text("");  // the eaves at the outline's base, as offered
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
  Text("");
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
  Text("");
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

// The shipped macro builds the same roof, entity by entity, whether the machine's loop is switched
// with no fused instructions or threaded with them.
TEST_F(StrechaMacroTest, TheRoofIsTheSameWhicheverWayTheMachineRuns) {
  ASSERT_TRUE(ready);
  Rectangle();
  struct TRestore {
    bool threaded = VmThreadedDispatch();
    ~TRestore() {
      VmThreadedDispatch() = threaded;
      VmFusingEnabled() = true;
    }
  } restore;
  std::vector<std::string> roofs;
  for (const bool fast : {false, true}) {
    VmThreadedDispatch() = fast;
    VmFusingEnabled() = fast;
    PushName("STRECHA");
    Point(5000, 0);
    Text("");
    Text("30");
    Point(10000, 3000);
    Text("90");
    Key(kKeyShiftF10);
    Key(kKeyShiftF10);
    Run(kRunMacroMode);
    EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
    ASSERT_EQ(Slabs().size(), 3u);
    // The entities' running numbers go on after the undo; everything else must match.
    roofs.push_back(std::regex_replace(testing::DumpDrawing(), std::regex(" index=[0-9]+"), ""));
    Undo();
  }
  EXPECT_EQ(testing::DumpDifferences(roofs[0], roofs[1]), "");
}

TEST_F(StrechaMacroTest, OneSlopeForAllEdgesGivesAHipRoofAtThatSlope) {
  ASSERT_TRUE(ready);
  Rectangle();
  PushName("STRECHA");
  Point(5000, 0);
  Text("");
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

// The eaves sit at the walls' top: offered as the top of the zone the outline's layer belongs to,
// else as the outline's own top, else its base; a typed height replaces the offer. Every eaves
// line and the foot of every face lie at that height, the ridge 4 m (half the width at 45
// degrees) above it.
struct TEavesCase {
  const char* name;
  bool zone;
  float base, top;
  const char* typed;
  float eaves;
};

TEST_F(StrechaMacroTest, TheEavesSitAtTheWallsTop) {
  ASSERT_TRUE(ready);
  const TEavesCase cases[] = {
      {"the zone's top", true, 0, 0, "", kWallTop},
      {"the zone's top before the outline's", true, 0, Metres(1.0), "", kWallTop},
      {"the outline's top", false, 0, kWallTop, "", kWallTop},
      {"the outline's base", false, Metres(0.5), Metres(0.5), "", Metres(0.5)},
      {"typed", true, 0, 0, "2.5", Metres(2.5)},
  };
  for (const TEavesCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(layers[1], layer));
    if (c.zone) {
      ASSERT_TRUE(FindZoneLayer(layer, "PR", "CON", true));
      SetLayerWorkspace(layer, 0, kWallTop);
      ASSERT_TRUE(WriteLayer(layer));
    }
    ASSERT_TRUE(testing::AddRoofOutline(outline, {{0, 0}, {10000, 0}, {10000, 8000}, {0, 8000}}, layer.addr, true,
                                        c.base));
    outline.hite = c.top;
    EnsureEntityNumber(outline);
    ASSERT_TRUE(UpdateEntity(outline));
    PushName("STRECHA");
    Point(5000, 0);
    Text(c.typed);
    Text("45");
    Key(kKeyShiftF10);
    Key(kKeyShiftF10);
    Run(kRunMacroMode);
    EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
    ExpectEavesAndRidge(c.eaves, c.eaves + 4000);
    EXPECT_EQ(CheckDrawingStore(), 0);
    // The next case on a clean layer: the roof and the outline go.
    Undo();
    ASSERT_TRUE(ReadEntity(outline, outline.addr));
    EXPECT_TRUE(DeleteEntity(outline));
  }
}

// Each question stands on the input line as what it asks, while the outline (for the eaves and the
// slope of all edges) or the edge nearest the point (for its own slope) is highlighted, at the
// eaves; the outline is drawn normally again once answered.
TEST_F(StrechaMacroTest, EachQuestionIsOnTheInputLineWithWhatItAsksAboutHighlighted) {
  ASSERT_TRUE(ready);
  Rectangle();
  outline.hite = kWallTop;
  ASSERT_TRUE(UpdateEntity(outline));
  PushName("STRECHA");
  Point(5000, 0);
  Text("");
  Text("30");
  Point(10000, 3000);  // near edge 2
  Text("90");
  Key(kKeyShiftF10);
  Key(kKeyShiftF10);
  Run(kRunMacroMode);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  const std::string edge = "edge 10000,0,3527.56 10000,8000,3527.56";
  EXPECT_EQ(Questions(), (std::vector<std::string>{"highlight outline", "input Výška okapu:",
                                                   "input Sklon všech hran ve stupních:", "unhighlight outline",
                                                   "draw outline", "highlight " + edge,
                                                   "input Sklon hrany ve stupních:", "unhighlight " + edge,
                                                   "unhighlight outline", "draw outline"}));
}

}  // namespace
}  // namespace strecha_test
}  // namespace kv

