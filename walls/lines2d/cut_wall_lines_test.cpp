// Cutting openings into 2D walls through the engine harness: which lines a cut takes (mode 391),
// the pieces and cross lines it makes, the question for lines far apart, undo, and a drawing that
// refuses the new lines; then the cut command (mode 392) around it.
#include "walls/lines2d/cut_wall_lines.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/testing/store_fixture.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/input/key_conversion.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"
#include "walls/lines2d/walls2d_menu.h"
#include "walls/wall_services.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder's tests are compiled in unity batches.
namespace cut_wall_lines_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Coordinates are stored as floats, whose step near 1000 is about 6e-5, so 1e-4 forgives about one
// step of rounding and nothing larger.
constexpr float kTolerance = 1e-4f;

struct TPlan {
  float x, y;
};

// The plan ends of a line, start first.
struct TSegment {
  TPlan a, b;
};

class CutWallLinesTest : public ::testing::Test {
 protected:
  // Sets by hand what the cuts depend on, so no test inherits it from another: a wall width of
  // 200, new lines from 0 to 3072, wall lines broken, and no output layer, which sends the search
  // to the current layer where the fixture draws.
  CutWallLinesTest() {
    InitUndoJournals();
    ClearUndoJournals();
    RegisterWallModes();
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineSpacing(200);
    d.SetDefaultBase(0);
    d.SetDefaultHeight(3072);
    d.SetBreakWallLines(true);
    d.SetOutputLayerOn(false);
  }
  ~CutWallLinesTest() override { CloseUndoJournals(); }

  // For tests that loop over cases: the journals are emptied after the deletion, so the deletion
  // itself does not stay behind as an undo step of the next case.
  static void ClearLayer() {
    DeleteAllLayerEntities(DrawingSettings().CurrentLayer());
    ClearUndoJournals();
  }
  // Adds a line straight to the store, outside any group. The first end's z holds the base and the
  // second end's z the top, so every test wall stands from 0 to 3072 whatever the default levels
  // are.
  TEntityAddress Line(TPlan a, TPlan b, std::int16_t attr = 0) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = {a.x, a.y, 0};
    r.pt2 = {b.x, b.y, 3072};
    TEntityStyle style = CurrentEntityStyle();
    style.attr = attr;
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns the address.
    EXPECT_TRUE(AddEntity(r, style, DrawingSettings().CurrentLayer()));
    return r.addr;
  }
  // The walls 200 wide along x from 0 to 1000 that most cases cut.
  void Wall() {
    Line({0, 0}, {1000, 0});
    Line({0, 200}, {1000, 200});
  }

  // Runs mode 391 with the points; the far points and outputs land in the fixture.
  void Cut(TPlan first, TPlan second, TPlan side, std::uint8_t confirm = 1) {
    // Only x and y are set; z keeps what the fixture or an earlier cut left there. The plan points
    // are written anew for each cut because a cut moves them onto the wall line.
    points[0][0] = first.x, points[0][1] = first.y;
    points[1][0] = second.x, points[1][1] = second.y;
    points[2][0] = side.x, points[2][1] = side.y;
    // The block as the request fills it; a request made outside a mode would leave the engine's
    // parameter pointer on it while the root reads its next event.
    block = TMode391Request{points[0], points[1], points[2], points[3], points[4], &pending, confirm, &done,
                            {&made[0], &made[1], &made[2], &made[3], &made[4], &made[5]}};
    h.Run(kCutWallLinesMode, &block);
  }

  // The current layer's lines in chain order.
  std::vector<TEntityRecord> Lines() {
    // Entities of other types and records that cannot be read are passed over, so the sizes and
    // indexes used in the tests count lines only.
    std::vector<TEntityRecord> out;
    for (TEntityAddress a : h.Chain(DrawingSettings().CurrentLayer())) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::line) out.push_back(r);
    }
    return out;
  }
  static std::vector<TSegment> Segments(const std::vector<TEntityRecord>& lines) {
    std::vector<TSegment> out;
    for (const TEntityRecord& r : lines) out.push_back({{r.pt1.x, r.pt1.y}, {r.pt2.x, r.pt2.y}});
    return out;
  }
  // Order counts twice: the lines must come in chain order and each from its start to its end, so
  // a reversed line fails. The size check returns from this helper before the loop could run past
  // the shorter vector; the calling test goes on.
  static void ExpectSegments(const std::vector<TSegment>& got, const std::vector<TSegment>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i));
      EXPECT_NEAR(got[i].a.x, want[i].a.x, kTolerance);
      EXPECT_NEAR(got[i].a.y, want[i].a.y, kTolerance);
      EXPECT_NEAR(got[i].b.x, want[i].b.x, kTolerance);
      EXPECT_NEAR(got[i].b.y, want[i].b.y, kTolerance);
    }
  }

  testing::TEngineHarness h;
  testing::FakeLayerStatus status;
  testing::FakeLayerDisplay layerDisplay;
  // In the order of the request: first, second, side, far first and far second point.
  float points[5][3] = {};
  std::uint8_t pending = 0, done = 0;
  TEntityAddress made[6];
  TMode391Request block;
};

// ---- Which lines a cut takes ---------------------------------------------------------------------

TEST_F(CutWallLinesTest, TheNearestLinesWithinSixtyDegreesThatHoldBothPicksAreTaken) {
  // A slanted candidate crosses y = 0 at x = 500 and climbs 400 over 400 / tan(angle). At 59
  // degrees that is 240, so it runs from x 260 to 740, long enough to hold both picks'
  // projections; at 61 degrees it is just as suitable but for its direction.
  const double k59 = std::tan(59 * 3.14159265358979 / 180), k61 = std::tan(61 * 3.14159265358979 / 180);
  struct Case {
    const char* name;
    TSegment candidate;
    bool taken;
  };
  // The picks run along x at y = 50 from x 600 to 400; the reference line lies at y = 0.
  const Case cases[] = {
      {"at 59 degrees", {{500 - 400 / float(k59), 400}, {500 + 400 / float(k59), -400}}, true},
      {"at 61 degrees", {{500 - 400 / float(k61), 400}, {500 + 400 / float(k61), -400}}, false},
      {"the other way round", {{1000, 120}, {0, 120}}, true},
      {"ending before the first pick", {{0, 120}, {550, 120}}, false},
      {"starting beyond the second pick", {{450, 120}, {1000, 120}}, false},
  };
  // The last two cases each hold one pick only: the line from 0 to 550 holds x = 400 but not 600,
  // and the one from 450 to 1000 holds 600 but not 400.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLayer();
    const TEntityAddress reference = Line({0, 0}, {1000, 0});
    const TEntityAddress candidate = Line(c.candidate.a, c.candidate.b);
    Line({0, 5000}, {1000, 5000});  // parallel too, but farther than any candidate
    const TVec3 first{600, 50, 0}, second{400, 50, 0};
    // The reference is 50 away from the first pick and the level candidates 70, so the reference
    // wins the first search. Passing it as the excluded line lets the second search reach the
    // candidate, or go past it when it does not qualify.
    EXPECT_TRUE(SameAddress(FindParallelWallLine(first, second, NilAddress()), reference));
    const TEntityAddress next = FindParallelWallLine(first, second, reference);
    EXPECT_EQ(SameAddress(next, candidate), c.taken);
  }
}

TEST_F(CutWallLinesTest, ACutAcrossAWallMakesSixLinesAndTellsTheCaller) {
  Wall();
  // The side point has y = 50, below the wall's middle at y = 100, which makes the line at y = 0
  // the near one.
  Cut({400, 50}, {600, 50}, {600, 50});
  EXPECT_EQ(done, 1);
  EXPECT_EQ(pending, 1);
  // New lines stand in the chain behind the wall line they belong to: near line, its piece, first
  // cross line, then far line, its piece, second cross line. The output indexes checked below
  // follow this order.
  ExpectSegments(Segments(Lines()), {{{0, 0}, {400, 0}},
                                     {{600, 0}, {1000, 0}},
                                     {{400, 0}, {400, 200}},
                                     {{0, 200}, {400, 200}},
                                     {{600, 200}, {1000, 200}},
                                     {{600, 0}, {600, 200}}});
  EXPECT_NEAR(points[0][0], 400, kTolerance) << "the picks come back on the near line";
  EXPECT_NEAR(points[0][1], 0, kTolerance);
  EXPECT_NEAR(points[3][1], 200, kTolerance) << "the far points on the other line";
  EXPECT_NEAR(points[4][0], 600, kTolerance);
  const std::vector<TEntityRecord> lines = Lines();
  EXPECT_TRUE(SameAddress(made[kCutNearLine], lines[0].addr));
  EXPECT_TRUE(SameAddress(made[kCutFarLine], lines[3].addr));
  EXPECT_TRUE(SameAddress(made[kCutNearPiece], lines[1].addr));
  EXPECT_TRUE(SameAddress(made[kCutFarPiece], lines[4].addr));
  EXPECT_TRUE(SameAddress(made[kCutFirstCross], lines[2].addr));
  EXPECT_TRUE(SameAddress(made[kCutSecondCross], lines[5].addr));
  for (const TEntityRecord& r : lines) {
    EXPECT_EQ(r.pt1.z, 0) << "the wall lines' base and top stay where they were";
    EXPECT_EQ(r.pt2.z, 3072);
  }
}

TEST_F(CutWallLinesTest, TheSidePointChoosesTheNearLine) {
  Wall();
  // The picks are still at y = 50, but the side point at y = 180 lies beyond the middle at 100. So
  // the line at y = 200 becomes the near one and the far points land on y = 0.
  Cut({600, 50}, {400, 50}, {400, 180});
  EXPECT_EQ(done, 1);
  EXPECT_NEAR(points[0][1], 200, kTolerance);
  EXPECT_NEAR(points[3][1], 0, kTolerance);
  TEntityRecord nearLine;
  ASSERT_TRUE(ReadEntity(nearLine, made[kCutNearLine]));
  EXPECT_EQ(nearLine.pt1.y, 200);
}

TEST_F(CutWallLinesTest, TheEmphasisedLinesStyleGoesToTheCrossLines) {
  // Colour and width are changed on this line alone, while the other wall line keeps the current
  // style and attribute 0, so the cross lines show which of the two they copied.
  const TEntityAddress emphasised = Line({0, 0}, {1000, 0}, kWallStyleAttribute);
  TEntityRecord r;
  ASSERT_TRUE(ReadEntity(r, emphasised));
  r.color = 7;
  r.width = 3;
  ASSERT_TRUE(UpdateEntity(r));
  Line({0, 200}, {1000, 200});
  Cut({400, 50}, {600, 50}, {600, 50});
  ASSERT_EQ(done, 1);
  for (int n : {kCutFirstCross, kCutSecondCross}) {
    ASSERT_TRUE(ReadEntity(r, made[n]));
    EXPECT_EQ(r.attr, kWallStyleAttribute);
    EXPECT_EQ(r.color, 7);
    EXPECT_EQ(r.width, 3);
  }
}

TEST_F(CutWallLinesTest, CopiesOfGroupedLinesTakeTheGroupsNextSubIndex) {
  // A wall index may be negative, and a piece must keep the sign. With a group count of n the near
  // piece gets n + 1 for index 3 and -(n + 1) for index -3.
  for (const std::int16_t index : {std::int16_t(3), std::int16_t(-3)}) {
    SCOPED_TRACE(index);
    ClearLayer();
    const TEntityAddress a = CreateLine({0, 0, 0}, {1000, 0, 0}, CurrentEntityStyle(), true, index, 4);
    CreateLine({0, 200, 0}, {1000, 200, 0}, CurrentEntityStyle(), true, index, 4);
    TEntityRecord first;
    ASSERT_TRUE(ReadEntity(first, a));
    // The count is taken from the group's start before the cut, since the near piece is expected
    // to get the number following it.
    TEntityRecord start = first;
    ReadGroupStart(start);
    const std::int16_t counted = start.lastWallIndex;
    Cut({400, 50}, {600, 50}, {600, 50});
    ASSERT_EQ(done, 1);
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, made[kCutNearPiece]));
    EXPECT_EQ(r.user0, 100);
    EXPECT_EQ(r.WallIndex, index < 0 ? -(counted + 1) : counted + 1);
    ASSERT_TRUE(ReadEntity(r, made[kCutFirstCross]));
    EXPECT_EQ(r.WallIndex, 0) << "a cross line is no piece of a wall line";
  }
}

TEST_F(CutWallLinesTest, WithoutBreakingTheLinesStayWholeAndTwoCrossLinesAreAdded) {
  // Levels that differ from the 0 and 3072 of the fixture's lines, so that cross lines taking the
  // settings can be told from ones copying the wall.
  DrawingSettings().SetBreakWallLines(false);
  DrawingSettings().SetDefaultBase(100);
  DrawingSettings().SetDefaultHeight(2100);
  Wall();
  Cut({400, 50}, {600, 50}, {600, 50});
  EXPECT_EQ(done, 1);
  const std::vector<TEntityRecord> lines = Lines();
  ExpectSegments(Segments(lines),
                 {{{0, 0}, {1000, 0}}, {{0, 200}, {1000, 200}}, {{400, 0}, {400, 200}}, {{600, 0}, {600, 200}}});
  // Starts at 2 because the first two lines are the whole wall lines, which have levels of their
  // own.
  for (std::size_t i = 2; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].pt1.z, 100);
    EXPECT_EQ(lines[i].pt2.z, 2100);
  }
}

TEST_F(CutWallLinesTest, FewerThanTwoLinesCutNothing) {
  Line({0, 0}, {1000, 0});
  const std::string before = testing::DumpDrawing();
  Cut({400, 50}, {600, 50}, {600, 50});
  EXPECT_EQ(done, 0);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  // With no second line there is nothing to ask either: the mode has left and only the root
  // remains.
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
}

// ---- Far apart, undo, refusals --------------------------------------------------------------------

TEST_F(CutWallLinesTest, LinesFarApartAreCutOnlyWhenTheUserSaysSo) {
  // The far line is 950 away from the first pick at y = 50, more than 1.5 wall widths of 200, that
  // is 300, so the cut must ask first.
  Line({0, 0}, {1000, 0});
  Line({0, 1000}, {1000, 1000});
  const std::string before = testing::DumpDrawing();
  Cut({400, 50}, {600, 50}, {600, 50});
  // The cut is still on the stack under the question and waits for its answer.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kCutWallLinesMode, 530, 2}));
  h.Key(F(6));  // no
  h.Run();
  EXPECT_EQ(done, 0);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  EXPECT_NEAR(points[0][1], 50, kTolerance) << "the picked points come back";

  Cut({400, 50}, {600, 50}, {600, 50});
  h.Key(F(5));  // yes
  h.Run();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Lines().size(), 6u);

  // The cut before left pieces from 0 to 400 on both lines, and these picks fall inside them. The
  // lines are as far apart as before, but confirm is 0.
  Cut({100, 50}, {200, 50}, {200, 50}, 0);
  EXPECT_EQ(done, 1) << "without the question, cut at once";
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{kRootMode});
}

TEST_F(CutWallLinesTest, CancellingTheQuestionWithdrawsTheCut) {
  Line({0, 0}, {1000, 0});
  Line({0, 1000}, {1000, 1000});
  const std::string before = testing::DumpDrawing();
  Cut({400, 50}, {600, 50}, {600, 50});
  // The key goes through the input buffer and cancels the question instead of answering it; the
  // drawing must end up as after a no.
  ASSERT_TRUE(h.Buffer({kKeyCtrlC}));
  h.Run();
  EXPECT_EQ(done, 0);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(CutWallLinesTest, OneUndoTakesBackACut) {
  Wall();
  // The journal numbers what it journals: lines the line drawing groups are numbered already.
  for (TEntityAddress a : h.Chain(DrawingSettings().CurrentLayer())) {
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, a));
    EnsureEntityNumber(r);
  }
  // Emptied after the numbering, so that the one Undo below can only meet the cut. The dump is
  // taken after it too, or the new numbers would show up as differences.
  ClearUndoJournals();
  const std::string before = testing::DumpDrawing();
  Cut({400, 50}, {600, 50}, {600, 50});
  ASSERT_EQ(done, 1);
  const std::string after = testing::DumpDrawing();
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  Redo();
  EXPECT_EQ(testing::DumpDifferences(after, testing::DumpDrawing()), "");
}

TEST_F(CutWallLinesTest, ARefusedNewLineLeavesTheWallWhole) {
  for (const bool breakLines : {true, false}) {
    // Breaking the lines needs room for four new ones, two pieces and two cross lines; keeping
    // them whole needs two. Each smaller room is tried, so the refusal falls on every new line in
    // turn.
    for (int room = 0; room < (breakLines ? 4 : 2); ++room) {
      SCOPED_TRACE(std::to_string(breakLines) + " room " + std::to_string(room));
      ClearLayer();
      DrawingSettings().SetBreakWallLines(breakLines);
      CreateLine({0, 0, 0}, {1000, 0, 0}, CurrentEntityStyle(), true, 1, 2);
      CreateLine({0, 200, 0}, {1000, 200, 0}, CurrentEntityStyle(), true, 2, 2);
      const std::string before = testing::DumpDrawing();
      // Forgets the calls made while the wall was drawn, so that the check below sees exactly one
      // message for the whole refused cut.
      h.engine.calls.clear();
      {
        // Both guards live only in this block: the store takes new entities again before the
        // drawing is compared.
        testing::TDiskFull disk;
        testing::TStoreFilledBut full(DrawingStore(), room);
        Cut({400, 50}, {600, 50}, {600, 50});
      }
      EXPECT_EQ(done, 0);
      EXPECT_EQ(h.engine.calls, std::vector<std::string>{"info 5041"});
      EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    }
  }
}

}  // namespace cut_wall_lines_test
}  // namespace
}  // namespace kv
