// The wall edit modes through the engine: walls picked on the screen, the walls and junctions they
// leave, the messages of refused edits, and one Undo after each edit bringing the drawing back.
#include "walls/edit/wall_edit_modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/objects/integrity_check.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "foundation/modes/function_keys.h"
#include "geometry/constants.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_joins.h"
#include "walls/edit/trim_at_line.h"
#include "walls/edit/wall_cuts.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

// Half of this thickness, 10, comes back in the expected values below: the wall end that a corner
// carries to -10 or 1310, the tee end at -10 on the through wall's face and the eccentricities of
// -10 and +10.
constexpr float kWidth = 20;

// Each test starts from the state that Fresh sets up, and the table tests call Fresh again for
// each row, so no row sees the walls or undo steps of the one before. The helpers that make walls
// are static, which lets captureless lambdas in the tables call them.
class WallEditModesTest : public testing::TConstructionFixture {
 public:
  WallEditModesTest() { Fresh(); }
  // The services port is cleared explicitly, because InstallWallServices in Fresh sets it outside
  // this object and it would otherwise outlive the test.
  ~WallEditModesTest() override {
    InstallWallServicesPort(nullptr);
    picking_.reset();
  }

  // Hides the base fixture's function of the same name. The rereading helper therefore has to be
  // written testing::Fresh within this class, and the base's own has to be called with its class
  // name.
  void Fresh() {
    // The old picking helper is dropped before the base rebuilds its state, and a new one is made
    // only afterwards.
    picking_.reset();
    TConstructionFixture::Fresh();
    // Walls are picked by their faces: an aperture beyond half their thickness reaches them from the axis.
    picking_.emplace(static_cast<std::int16_t>(kWidth));
    InstallWallServices();
    RegisterWallModes();
    SetCommandsOnAllLayers(false);
  }

  // Stores a wall with the given axis and returns its record, numbered. The two nil addresses give
  // it an empty item chain, and the number is needed because a junction refers to its partner by
  // it. EXPECT_TRUE is used since gtest's ASSERT macros cannot stand in a function that returns a
  // value.
  static TEntityRecord AddWall(const TWallAxis& axis) {
    TEntityRecord w;
    w.type = TEntityType::wall;
    w.Bound = axis;
    SetNilAddress(w.firstItem);
    SetNilAddress(w.lastItem);
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    EnsureEntityNumber(w);
    return w;
  }
  static TEntityRecord Wall(TVec3 a, TVec3 b, float width = kWidth) {
    TWallAxis axis = InitAxis();
    // The z of the end point is overwritten whatever the caller gives, so the rows can write 0
    // there and still get walls of one height range.
    b.z = 250;
    MakeLineAxis(axis, a, b);
    axis.width = width;
    return AddWall(axis);
  }
  // An arc on a circle of radius 500 between two angles in radians. Distances along it are arc
  // lengths, so angle 1 lies at 500. Each turn adds a full circumference, about 3141.6, to the
  // range: the arc stays in place on the circle while its numbers move.
  static TEntityRecord Arc(float a, float b, float turns = 0) {
    TWallAxis axis = testing::TWallFixture::Arc(500, a, b, kWidth);
    axis = ShiftAxisRange(axis, static_cast<float>(turns * 2 * 3.14159265358979 * 500));
    return AddWall(axis);
  }
  static void Corner(TEntityRecord& a, TEntityRecord& b, TVec3 p) {
    // Both records are reread first, since an earlier join in the same setup may have changed the
    // stored walls. The join works on the two records in memory, and they count in the drawing
    // only once both are stored. A failed ASSERT leaves this helper, not the test that called it.
    a = testing::Fresh(a);
    b = testing::Fresh(b);
    ASSERT_TRUE(JoinWallsAtCorner(a, b, p, false, false));
    ASSERT_TRUE(StoreEntity(a, false, false, true));
    ASSERT_TRUE(StoreEntity(b, false, false, true));
  }
  // Ends the first wall on the side of the second. The order of the arguments matters: the ending
  // wall takes a junction of kind 3 and the through wall one of kind 4.
  static void Tee(TEntityRecord& a, TEntityRecord& b, TVec3 p) {
    a = testing::Fresh(a);
    b = testing::Fresh(b);
    ASSERT_TRUE(JoinWallToWallSide(a, b, p, false, false));
    ASSERT_TRUE(StoreEntity(a, false, false, true));
    ASSERT_TRUE(StoreEntity(b, false, false, true));
  }

  // The walls in the order in which Entities lists them. The checks index into this list and count
  // on it: an existing wall keeps its place and a wall made by the edit comes after them.
  std::vector<TEntityRecord> Walls() {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& r : Entities())
      if (r.type == TEntityType::wall) out.push_back(r);
    return out;
  }
  static std::vector<TEntityRecord> Junctions(const TEntityRecord& wall) {
    return testing::StoredJunctions(wall);
  }
  // The junction kinds of the wall as stored, in chain order.
  static std::vector<int> Kinds(const TEntityRecord& wall) {
    std::vector<int> kinds;
    for (const TEntityRecord& j : Junctions(wall)) kinds.push_back(j.Kind);
    return kinds;
  }
  int ShownCount(std::int16_t message) { return Shown(message); }
  // A junction's Index with a capital holds the number of the partner wall, while the lower-case
  // index of a record is its own number. Mixing the two compares a junction with itself.
  static bool Names(const TEntityRecord& junction, const TEntityRecord& wall) {
    return junction.Index == wall.index;
  }

  // Queues the points and then runs the engine once over the whole queue. Only x and y are passed
  // on. An empty list still runs the engine.
  void Clicks(std::initializer_list<TVec3> points) {
    for (const TVec3& p : points) h().Point(p.x, p.y);
    h().Run();
  }
  void Keys(std::initializer_list<std::int16_t> keys) {
    h().Keys(keys);
    h().Run();
  }

 private:
  // Optional, so that Fresh can destroy the helper and build a new one in the middle of a test.
  std::optional<testing::TWallPicking> picking_;
};

// One edit per row: the walls made, the mode started and the picks of its last edit, then what the
// walls hold. One Undo brings back the drawing as it stood before the last edit.
TEST_F(WallEditModesTest, EditsAndTheirUndo) {
  // The picks come in two groups because the drawing is dumped between them: what the first group
  // changes belongs to the state that Undo must bring back, and only the second group is the edit
  // under test.
  struct TCase {
    const char* name;
    std::int16_t mode;
    std::function<void(WallEditModesTest&)> setUp;
    std::vector<TVec3> before;  // picks before the edit
    std::vector<TVec3> edit;    // the picks of the edit
    std::function<void(WallEditModesTest&)> check;
  };
  const TCase cases[] = {
      {"a cut strictly inside splits the wall", kWallCutPieceMode,
       [](WallEditModesTest& t) {
         // The wall has something on each part: a corner at its start, a door near 100 and a tee
         // at 500. The cut from 450 to 550 goes through the tee, so the wall falls into 0 to 450
         // with corner and door, and 550 to 1000 with nothing.
         TEntityRecord a = Wall({0, 0, 0}, {1000, 0, 0});
         TEntityRecord c = Wall({0, 300, 0}, {0, 0, 0});
         // This wall stops at y = 10, which is the face of the first wall and not its axis.
         TEntityRecord d = Wall({500, 300, 0}, {500, 10, 0});
         Corner(c, a, {0, 0, 0});
         Tee(d, a, {500, 10, 0});
         a = testing::Fresh(a);
         // The wall was reread just before, so that the door is added to a record that already
         // holds its corner and tee junctions. Storing an older copy would lose them.
         TEntityRecord door = testing::TWallFixture::Opening(a, 1, 100);
         door.color = 1;
         ASSERT_TRUE(AddWallItem(door, a));
         ASSERT_TRUE(StoreEntity(a, false, false, true));
         (void)t;
       },
       {}, {{450, 0, 0}, {550, 0, 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 4U);
         // The stored wall keeps the stretch after the cut, and the stretch before it becomes the
         // new wall at the end of the list. The corner therefore changes hands, and its partner
         // has to be pointed at the new number.
         const TEntityRecord& kept = walls[0];
         const TEntityRecord& c = walls[1];
         const TEntityRecord& d = walls[2];
         const TEntityRecord& piece = walls[3];
         EXPECT_FLOAT_EQ(kept.Bound.back, 550);
         EXPECT_FLOAT_EQ(kept.Bound.front, 1000);
         EXPECT_FLOAT_EQ(piece.Bound.back, -10) << "the corner's end";
         EXPECT_FLOAT_EQ(piece.Bound.front, 450);
         EXPECT_NE(piece.index, kept.index);
         EXPECT_GT(piece.index, d.index) << "a number of its own";
         EXPECT_TRUE(Kinds(kept).empty()) << "the tee's half went with the cut";
         EXPECT_TRUE(Kinds(d).empty()) << "and so did its partner's";
         ASSERT_EQ(Kinds(piece), std::vector<int>{1});
         ASSERT_EQ(Kinds(c), std::vector<int>{1});
         EXPECT_TRUE(Names(Junctions(c)[0], piece)) << "the corner's partner points at the new piece";
         EXPECT_TRUE(Names(Junctions(piece)[0], c));
         EXPECT_EQ(WallItemsOf(piece, TEntityType::wallOpen).size(), 1U) << "the door stays on its piece";
         EXPECT_TRUE(WallItemsOf(kept, TEntityType::wallOpen).empty());
       }},
      {"a cut past an end shortens the wall", kWallCutPieceMode,
       [](WallEditModesTest&) { Wall({0, 0, 0}, {1000, 0, 0}); }, {}, {{800, 0, 0}, {1100, 0, 0}},
       [](WallEditModesTest& t) {
         // The cut runs from 800 to 1100 and the wall ends at 1000, so nothing is left beyond the
         // cut. No second wall arises and the front end moves back to 800.
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 1U);
         EXPECT_FLOAT_EQ(walls[0].Bound.back, 0);
         EXPECT_FLOAT_EQ(walls[0].Bound.front, 800);
       }},
      {"a cut over the whole wall deletes it", kWallCutPieceMode,
       [](WallEditModesTest&) {
         // The corner lengthens this wall to start at -10. The first pick lies 0.5 beyond its end
         // at 300, near enough to pick it, and the second lies well past -10, so the cut covers
         // all of it.
         TEntityRecord a = Wall({0, 0, 0}, {300, 0, 0});
         TEntityRecord c = Wall({0, 300, 0}, {0, 0, 0});
         Corner(c, a, {0, 0, 0});
       },
       {}, {{300.5f, 0, 0}, {-100, 0, 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 1U);
         EXPECT_TRUE(Kinds(walls[0]).empty()) << "its partner's half goes with it";
       }},
      {"merging bridges a gap of 500", kWallMergeMode,
       [](WallEditModesTest&) {
         // The gap runs from 400 to 900. The merged wall covers it and reaches from the start of
         // the first wall to the end of the second.
         Wall({0, 0, 0}, {400, 0, 0});
         Wall({900, 0, 0}, {1300, 0, 0});
       },
       {}, {{350, 0, 0}, {1000, 0, 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 1U);
         EXPECT_FLOAT_EQ(walls[0].Bound.back, 0);
         EXPECT_FLOAT_EQ(walls[0].Bound.front, 1300);
       }},
      {"merging a wall that turns the other way", kWallMergeMode,
       [](WallEditModesTest&) {
         // The second wall is drawn from 1300 back to 900, against the sense of the first. Merging
         // has to turn round what it carries: the window's two ends swap, and the corner at its
         // start becomes the corner at the merged wall's end.
         TEntityRecord a = Wall({0, 0, 0}, {400, 0, 0});
         TEntityRecord b = Wall({1300, 0, 0}, {900, 0, 0});
         TEntityRecord c = Wall({1300, 300, 0}, {1300, 0, 0});
         Corner(c, b, {1300, 0, 0});
         b = testing::Fresh(b);
         // The window is placed from the start of the wall as it stands after the corner, which
         // has moved that start out by 10 to x = 1310.
         TEntityRecord window = testing::TWallFixture::Opening(b, 3, b.Bound.back + 100);
         window.color = 1;
         ASSERT_TRUE(AddWallItem(window, b));
         ASSERT_TRUE(StoreEntity(b, false, false, true));
       },
       {}, {{350, 0, 0}, {1000, 0, 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 2U);
         const TEntityRecord& merged = walls[0];
         EXPECT_FLOAT_EQ(merged.Bound.front, 1310) << "out to the corner's end";
         const std::vector<TEntityRecord> windows = WallItemsOf(merged, TEntityType::wallOpen);
         ASSERT_EQ(windows.size(), 1U) << "the window moved over";
         // 100 from the other's start at 1310 against its sense: 1210 .. 1160 on the merged carrier.
         EXPECT_NEAR(windows[0].Bound.back, 1160, 1e-3) << "laid on the merged carrier";
         EXPECT_NEAR(windows[0].Bound.front, 1210, 1e-3);
         ASSERT_EQ(Kinds(merged), std::vector<int>{1});
         EXPECT_TRUE(Names(Junctions(walls[1])[0], merged)) << "the corner's partner names the merged wall";
       }},
      {"two arcs of one circle given a turn apart", kWallMergeMode,
       [](WallEditModesTest&) {
         // The first arc covers 0 to 500 along the circle and the second 750 to 1250, but the
         // second is stored a full turn, about 3141.6, higher. The merge has to take the turn off
         // again, which the expected end of 1250 shows.
         Arc(0, 1);
         Arc(1.5f, 2.5f, 1);
       },
       {}, {{500 * std::cos(0.9f), 500 * std::sin(0.9f), 0}, {500 * std::cos(2.0f), 500 * std::sin(2.0f), 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 1U);
         EXPECT_NEAR(walls[0].Bound.back, 0, 1e-2);
         EXPECT_NEAR(walls[0].Bound.front, 1250, 1e-2);
       }},
      {"crossing makes two tees", kWallCrossMode,
       [](WallEditModesTest&) {
         // The wall picked first stays whole and receives two junctions of kind 4. The second is
         // split where they cross, and each half ends on the first with kind 3, which makes three
         // walls.
         Wall({0, 0, 0}, {1000, 0, 0});
         Wall({500, -300, 0}, {500, 300, 0});
       },
       {}, {{100, 0, 0}, {500, 200, 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 3U);
         EXPECT_EQ(Kinds(walls[0]), (std::vector<int>{4, 4}));
         EXPECT_EQ(Kinds(walls[1]), std::vector<int>{3});
         EXPECT_EQ(Kinds(walls[2]), std::vector<int>{3});
       }},
      {"collinear walls are joined by the auto-join", kWallCornerJoinMode,
       [](WallEditModesTest&) {
         // The two walls touch end to end at 400 on one carrier. The checks ask only that each
         // holds one junction naming the other and leave its kind open.
         Wall({0, 0, 0}, {400, 0, 0});
         Wall({400, 0, 0}, {800, 0, 0});
       },
       {}, {{100, 0, 0}, {700, 0, 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 2U);
         ASSERT_EQ(Junctions(walls[0]).size(), 1U);
         ASSERT_EQ(Junctions(walls[1]).size(), 1U);
         EXPECT_TRUE(Names(Junctions(walls[0])[0], walls[1]));
         EXPECT_TRUE(Names(Junctions(walls[1])[0], walls[0]));
       }},
      {"a corner of two crossing walls", kWallCornerJoinMode,
       [](WallEditModesTest&) {
         // The walls cross at (500, 0) and both run on beyond it. Each pick lies on the part that
         // stays, so the first wall loses its stretch towards 600 and the second its stretch below
         // the crossing.
         Wall({0, 0, 0}, {600, 0, 0});
         Wall({500, -200, 0}, {500, 400, 0});
       },
       {}, {{100, 0, 0}, {500, 300, 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 2U);
         EXPECT_EQ(Kinds(walls[0]), std::vector<int>{1});
         EXPECT_EQ(Kinds(walls[1]), std::vector<int>{1});
         EXPECT_LT(walls[0].Bound.front, 600) << "the part beyond the corner is gone";
         EXPECT_GT(walls[1].Bound.back, -200);
       }},
      {"three walls in a row onto one", kWallTeeJoinMode,
       [](WallEditModesTest&) {
         // The first pick names the through wall and each later one a wall to end on it. Two joins
         // are made before the drawing is dumped, so the single Undo must take back the third
         // alone.
         Wall({0, 0, 0}, {1000, 0, 0});
         for (float x : {200.0f, 500.0f, 800.0f}) Wall({x, 300, 0}, {x, 50, 0});
       },
       {{100, 0, 0}, {200, 200, 0}, {500, 200, 0}}, {{800, 200, 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 4U);
         EXPECT_EQ(Kinds(walls[0]), (std::vector<int>{4, 4, 4}));
         for (std::size_t i = 1; i < 4; ++i) {
           EXPECT_EQ(Kinds(walls[i]), std::vector<int>{3}) << i;
           // Distances along a straight wall count from the origin in the wall's own direction. A
           // wall drawn downwards from y = 300 to y = 50 therefore runs from -300 to -50, and the
           // face at y = 10 lies at -10.
           EXPECT_NEAR(walls[i].Bound.front, -10, 1e-2) << i << ": down to the through wall's face";
         }
       }},
      {"three walls at one corner", kWallDoubleJoinMode,
       [](WallEditModesTest&) {
         // None of the three fits the corner at the origin yet: the first starts on it, the second
         // runs 50 past it and the third stops short at (-20, -20).
         Wall({0, 0, 0}, {500, 0, 0});
         Wall({0, 500, 0}, {0, -50, 0});
         Wall({-300, -300, 0}, {-20, -20, 0});
       },
       {}, {{300, 0, 0}, {0, 300, 0}, {-200, -200, 0}},
       [](WallEditModesTest& t) {
         const std::vector<TEntityRecord> walls = t.Walls();
         ASSERT_EQ(walls.size(), 3U);
         // The counts cannot be negative, so a sum of 0 means that neither message was shown.
         EXPECT_EQ(t.ShownCount(Msg(4956)) + t.ShownCount(Msg(4957)), 0);
         EXPECT_FALSE(Kinds(walls[2]).empty()) << "the third wall joins the corner";
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.setUp(*this);
    h().Run(c.mode);
    for (const TVec3& p : c.before) h().Point(p.x, p.y);
    h().Run();
    // Dumped after the mode has started and the preparatory picks have run, so the comparison
    // after Undo covers the edit alone.
    const std::string before = testing::DumpDrawing();
    for (const TVec3& p : c.edit) h().Point(p.x, p.y);
    h().Run();
    // A failed ASSERT within the check leaves only the lambda. The store check and the Undo below
    // still run for the row.
    c.check(*this);
    // The store is checked both after the edit and after the Undo, since either could leave a
    // broken chain that the dump comparison might not show.
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  }
}

// Refused edits change nothing and say why (a crossing too near an end says nothing).
TEST_F(WallEditModesTest, RefusedEditsLeaveTheWalls) {
  struct TCase {
    const char* name;
    std::int16_t mode;
    std::function<void()> setUp;
    std::vector<TVec3> picks;
    std::int16_t message;  // 0: none
  };
  const TCase cases[] = {
      {"merging overlapping walls", kWallMergeMode,
       [] {
         // The stretch from 400 to 500 belongs to both walls.
         Wall({0, 0, 0}, {500, 0, 0});
         Wall({400, 0, 0}, {900, 0, 0});
       },
       {{100, 0, 0}, {800, 0, 0}}, kMergeOverlap},
      {"merging walls of other thickness", kWallMergeMode,
       [] {
         Wall({0, 0, 0}, {400, 0, 0});
         Wall({900, 0, 0}, {1300, 0, 0}, 30);
       },
       {{350, 0, 0}, {1000, 0, 0}}, kMergeOtherThickness},
      {"merging walls on two carriers", kWallMergeMode,
       [] {
         Wall({0, 0, 0}, {400, 0, 0});
         // The second wall is parallel to the first but 50 to the side, so there is no common
         // carrier to merge on.
         Wall({900, 50, 0}, {1300, 50, 0});
       },
       {{350, 0, 0}, {1000, 50, 0}}, kMergeNotOnCarrier},
      {"a crossing within half a thickness of an end", kWallCrossMode,
       [] {
         // The second wall reaches only 5 beyond the first one's axis, less than half the
         // thickness of 10, so crossing would leave no usable piece on that side.
         Wall({0, 0, 0}, {1000, 0, 0});
         Wall({500, -300, 0}, {500, 5, 0});
       },
       {{100, 0, 0}, {500, -200, 0}}, 0},
      {"a tee of parallel walls", kWallTeeJoinMode,
       [] {
         Wall({0, 0, 0}, {1000, 0, 0});
         Wall({0, 300, 0}, {1000, 300, 0});
       },
       {{100, 0, 0}, {100, 300, 0}}, kWallsParallel},
      {"a corner where no wall is", kWallCornerJoinMode, [] { Wall({0, 0, 0}, {1000, 0, 0}); },
       {{500, 400, 0}}, kNoWallThere},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    c.setUp();
    // Dumped before the mode is started, so starting it must leave the drawing alone as well.
    const std::string before = testing::DumpDrawing();
    h().Run(c.mode);
    Clicks({});
    for (const TVec3& p : c.picks) h().Point(p.x, p.y);
    h().Run();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    // A row with message 0 tests only that the drawing is unchanged. The others must show their
    // message exactly once.
    if (c.message != 0) EXPECT_EQ(Shown(c.message), 1);
  }
}

// The menu (F9 with the building mode on reaches it from the modify menu) holds the building-mode
// switch while it is up; Shift+F6 cycles a wall's eccentricity 0, -w/2, +w/2, 0, each one undo step,
// and Shift+F3 sets its reference side in one undo step.
TEST_F(WallEditModesTest, TheMenuSetsEccentricityAndReferenceSide) {
  const TEntityRecord wall = Wall({0, 0, 0}, {1000, 0, 0});
  // Set to 1 beforehand so that both changes can be seen: the menu takes it to 0 and gives the 1
  // back on leaving.
  SetBuildingModeSwitchable(1);
  h().Run(kWallEditMenuMode);
  EXPECT_EQ(BuildingModeSwitchable(), 0);
  // Shifted function keys count on from 10: Shift+F6 is 16 here and Shift+F3 is 13 further down.
  Keys({FunctionKeyCode(16)});
  // This click does not step the value yet. The first reading in the loop is -10, the first step
  // away from 0; had this click stepped too, the loop would begin with +10.
  Clicks({{500, 0, 0}});
  std::vector<float> seen;
  for (int i = 0; i < 3; ++i) {
    Clicks({{500, 0, 0}});
    seen.push_back(testing::Fresh(wall).ExCenter);
  }
  EXPECT_EQ(seen, (std::vector<float>{-kWidth / 2, kWidth / 2, 0}));
  // Only the last step, from +10 to 0, is taken back, which shows that each click is an undo step
  // of its own.
  Undo();
  EXPECT_FLOAT_EQ(testing::Fresh(wall).ExCenter, kWidth / 2);
  Keys({kBackKey, FunctionKeyCode(13)});
  const std::string before = testing::DumpDrawing();
  const std::uint16_t hinge = testing::Fresh(wall).Bound.hinge;
  // The pick lies 5 to one side of the axis, still within the wall's half thickness of 10, so it
  // both reaches the wall and tells the two sides apart.
  Clicks({{900, -5, 0}});
  EXPECT_NE(testing::Fresh(wall).Bound.hinge, hinge);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  // The first key leaves the reference side function and the second leaves the menu itself.
  Keys({kBackKey, kBackKey});
  EXPECT_EQ(BuildingModeSwitchable(), 1) << "given back on leaving";
}

// The trim at the line x = 600 (the side beyond it cut away): a wall crossing it ends 0.05 short of
// it on a tee end naming the wall itself, its corner at the far end keeping its partner; a wall that
// stops short is lengthened to it; a pick beyond the line cuts nothing. One Undo each.
TEST_F(WallEditModesTest, TrimAtALine) {
  // The line stands at x = 600 in each row, so an end at 599.95 is the gap of 0.05 subtracted from
  // it. The second row reaches the same end from 400, by lengthening.
  struct TCase {
    const char* name;
    float x0, x1;  // the wall
    float pickX;
    float front;  // its end after; 0 when nothing changes
  };
  const TCase cases[] = {
      {"a wall crossing the line", 0, 1000, 300, 599.95f},
      {"a wall short of it", 0, 400, 300, 599.95f},
      {"picked on the side cut away", 0, 1000, 800, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    TEntityRecord wall = Wall({c.x0, 0, 0}, {c.x1, 0, 0});
    TEntityRecord other = Wall({0, 300, 0}, {0, 0, 0});
    Corner(other, wall, {0, 0, 0});
    h().Run(kTrimWallsAtLineMode);
    // The first two points give the line, and the third, at x = 900, marks the side to cut away.
    Clicks({{600, -500, 0}, {600, 500, 0}, {900, 100, 0}});
    const std::string before = testing::DumpDrawing();
    Clicks({{c.pickX, 0, 0}});
    wall = testing::Fresh(wall);
    // The refused pick made no undo step, so the row ends here. An Undo would take back something
    // from the setup instead.
    if (c.front == 0) {
      EXPECT_EQ(Shown(kPickOnCutSide), 1);
      EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
      continue;
    }
    EXPECT_NEAR(wall.Bound.front, c.front, 1e-3);
    const std::vector<TEntityRecord> junctions = Junctions(wall);
    // The junctions come in chain order: the corner made in the setup first, then the tee end that
    // the trim added.
    ASSERT_EQ(Kinds(wall), (std::vector<int>{1, 3}));
    EXPECT_TRUE(Names(junctions[0], testing::Fresh(other))) << "the corner keeps its partner";
    EXPECT_TRUE(Names(junctions[1], wall)) << "the tee end names the wall itself";
    EXPECT_EQ(Walls().size(), 2U) << "the thin wall is gone";
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  }
}

// A cutting line taken from the drawing that is deleted while the walls are picked sends the mode
// back to its first point.
TEST_F(WallEditModesTest, ADeletedCuttingLineEndsThePicking) {
  const TEntityRecord wall = Wall({0, 0, 0}, {1000, 0, 0});
  const TEntityRecord line = Line({600, -500, 0}, {600, 500, 0});
  h().Run(kTrimWallsAtLineMode);
  // F1 switches from giving the line by two points to taking it from the drawing. The next click
  // at (600, 200) picks the line and the one at x = 900 the side to cut away.
  Keys({FunctionKeyCode(1)});
  Clicks({{600, 200, 0}, {900, 100, 0}});
  // The line is deleted behind the mode's back while it waits for walls, so the next pick meets a
  // reference to an entity that is gone.
  ASSERT_TRUE(DeleteEntity(Reread(line)));
  // Clears what was shown up to here, so the prompts read below come from the one click that
  // follows.
  h().ClearShown();
  Clicks({{300, 0, 0}});
  EXPECT_FLOAT_EQ(testing::Fresh(wall).Bound.front, 1000) << "nothing trimmed";
  const std::vector<std::string> prompts = h().InputLines();
  // Calling back on an empty vector is undefined, hence the ASSERT and not an EXPECT.
  ASSERT_FALSE(prompts.empty());
  EXPECT_EQ(prompts.back(), "{937}") << "asking for the line's first point";
}

}  // namespace
}  // namespace kv
