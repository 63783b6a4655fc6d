#include "commands2d/constructions/polygon_mode.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/zone_stand.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"

namespace kv {
namespace {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

struct TPlanPoint {
  double x, y;
};

// Each test runs on a new drawing with the polygon mode, the layer modes (the zone command) and a
// recording stand-in for the rectangle command.
class PolygonModeTest : public ::testing::Test {
 protected:
  PolygonModeTest() {
    harness_.emplace();
    // After the harness, which starts from a fresh context.
    fakes_.emplace();
    // The journals are set up before any mode runs, since storing a polygon opens an undo step.
    InitUndoJournals();
    ClearUndoJournals();
    RegisterPolygonModes();
    RegisterLayerModes();
    // Counts its runs and leaves at once, so a hand-over needs no input of its own. With
    // rectangleEndsSwitch it acts like a rectangle command in which the user turned the rectangle
    // off.
    RegisterMode(kRectangleMode, DefineMode<char, void>(
                                     [this](char&) {
                                       ++rectangleRuns;
                                       if (rectangleEndsSwitch) DrawingSettings().SetRectangleInsteadOfPolygon(false);
                                       return kModeLeave;
                                     },
                                     [](char&) { return kModeLeave; }));
    // Each switch the mode reads is written here, so no test depends on defaults. Base 10 and
    // height 250 differ, which lets the tests tell the two ends of a side apart by z.
    TDrawingSettings& d = DrawingSettings();
    d.SetPolygonSides(4);
    d.SetPolygonVertexDirection(true);
    d.SetPolygonCircumradius(true);
    d.SetPolygonDiameter(false);
    d.SetPolygonCentrePoint(false);
    d.SetRectangleInsteadOfPolygon(false);
    d.SetRubberBandOn(true);
    d.SetDoubleLineMode(0);
    d.SetDefaultBase(10);
    d.SetDefaultHeight(250);
  }
  ~PolygonModeTest() override {
    // Taken down in reverse: the journals close while the harness is still alive, and the fakes go
    // before it.
    CloseUndoJournals();
    fakes_.reset();
    harness_.reset();
  }
  testing::TEngineHarness& h() { return *harness_; }

  void Start() { h().Run(kRegularPolygonMode); }
  void Points(std::initializer_list<TPlanPoint> points) {
    for (const TPlanPoint& p : points) h().Point(static_cast<float>(p.x), static_cast<float>(p.y));
  }
  // Returns the entities of one type on the first layer in chain order, which the tests rely on
  // when they index sides by number.
  std::vector<TEntityRecord> Entities(TEntityType type) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == type) out.push_back(r);
    }
    return out;
  }
  std::size_t EntityCount() { return h().Chain(h().layers[0]).size(); }
  bool Shown(const std::string& text) {
    const std::vector<std::string> infos = h().InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  // Counts the engine calls for message 5041, the report that a refused entity leads to.
  int NotStoredReports() {
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), "info 5041"));
  }
  // Builds the expected stack from the bottom frame 0 upwards. Frames({}) means the command has
  // ended, and 539 with 3 above it means the polygon is waiting for a point.
  std::vector<std::int16_t> Frames(std::initializer_list<std::int16_t> above) {
    std::vector<std::int16_t> frames{0};
    frames.insert(frames.end(), above);
    return frames;
  }

  int rectangleRuns = 0;
  bool rectangleEndsSwitch = false;
  std::vector<std::string>& EditDisplayCalls() { return fakes_->editDisplay.calls; }

 private:
  struct TFakes {
    testing::FakeLayerDisplay layerDisplay;
    testing::FakeLayerShell layerShell;
    testing::FakeEditDisplay editDisplay;
  };
  std::optional<testing::TEngineHarness> harness_;
  std::optional<TFakes> fakes_;
};

// The sides form one closed chain of n lines, each from the base to the height, with attribute
// flags 3; every vertex lies on the circumcircle and every side's middle on the incircle.
void ExpectRegularPolygon(const std::vector<TEntityRecord>& sides, int n, TPlanPoint centre, double circumradius,
                          const std::string& name) {
  // An assertion, because the loop below indexes n sides.
  ASSERT_EQ(sides.size(), std::size_t(n)) << name;
  // The distance from the centre to a side's middle is R * cos(pi / n): for a square with R = 50
  // that is about 35.36.
  const double inradius = circumradius * std::cos(std::numbers::pi / n);
  for (int k = 0; k < n; ++k) {
    const TEntityRecord& r = sides[k];
    // The modulo compares the end of the last side with the start of the first, which proves the
    // outline closed.
    const TEntityRecord& next = sides[(k + 1) % n];
    EXPECT_EQ(r.attr, kPolygonSideAttribute) << name;
    EXPECT_EQ(r.pt1.z, 10) << name;
    EXPECT_EQ(r.pt2.z, 250) << name;
    EXPECT_NEAR(r.pt2.x, next.pt1.x, 1e-4) << name << " side " << k;
    EXPECT_NEAR(r.pt2.y, next.pt1.y, 1e-4) << name << " side " << k;
    EXPECT_NEAR(std::hypot(r.pt1.x - centre.x, r.pt1.y - centre.y), circumradius, 1e-4) << name << " vertex " << k;
    EXPECT_NEAR(std::hypot((r.pt1.x + r.pt2.x) / 2 - centre.x, (r.pt1.y + r.pt2.y) / 2 - centre.y), inradius, 1e-4)
        << name << " side " << k;
  }
}

TEST_F(PolygonModeTest, TheSwitchesPlaceThePolygonOnTheTwoPoints) {
  struct TCase {
    std::string name;
    std::int16_t sides;
    bool vertexDirection, circumradius, diameter;
    TPlanPoint p1, p2;
    int n;
    TPlanPoint centre;
    double circumradiusOf;
    TPlanPoint vertex0;  // where the first side starts
  };
  // The inradius 80 divided by cos 30 degrees gives about 92.38. Vertex 0 is then half a side
  // right of the centre, at about (46.19, -80).
  const double r6 = 80 / std::cos(std::numbers::pi / 6);
  // In the diameter inradius case the points are 100 apart, so the inradius is 50 and the
  // circumradius about 70.71. Vertex 0 therefore lies below the first point, at y = 50 - 70.71 =
  // -20.71.
  const std::vector<TCase> cases = {
      // Vertex 0 opposite P2, vertex 2 at P2.
      {"square", 4, true, true, false, {100, 100}, {150, 100}, 4, {100, 100}, 50, {50, 100}},
      // The second point is the middle of the side opposite vertex 0's edge: 80 is the inradius.
      {"inradius", 6, false, false, false, {0, 0}, {0, 80}, 6, {0, 0}, r6,
       {r6 / 2, -r6 * std::sqrt(3.0) / 2}},
      // The two points end a diameter: vertex 0 is the first of them.
      {"diameter", 5, true, true, true, {0, 0}, {100, 0}, 5, {50, 0}, 50, {0, 0}},
      {"diameter inradius", 4, true, false, true, {0, 0}, {0, 100}, 4, {0, 50}, 50 * std::sqrt(2.0),
       {0, 50 - 50 * std::sqrt(2.0)}},
      {"negative sides", -3, true, true, false, {0, 0}, {30, 0}, 3, {0, 0}, 30, {-30, 0}},
  };
  for (const TCase& c : cases) {
    // Clears the layer, so that each case counts its own sides alone.
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a)) DeleteEntity(r);
    }
    TDrawingSettings& d = DrawingSettings();
    d.SetPolygonSides(c.sides);
    d.SetPolygonVertexDirection(c.vertexDirection);
    d.SetPolygonCircumradius(c.circumradius);
    d.SetPolygonDiameter(c.diameter);
    Points({c.p1, c.p2});
    // After storing, the mode asks for a first point again; the back key there ends the command,
    // hence the empty stack below.
    h().Key(kBackKey);
    Start();
    EXPECT_EQ(h().Frames(), Frames({})) << c.name;
    EXPECT_EQ(d.PolygonSides(), c.n) << c.name << ": the stored count is the absolute value";
    const std::vector<TEntityRecord> sides = Entities(TEntityType::line);
    ExpectRegularPolygon(sides, c.n, c.centre, c.circumradiusOf, c.name);
    // A failed assertion in the helper returns from the helper only, so the empty list has to be
    // caught here before sides[0] is read.
    if (sides.empty()) continue;
    EXPECT_NEAR(sides[0].pt1.x, c.vertex0.x, 1e-4) << c.name;
    EXPECT_NEAR(sides[0].pt1.y, c.vertex0.y, 1e-4) << c.name;
    EXPECT_TRUE(Entities(TEntityType::pt).empty()) << c.name;
  }
}

TEST_F(PolygonModeTest, ASquareWithItsCentrePointIsOneGroupAndOneUndoStep) {
  DrawingSettings().SetPolygonCentrePoint(true);
  // Flags 1 differ from the sides' 3, so the test can see that the centre keeps the style's flags
  // and the current style is not changed.
  CurrentEntityStyle().color = 5;
  CurrentEntityStyle().attr = 1;
  // Four points make two squares in one run, because the mode returns to its first point after
  // each.
  Points({{100, 100}, {150, 100}, {0, 0}, {0, 20}});
  Start();
  EXPECT_EQ(h().Frames(), Frames({kRegularPolygonMode, 3})) << "back at the first point";
  const std::vector<TEntityRecord> sides = Entities(TEntityType::line);
  ASSERT_EQ(sides.size(), 8u);
  EXPECT_NEAR(sides[2].pt1.x, 150, 1e-4) << "vertex 2 is the second point";
  EXPECT_NEAR(sides[2].pt1.y, 100, 1e-4);
  for (const TEntityRecord& r : sides) {
    EXPECT_EQ(r.color, 5);
    EXPECT_GT(GetEntityNumber(r), 0) << "numbered";
  }
  const std::vector<TEntityRecord> points = Entities(TEntityType::pt);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].mrkpnt.x, 100);
  EXPECT_EQ(points[0].mrkpnt.y, 100);
  EXPECT_EQ(points[0].mrkpnt.z, 10);
  EXPECT_EQ(points[0].attr, 1) << "the centre point keeps the style's flags";
  EXPECT_EQ(points[0].color, 5);
  // Two polygons of one centre and four sides each give 10 draw calls.
  EXPECT_EQ(std::count_if(EditDisplayCalls().begin(), EditDisplayCalls().end(),
                          [](const std::string& c) { return c.rfind("draw ", 0) == 0; }),
            10)
      << "every stored entity is drawn";
  EXPECT_EQ(CurrentEntityStyle().attr, 1) << "the sides' flags were set for them only";
  // Each polygon is one group: the last side ends it.
  EXPECT_TRUE(sides[3].last);
  EXPECT_FALSE(sides[2].last);
  Undo();
  EXPECT_EQ(EntityCount(), 5u) << "one undo takes the second polygon and its centre";
  Undo();
  EXPECT_EQ(EntityCount(), 0u);
}

TEST_F(PolygonModeTest, TooFewSidesAndEqualPointsStoreNothingAndAskAgain) {
  struct TCase {
    std::string name;
    std::int16_t sides;
    TPlanPoint p2;
    std::string message;
  };
  const std::vector<TCase> cases = {
      {"two sides", 2, {50, 0}, "{477}"},
      {"minus two sides", -2, {50, 0}, "{477}"},
      {"equal points", 5, {0, 0}, "{442}"},
  };
  for (const TCase& c : cases) {
    DrawingSettings().SetPolygonSides(c.sides);
    DrawingSettings().SetPolygonCentrePoint(true);
    h().ClearShown();
    Points({{0, 0}, c.p2});
    Start();
    EXPECT_EQ(h().Frames(), Frames({kRegularPolygonMode, 3})) << c.name;
    EXPECT_TRUE(Shown(c.message)) << c.name;
    EXPECT_EQ(EntityCount(), 0u) << c.name;
    EXPECT_EQ(h().InputLines().back(), "{476}") << c.name << ": the second point is asked again";
    // The count is put right while the second point is open. One more point then completes a
    // triangle, which shows that the first point was kept.
    DrawingSettings().SetPolygonSides(3);
    Points({{40, 0}});
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(Entities(TEntityType::line).size(), 3u) << c.name << ": the first point stands";
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), Frames({})) << c.name;
    // Empties the layer directly, so that the next case can expect a count of 0.
    for (TEntityAddress a : h().Chain(h().layers[0])) {
      TEntityRecord r;
      if (ReadEntity(r, a)) DeleteEntity(r);
    }
  }
  // One undo for each case's stored polygon; the refused attempts opened no undo step.
  Undo();
  Undo();
  Undo();
  EXPECT_EQ(EntityCount(), 0u);
}

TEST_F(PolygonModeTest, ALockedLayerIsReportedOnceAndTakesNothing) {
  // Without the centre the first side is the entity refused; with it, the centre point is. Both
  // ways must lead to a single report.
  for (bool centre : {false, true}) {
    DrawingSettings().SetPolygonCentrePoint(centre);
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(h().layers[0], layer));
    // This flag makes the layer refuse new entities.
    layer.owneratr = true;
    WriteLayer(layer);
    // Forgets earlier calls, so the count below belongs to this pass.
    h().engine.calls.clear();
    Points({{0, 0}, {50, 0}});
    Start();
    EXPECT_EQ(NotStoredReports(), 1) << centre;
    EXPECT_EQ(EntityCount(), 0u) << centre;
    EXPECT_EQ(h().Frames(), Frames({kRegularPolygonMode, 3})) << "back at the first point";
    h().Key(kBackKey);
    h().Run();
    // Unlocked again, so the next pass starts from an open layer.
    layer.owneratr = false;
    WriteLayer(layer);
  }
}

TEST_F(PolygonModeTest, TheSidesAreTypedAndRefusedBelowThree) {
  h().Key(F(1));
  // 2 is refused: the setting keeps its 4 and the sides input stays open, ready for the 7 queued
  // further down.
  h().Text("2");
  Start();
  EXPECT_TRUE(Shown("{477}"));
  EXPECT_EQ(DrawingSettings().PolygonSides(), 4);
  h().ClearShown();
  h().Text("7");
  Points({{0, 0}});
  h().Key(F(1));  // from the second point: the sides input returns there
  h().Text("8");
  h().Run();
  EXPECT_EQ(DrawingSettings().PolygonSides(), 8);
  EXPECT_TRUE(Shown("{474}7"));
  EXPECT_TRUE(Shown("{474}8"));
  EXPECT_EQ(h().InputLines().back(), "{476}");
  // A single point is enough: the first one, (0, 0), outlived the sides input opened in between.
  Points({{0, 60}});
  h().Run();
  EXPECT_EQ(Entities(TEntityType::line).size(), 8u);
}

TEST_F(PolygonModeTest, TheMenuKeysFlipTheirSwitches) {
  Start();
  // A star marks a switch that is on. Keys 1 and 20 are no switches and carry none.
  EXPECT_EQ(testing::KeyMenuLabels(), "1:{3306} 3:{4860}* 4:{3602} 5:{3845}* 6:{3846} 7:{3847}* 10:{3280} 20:{3480}");
  EXPECT_EQ(GetMenuNumber(), kPolygonMenuNumber);
  struct TCase {
    int key;
    bool (TDrawingSettings::*get)() const;
    const char* off;
    const char* on;
  };
  const TCase cases[] = {
      {3, &TDrawingSettings::RubberBandOn, "{1272}", "{1271}"},
      {4, &TDrawingSettings::PolygonCentrePoint, "{808}", "{807}"},
      {5, &TDrawingSettings::PolygonVertexDirection, "{1264}", "{1263}"},
      {6, &TDrawingSettings::PolygonDiameter, "{1266}", "{1265}"},
      {7, &TDrawingSettings::PolygonCircumradius, "{1268}", "{1267}"},
      {10, &TDrawingSettings::RectangleInsteadOfPolygon, "{1337}", "{1336}"},
  };
  for (const TCase& c : cases) {
    const bool before = (DrawingSettings().*c.get)();
    h().ClearShown();
    h().Key(F(c.key));
    // One key per run, with the messages cleared before it, so exactly one message is expected.
    h().Run();
    EXPECT_NE((DrawingSettings().*c.get)(), before) << c.key;
    EXPECT_EQ(h().InfoTexts(), (std::vector<std::string>{before ? c.off : c.on})) << c.key;
    if (c.key == 10) break;
    EXPECT_EQ(GetKey(c.key)->on, !before) << c.key;
  }
}

TEST_F(PolygonModeTest, TheRubberBandFollowsFromTheFirstPoint) {
  Points({{20, 30}});
  Start();
  // Kind 10 is the polygon's band. The base and reference points are both taken from the first
  // point, (20, 30).
  EXPECT_EQ(Sys().echoKind, 10);
  EXPECT_EQ(Sys().lineFromBase, 1);
  EXPECT_EQ(Sys().basePoint[0], 20);
  EXPECT_EQ(Sys().referencePoint[1], 30);
  h().Key(F(3));  // the band off: only the line from the first point
  h().Run();
  EXPECT_NE(Sys().echoKind, 10);
  EXPECT_EQ(Sys().lineFromBase, 1);
  // Going back to the first point clears the line as well, not just the band.
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(Sys().lineFromBase, 0);
  EXPECT_EQ(h().InputLines().back(), "{475}");
}

TEST_F(PolygonModeTest, TheRectangleSwitchHandsOverAfterOneEvent) {
  DrawingSettings().SetRectangleInsteadOfPolygon(true);
  // Nothing is queued: the wait step moves on at the next event, whatever it brings.
  Start();
  EXPECT_EQ(rectangleRuns, 1) << "without any input";
  EXPECT_EQ(h().Frames(), Frames({})) << "the switch still on: the command ends";
  EXPECT_TRUE(std::find(h().InputLines().begin(), h().InputLines().end(), "{444}") != h().InputLines().end());

  rectangleEndsSwitch = true;
  h().ClearShown();
  Start();
  EXPECT_EQ(rectangleRuns, 2);
  EXPECT_TRUE(Shown("{1337}"));
  EXPECT_EQ(h().Frames(), Frames({kRegularPolygonMode, 3})) << "back at the polygon's first point";
  EXPECT_EQ(h().InputLines().back(), "{475}");
}

TEST_F(PolygonModeTest, TheRectangleMenuOffersTheCentreOnly) {
  DrawingSettings().SetRectangleInsteadOfPolygon(true);
  // The menu as the hand-over shows it, before the rectangle command runs.
  UnregisterMode(kRectangleMode);
  // The labels are read inside the replacement mode's entry, while the menu set before the
  // hand-over is still showing.
  std::string labels;
  RegisterMode(kRectangleMode, DefineMode<char, void>(
                                   [&labels](char&) {
                                     labels = testing::KeyMenuLabels();
                                     return kModeLeave;
                                   },
                                   [](char&) { return kModeLeave; }));
  Start();
  EXPECT_EQ(labels, "4:{3602} 10:{3280}* 20:{3480}");
}

class PolygonZoneTest : public PolygonModeTest {
 protected:
  // Initialised after the base class constructor, so the zones are switched on in a drawing that
  // is already set up.
  TEntityAddress zoneLayer = testing::SwitchZonesOnWithZoneOne();
};

TEST_F(PolygonZoneTest, WithoutAZoneOneIsChosenFirst) {
  // Answers the zone question that Enter asks when no zone is current.
  h().Text("1");
  Start();
  EXPECT_EQ(AddressKey(DrawingSettings().CurrentLayer()), AddressKey(zoneLayer)) << "the zone's construction layer";
  // 100 and 2900 come from the workspace of the zone's layer and replace the fixture's 10 and 250.
  EXPECT_EQ(DrawingSettings().DefaultBase(), 100);
  EXPECT_EQ(DrawingSettings().DefaultHeight(), 2900);
  EXPECT_EQ(h().Frames(), Frames({kRegularPolygonMode, 3}));
  EXPECT_TRUE(std::find(h().InputLines().begin(), h().InputLines().end(), "{3105}") != h().InputLines().end());

  // Next time the zone is there: no question.
  h().Key(kBackKey);
  h().Run();
  // Spoils the base on purpose: the zone has not changed, so the 100 expected below can come back
  // only because Enter forces the synchronisation.
  DrawingSettings().SetDefaultBase(0);
  Start();
  EXPECT_EQ(h().Frames(), Frames({kRegularPolygonMode, 3}));
  EXPECT_EQ(DrawingSettings().DefaultBase(), 100);
}

TEST_F(PolygonZoneTest, AKeyAtTheZoneChoiceEndsTheCommand) {
  // A key in place of a zone leaves the mode, and the current layer stays what it was.
  h().Key(kBackKey);
  Start();
  EXPECT_EQ(h().Frames(), Frames({}));
  EXPECT_EQ(AddressKey(DrawingSettings().CurrentLayer()), AddressKey(h().layers[0]));
}

}  // namespace
}  // namespace kv
