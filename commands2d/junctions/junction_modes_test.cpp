// The double-line junction commands (547 tee, 548 corner, 582 cross, 584 close a gap) through the
// engine harness: each on a small drawing of wall lines, its failures, one undo step per run.
#include "commands2d/junctions/junction_modes.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/junctions/junction_runs.h"
#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/undo_labels.h"
#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/store_fixture.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/sub_mode_requests.h"

namespace kv {
namespace {
namespace junction_modes_test {

using testing::DumpDifferences;
using testing::DumpDrawing;

constexpr float kNear = 0.01f;

struct TSeg {
  TVec3 a, b;
};

// Common ground for the tests: small drawings of plain lines, windows given as two picks, and
// comparisons of the whole drawing before and after. Fresh registers the modes again after each
// reset, as the table tests call it once per case.
class JunctionModesTest : public testing::TConstructionFixture {
 protected:
  JunctionModesTest() { Fresh(); }
  void Fresh() {
    TConstructionFixture::Fresh();
    RegisterJunctionModes();
    // One drawing unit a pixel and an aperture of 10 pixels: a pick far from everything finds nothing.
    DrawingSettings().SetShort(kPickApertureAt, 10);
    ZoomTable().SetCurrentFactor(1);
  }
  // The number is given after AddEntity has stored the record, so UpdateEntity writes it back.
  TEntityRecord Add(TEntityRecord r) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(r);
    UpdateEntity(r);
    CloseAllLayerGroups();
    return r;
  }
  TEntityRecord Line(TVec3 from, TVec3 to, TEntityType type = TEntityType::line) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.pt1 = from;
    r.pt2 = to;
    return Add(r);
  }
  // The order of the list is the order of the entities, which the expected lists rely on.
  void Lines(const std::vector<TSeg>& segs) {
    for (const TSeg& s : segs) Line(s.a, s.b);
  }
  void Pick(float x, float y) {
    h().Point(x, y);
    h().Run();
  }
  // The mode on the window, then the third point when there is one.
  void RunOn(std::int16_t mode, TVec3 c1, TVec3 c2, const TVec3* third = nullptr, void* io = nullptr) {
    h().Run(mode, io);
    Pick(c1.x, c1.y);
    Pick(c2.x, c2.y);
    if (third != nullptr) Pick(third->x, third->y);
  }
  // Counts the message in the engine's calls and among the texts shown, so that it is found on
  // either route; a result of 1 also proves it was not repeated.
  int Infos(std::int16_t message) {
    const std::string tag = "info " + std::to_string(message);
    const std::vector<std::string> texts = h().InfoTexts();
    const std::string shown = "{" + std::to_string(message) + "}";
    return static_cast<int>(std::count(h().engine.calls.begin(), h().engine.calls.end(), tag) +
                            std::count(texts.begin(), texts.end(), shown));
  }
  std::vector<TSeg> Segments() {
    std::vector<TSeg> out;
    for (const TEntityRecord& r : Entities()) out.push_back({r.pt1, r.pt2});
    return out;
  }
  // Undo gives the drawing before the run, Redo the one after it.
  void ExpectOneStep(const std::string& before, std::int16_t label) {
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(label));
    // The state after the run is dumped before undoing, or Redo would have nothing to be compared
    // with.
    const std::string after = DumpDrawing();
    Undo();
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    Redo();
    EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");
  }
};

// Order matters twice: segment by segment, and start against start, so a line turned round fails.
// z is not compared. A difference in size ends the helper before an index could run past the
// shorter list.
void ExpectSegments(const std::vector<TSeg>& got, const std::vector<TSeg>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(got[i].a.x, want[i].a.x, kNear);
    EXPECT_NEAR(got[i].a.y, want[i].a.y, kNear);
    EXPECT_NEAR(got[i].b.x, want[i].b.x, kNear);
    EXPECT_NEAR(got[i].b.y, want[i].b.y, kNear);
  }
}

// ---- Tee (547) ---------------------------------------------------------------------------------

// The wall line along y = 0 and two lines of a wall that meets it: one ends short of it, one
// crosses it; both have one end in the window around the junction.
const TVec3 kTeeLow{80, -5, 0}, kTeeHigh{120, 20, 0}, kOnWall{50, 0, 0};
// The window runs from (80,-5) to (120,20): it holds (90,10), 10 short of the wall, and (110,-3),
// 3 beyond it. Both far ends at y = 100 lie outside, as does the pick at (50,0).
const TSeg kShortOne{{90, 100, 0}, {90, 10, 0}}, kCrossing{{110, -3, 0}, {110, 100, 0}};

TEST_F(JunctionModesTest, TheTeeOpensThePickedLineBetweenTheTwoEnds) {
  for (const TEntityType type : {TEntityType::line, TEntityType::line3}) {
    SCOPED_TRACE(static_cast<int>(type));
    Fresh();
    Line({0, 0, 0}, {200, 0, 0}, type);
    Lines({kShortOne, kCrossing});
    const std::string before = DumpDrawing();
    // The wall is cut at x = 90 and x = 110, where the two lines meet y = 0. One line is
    // lengthened to the wall and the other trimmed back to it, and the wall keeps its outer ends 0
    // and 200.
    RunOn(kTeeJunctionMode, kTeeLow, kTeeHigh, &kOnWall);
    // The far piece right behind the picked line.
    ExpectSegments(Segments(), {{{0, 0, 0}, {90, 0, 0}},
                                {{110, 0, 0}, {200, 0, 0}},
                                {{90, 100, 0}, {90, 0, 0}},
                                {{110, 0, 0}, {110, 100, 0}}});
    // The far piece is a new entity and must have the type of the picked line, here also line3.
    EXPECT_EQ(Entities()[1].type, type);
    ExpectOneStep(before, kTeeJunctionLabel);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kTeeJunctionMode, 3})) << "ready for the next window";
  }
}

TEST_F(JunctionModesTest, ATeeThatCannotBeMadeChangesNothing) {
  // Each case spoils one condition: the number of ends in the window, the hit at the third point,
  // or the picked entity. The first case adds a line from (100,10) to (105,12), wholly inside the
  // window; the fifth picks x = 300, parallel to the upright lines at 90 and 110.
  const struct {
    const char* name;
    std::vector<TSeg> more;
    TVec3 third;
    std::int16_t message;  // 0: nothing shown
    bool withCrossing;
  } cases[] = {
      {"a short line with both ends in the window", {{{100, 10, 0}, {105, 12, 0}}}, kOnWall, Msg(988), true},
      {"one end", {}, kOnWall, Msg(989), false},
      {"three ends", {{{100, 15, 0}, {100, 100, 0}}}, kOnWall, Msg(990), true},
      {"nothing at the third point", {}, {1000, 1000, 0}, Msg(1242), true},
      {"a picked line parallel to the ends' lines", {{{300, -100, 0}, {300, 300, 0}}}, {300, 200, 0}, Msg(992), true},
      {"a picked circle", {}, {0, 300, 0}, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Line({0, 0, 0}, {200, 0, 0});
    Lines({kShortOne});
    if (c.withCrossing) Lines({kCrossing});
    Lines(c.more);
    TEntityRecord circle;
    InitEntityRecord(circle, TEntityType::circle);
    // The lowest point of this circle is (0,300), exactly the third point of the last case. It is
    // drawn in every case, far from the window.
    circle.Center = MakeVec(0, 320, 0);
    circle.Radius = 20;
    circle.Endang = 6.2831853f;
    Add(circle);
    const std::string before = DumpDrawing();
    RunOn(kTeeJunctionMode, kTeeLow, kTeeHigh, &c.third);
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    EXPECT_EQ(testing::LastUndoLabel(), "");
    // For the circle the run ends silently, so the absence of every text is the check.
    if (c.message != 0) EXPECT_EQ(Infos(c.message), 1);
    else EXPECT_TRUE(h().InfoTexts().empty());
  }
}

TEST_F(JunctionModesTest, ATeeWhoseCopyIsRefusedChangesNothingAndSaysSoOnce) {
  Line({0, 0, 0}, {200, 0, 0});
  Lines({kShortOne, kCrossing});
  const std::vector<TSeg> start = Segments();
  // A filled store together with the disk-full condition makes the copy for the far piece fail.
  // The run is called directly, without the mode, and must then leave the picked line uncut.
  ASSERT_TRUE(testing::FillStore(DrawingStore()));
  {
    testing::TDiskFull full;
    RunTeeJunction(MakeJunctionWindow(kTeeLow, kTeeHigh), kOnWall);
  }
  ExpectSegments(Segments(), start);
  EXPECT_EQ(Infos(Msg(5041)), 1);
  EXPECT_EQ(testing::LastUndoLabel(), "");
}

// ---- Corner (548) and the end scan ---------------------------------------------------------------

TEST_F(JunctionModesTest, TheScanSortsByTheDirectionFromEndToStart) {
  // The window spans x from 5 to 15 and y from -5 to 5. The first line has its pt2 at (10,0)
  // inside, so atStart is 0; the second has its pt1 at (10,1) inside, so atStart is 1.
  const TJunctionWindow w = MakeJunctionWindow({5, -5, 0}, {15, 5, 0});
  Line({0, 0, 0}, {10, 0, 0});
  Line({10, 1, 0}, {30, 1, 0});
  TJunctionTable table;
  ASSERT_TRUE(ScanLineEnds(w, 4, table));
  ASSERT_EQ(table.count, 2);
  EXPECT_EQ(table.ends[0].atStart, 0);
  EXPECT_EQ(table.ends[1].atStart, 1);
  // Pi and minus pi are the same direction, hence the absolute value. From pt2 (10,0) to pt1 (0,0)
  // the direction is pi, whichever end lies in the window.
  EXPECT_NEAR(std::fabs(table.ends[0].angle), 3.14159265f, 1e-5) << "the end points back along the line";
  EXPECT_NEAR(table.ends[1].angle, 3.14159265f, 1e-5);
  Fresh();
  Line({10, 0, 0}, {0, 0, 0});
  ASSERT_TRUE(ScanLineEnds(w, 4, table));
  EXPECT_EQ(table.ends[0].atStart, 1);
  EXPECT_NEAR(table.ends[0].angle, 0, 1e-6) << "a reversed line turns by pi";
  // An end on the window's edge lies outside.
  Fresh();
  Line({0, 0, 0}, {5, 0, 0});
  ASSERT_TRUE(ScanLineEnds(w, 4, table));
  EXPECT_EQ(table.count, 0);
}

TEST_F(JunctionModesTest, TheCornerBringsEachLineToItsCornerPoint) {
  // Worked through for the first case: y = 10 meets x = 100 at the inner corner (100,10), and y =
  // 0 meets x = 110 at the outer corner (110,0). Each line moves only its end in the window, so
  // the far ends at x = 0 and y = 200 stay. The other cases change order, direction and angle,
  // which must not upset the pairing.
  const struct {
    const char* name;
    std::vector<TSeg> lines;
    TVec3 low, high;
    std::vector<TSeg> want;
  } cases[] = {
      {"two parallel pairs: lines 0 and 2 meet",
       {{{0, 10, 0}, {98, 10, 0}}, {{0, 0, 0}, {98, 0, 0}}, {{100, 12, 0}, {100, 200, 0}}, {{110, 12, 0}, {110, 200, 0}}},
       {90, -5, 0},
       {120, 20, 0},
       {{{0, 10, 0}, {100, 10, 0}}, {{0, 0, 0}, {110, 0, 0}}, {{100, 10, 0}, {100, 200, 0}}, {{110, 0, 0}, {110, 200, 0}}}},
      {"tapering walls at 120 degrees: lines 0 and 3 meet",
       {{{-6, 20.3923f, 0}, {-100, 183.2051f, 0}},
        {{-89.3397f, 188.2051f, 0}, {2.6603f, 25.3923f, 0}},
        {{-2, 0, 0}, {-100, 0, 0}},
        {{-100, 10, 0}, {-2, 8, 0}}},
       {-10, -5, 0},
       {10, 30, 0},
       {{{1.192f, 7.935f, 0}, {-100, 183.2051f, 0}},
        {{-89.3397f, 188.2051f, 0}, {17.009f, 0, 0}},
        {{17.009f, 0, 0}, {-100, 0, 0}},
        {{-100, 10, 0}, {1.192f, 7.935f, 0}}}},
      // An L of walls 10 thick whose sides were drawn towards the corner, in either order, and with one
      // side drawn the other way: the outer sides meet at the outer corner, the inner at the inner one.
      {"sides drawn towards the corner",
       {{{0, 0, 0}, {98, 0, 0}}, {{0, 10, 0}, {95, 10, 0}}, {{100, 200, 0}, {100, 15, 0}}, {{110, 200, 0}, {110, 12, 0}}},
       {90, -5, 0},
       {120, 20, 0},
       {{{0, 0, 0}, {110, 0, 0}}, {{0, 10, 0}, {100, 10, 0}}, {{100, 200, 0}, {100, 10, 0}}, {{110, 200, 0}, {110, 0, 0}}}},
      {"the inner sides first",
       {{{0, 10, 0}, {95, 10, 0}}, {{100, 200, 0}, {100, 15, 0}}, {{0, 0, 0}, {98, 0, 0}}, {{110, 200, 0}, {110, 12, 0}}},
       {90, -5, 0},
       {120, 20, 0},
       {{{0, 10, 0}, {100, 10, 0}}, {{100, 200, 0}, {100, 10, 0}}, {{0, 0, 0}, {110, 0, 0}}, {{110, 200, 0}, {110, 0, 0}}}},
      {"one side drawn away from the corner, not quite parallel",
       {{{98, 0, 0}, {0, 0, 0}}, {{0, 10.001f, 0}, {95, 10, 0}}, {{100, 200, 0}, {100, 15, 0}}, {{110, 12, 0}, {110, 200, 0}}},
       {90, -5, 0},
       {120, 20, 0},
       {{{110, 0, 0}, {0, 0, 0}}, {{0, 10.001f, 0}, {100, 10, 0}}, {{100, 200, 0}, {100, 10, 0}}, {{110, 0, 0}, {110, 200, 0}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Lines(c.lines);
    const std::string before = DumpDrawing();
    RunOn(kCornerJunctionMode, c.low, c.high);
    ExpectSegments(Segments(), c.want);
    ExpectOneStep(before, kCornerJunctionLabel);
  }
}

TEST_F(JunctionModesTest, ACornerThatCannotBeMadeChangesNothing) {
  // a, b and f run level and end at x = 98 in the window; c, d and e stand upright and start
  // there. The first two cases miss the count of four ends; the last has four ends but no two
  // directions to pair.
  const TSeg a{{0, 0, 0}, {98, 0, 0}}, b{{0, 10, 0}, {98, 10, 0}}, c{{100, 12, 0}, {100, 200, 0}},
      d{{110, 12, 0}, {110, 200, 0}}, e{{105, 15, 0}, {105, 200, 0}}, f{{0, 5, 0}, {98, 5, 0}};
  const struct {
    const char* name;
    std::vector<TSeg> lines;
    std::int16_t message;
  } cases[] = {
      {"three ends", {a, b, c}, Msg(986)},
      {"five ends", {a, b, c, d, e}, Msg(987)},
      {"four parallel lines", {a, b, f, {{0, 8, 0}, {98, 8, 0}}}, Msg(993)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    Lines(k.lines);
    const std::string before = DumpDrawing();
    RunOn(kCornerJunctionMode, {90, -5, 0}, {120, 20, 0});
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    EXPECT_EQ(Infos(k.message), 1);
  }
}

// ---- Cross (582) -------------------------------------------------------------------------------

const TSeg kH0{{-100, 0, 0}, {100, 0, 0}}, kH10{{-100, 10, 0}, {100, 10, 0}}, kV0{{0, -100, 0}, {0, 100, 0}},
    kV10{{10, -100, 0}, {10, 100, 0}};
// The crossings (0,0), (10,0), (0,10) and (10,10) all lie in this window, and the lines' ends at
// -100 and 100 lie far outside.
const TVec3 kCrossLow{-5, -5, 0}, kCrossHigh{15, 15, 0};

TEST_F(JunctionModesTest, TheCrossCutsEachLineBetweenItsCrossings) {
  Lines({kH0, kH10, kV0, kV10});
  const std::string before = DumpDrawing();
  RunOn(kCrossJunctionMode, kCrossLow, kCrossHigh);
  // Each line loses the stretch between its two crossings, from 0 to 10, and its far piece follows
  // right behind it: four lines become eight.
  ExpectSegments(Segments(), {{{-100, 0, 0}, {0, 0, 0}},
                              {{10, 0, 0}, {100, 0, 0}},
                              {{-100, 10, 0}, {0, 10, 0}},
                              {{10, 10, 0}, {100, 10, 0}},
                              {{0, -100, 0}, {0, 0, 0}},
                              {{0, 10, 0}, {0, 100, 0}},
                              {{10, -100, 0}, {10, 0, 0}},
                              {{10, 10, 0}, {10, 100, 0}}});
  ExpectOneStep(before, kCrossJunctionLabel);

  // A copy the full drawing refuses takes back those made: nothing is cut, and it is said once.
  Fresh();
  Lines({kH0, kH10, kV0, kV10});
  const std::vector<TSeg> start = Segments();
  ASSERT_TRUE(testing::FillStore(DrawingStore()));
  {
    testing::TDiskFull full;
    RunCrossJunction(MakeJunctionWindow(kCrossLow, kCrossHigh));
  }
  ExpectSegments(Segments(), start);
  EXPECT_EQ(Infos(Msg(5041)), 1);
}

TEST_F(JunctionModesTest, ACrossThatCannotBeMadeChangesNothing) {
  // In the last case four lines with no two parallel give six pairs, each crossing at (0,0), where
  // a double-line cross has four crossings. The five-line case only adds h5 to a valid cross, so
  // the count alone refuses it.
  const TSeg diagonal{{-100, -100, 0}, {100, 100, 0}}, h5{{-100, 5, 0}, {100, 5, 0}};
  const struct {
    const char* name;
    std::vector<TSeg> lines;
    std::int16_t message;
  } cases[] = {
      {"three lines", {kH0, kH10, kV0}, Msg(1642)},
      {"five lines", {kH0, kH10, kV0, kV10, h5}, Msg(1643)},
      {"four parallel lines", {kH0, kH10, h5, {{-100, 8, 0}, {100, 8, 0}}}, Msg(1644)},
      {"six crossings", {kH0, kV0, diagonal, {{-100, 100, 0}, {100, -100, 0}}}, Msg(1645)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Lines(c.lines);
    const std::string before = DumpDrawing();
    RunOn(kCrossJunctionMode, kCrossLow, kCrossHigh);
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    EXPECT_EQ(Infos(c.message), 1);
  }
}

// ---- Close a gap (584) -------------------------------------------------------------------------

// Two wall lines with an opening whose two sides differ, and with `jambs` its two jambs inside the
// window (which only the deleting gap command leaves out of its count).
std::vector<TSeg> Opening(float scale, float offset, bool jambs = false) {
  const auto s = [scale](float v) { return v * scale; };
  // Below, the opening runs from x = -5 to 8, above from -3 to 5, and the upper right piece is
  // drawn right to left. offset is not scaled, so the same offset weighs more in a small opening.
  std::vector<TSeg> lines = {{{s(-100), 0, 0}, {s(-5), 0, 0}},
                             {{s(8), offset, 0}, {s(100), offset, 0}},
                             {{s(-100), s(10), 0}, {s(-3), s(10), 0}},
                             {{s(100), s(10), 0}, {s(5), s(10), 0}}};
  if (jambs) lines.insert(lines.end(), {{{s(-4), s(2), 0}, {s(-4), s(8), 0}}, {{s(6), s(2), 0}, {s(6), s(8), 0}}});
  return lines;
}

TEST_F(JunctionModesTest, TheGapJoinsEachPairToItsOutermostEnds) {
  // Cases three and four share the offset 0.003 and differ in scale: over pieces about 100 long it
  // passes as collinear, at a tenth of that size it is refused.
  const struct {
    const char* name;
    std::uint8_t option;
    float scale, offset;
    bool joined;
  } cases[] = {
      {"from the modify menu", 0, 1, 0, true},
      {"from the wall commands: the jambs go", 1, 1, 0, true},
      {"a slightly offset piece of a large opening is collinear", 0, 1, 0.003f, true},
      {"the same offset in a small opening is not", 1, 0.1f, 0.003f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Lines(Opening(c.scale, c.offset, c.option == 1));
    const std::string before = DumpDrawing();
    TMode584Request option;
    option.flag = c.option;
    // The window shrinks with the opening, so it encloses the gap at either scale: x from -20 to
    // 20, or from -2 to 2.
    RunOn(kCloseGapMode, {-20 * c.scale, -5 * c.scale, 0}, {20 * c.scale, 15 * c.scale, 0}, nullptr, &option);
    const std::int16_t label = c.option ? kCloseGapDeletingLabel : kCloseGapLabel;
    // The set must be empty again after a join and after a refusal alike.
    EXPECT_EQ(SelectionSetCount(kGapContentSet), 0);
    if (!c.joined) {
      EXPECT_EQ(Infos(Msg(173)), 1);
      EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "") << "the window's content is back, unmarked";
      for (const TEntityRecord& r : Entities()) EXPECT_FALSE(IsEntityMarked(r));
      continue;
    }
    // Each pair becomes one line between its outermost ends; below, -100 and 100 with the offset
    // kept at the right end. Two segments in all means that the jambs, where drawn, are gone.
    ExpectSegments(Segments(), {{{-100, 0, 0}, {100, c.offset, 0}}, {{-100, 10, 0}, {100, 10, 0}}});
    ExpectOneStep(before, label);
  }
}

TEST_F(JunctionModesTest, AGapWithoutFourLinesChangesNothing) {
  const std::vector<TSeg> opening = Opening(1, 0, true);
  const struct {
    const char* name;
    std::vector<TSeg> lines;
    std::int16_t message;
  } cases[] = {
      {"three lines", {opening[0], opening[1], opening[2]}, Msg(1642)},
      {"five lines", {opening[0], opening[1], opening[2], opening[3], {{-100, 5, 0}, {100, 5, 0}}}, Msg(1643)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Lines(c.lines);
    // One jamb joins each case. Were it counted, the three lines would pass for four, so the
    // messages prove that it is left out.
    Lines({opening[4]});
    const std::string before = DumpDrawing();
    TMode584Request option;
    option.flag = 1;
    RunOn(kCloseGapMode, {-20, -5, 0}, {20, 15, 0}, nullptr, &option);
    EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
    EXPECT_EQ(Infos(c.message), 1);
  }
}

// ---- The window input ----------------------------------------------------------------------------

TEST_F(JunctionModesTest, TheWindowInputTogglesTheLayersAndStepsBack) {
  for (const std::int16_t mode : {kTeeJunctionMode, kCornerJunctionMode, kCrossJunctionMode, kCloseGapMode}) {
    SCOPED_TRACE(mode);
    Fresh();
    const bool was = CommandsOnAllLayers();
    h().Run(mode);
    h().Key(FunctionKeyCode(6));
    h().Run();
    EXPECT_NE(CommandsOnAllLayers(), was);
    // Toggling does not use up the corner: this point is still the first one, and the back key
    // that follows takes back just that.
    Pick(0, 0);
    h().Key(kBackKey);  // back to the first corner
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, mode, 3}));
    // Leaving on this key shows that the earlier one really went back to the first corner; the
    // frames are the same at both corners.
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }
}

}  // namespace junction_modes_test
}  // namespace
}  // namespace kv
