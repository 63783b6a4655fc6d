// The wall openings command through the engine: walls picked on the screen, points, keys and typed
// lengths as the user gives them, and the openings the wall holds afterwards.
#include "walls/openings/openings_mode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/id_blobs.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/undo/undo_journal.h"
#include "engine/testing/global_command_fakes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/length_format.h"
#include "foundation/text/length_parse.h"
#include "geometry/wall_axis.h"
#include "walls/openings/opening_parameters.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

constexpr std::int16_t Fkey(int n) { return FunctionKeyCode(n); }
constexpr float kWidth = 300;
constexpr float kFace = kWidth / 2;  // the wall along x at y = 0 has its faces at y = +-150

class WallOpeningsModeTest : public testing::TConstructionFixture {
 protected:
  WallOpeningsModeTest() { Fresh(); }
  ~WallOpeningsModeTest() override { picking_.reset(); }

  void Fresh() {
    picking_.reset();
    TConstructionFixture::Fresh();
    picking_.emplace();
    picks = testing::TSelectionStandIn{};
    testing::RegisterSelectionStandIn(picks);
    RegisterWallOpeningsMode();
    DrawingSettings().SetDoubleLineSpacing(kWidth);
    DrawingSettings().SetLengthUnitSystem(kUnitsMillimetres);
  }

  TEntityRecord AddWall(const TWallAxis& axis) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    w.Bound = axis;
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    EnsureEntityNumber(w);
    return w;
  }
  TEntityRecord StraightWall() {
    TWallAxis a = InitAxis();
    MakeLineAxis(a, {0, 0, 0}, {5000, 0, 2800});
    SetAxisWidth(a, kWidth);
    return AddWall(a);
  }
  std::vector<TEntityRecord> Openings(const TEntityRecord& wall) {
    return WallItemsOf(testing::Fresh(wall), TEntityType::wallOpen);
  }
  bool Shows(std::int16_t message) {
    const std::string tag = "{" + std::to_string(message) + "}";
    for (const std::string& t : h().InfoTexts())
      if (t.find(tag) != std::string::npos) return true;
    return false;
  }
  // A door by its two points on the near face and a side point beyond it.
  void DoorPoints(float from, float to) {
    h().Point(from, kFace);
    h().Point(to, kFace);
    h().Point((from + to) / 2, 600);
  }
  void Start() { h().Run(kWallOpeningsMode); }
  // The command waits in the input mode (its own frame and the input's first).
  bool WaitsIn(std::int16_t input) {
    const std::vector<std::int16_t> f = h().Frames();
    return f.size() > 2 && f[1] == kWallOpeningsMode && f[2] == input;
  }
  // The last prompt shown (typed text apart).
  std::string Prompt() {
    const std::vector<std::string> lines = h().InputLines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->rfind("{", 0) == 0) return *it;
    return {};
  }
  bool WaitsForFirstPoint() { return WaitsIn(3) && Prompt() == "{2682}"; }
  // A length typed in the drawing's units (millimetres here) in drawing units.
  static float Typed(const char* text) {
    double v = 0;
    EXPECT_TRUE(ParseLengthInput(text, CurrentLengthUnitSystem(), v));
    return static_cast<float>(v);
  }

  testing::TSelectionStandIn picks;

 private:
  std::optional<testing::TWallPicking> picking_;
};

// A drawing without the block starts with a door of sill 0, head 2560 and half the wall width as
// depth, and holds the block once the first step shows.
TEST_F(WallOpeningsModeTest, ANewDrawingStartsWithTheDefaultDoor) {
  DefaultDrawingSettings(DrawingSettings());
  DrawingSettings().SetDoubleLineSpacing(kWidth);
  TIdBlob<kOpeningBlockSize> blob{};
  ASSERT_FALSE(ReadIdBlob7(blob));
  Start();
  EXPECT_TRUE(WaitsForFirstPoint());
  ASSERT_TRUE(ReadIdBlob7(blob));
  const TOpeningParameters p = ReadOpeningParameters();
  EXPECT_EQ(p.kind, kOpeningDoor);
  EXPECT_EQ(p.doorSill, 0);
  EXPECT_EQ(p.doorHead, 2560);
  EXPECT_EQ(p.doorDepth, kWidth / 2);
}

// Two points on a wall and a side point build one opening over their range; a point off every
// wall builds nothing and leaves the command where it was.
TEST_F(WallOpeningsModeTest, ADoorBetweenTwoPoints) {
  const TEntityRecord wall = StraightWall();
  Start();
  h().Point(2500, 2000);
  DoorPoints(1000, 1900);
  h().Run();
  EXPECT_TRUE(WaitsForFirstPoint());
  const std::vector<TEntityRecord> openings = Openings(wall);
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_EQ(openings[0].Kind, kOpeningDoor);
  EXPECT_NEAR(openings[0].Bound.back, 1000, 0.01);
  EXPECT_NEAR(openings[0].Bound.front, 1900, 0.01);
}

// F10 switches the floor offset off by negating it; the second press switches it on and asks for
// it starting from the old value, so Enter gives it back.
TEST_F(WallOpeningsModeTest, FloorOffsetOffAndOnAgain) {
  TOpeningParameters p = ReadOpeningParameters();
  p.floorOffset = 300;
  ASSERT_TRUE(WriteOpeningParameters(p));
  Start();
  h().Key(Fkey(10));
  h().Run();
  EXPECT_TRUE(Shows(Msg(5856)));
  EXPECT_EQ(ReadOpeningParameters().floorOffset, -300);
  h().Key(Fkey(10));
  h().Run();
  EXPECT_TRUE(WaitsIn(13));
  h().Key(testing::kEnterKey);
  h().Run();
  EXPECT_TRUE(WaitsForFirstPoint());
  EXPECT_EQ(ReadOpeningParameters().floorOffset, 300);
}

// A wall deleted while the command holds it: message 6599 and back to the first step, from the
// second point, the side point and the measured placement alike; nothing is built.
TEST_F(WallOpeningsModeTest, APickedWallDeletedMeanwhile) {
  for (const std::string step : {"second point", "side point", "measured placement"}) {
    Fresh();
    TEntityRecord wall = StraightWall();
    Start();
    if (step == "measured placement") {
      h().Key(Fkey(19));
      h().Point(0, kFace);
      h().Point(2000, kFace);
    } else {
      h().Point(1000, kFace);
      if (step == "side point") h().Point(1900, kFace);
    }
    h().Run();
    ASSERT_FALSE(WaitsForFirstPoint()) << step;
    ASSERT_TRUE(DeleteEntity(wall));
    TEntityRecord other = StraightWall();
    if (step == "measured placement") {
      h().Text("500");
    } else {
      h().Point(1900, kFace);
    }
    h().Run();
    EXPECT_TRUE(Shows(Msg(6599))) << step;
    EXPECT_TRUE(WaitsForFirstPoint()) << step;
    EXPECT_TRUE(Openings(other).empty()) << step;
  }
}

// Leaving gives back the component-linking switch, the component kind and the layer's colour,
// and writes the block (the style colour into the current kind's group).
TEST_F(WallOpeningsModeTest, LeavingRestoresWhatEnteringTook) {
  ViewState().SetLinkNewEntities(false);
  ViewState().SetComponentKind("STENA");
  CurrentEntityStyle().color = 5;
  TLayerRecord layer;
  ASSERT_TRUE(ReadCurrentLayer(layer));
  layer.color = 5;
  ASSERT_TRUE(WriteLayer(layer));
  TOpeningParameters p = ReadOpeningParameters();
  p.doorColour = 7;
  ASSERT_TRUE(WriteOpeningParameters(p));
  Start();
  EXPECT_TRUE(ViewState().LinkNewEntities());
  EXPECT_EQ(CurrentEntityStyle().color, 7);
  ASSERT_TRUE(ReadCurrentLayer(layer));
  EXPECT_EQ(layer.color, 7);
  h().Key(Fkey(2));  // the window: its group's colour is the style's from here on
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_FALSE(ViewState().LinkNewEntities());
  EXPECT_EQ(std::string(ViewState().ComponentKind().View()), "STENA");
  EXPECT_EQ(CurrentEntityStyle().color, 5);
  ASSERT_TRUE(ReadCurrentLayer(layer));
  EXPECT_EQ(layer.color, 5);
  p = ReadOpeningParameters();
  EXPECT_EQ(p.kind, kOpeningWindow);
  EXPECT_EQ(p.doorColour, 7);
}

// The catalogue's component selection (602) is not there: the catalogue keys report it and the
// command goes on where it was.
TEST_F(WallOpeningsModeTest, TheMissingCatalogueSelectionIsReportedNotFatal) {
  for (const int key : {17, 18}) {
    Fresh();
    Start();
    h().Key(Fkey(key));
    h().Run();
    EXPECT_TRUE(Shows(Msg(1366))) << key;
    EXPECT_TRUE(WaitsForFirstPoint()) << key;
  }
}

// Measured placement: typed offsets add up from the reference point, then the width is typed;
// the opening starts 1000 from the reference point.
TEST_F(WallOpeningsModeTest, MeasuredPlacementOnAStraightWall) {
  const TEntityRecord wall = StraightWall();
  Start();
  h().Key(Fkey(19));
  h().Point(0, kFace);     // the reference: the wall's end
  h().Point(2000, kFace);  // the wall, further along
  h().Run();
  EXPECT_TRUE(WaitsIn(12));
  h().Text("99999");  // beyond the wall's face: ignored
  h().Text("500");
  h().Text("500");
  h().Key(Fkey(19));
  h().Text("900");
  h().Key(Fkey(19));
  h().Point(1500, 600);
  h().Run();
  std::vector<TEntityRecord> openings = Openings(wall);
  ASSERT_EQ(openings.size(), 1u);
  EXPECT_NEAR(openings[0].Bound.back, Typed("1000"), 0.05);
  EXPECT_NEAR(openings[0].Bound.front, Typed("1900"), 0.05);
  EXPECT_EQ(ReadOpeningParameters().lastOffset, Typed("500"));
  EXPECT_EQ(ReadOpeningParameters().lastWidth, Typed("900"));
  // Back in the first offset, counting from the opening's far end.
  EXPECT_TRUE(WaitsIn(12));
  h().Text("100");
  h().Key(Fkey(19));
  h().Text("600");
  h().Key(Fkey(19));
  h().Point(3000, 600);
  h().Run();
  openings = Openings(wall);
  ASSERT_EQ(openings.size(), 2u);
  EXPECT_NEAR(openings[1].Bound.back, Typed("2000"), 0.05);
  EXPECT_NEAR(openings[1].Bound.front, Typed("2600"), 0.05);
}

// On a curved wall the typed offsets are chords on the wall's axis: the opening's start lies a
// chord of 1000 from the reference point's place on the axis, whichever face is used.
TEST_F(WallOpeningsModeTest, MeasuredPlacementOnACurvedWallByChord) {
  for (const float face : {kFace, -kFace}) {
    Fresh();
    const float r = 3000;
    const TEntityRecord wall = AddWall(testing::TWallFixture::Arc(r, 0, 1.5f, kWidth));
    const float rf = r + face;
    Start();
    h().Key(Fkey(19));
    h().Point(rf, 0);
    // Picked at its far end: the fixture's picking sees an arc by its ends.
    h().Point(rf * std::cos(1.5f), rf * std::sin(1.5f));
    h().Text("500");
    h().Text("500");
    h().Key(Fkey(19));
    h().Text("600");
    h().Key(Fkey(19));
    h().Point((r + 800) * std::cos(0.4f), (r + 800) * std::sin(0.4f));
    h().Run();
    const std::vector<TEntityRecord> openings = Openings(wall);
    ASSERT_EQ(openings.size(), 1u) << face;
    const TWallAxis& axis = openings[0].Bound;
    const TVec3 start = AxisLocalToWorld(axis, {axis.dis, axis.back, 0});
    const TVec3 end = AxisLocalToWorld(axis, {axis.dis, axis.front, 0});
    EXPECT_NEAR(std::hypot(start.x - r, start.y), Typed("1000"), 0.5) << face;
    EXPECT_NEAR(std::hypot(end.x - start.x, end.y - start.y), Typed("600"), 0.5) << face;
  }
}

// With the zoom flag (F6 in the reference step) the cursor waits for the zoom to the wall, and
// leaving the placement goes back to the view before it.
TEST_F(WallOpeningsModeTest, ZoomToTheWallAndBack) {
  testing::FakeGlobalView view;
  StraightWall();
  std::vector<TMode511Request> zooms;
  UnregisterMode(511);
  RegisterMode(511, DefineMode<char, TMode511Request>(
                        [&zooms](char&, TMode511Request& io) {
                          zooms.push_back(io);
                          return kModeLeave;
                        },
                        [](char&, TMode511Request&) { return kModeLeave; }));
  Start();
  h().Key(Fkey(19));
  h().Key(Fkey(6));
  h().Point(0, kFace);
  h().Point(2000, kFace);
  h().Run();
  EXPECT_NE(ReadOpeningParameters().zoomToWall, 0);
  ASSERT_EQ(zooms.size(), 1u);
  EXPECT_NEAR(zooms[0].point[0], 0, 0.01);
  EXPECT_NEAR(zooms[0].point2[0], 5000, 0.01);
  EXPECT_NEAR(zooms[0].point[1], -kFace, 0.01);
  EXPECT_TRUE(WaitsIn(12));
  EXPECT_TRUE(view.calls.empty());
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"previous"}));
  EXPECT_TRUE(WaitsForFirstPoint());
}

// The repeat step: a count of 3 at a pitch of 1000 makes three openings of one width whose starts
// lie 1000 apart; the repeat is then no longer pending.
TEST_F(WallOpeningsModeTest, RepeatByPitch) {
  const TEntityRecord wall = StraightWall();
  Start();
  h().Key(Fkey(7));
  h().Key(Fkey(1));
  h().Text("3");
  h().Key(Fkey(4));
  h().Text("1000");
  h().Point(500, kFace);
  h().Point(1400, kFace);
  h().Point(900, 600);
  h().Run();
  const std::vector<TEntityRecord> openings = Openings(wall);
  ASSERT_EQ(openings.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(openings[i].Bound.back, 500 + Typed("1000") * i, 0.05) << i;
    EXPECT_NEAR(openings[i].Bound.front, 1400 + Typed("1000") * i, 0.05) << i;
  }
  EXPECT_FALSE(GetKey(7)->on);
}

// Each flip steps an opening's side and hinge bits by one: four give it back. Undo of a flip gives
// back the flags it had, in a step of its own.
TEST_F(WallOpeningsModeTest, FlippingOpenings) {
  TEntityRecord wall = StraightWall();
  TEntityRecord opening;
  InitEntityRecord(opening, TEntityType::wallOpen);
  opening.Kind = kOpeningDoor;
  opening.Bound = wall.Bound;
  opening.Bound.back = 1000;
  opening.Bound.front = 1900;
  ASSERT_TRUE(AddWallItem(opening, wall));
  UpdateEntity(wall);
  ClearUndoJournals();
  picks.picks = {opening.addr};
  Start();
  h().Key(Fkey(15));
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    h().Point(1500, kFace);
    h().Run();
    seen.push_back(Openings(wall)[0].Bound.hinge);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(picks.prompts.back(), Msg(2691));
  h().Point(1500, kFace);
  h().Run();
  EXPECT_EQ(Openings(wall)[0].Bound.hinge, 1);
  Undo();
  EXPECT_EQ(Openings(wall)[0].Bound.hinge, 0);
  Undo();
  EXPECT_EQ(Openings(wall)[0].Bound.hinge, 3);
}

}  // namespace
}  // namespace kv
