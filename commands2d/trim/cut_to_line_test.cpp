// The cut to a cutting line (mode 546) through the engine harness: what a run does to lines,
// circles and arcs against a typed cutting line, the picked cutting line, the return to the
// selection, protected and refused entities, a break, and one undo step per run.
#include "commands2d/trim/cut_to_line.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {
namespace cut_to_line_test {

using testing::DumpDifferences;
using testing::DumpDrawing;

// Allowed difference for coordinates, in drawing units. Angles are held to 1e-3 instead.
constexpr float kNear = 0.02f;
constexpr float kTwoPi = 6.2831853f;

class CutToLineTest : public testing::TConstructionFixture {
 protected:
  CutToLineTest() { Fresh(); }

  void Fresh() {
    TConstructionFixture::Fresh();
    calls = testing::TSelectionStandIn{};
    RegisterCutToLineMode();
    testing::RegisterSelectionStandIn(calls);
    SetCommandsOnAllLayers(false);
    CloseAllLayerGroups();
  }
  // The typed cutting line x = 50 and a side point; the selection follows.
  void TypedLine(float sideX) {
    // The order is fixed: both points of the cutting line, then the side point. A sideX of 100
    // puts the side point right of the line, 0 puts it left.
    h().Point(50, -200);
    h().Point(50, 200);
    h().Point(sideX, 0);
  }
  // Replaces the picks of an earlier call. The point matters only to arc methods 0 and 1, which go
  // by the nearest end or crossing, so tests of other entities leave it at the origin.
  void Select(std::vector<TEntityRecord> entities, TVec3 at = {0, 0, 0}) {
    calls.picks.clear();
    for (const TEntityRecord& e : entities) calls.picks.push_back(e.addr);
    h().Point(at.x, at.y);
  }

  testing::TSelectionStandIn calls;
  testing::FakeEditDisplay display;
};

// Ends are compared in order, so a line whose two points were swapped fails. Heights are not
// checked.
void ExpectLine(const TEntityRecord& r, float x1, float y1, float x2, float y2, const char* what) {
  EXPECT_NEAR(r.pt1.x, x1, kNear) << what;
  EXPECT_NEAR(r.pt1.y, y1, kNear) << what;
  EXPECT_NEAR(r.pt2.x, x2, kNear) << what;
  EXPECT_NEAR(r.pt2.y, y2, kNear) << what;
}

TEST_F(CutToLineTest, ARunCutsLinesAndCirclesAsOneUndoStep) {
  // Drawn from right to left, so that the end on the side of the side point is pt1 and the start
  // is the one that must move, from x = 100 to 50.
  const TEntityRecord crossing = Line({100, 10, 0}, {0, 10, 0});
  const TEntityRecord far = Line({0, 20, 0}, {30, 20, 0});
  const TEntityRecord near = Line({60, 30, 0}, {90, 30, 0});
  const TEntityRecord touching = Line({50, 40, 0}, {0, 40, 0});
  // The centre lies on the cutting line, so the crossings are straight above and below it, at a
  // quarter and three quarters of a turn. The half between them is the left one, away from the
  // side point.
  const TEntityRecord circle = Round(TEntityType::circle, {50, -50, 0}, 20);
  const std::string before = DumpDrawing();
  TypedLine(100);
  Select({crossing, far, near, touching, circle});
  h().Run(kCutToLineMode);
  ExpectLine(Reread(crossing), 50, 10, 0, 10, "its start on the side of the side point goes to the crossing");
  ExpectLine(Reread(far), 0, 20, 50, 20, "wholly on the far side: lengthened at the nearer end");
  ExpectLine(Reread(near), 60, 30, 90, 30, "wholly on the near side: stays");
  ExpectLine(Reread(touching), 50, 40, 0, 40, "ending on the cutting line: stays");
  const TEntityRecord arc = Reread(circle);
  EXPECT_EQ(arc.type, TEntityType::arc) << "the circle keeps its address as an arc";
  EXPECT_NEAR(arc.Startang, kTwoPi / 4, 1e-3);
  EXPECT_NEAR(arc.Endang, 3 * kTwoPi / 4, 1e-3) << "the half away from the side point stays";
  EXPECT_EQ(Shown(Msg(133)), 1) << "the count of the run";
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kCutToLineLabel));
  // Taken before the undo, so that the redo can be compared with it. A single undo has to bring
  // back the lines and the circle together.
  const std::string after = DumpDrawing();
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  Redo();
  EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  EXPECT_EQ(h().Frames().back(), kSelectionByMessageMode) << "the selection is asked again";
}

// The arc about the origin of radius 100 from -1.2 to 1.2: the cutting line x = 50 crosses it at
// +-1.047, its ends lie left of the line.
TEST_F(CutToLineTest, ArcsFollowTheArcMethod) {
  // Both ends are raised by a turn, which keeps the start positive and the end above it. The
  // crossings come from acos(50 / 100) = 1.0472.
  const float s = kTwoPi - 1.2f, e = kTwoPi + 1.2f, c1 = kTwoPi - 1.0472f, c2 = kTwoPi + 1.0472f;
  const struct {
    const char* name;
    std::int16_t method;
    float side;
    // The picks lie near the arc's ends: (36, -93) is at radius 100 and about -1.2, the start, and
    // (36, 93) is at the end.
    TVec3 selection;
    // Expected start and end angles in drawing order; the first piece must be the one that keeps
    // the arc's address.
    std::vector<std::pair<float, float>> pieces;
  } cases[] = {
      {"by the pick, its start nearest and opposite: split", 0, 100, {36, -93, 0}, {{s, c1}, {c2, e}}},
      {"by the sides, both ends opposite: split", 2, 100, {0, 0, 0}, {{s, c1}, {c2, e}}},
      {"by the pick, its end nearest and on the side: the end goes", 1, 0, {36, 93, 0}, {{s, c2}}},
      {"by the sides, both ends on the side: the middle stays", 3, 0, {0, 0, 0}, {{c1, c2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    DrawingSettings().SetArcCutMethod(c.method);
    const TEntityRecord arc = Round(TEntityType::arc, {0, 0, 0}, 100, s, e);
    // A marker stored behind the arc and not selected. If a second piece were added at the end of
    // the drawing instead of right behind its arc, the marker would no longer be last.
    const TEntityRecord after = Line({-300, 0, 0}, {-200, 0, 0});
    const std::string before = DumpDrawing();
    TypedLine(c.side);
    Select({arc}, c.selection);
    h().Run(kCutToLineMode);
    const std::vector<TEntityRecord> all = Entities();
    ASSERT_EQ(all.size(), c.pieces.size() + 1);
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      EXPECT_EQ(all[i].type, TEntityType::arc);
      // The store may keep an arc a whole turn lower.
      const float turn = std::round((c.pieces[i].first - all[i].Startang) / kTwoPi) * kTwoPi;
      // The turn is worked out from the start alone and added to both angles, so an end that is a
      // whole turn off against its start still fails. A start stored as -1.2 for an expected 5.083
      // gives one turn.
      EXPECT_NEAR(all[i].Startang + turn, c.pieces[i].first, 1e-3) << i;
      EXPECT_NEAR(all[i].Endang + turn, c.pieces[i].second, 1e-3) << i;
    }
    EXPECT_EQ(AddressKey(all[0].addr), AddressKey(arc.addr));
    EXPECT_EQ(AddressKey(all.back().addr), AddressKey(after.addr)) << "a second piece goes right behind its arc";
    if (c.pieces.size() == 2) {
      EXPECT_TRUE(IsInSelectionSet(kCutSplitSet, all[1]));
      EXPECT_TRUE(IsInSelectionSet(kCutPiecesSet, all[1]));
    }
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  }
}

TEST_F(CutToLineTest, ARefusedSecondPieceLeavesTheArcAndIsToldOnceAfterTheCount) {
  // Method 2 with the side point at x = 100 is the case that splits this same arc in the table
  // above, so the run needs a copy.
  DrawingSettings().SetArcCutMethod(2);
  const TEntityRecord arc = Round(TEntityType::arc, {0, 0, 0}, 100, kTwoPi - 1.2f, kTwoPi + 1.2f, 1);
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[1], layer));
  // Set only after the arc is on the layer, so the arc exists and just its second piece is
  // refused.
  layer.owneratr = true;
  WriteLayer(layer);
  // Dumped after the layer was changed, so a difference can only come from the run.
  const std::string before = DumpDrawing();
  TypedLine(100);
  Select({arc});
  h().Run(kCutToLineMode);
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  EXPECT_EQ(Shown(Msg(5041)), 1);
  EXPECT_EQ(Shown(Msg(132)), 1) << "the arc still counts";
}

TEST_F(CutToLineTest, ProtectedEntitiesAreSkippedAndABreakKeepsWhatWasCut) {
  TEntityRecord guarded = Line({100, 0, 0}, {0, 0, 0});
  // The value that marks an entity as protected; the change has to be written to the store before
  // the run selects the line.
  guarded.user0 = 100;
  UpdateEntity(guarded);
  TypedLine(100);
  Select({guarded});
  h().Run(kCutToLineMode);
  EXPECT_EQ(Shown(Msg(2245)), 1);
  ExpectLine(Reread(guarded), 100, 0, 0, 0, "protected");

  Fresh();
  std::vector<TEntityRecord> lines;
  for (int i = 0; i < 5; ++i) lines.push_back(Line({100, float(i), 0}, {0, float(i), 0}));
  const std::string before = DumpDrawing();
  testing::FakeBreak keys;
  // The first two polls let the run go on and the third stops it. The checks below ask only for
  // some but not all five lines, so they do not fix how often the run polls.
  keys.breaks = {kBreakNone, kBreakNone, kBreakStop};
  TypedLine(100);
  Select(lines);
  h().Run(kCutToLineMode);
  int cut = 0;
  // Every line starts at x = 100, so a start at 50 marks a line that was cut.
  for (const TEntityRecord& l : lines) cut += Reread(l).pt1.x == 50;
  EXPECT_GT(cut, 0);
  EXPECT_LT(cut, 5);
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
}

TEST_F(CutToLineTest, ShiftF10AtTheFirstPointAfterARunSelectsAgainstTheSameLine) {
  const TEntityRecord a = Line({100, 0, 0}, {0, 0, 0});
  const TEntityRecord b = Line({100, 10, 0}, {0, 10, 0});
  h().Key(kBackKey);  // before any run: leaves
  h().Run(kCutToLineMode);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  TypedLine(100);
  Select({a});
  h().Key(FunctionKeyCode(8));  // a new cutting line
  h().Key(kBackKey);            // no: the last one again
  Select({b});
  h().Run(kCutToLineMode);
  ExpectLine(Reread(b), 50, 10, 0, 10, "cut against the line of the run before");
  EXPECT_EQ(calls.prompts, (std::vector<std::int16_t>{Msg(939), Msg(939), Msg(939), Msg(939)}));
}

TEST_F(CutToLineTest, APickedCuttingLine) {
  testing::FakeLayerStatus status;
  Round(TEntityType::circle, {500, 500, 0}, 10);  // not a line
  const TEntityRecord cutter = Line({50, -200, 0}, {50, 200, 0});
  const TEntityRecord a = Line({100, 0, 0}, {0, 0, 0});
  const TEntityRecord b = Line({100, 10, 0}, {0, 10, 0});
  h().Key(FunctionKeyCode(1));
  h().Key(FunctionKeyCode(6));
  // The first pick lands on the circle's rim, 500 + 10, and is refused with a message. The next
  // one hits the cutter at (50, 100), and the last is the side point.
  h().Point(510, 500);
  h().Point(50, 100);
  h().Point(100, 0);
  h().Run(kCutToLineMode);
  EXPECT_EQ(Shown(Msg(942)), 1) << "a circle cannot cut";
  EXPECT_TRUE(CommandsOnAllLayers());
  EXPECT_EQ(status.calls, std::vector<std::string>{"switches"});
  // Deleted meanwhile: the copy cuts while its echo is shown.
  TEntityRecord gone = Reread(cutter);
  ASSERT_TRUE(DeleteEntity(gone));
  Select({a});
  h().Run();
  ExpectLine(Reread(a), 50, 0, 0, 0, "cut by the deleted line's copy");
  // Without the echo the command asks for a new cutting line.
  h().Key(FunctionKeyCode(8));
  h().Key(kBackKey);
  Select({b});
  h().Run();
  ExpectLine(Reread(b), 100, 10, 0, 10, "nothing to cut with");
  EXPECT_NE(h().Frames().back(), kSelectionByMessageMode);
}

}  // namespace cut_to_line_test
}  // namespace
}  // namespace kv
