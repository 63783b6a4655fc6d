// Joining two lines (544 picking, 545 joining) through the engine harness: the distance rule, the
// question for lines at an angle, one undo step, and the picks that are refused.
#include "commands2d/junctions/join_lines.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {
namespace join_lines_test {

using testing::DumpDifferences;
using testing::DumpDrawing;

constexpr float kNear = 0.01f;
constexpr std::int16_t kYesKey = FunctionKeyCode(5);
constexpr std::int16_t kNoKey = FunctionKeyCode(6);

// Runs the two modes through the harness. Fresh hides the base class version and registers the
// modes again after the reset, so each table case starts from an empty drawing.
class JoinLinesTest : public testing::TConstructionFixture {
 protected:
  JoinLinesTest() { Fresh(); }
  void Fresh() {
    TConstructionFixture::Fresh();
    RegisterJoinLinesModes();
    // One drawing unit a pixel and an aperture of 10 pixels: a pick far from everything finds nothing.
    DrawingSettings().SetShort(kPickApertureAt, 10);
    ZoomTable().SetCurrentFactor(1);
  }
  // The record gets its number after it is stored, so it has to be written back with UpdateEntity.
  // The copy returned carries the address and number the tests compare later.
  TEntityRecord Line(TVec3 from, TVec3 to) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = from;
    r.pt2 = to;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(r);
    UpdateEntity(r);
    CloseAllLayerGroups();
    return r;
  }
  void Pick(float x, float y) {
    h().Point(x, y);
    h().Run();
  }
  // A message can show up as a call of the engine or as a text in braces, so both records are
  // counted: a value of 773 matches "info 773" and "{773}".
  int Infos(std::int16_t message) {
    const std::string tag = "info " + std::to_string(message);
    const std::vector<std::string> texts = h().InfoTexts();
    const std::string shown = "{" + std::to_string(message) + "}";
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), tag) +
                            std::count(texts.begin(), texts.end(), shown));
  }
};

// The frame stack while the picking mode waits for a point, at the first pick and at the second
// alike.
const std::vector<std::int16_t> kPickWaits = {0, kJoinLinesMode, 3};

TEST_F(JoinLinesTest, TheFirstLineRunsFromItsFarEndToTheSecondLinesFarEnd) {
  // In the cases at an angle the closest ends are (10,0) and (12,2), 8 apart in squares against
  // 148, 404 and 544, so pt2 moves to (12,20). In the overlapping case both picks keep off the
  // shared stretch from x = 5 to 10, where either line could be found.
  const struct {
    const char* name;
    TVec3 f0, f1, s0, s1;
    struct {
      float x, y;
    } pickF, pickS;
    std::int16_t answer;  // 0: no question
    bool joined;
    TVec3 j0, j1;
  } cases[] = {
      {"overlapping collinear lines: a tie goes to the earlier row", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {20, 0, 0},
       {2, 0}, {18, 0}, 0, true, {20, 0, 0}, {10, 0, 0}},
      {"collinear lines with a gap", {0, 0, 0}, {10, 0, 0}, {30, 0, 0}, {20, 0, 0}, {2, 0}, {28, 0}, 0, true,
       {0, 0, 0}, {30, 0, 0}},
      {"lines at an angle after yes", {0, 0, 0}, {10, 0, 0}, {12, 2, 0}, {12, 20, 0}, {2, 0}, {12, 15}, kYesKey, true,
       {0, 0, 0}, {12, 20, 0}},
      {"lines at an angle after no", {0, 0, 0}, {10, 0, 0}, {12, 2, 0}, {12, 20, 0}, {2, 0}, {12, 15}, kNoKey, false,
       {0, 0, 0}, {10, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TEntityRecord f = Line(c.f0, c.f1);
    // Only the first line gets this colour, which shows later whose attributes the joined line
    // kept.
    f.color = 5;
    UpdateEntity(f);
    Line(c.s0, c.s1);
    const std::string before = DumpDrawing();
    h().Run(kJoinLinesMode);
    Pick(c.pickF.x, c.pickF.y);
    Pick(c.pickS.x, c.pickS.y);
    if (c.answer != 0) {
      // The joining mode sits on top of picking and waits for the yes or no before anything is
      // stored.
      EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kJoinLinesMode, kJoinLinesConfirmMode, 530, 2}));
      h().Key(c.answer);
      h().Run();
    }
    EXPECT_EQ(h().Frames(), kPickWaits) << "ready for the next pair";
    EXPECT_EQ(SelectionSetCount(kJoinPickSet), 0);
    const std::vector<TEntityRecord> all = Entities();
    if (!c.joined) {
      EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
      EXPECT_EQ(testing::LastUndoLabel(), "") << "a declined join leaves no step";
      continue;
    }
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(AddressKey(all[0].addr), AddressKey(f.addr)) << "the first line keeps its identity";
    EXPECT_EQ(all[0].color, 5);
    EXPECT_EQ(GetEntityNumber(all[0]), GetEntityNumber(f));
    EXPECT_NEAR(all[0].pt1.x, c.j0.x, kNear);
    EXPECT_NEAR(all[0].pt1.y, c.j0.y, kNear);
    EXPECT_NEAR(all[0].pt2.x, c.j1.x, kNear);
    EXPECT_NEAR(all[0].pt2.y, c.j1.y, kNear);
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kJoinLinesLabel));
    const std::string after = DumpDrawing();
    // Undo has to bring back both the changed first line and the deleted second one in a single
    // step.
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  }
}

TEST_F(JoinLinesTest, RefusedPicksAndTheWayBack) {
  Line({0, 0, 0}, {100, 0, 0});
  Line({0, 50, 0}, {100, 50, 0});
  h().Run(kJoinLinesMode);
  // 250 units above the nearer line, far outside the 10 pixel aperture.
  Pick(50, 300);
  EXPECT_EQ(Infos(Msg(773)), 1) << "nothing picked";
  EXPECT_EQ(h().Frames(), kPickWaits);
  Pick(50, 0);
  Pick(60, 0);
  EXPECT_EQ(Infos(Msg(5041)), 1) << "the same line twice";
  EXPECT_EQ(Entities().size(), 2u);
  // Back at the first pick: the next two picks make a pair.
  Pick(50, 0);
  // The frames look the same at both picks, so the proof is what follows: (50,0) can be picked
  // again as a first line without being refused as a duplicate.
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), kPickWaits) << "Shift+F10 at the second pick goes back to the first";
  Pick(50, 0);
  Pick(50, 50);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kJoinLinesMode, kJoinLinesConfirmMode, 530, 2}));
  h().Key(kNoKey);
  h().Run();
  // After the no the command is back at the first pick, where the back key leaves it.
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Entities().size(), 2u);
}

}  // namespace join_lines_test
}  // namespace
}  // namespace kv
