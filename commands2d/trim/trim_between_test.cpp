// The trim between cutting edges (mode 589) through the engine harness: lines, arcs and circles
// trimmed between the nearest crossings around the pick, deleted when nothing crosses them, the
// highlight switch, a refused far piece, and one undo step per trim.
#include "commands2d/trim/trim_between.h"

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
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {
namespace trim_between_test {

using testing::DumpDifferences;
using testing::DumpDrawing;

constexpr float kNear = 0.02f;
constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

class TrimBetweenTest : public testing::TConstructionFixture {
 protected:
  TrimBetweenTest() { Fresh(); }

  // Puts the fixture back to its starting state, so a test that loops over cases can begin each
  // one afresh. calls is reset in place because the tests go on setting its picks and reading its
  // prompts after registration.
  void Fresh() {
    TConstructionFixture::Fresh();
    calls = testing::TSelectionStandIn{};
    RegisterTrimBetweenMode();
    testing::RegisterSelectionStandIn(calls);
    CloseAllLayerGroups();
  }
  // The two vertical edges x = 30 and x = 70.
  void Edges(int layer = 0) {
    Line({30, -50, 0}, {30, 50, 0}, layer);
    Line({70, -50, 0}, {70, 50, 0}, layer);
  }
  // Every entity of the first layer as edges, then the picks.
  void Trim(std::initializer_list<TVec3> picks, int layer = 0) {
    // The chain includes the entity about to be trimmed, so that entity is offered as a cutting
    // edge too. All input is queued before Run: the point takes the picks as edges, F8 goes on to
    // the trimming step, and each further point is one trim.
    calls.picks = h().Chain(h().layers[static_cast<std::size_t>(layer)]);
    h().Point(0, 0);
    h().Key(FunctionKeyCode(8));
    for (const TVec3& p : picks) h().Point(p.x, p.y);
    h().Run(kTrimBetweenMode);
  }
  std::vector<TEntityRecord> OfType(TEntityType t, int layer = 0) {
    // Records come out in chain order, and the expected lists rely on it: after a split the
    // shortened entity stands before its new far piece.
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h().Chain(h().layers[static_cast<std::size_t>(layer)])) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == t) out.push_back(r);
    }
    return out;
  }

  testing::TSelectionStandIn calls;
  testing::FakeEditDisplay display;
};

// The horizontal lines, as start and end x, that are left of the line (0, 0) -> (100, 0).
std::vector<std::pair<float, float>> Spans(const std::vector<TEntityRecord>& lines) {
  std::vector<std::pair<float, float>> out;
  // The test on y leaves out the vertical edges, which run from y = -50 to 50. Rounding makes the
  // crossings whole numbers, so the pairs can be compared exactly.
  for (const TEntityRecord& r : lines)
    if (r.pt1.y == 0 && r.pt2.y == 0) out.push_back({std::round(r.pt1.x), std::round(r.pt2.x)});
  return out;
}

TEST_F(TrimBetweenTest, ALineLosesThePartBetweenTheCrossingsAroundThePick) {
  using TSpans = std::vector<std::pair<float, float>>;
  // The crossings lie at 30 and 70. A pick at 50 takes out 30 to 70 and leaves two pieces. A pick
  // at 90 has a crossing on one side only and loses 70 to 100; the pair keeps the stored
  // direction, so the rest reads 70 to 0.
  const struct {
    const char* name;
    float pickX;
    TSpans left;
  } cases[] = {
      {"between two crossings: split with the gap between them", 50, {{0, 30}, {70, 100}}},
      {"beyond the last crossing: from that crossing back to the start", 90, {{70, 0}}},
      {"before the first crossing: from that crossing to the end", 10, {{30, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Edges();
    Line({0, 0, 0}, {100, 0, 0});
    const std::string before = DumpDrawing();
    Trim({{c.pickX, 0, 0}});
    EXPECT_EQ(Spans(OfType(TEntityType::line)), c.left);
    EXPECT_EQ(Shown(Msg(2934)), 1);
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kTrimBetweenLabel));
    const std::string after = DumpDrawing();
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  }
}

TEST_F(TrimBetweenTest, WhatNoEdgeCrossesOrWhatShrinksToNothingIsDeleted) {
  // The edges end at y = 50, so nothing crosses the line at y = 100. The line at y = 20 spans
  // exactly from one edge to the other, which leaves no length on either side.
  Edges();
  const TEntityRecord alone = Line({0, 100, 0}, {100, 100, 0});
  const TEntityRecord between = Line({30, 20, 0}, {70, 20, 0});  // crossings exactly at its ends count
  Trim({{50, 100, 0}, {50, 20, 0}});
  TEntityRecord r;
  EXPECT_FALSE(ReadEntity(r, alone.addr));
  EXPECT_FALSE(ReadEntity(r, between.addr));
  EXPECT_EQ(OfType(TEntityType::line).size(), 2u);
}

TEST_F(TrimBetweenTest, ArcsAndCircles) {
  const float c1 = std::acos(0.5f), c2 = std::acos(-0.5f);  // where x = 70 and x = 30 cross radius 40 about (50, 0)
  // c1 is 60 degrees and c2 is 120. The pick at (10, -5) lies at about 187 degrees, outside the
  // arc's 0 to 180, and counts as just inside 180, so 120 to 180 goes. The circle picked at 180
  // degrees keeps the arc through angle 0, from 300 to 420 degrees: its end is stored above a full
  // turn, not below its start.
  const struct {
    const char* name;
    TEntityType type;
    float start, end;
    TVec3 pick;
    std::vector<std::pair<float, float>> arcs;
  } cases[] = {
      {"an arc picked between the crossings is split", TEntityType::arc, 0, kPi, {50, 40, 0}, {{0, c1}, {c2, kPi}}},
      {"an arc picked outside its range counts just inside the nearer end", TEntityType::arc, 0, kPi, {10, -5, 0},
       {{0, c2}}},
      {"a circle becomes the arc avoiding the pick", TEntityType::circle, 0, kTwoPi, {10, 0, 0},
       {{kTwoPi - c1, kTwoPi + c1}}},
      {"a pick at angle 0 takes out the piece through it", TEntityType::circle, 0, kTwoPi, {90, 0, 0},
       {{c1, kTwoPi - c1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // With x = 70 as the single edge the circle has just two crossings, at 60 and 300 degrees, and
    // the pick decides which side goes.
    if (c.type == TEntityType::circle)
      Line({70, -50, 0}, {70, 50, 0});
    else
      Edges();
    Round(c.type, {50, 0, 0}, 40, c.start, c.end);
    const std::string before = DumpDrawing();
    Trim({c.pick});
    const std::vector<TEntityRecord> arcs = OfType(TEntityType::arc);
    ASSERT_EQ(arcs.size(), c.arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
      EXPECT_NEAR(arcs[i].Startang, c.arcs[i].first, 1e-3) << i;
      EXPECT_NEAR(arcs[i].Endang, c.arcs[i].second, 1e-3) << i;
    }
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  }
  Fresh();
  Line({0, 40, 0}, {100, 40, 0});  // touches the circle once
  const TEntityRecord circle = Round(TEntityType::circle, {50, 0, 0}, 40);
  Trim({{50, -40, 0}});
  TEntityRecord r;
  EXPECT_FALSE(ReadEntity(r, circle.addr)) << "a circle crossed once is deleted";
}

TEST_F(TrimBetweenTest, ARefusedFarPieceChangesNothingAndIsToldInPlaceOfTheTrim) {
  Edges(1);
  Line({0, 0, 0}, {100, 0, 0}, 1);
  // The layer becomes owned only after its lines exist, and before the dump, so the flag itself
  // makes no difference between the dumps. The pick at 50 needs a split, with 70 to 100 as the
  // piece to add; a pick near an end would add no piece.
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(h().layers[1], layer));
  layer.owneratr = true;
  WriteLayer(layer);
  const std::string before = DumpDrawing();
  Trim({{50, 0, 0}}, 1);
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  EXPECT_EQ(Shown(Msg(5041)), 1);
  EXPECT_EQ(Shown(Msg(2934)), 0);
}

TEST_F(TrimBetweenTest, TheKeysOfTheTwoSteps) {
  Edges();
  TEntityRecord guarded = Line({0, 0, 0}, {100, 0, 0});
  // Marks the line as protected in its stored record, so that of the three lines picked only the
  // two edges enter set 15.
  guarded.user0 = 100;
  UpdateEntity(guarded);
  calls.picks = h().Chain(h().layers[0]);
  h().Key(FunctionKeyCode(10));
  h().Point(0, 0);
  h().Run(kTrimBetweenMode);
  EXPECT_EQ(Shown(Msg(2245)), 1) << "a protected edge is not taken";
  EXPECT_EQ(SelectionSetCount(kTrimEdgeSet), 2);
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 2) << "new edges are highlighted while the switch is on";
  h().Key(FunctionKeyCode(10));
  h().Run();
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 0);
  h().Key(FunctionKeyCode(10));
  h().Run();
  EXPECT_EQ(SelectionSetCount(kHighlightSelectionSet), 2) << "F10 highlights the edges";
  h().Key(FunctionKeyCode(8));
  h().Key('x');
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(Shown(Msg(482)), 2);
  // Six prompts are one on entry, one each after F10, the point and the two further F10 presses,
  // and one on the return from the trimming step.
  EXPECT_EQ(calls.prompts.size(), 6u) << "back in the edge selection";
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(SelectionSetCount(kTrimEdgeSet), 0);
}

}  // namespace trim_between_test
}  // namespace
}  // namespace kv
