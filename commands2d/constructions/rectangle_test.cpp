/*
 * Drives the rectangle mode as a user would and checks what it leaves in the drawing and on the
 * screen. The fixture builds a display harness with fake wall and catalogue ports and fixes the
 * settings on which the expected numbers rest. A test starts the mode, feeds it points or keys,
 * runs the harness and reads back the entities of the first layer in chain order. Drawing dumps
 * show what undo and redo bring back, and screen images show that the echo is gone. Cases in a
 * table share one fixture, so each ends by leaving the mode before the next begins.
 */
#include "commands2d/constructions/rectangle.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/constructions/circle_store.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/ports/display.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

constexpr int kRectScreenW = 640;
constexpr int kRectScreenH = 480;
constexpr std::int16_t kRectCtrlC = 3;
// The plain and the emphasis values differ in both colour and width, so a stored line shows which
// style it was given.
constexpr std::int16_t kRectPlain = 2;
constexpr std::int16_t kRectEmph = 5;
constexpr std::int16_t kRectEmphWidth = 3;
constexpr float kRectW = 10;

constexpr std::int16_t RectF(int n) { return FunctionKeyCode(n); }

// A line as the tests see it: its plan ends and whether it has the emphasis colour and width.
struct TRectLine {
  float x1, y1, x2, y2;
  bool emph;
  // Exact comparison works because the expected coordinates are small whole numbers, which a float
  // holds without rounding.
  bool operator==(const TRectLine&) const = default;
};

// The four edges of the rectangle (x1, y1)-(x2, y2) in the order they are stored.
std::vector<TRectLine> RectEdges(float x1, float y1, float x2, float y2, bool emph) {
  // Mirrors the edge table in AddRectangleLines. The vectors are compared element by element, so a
  // changed order of storing fails the tests.
  return {{x2, y1, x2, y2, emph}, {x2, y2, x1, y2, emph}, {x1, y2, x1, y1, emph}, {x1, y1, x2, y1, emph}};
}

// The first argument is the rectangle that is expected to be stored first.
std::vector<TRectLine> RectJoin(std::vector<TRectLine> a, const std::vector<TRectLine>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each case on a new drawing shown on the display: double-line spacing 10, base 5, height 250.
class RectangleTest : public ::testing::Test {
 protected:
  RectangleTest() {
    // The destructor takes the harness, journals and fake ports down in the reverse order, so a
    // part added here needs its matching place there.
    harness_.emplace(kRectScreenW, kRectScreenH);
    InitUndoJournals();
    ClearUndoJournals();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    ScreenLayoutPort().SelectScreenArea(1);
    UpdateViewWindow();
    walls_.emplace();
    catalogue_.emplace();
    RegisterRectangleMode();
    TEntityStyle& style = CurrentEntityStyle();
    style.color = kRectPlain;
    style.width = 0;
    // Lines() expects this value on every line, emphasised or not.
    style.attr = 7;
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineSpacing(kRectW);
    d.SetEmphasisColour(kRectEmph);
    d.SetEmphasisWidth(kRectEmphWidth);
    d.SetDefaultBase(5);
    d.SetDefaultHeight(250);
    d.SetDoubleLineMode(0);
    d.SetPolygonCentrePoint(false);
    // Starts switched on, so that the effect of F10 shows as false.
    d.SetRectangleInsteadOfPolygon(true);
    // With spacing 10 this shifts a wall's axis by 5.
    ViewState().SetWallAxisFactor(0.5f);
    ViewState().SetComponentKind("ZDI");
    ViewState().SetBuildingMode(false);
    catalogue_->kind = "ZDI";
  }
  ~RectangleTest() override {
    catalogue_.reset();
    walls_.reset();
    CloseUndoJournals();
    harness_.reset();
  }
  testing::TDisplayHarness& h() { return *harness_; }
  testing::FakeWallServices& wallServices() { return *walls_; }
  testing::FakeCatalogue& catalogue() { return *catalogue_; }

  // A one-sided pair asks for a side point whatever askSide says; there askSide and onConstructed
  // together decide the emphasis. In a centred pair askSide alone brings both the question and the
  // emphasis.
  void Pairs(std::int16_t mode, bool centred, bool askSide, bool onConstructed) {
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineMode(mode);
    d.SetDoubleLineCentred(centred);
    d.SetDoubleLineEmphasis(askSide);
    d.SetEmphasisOnConstructed(onConstructed);
  }
  void Start() { h().Run(kRectangleCommandMode); }
  void Points(std::initializer_list<std::pair<float, float>> points) {
    // The points are all handed over before the single run, so one call can carry the mode through
    // several steps.
    for (const auto& p : points) h().Point(p.first, p.second);
    h().Run();
  }
  std::vector<TEntityRecord> Stored(TEntityType type) {
    std::vector<TEntityRecord> out;
    // The order of the chain is kept, because callers compare it with the order of storing.
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == type) out.push_back(r);
    }
    return out;
  }
  std::vector<TRectLine> Lines() {
    std::vector<TRectLine> out;
    for (const TEntityRecord& r : Stored(TEntityType::line)) {
      EXPECT_EQ(r.pt1.z, 5);
      EXPECT_EQ(r.pt2.z, 250);
      EXPECT_EQ(r.attr, 7) << "the attribute flags stay the user's";
      // Colour and width must both match; a line with only one of them counts as plain.
      out.push_back({r.pt1.x, r.pt1.y, r.pt2.x, r.pt2.y, r.color == kRectEmph && r.width == kRectEmphWidth});
    }
    return out;
  }
  void ClearLayer() {
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a)) DeleteEntity(r);
    }
  }
  // Counts calls that equal the whole text, not those that merely contain it.
  int Told(const std::string& call) {
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), call));
  }
  int Shown(const std::string& text) {
    const std::vector<std::string> infos = h().InfoTexts();
    return static_cast<int>(std::count(infos.begin(), infos.end(), text));
  }
  std::vector<std::uint8_t> Screen() { return testing::DeviceImage(kRectScreenW, kRectScreenH); }
  // The frames expected while the mode waits for a point; once it has left, the tests expect {0}.
  std::vector<std::int16_t> Waiting() { return {0, kRectangleCommandMode, 3}; }

 private:
  std::optional<testing::TDisplayHarness> harness_;
  std::optional<testing::FakeWallServices> walls_;
  std::optional<testing::FakeCatalogue> catalogue_;
};

TEST_F(RectangleTest, CornersInAnyOrderGiveTheSameFourLinesInOneUndoStep) {
  struct TCase {
    const char* name;
    std::pair<float, float> a, b;
    std::vector<TRectLine> lines;
  };
  const std::vector<TRectLine> box = RectEdges(100, 50, 300, 200, false);
  // The last case has corners that share x, which the mode accepts, since it refuses a second
  // corner only when x and y both match. Two of its four edges then have zero length.
  const std::vector<TCase> cases = {
      {"low to high", {100, 50}, {300, 200}, box},
      {"high to low", {300, 200}, {100, 50}, box},
      {"right to left", {300, 50}, {100, 200}, box},
      {"top to bottom", {100, 200}, {300, 50}, box},
      {"only y differs", {100, 50}, {100, 200}, RectEdges(100, 50, 100, 200, false)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearUndoJournals();
    ClearLayer();
    const std::string before = testing::DumpDrawing();
    Start();
    Points({c.a, c.b});
    EXPECT_EQ(h().Frames(), Waiting()) << "back at the first corner";
    EXPECT_EQ(Lines(), c.lines);
    const std::string after = testing::DumpDrawing();
    // A single undo has to restore the earlier drawing, which shows that the four lines share one
    // undo step.
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    Redo();
    EXPECT_EQ(testing::DumpDifferences(after, testing::DumpDrawing()), "");
    // Leaves the mode, so that the next case starts it afresh.
    h().Key(kRectCtrlC);
    h().Run();
  }
}

TEST_F(RectangleTest, CentrePointEqualCornersAndTheKeys) {
  Start();
  h().Key(RectF(4));
  // The first point becomes the first corner and the equal one is refused with message 442. F4 has
  // switched the centre point on before that.
  Points({{100, 50}, {100, 50}});
  EXPECT_TRUE(DrawingSettings().PolygonCentrePoint());
  EXPECT_EQ(Shown("{807}"), 1);
  EXPECT_EQ(Shown("{442}"), 1);
  EXPECT_TRUE(Stored(TEntityType::line).empty()) << "equal corners draw nothing";
  // One point is enough: the mode still holds (100, 50) and waits for the second corner. The odd y
  // gives the centre a half, (50 + 201) / 2 = 125.5.
  Points({{300, 201}});
  const std::vector<TEntityRecord> points = Stored(TEntityType::pt);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_FLOAT_EQ(points[0].mrkpnt.x, 200);
  EXPECT_FLOAT_EQ(points[0].mrkpnt.y, 125.5f);
  EXPECT_FLOAT_EQ(points[0].mrkpnt.z, 5);
  EXPECT_EQ(Lines().size(), 4u);
  // F10 hands back to the polygon, switched off; Shift+F10 leaves as well.
  h().Key(RectF(10));
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(DrawingSettings().RectangleInsteadOfPolygon());
}

TEST_F(RectangleTest, DoubleLinesPlaceTheSecondOutlineBySettingsAndSidePoint) {
  struct TCase {
    const char* name;
    bool centred, askSide, onConstructed;
    std::optional<std::pair<float, float>> side;
    std::vector<TRectLine> lines;
  };
  // A positive d insets the picked rectangle and a negative one enlarges it: box(5, ...) is (105,
  // 55)-(295, 195), box(-5, ...) is (95, 45)-(305, 205).
  const auto box = [](float d, bool emph) { return RectEdges(100 + d, 50 + d, 300 - d, 200 - d, emph); };
  // The point on an edge has x = 100, equal to the low side, and so counts as outside. The first
  // two one-sided cases each have just one of the two emphasis settings on, and both rectangles
  // stay plain.
  const std::vector<TCase> cases = {
      {"centred", true, false, false, {}, RectJoin(box(5, false), box(-5, false))},
      {"centred, side inside", true, true, false, {{200, 100}}, RectJoin(box(5, true), box(-5, false))},
      {"centred, side outside", true, true, false, {{400, 100}}, RectJoin(box(-5, true), box(5, false))},
      {"centred, side on an edge", true, true, false, {{100, 100}}, RectJoin(box(-5, true), box(5, false))},
      {"one-sided inside", false, false, true, {{200, 100}}, RectJoin(box(0, false), box(10, false))},
      {"one-sided outside", false, true, false, {{50, 100}}, RectJoin(box(0, false), box(-10, false))},
      {"one-sided emphasised", false, true, true, {{200, 100}}, RectJoin(box(0, true), box(10, true))},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLayer();
    ClearUndoJournals();
    Pairs(1, c.centred, c.askSide, c.onConstructed);
    const std::string before = testing::DumpDrawing();
    Start();
    Points({{100, 50}, {300, 200}});
    // Without emphasis the centred pair is stored at the second corner, so that case has no side
    // point to give.
    if (c.side) Points({*c.side});
    EXPECT_EQ(h().Frames(), Waiting());
    EXPECT_EQ(Lines(), c.lines);
    // One undo removes both rectangles, whether they were stored at the second corner or at the
    // side point.
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    h().Key(kRectCtrlC);
    h().Run();
  }
}

// The side's echo goes on every way out: a cancel, the back key, and a stored pair.
TEST_F(RectangleTest, TheSideEchoLeavesTheScreenAsBefore) {
  struct TCase {
    const char* name;
    bool centred;
    std::int16_t key;
  };
  const std::vector<TCase> cases = {
      {"emphasis side, Ctrl+C", true, kRectCtrlC},
      {"emphasis side, back key", true, kBackKey},
      {"second side, Ctrl+C", false, kRectCtrlC},
      {"second side, back key", false, kBackKey},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // With both emphasis settings on, the centred echo is drawn in the current style and the
    // one-sided echo in the emphasis style, so the table covers both kinds.
    Pairs(1, c.centred, true, true);
    // Compared below after a cancel, when the mode is gone, and after the back key, when it waits
    // at the first corner again.
    const std::vector<std::uint8_t> before = Screen();
    Start();
    Points({{100, 50}, {300, 200}});
    EXPECT_NE(Screen(), before) << "the rectangle shows while the side is asked for";
    h().Key(c.key);
    h().Run();
    EXPECT_EQ(Screen(), before);
    // Both corners were given but no side, so nothing may have been stored.
    EXPECT_TRUE(Stored(TEntityType::line).empty());
    // Ends the mode in the back key cases; after a cancel it is already gone, and the same frames
    // are expected.
    h().Key(kRectCtrlC);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }
}

TEST_F(RectangleTest, WallsAreJoinedAtTheCornersAndTheSettingsComeBack) {
  struct TCase {
    const char* name;
    bool joins;
    std::int16_t leave;
  };
  const std::vector<TCase> cases = {{"joins, back key", true, kBackKey}, {"joins fail, Ctrl+C", false, kRectCtrlC}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLayer();
    // Centred is set but plays no part: building mode with double lines leads to walls before the
    // pair settings are looked at.
    Pairs(1, true, false, false);
    ViewState().SetBuildingMode(true);
    // Switched off beforehand so that both changes show: linking is on while the mode runs and off
    // again once it has left.
    ViewState().SetLinkNewEntities(false);
    wallServices().calls.clear();
    wallServices().joinSucceeds = c.joins;
    Start();
    EXPECT_TRUE(ViewState().LinkNewEntities());
    EXPECT_EQ(BuildingModeSwitchable(), 0);
    // Picked from the high corner: the walls still run the same way round, their axes half a
    // thickness outside the rectangle.
    Points({{300, 200}, {100, 50}});
    const std::vector<TEntityRecord> walls = Stored(TEntityType::wall);
    ASSERT_EQ(walls.size(), 4u);
    // Wall 0 runs from (300, 50) to (300, 200) and is shifted by 10 * 0.5 = 5 to x = 305. Each
    // later wall starts at the corner where the one before it ended, shifted outward likewise.
    const TVec3 starts[4] = {{305, 50, 0}, {300, 205, 0}, {95, 200, 0}, {100, 45, 0}};
    for (int k = 0; k < 4; ++k) {
      TVec3 from, to;
      GetAxisEndPoints(walls[k].Bound, from, to);
      EXPECT_NEAR(from.x, starts[k].x, 1e-3) << k;
      EXPECT_NEAR(from.y, starts[k].y, 1e-3) << k;
      EXPECT_FLOAT_EQ(walls[k].Bound.width, kRectW);
      EXPECT_FLOAT_EQ(walls[k].Bound.base, 5);
      EXPECT_FLOAT_EQ(walls[k].Bound.hite, 250);
    }
    std::vector<std::string> joins;
    for (const std::string& call : wallServices().calls)
      if (call.rfind("join ", 0) == 0) joins.push_back(call);
    const auto n = [&](int k) { return std::to_string(walls[k].index); };
    // The ring closes with wall 3 joined to wall 0. The same list is expected when the joins fail,
    // since one failure does not stop the rest.
    EXPECT_EQ(joins, (std::vector<std::string>{"join " + n(0) + " " + n(1), "join " + n(1) + " " + n(2),
                                               "join " + n(2) + " " + n(3), "join " + n(3) + " " + n(0)}));
    EXPECT_TRUE(Stored(TEntityType::line).empty());
    h().Key(c.leave);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_FALSE(ViewState().LinkNewEntities());
    EXPECT_EQ(BuildingModeSwitchable(), 1);
    EXPECT_EQ(catalogue().kind, "ZDI");
  }
}

TEST_F(RectangleTest, ARefusedLineEndsTheRectangleAndIsToldOnce) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[0], layer));
  // The test relies on this layer attribute to have new entities refused.
  layer.owneratr = true;
  WriteLayer(layer);
  // With the centre point and a centred pair both on, the inner rectangle, the outer one and the
  // point could each be refused. The single message shows that the first refusal stops the rest.
  DrawingSettings().SetPolygonCentrePoint(true);
  Pairs(1, true, false, false);
  Start();
  Points({{100, 50}, {300, 200}});
  EXPECT_EQ(Told("info 5041"), 1);
  EXPECT_TRUE(h().Chain(h().layers[0]).empty());
  // A refusal does not end the mode: it waits for the next first corner.
  EXPECT_EQ(h().Frames(), Waiting());
}

}  // namespace
}  // namespace kv
