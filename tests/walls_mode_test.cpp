// The draw-walls command (mode 1105) driven by points and keys through the engine harness, on a
// zone's construction layer: the chain's walls, their junctions, the undo steps and the take-back.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/layers/zone_layers.h"
#include "database/objects/integrity_check.h"
#include "database/records/wall_items.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/feedback/rubber_band.h"
#include "engine/prompts/point_input.h"
#include "engine/testing/engine_harness.h"
#include "engine/testing/input_views.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/wall_axis.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

// Drives the wall command through its real input loop: each test queues points and keys on the
// engine harness, runs it, then reads back the stored walls, their junctions, the shown messages
// and the stack of open modes. The fixture gives every test a fresh harness, fake ports, empty
// undo journals and an active construction layer of zone A. Start opens the command, and Points
// and Keys then feed it in steps while it stays open between runs. Tests that loop over cases on
// one layer mostly end each case by leaving the command and undoing everything, so that the next
// case's wall counts start from zero.
constexpr std::int16_t kWallsMode = 1105;
constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Shifted keys continue the numbering after the ten plain ones, so ShiftF(9) asks for function key
// 19.
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

// A point in plan; the helpers that take it supply z = 0 where a 3D vector is needed.
struct TPlan {
  float x, y;
};

class WallsModeTest : public ::testing::Test {
 protected:
  // The harness and the fakes must exist before the services and modes are registered and before a
  // layer is created. The journals are cleared here so that UndoAll meets the steps of the test
  // alone.
  WallsModeTest() {
    harness_.emplace();
    fakes_.emplace();
    InitUndoJournals();
    ClearUndoJournals();
    InstallWallServices();
    RegisterWallModes();
    TDrawingSettings& d = DrawingSettings();
    // The wall width W that the expected offsets and band widths are worked out from.
    d.SetDoubleLineSpacing(128);
    d.SetDoubleLineMode(1);
    d.SetAutoJoinWalls(1);
    // Factor 0 puts the stored axis on the clicked line, so tests that don't set a factor can
    // compare with clicked coordinates directly.
    ViewState().SetWallAxisFactor(0);
    // Base 0 and height 3000 are the values a wall drawn on this layer must carry in its Bound.
    EXPECT_TRUE(CreateZoneLayer("A", "CON", 0, 3000));
    EXPECT_TRUE(ActivateZoneConstructionLayer("A"));
  }
  // Takes things down in the reverse order of the constructor: the port is unset and the journals
  // closed while the fakes and the harness still exist.
  ~WallsModeTest() override {
    InstallWallServicesPort(nullptr);
    CloseUndoJournals();
    fakes_.reset();
    harness_.reset();
  }
  testing::TEngineHarness& h() { return *harness_; }

  // The request is a member, not a local, because the command stays open after this call returns
  // and is continued by later Run calls; its address must stay valid for that long.
  void Start(std::uint8_t withPoint = 0, TPlan p = {0, 0}) {
    block_ = TMode1105Request{{p.x, p.y, 0}, withPoint};
    h().Run(kWallsMode, &block_);
  }
  // Queues all the points first and runs once, so the command consumes them in a single pass and
  // stops at the prompt after the last one.
  void Points(std::initializer_list<TPlan> points) {
    for (const TPlan& p : points) h().Point(p.x, p.y);
    h().Run();
  }
  void Keys(std::initializer_list<std::int16_t> keys) {
    h().Keys(keys);
    h().Run();
  }
  // The walls of the current layer in the order stored.
  std::vector<TEntityRecord> Walls() {
    std::vector<TEntityRecord> out;
    // Follows the chain of whatever layer is current at the moment of the call, so after a change
    // of layer the walls of the former one no longer appear. Other entity types and records that
    // can't be read are left out.
    for (TEntityAddress a : h().Chain(DrawingSettings().CurrentLayer())) {
      TEntityRecord r;
      if (ReadEntity(r, a) && r.type == TEntityType::wall) out.push_back(r);
    }
    return out;
  }
  static std::vector<TEntityRecord> Junctions(const TEntityRecord& wall) {
    return WallItemsOf(wall, TEntityType::walljunc);
  }
  // Matches a whole message, not a part of it. Messages from earlier steps count too unless
  // ClearShown was called before.
  bool Shown(const std::string& text) {
    const std::vector<std::string> infos = h().InfoTexts();
    return std::find(infos.begin(), infos.end(), text) != infos.end();
  }
  // Searches the joined menu labels for the number in braces, so KeyShown(3200) looks for
  // "{3200}".
  bool KeyShown(int n) { return testing::KeyMenuLabels().find("{" + std::to_string(n) + "}") != std::string::npos; }
  // Undoes every step, giving their labels newest first.
  static std::vector<std::string> UndoAll() {
    std::vector<std::string> labels;
    // The journal direction is global state. It is set to 0 only to look at the last record and
    // put back before Undo runs, so that Undo works under the direction the caller had.
    const std::uint8_t direction = JournalDirection();
    // The loop normally ends when the last record is not a label; the bound of 100 keeps a journal
    // that doesn't shrink from hanging the test.
    for (int guard = 0; guard < 100; ++guard) {
      JournalDirection() = 0;
      const bool labelled = LastJournalKind(TJournalSide::read) == kJournalLabel;
      std::uint8_t bytes[kJournalLabelLength] = {};
      if (labelled) ReadLastJournalRecord(bytes, sizeof bytes);
      JournalDirection() = direction;
      if (!labelled) break;
      // The label is taken at its full fixed length, blanks included, which is why the expected
      // texts end in two spaces.
      labels.emplace_back(reinterpret_cast<const char*>(bytes), kJournalLabelLength);
      Undo();
    }
    return labels;
  }
  // The stack has 0 at the bottom, so Frames({}) means that every mode has been left, and
  // Frames({kWallsMode, 3}) that the command is waiting at a point prompt.
  std::vector<std::int16_t> Frames(std::initializer_list<std::int16_t> above) {
    std::vector<std::int16_t> frames{0};
    frames.insert(frames.end(), above);
    return frames;
  }

  testing::FakeCatalogue& Catalogue() { return fakes_->catalogue; }

 private:
  struct TFakes {
    testing::FakeLayerDisplay layerDisplay;
    testing::FakeLayerShell layerShell;
    testing::FakeEditDisplay editDisplay;
    testing::FakeCatalogue catalogue;
  };
  // Held as optionals so that the constructor body sets the order of creation and the destructor
  // body the order of destruction, independent of the order of the members.
  std::optional<testing::TEngineHarness> harness_;
  std::optional<TFakes> fakes_;
  TMode1105Request block_;
};

// The axis through the clicked points with no alignment offset, as the reference from which a
// stored axis is measured.
TWallAxis ClickedLine(TPlan a, TPlan b) {
  TWallAxis axis = InitAxis();
  MakeLineAxis(axis, MakeVec(a.x, a.y, 0), MakeVec(b.x, b.y, 0));
  return axis;
}

TEST_F(WallsModeTest, FourWallsRoundARectangleCloseWithFourMitrePairsInFiveSteps) {
  Start();
  // Five points give four walls, since the first point is repeated to close the outline.
  Points({{0, 0}, {1000, 0}, {1000, 600}, {0, 600}, {0, 0}});
  Keys({kBackKey});
  EXPECT_EQ(h().Frames(), Frames({kWallsMode, 3})) << "back at the first point";
  const std::vector<TEntityRecord> walls = Walls();
  ASSERT_EQ(walls.size(), 4U);
  for (const TEntityRecord& w : walls) {
    const std::vector<TEntityRecord> junctions = Junctions(w);
    // Each wall takes part in two corners and holds its own junction record for each: 4 corners
    // make 8 records, hence four pairs.
    ASSERT_EQ(junctions.size(), 2U) << w.index;
    for (const TEntityRecord& j : junctions) EXPECT_EQ(j.Kind, 1) << w.index;
    EXPECT_EQ(w.Bound.width, 128);
    EXPECT_EQ(w.Bound.base, 0);
    EXPECT_EQ(w.Bound.hite, 3000);
  }
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // Four steps come from the walls and the fifth from ending the chain.
  EXPECT_EQ(UndoAll(), std::vector<std::string>(5, "{2904}  "));
  EXPECT_TRUE(Walls().empty());
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// The stored axis is the body's centre line, moved across the clicked line by W x f.
TEST_F(WallsModeTest, TheAlignmentMovesTheAxisAcrossAndRecordsTheOffset) {
  for (const float f : {0.5f, -0.5f, 0.0f}) {
    ViewState().SetWallAxisFactor(f);
    Start();
    // The clicked line itself moves with f, to y = 500, -500 and 0, because the walls of earlier
    // rounds stay on the layer and must not lie under the new one.
    Points({{0, 1000 * f}, {1000, 1000 * f}});
    // The first Back ends the chain, the second leaves the command.
    Keys({kBackKey, kBackKey});
    const std::vector<TEntityRecord> walls = Walls();
    ASSERT_FALSE(walls.empty()) << f;
    // The newest wall is last in the stored order, so the ones left from earlier rounds don't
    // matter.
    const TEntityRecord& w = walls.back();
    EXPECT_FLOAT_EQ(w.ExCenter, 128 * f) << f;
    // For a straight axis dis is its distance across the line, so the difference is the shift: 64
    // for f = 0.5, -64 for -0.5 and 0 for 0.
    EXPECT_NEAR(w.Bound.dis - ClickedLine({0, 1000 * f}, {1000, 1000 * f}).dis, 128 * f, 1e-4) << f;
    EXPECT_EQ(h().Frames(), Frames({})) << f;
  }
}

TEST_F(WallsModeTest, RefusedWallsStoreNothingAndTheChainGoesOn) {
  struct TCase {
    const char* name;
    TPlan next;
    std::string info;  // "" when nothing is said
  };
  const TCase cases[] = {
      {"1.0 along", {1001, 0}, ""},
      {"back onto the previous wall", {0, 0}, "{2724}"},
  };
  for (const TCase& c : cases) {
    Start();
    Points({{0, 0}, {1000, 0}});
    // Drops messages from drawing the first wall, so that what is found below can come only from
    // the refused point.
    h().ClearShown();
    Points({c.next});
    EXPECT_EQ(Walls().size(), 1U) << c.name;
    const std::vector<std::string> infos = h().InfoTexts();
    if (c.info.empty()) {
      EXPECT_TRUE(infos.empty()) << c.name;
    } else {
      EXPECT_TRUE(Shown(c.info)) << c.name;
    }
    Points({{1000, 500}});
    EXPECT_EQ(Walls().size(), 2U) << c.name << ": the chain goes on from where it was";
    // One junction on the first wall shows that the new wall was joined to it at (1000, 0) and not
    // started as a separate chain.
    EXPECT_EQ(Junctions(Walls()[0]).size(), 1U) << c.name;
    Keys({kBackKey, kBackKey});
    // The call also empties the layer for the next case, so it must stay even if the count were no
    // longer checked.
    EXPECT_EQ(UndoAll().size(), 3U) << c.name << ": two walls and the chain's end; the refused step left none";
  }
}

// Each case draws a straight wall to (1000, 0), adds one arc and then a straight wall from the
// arc's end. The sign of the radius gives the sense of travel: from (1000, 0) over (1500, 500) to
// (2000, 0) runs clockwise and gives -500, while the tangent arc turning left to (2000, 1000)
// gives +1000.
TEST_F(WallsModeTest, ArcsGiveTheirAxes) {
  struct TCase {
    const char* name;
    std::int16_t key;  // after the first wall's end point (1000, 0)
    bool flip;         // F1 between the centre and the direction
    std::vector<TPlan> points;
    TVec3 centre;
    float radius;
    TPlan nextStart;  // where the chain goes on
  };
  const TCase cases[] = {
      {"three points", F(2), false, {{2000, 0}, {1500, 500}}, {1500, 0, 0}, -500, {2000, 0}},
      {"about a centre", F(1), false, {{1500, 0}, {2000, 0}}, {1500, 0, 0}, 500, {2000, 0}},
      {"about a centre, F1 flips", F(1), true, {{1500, 0}, {1500, 1}}, {1500, 0, 0}, -500, {1500, 500}},
      {"tangent", F(3), false, {{2000, 1000}}, {1000, 1000, 0}, 1000, {2000, 1000}},
  };
  for (const TCase& c : cases) {
    Start();
    Points({{0, 0}, {1000, 0}});
    h().Key(c.key);
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      // F1 has to arrive after the centre and before the direction point. The arc then runs
      // clockwise from (1000, 0) to (1500, 500); the point (1500, 1) gives only the direction, as
      // the radius of 500 is already fixed by start and centre.
      if (i == 1 && c.flip) h().Key(F(1));
      h().Point(c.points[i].x, c.points[i].y);
    }
    h().Run();
    std::vector<TEntityRecord> walls = Walls();
    ASSERT_EQ(walls.size(), 2U) << c.name;
    const TWallAxis& a = walls[1].Bound;
    EXPECT_NE(a.curved, 0) << c.name;
    // For a curved axis vecx and vecy hold the centre and dis the signed radius, unlike a straight
    // one, where dis is an offset.
    EXPECT_NEAR(a.vecx, c.centre.x, 1e-4) << c.name;
    EXPECT_NEAR(a.vecy, c.centre.y, 1e-4) << c.name;
    EXPECT_NEAR(a.dis, c.radius, 1e-4) << c.name;
    // The next wall starts at the arc's end.
    Keys({kBackKey});
    // The single Back before this leaves arc entry but not the chain, so one point is enough to
    // make the next straight wall.
    Points({{c.nextStart.x + 3000, c.nextStart.y + 3000}});
    walls = Walls();
    ASSERT_EQ(walls.size(), 3U) << c.name;
    // In the axis's own coordinates a straight axis lies at x = dis, so a point is on the line
    // when its local x equals dis.
    const TVec3 local = AxisWorldToLocal(walls[2].Bound, MakeVec(c.nextStart.x, c.nextStart.y, 0));
    EXPECT_NEAR(local.x, walls[2].Bound.dis, 1e-2) << c.name << ": on the new wall's line";
    Keys({kBackKey, kBackKey});
    UndoAll();
    ASSERT_TRUE(Walls().empty()) << c.name;
  }
}

TEST_F(WallsModeTest, ThreeCollinearPointsBuildNothing) {
  Start();
  Points({{0, 0}, {1000, 0}});
  h().Key(F(2));
  // The end point (2000, 0) and the point on the arc (1500, 0) lie in line with the start (1000,
  // 0), so no circle passes through all three.
  Points({{2000, 0}, {1500, 0}});
  EXPECT_TRUE(Shown("{739}"));
  EXPECT_EQ(Walls().size(), 1U);
}

TEST_F(WallsModeTest, TheChainHoldsFortyWallsToTakeBack) {
  Start();
  h().Point(0, 0);
  // Integer division makes a staircase: i = 1 gives (100, 0), 2 gives (100, 100), 3 gives (200,
  // 100). Every wall turns a right angle from the one before, so none runs back over its
  // predecessor.
  for (int i = 1; i <= 41; ++i) h().Point(static_cast<float>(100 * ((i + 1) / 2)), static_cast<float>(100 * (i / 2)));
  h().Run();
  ASSERT_EQ(Walls().size(), 41U);
  // The chain remembers 40 walls. With 41 drawn, 40 take-backs use it up and leave the first wall,
  // from (0, 0) to (100, 0).
  for (int i = 0; i < 40; ++i) h().Key(ShiftF(9));
  h().Run();
  ASSERT_EQ(Walls().size(), 1U) << "the oldest wall fell out of the ring";
  EXPECT_FALSE(KeyShown(3200)) << "nothing left to take back in the chain";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  // The start point is the second wall's start again.
  Points({{100, 500}});
  const std::vector<TEntityRecord> walls = Walls();
  ASSERT_EQ(walls.size(), 2U);
  // The new wall must run along x = 100, which it does only if the start went back to (100, 0)
  // together with the walls taken back.
  const TVec3 local = AxisWorldToLocal(walls[1].Bound, MakeVec(100, 0, 0));
  EXPECT_NEAR(local.x, walls[1].Bound.dis, 1e-3);
}

TEST_F(WallsModeTest, TakingBackRestoresTheStartAndThePreviousEndAndOneUndoBringsBothBack) {
  // With f = 0.5 the body lies wholly to one side of the clicked line, so the joined corner falls
  // beyond the clicked corner and the first wall's front has to grow past 1000.
  ViewState().SetWallAxisFactor(0.5f);
  Start();
  Points({{0, 0}, {1000, 0}, {1000, 1000}});
  std::vector<TEntityRecord> walls = Walls();
  ASSERT_EQ(walls.size(), 2U);
  // Kept to check that Undo brings back the joined length exactly and not just the second wall.
  const float joinedFront = walls[0].Bound.front;
  EXPECT_GT(joinedFront, 1000.5f) << "the corner join lengthened the first wall";
  ASSERT_TRUE(KeyShown(3200));

  Keys({ShiftF(9)});
  walls = Walls();
  ASSERT_EQ(walls.size(), 1U);
  EXPECT_NEAR(walls[0].Bound.front, 1000, 1e-3) << "back to the start point";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  // A single step must restore the second wall, the first wall's length and the junctions on both.
  Undo();
  walls = Walls();
  ASSERT_EQ(walls.size(), 2U);
  EXPECT_NEAR(walls[0].Bound.front, joinedFront, 1e-3);
  EXPECT_EQ(Junctions(walls[0]).size(), 1U);
  EXPECT_EQ(Junctions(walls[1]).size(), 1U);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// A lone wall is drawn first, then a second chain from its end round to its start. The setting
// changes between the two chains while the command stays open.
TEST_F(WallsModeTest, AutoJoinDecidesWhetherTheChainsEndsMeetTheWallsAround) {
  for (const std::int16_t autoJoin : {0, 1}) {
    DrawingSettings().SetAutoJoinWalls(1);
    Start();
    Points({{0, 0}, {1000, 0}});
    Keys({kBackKey});
    DrawingSettings().SetAutoJoinWalls(autoJoin);
    Points({{1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    Keys({kBackKey, kBackKey});
    const std::vector<TEntityRecord> walls = Walls();
    ASSERT_EQ(walls.size(), 4U) << autoJoin;
    // The first chain's wall meets the second chain's first and last walls only with auto-join;
    // the second chain's walls meet each other either way.
    const std::size_t ends = autoJoin ? 2U : 1U;
    // Without auto-join the counts are 0, 1, 2, 1: the lone wall is unconnected and the chain has
    // just its two inner corners. With it, all four walls have 2.
    const std::vector<std::size_t> want = {autoJoin ? 2U : 0U, ends, 2U, ends};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Junctions(walls[i]).size(), want[i]) << autoJoin << " wall " << i;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound) << autoJoin;
    UndoAll();
  }
}

// A chain typed round to its own start closes its last corner when it is ended with auto-join on,
// also when "Napojit" is switched on only after the last point.
TEST_F(WallsModeTest, AChainEndedOnItsStartClosesTheCornerWithAutoJoin) {
  for (const bool switchedOnLate : {false, true}) {
    DrawingSettings().SetAutoJoinWalls(switchedOnLate ? 0 : 1);
    Start();
    Points({{0, 0}, {1000, 0}, {1000, 800}, {0, 800}, {0, 0}});
    // F10 toggles the setting from 0 to 1 after the last point is in, so the closing corner can be
    // joined only when the following Back ends the chain.
    if (switchedOnLate) Keys({F(10)});
    Keys({kBackKey});
    const std::vector<TEntityRecord> walls = Walls();
    ASSERT_EQ(walls.size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Junctions(walls[i]).size(), 2U) << switchedOnLate << " wall " << i;
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    Keys({kBackKey});
    UndoAll();
  }
}

TEST_F(WallsModeTest, TheKeysSetAlignmentAutoJoinAndWidth) {
  Start();
  Points({{0, 0}});
  Keys({F(7)});
  EXPECT_FLOAT_EQ(ViewState().WallAxisFactor(), 0.5f);
  Keys({F(8)});
  EXPECT_FLOAT_EQ(ViewState().WallAxisFactor(), -0.5f);
  Keys({F(6)});
  EXPECT_FLOAT_EQ(ViewState().WallAxisFactor(), 0);
  Keys({F(10)});
  EXPECT_EQ(DrawingSettings().AutoJoinWalls(), 0);
  EXPECT_TRUE(Shown("{3207}"));
  // The width and the offset are typed in the same unit (feet): the factor is their ratio.
  h().Key(F(5));
  // The typed 2 becomes 768 units, so one foot is 384; the offset of 1 typed next gives 384 / 768
  // = 0.5.
  h().Text("2");
  h().Key(F(9));
  h().Text("1");
  h().Run();
  EXPECT_FLOAT_EQ(DrawingSettings().DoubleLineSpacing(), 768);
  EXPECT_FLOAT_EQ(ViewState().WallAxisFactor(), 0.5f);
  // With no width a typed offset gives a centred wall.
  DrawingSettings().SetDoubleLineSpacing(0);
  h().Key(F(9));
  h().Text("1");
  h().Run();
  EXPECT_FLOAT_EQ(ViewState().WallAxisFactor(), 0);
  EXPECT_EQ(h().Frames(), Frames({kWallsMode, 3})) << "still at the next point";
}

// A layer of another zone made current behind the mode's back: the next wall goes there with
// that zone's heights, not the ones the previous zone left in the settings.
TEST_F(WallsModeTest, AWallOnAnotherZonesLayerTakesThatZonesHeights) {
  ASSERT_TRUE(CreateZoneLayer("B", "CON", 300, 650));
  TLayerRecord b;
  ASSERT_TRUE(FindZoneLayer(b, "B", "CON", false));
  // Zone A is activated again so that the settings hold its heights, 0 and 3000, when layer B is
  // made current.
  ASSERT_TRUE(ActivateZoneConstructionLayer("A"));
  Start();
  Points({{0, 0}, {1000, 0}});
  // Sets the current layer alone, without activating the zone, so the heights in the settings are
  // still those of A.
  DrawingSettings().SetCurrentLayer(b.addr);
  Points({{1000, 1000}});
  const std::vector<TEntityRecord> walls = Walls();
  // The count is 1 because Walls reads layer B; the first wall stays on A.
  ASSERT_EQ(walls.size(), 1U);
  EXPECT_EQ(walls[0].Bound.base, 300);
  EXPECT_EQ(walls[0].Bound.hite, 650);
}

// With nothing in the chain the layer's last wall is taken back, but never anything else.
TEST_F(WallsModeTest, TakingBackOutsideAChainTakesOnlyAWall) {
  Start();
  Points({{0, 0}, {1000, 0}});
  // Leaving the command drops the chain, so the next Start has no walls of its own to take back.
  Keys({kBackKey, kBackKey});
  TEntityRecord line;
  line.type = TEntityType::line;
  line.pt1 = MakeVec(0, 500, 0);
  line.pt2 = MakeVec(1000, 500, 0);
  // The line is now the last entity on the layer and stands in front of the wall for the
  // take-back, which must refuse and not skip over it.
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
  Start();
  h().ClearShown();
  Keys({ShiftF(9)});
  EXPECT_TRUE(Shown("{6}"));
  EXPECT_EQ(h().Chain(DrawingSettings().CurrentLayer()).size(), 2U) << "the line and the wall stay";
  ASSERT_TRUE(DeleteEntity(line));
  // With the line deleted the wall is last again, and the same key now removes it.
  Keys({ShiftF(9)});
  EXPECT_TRUE(Walls().empty()) << "the wall drawn before is taken back";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Sub-commands not built yet are reported; the chain stays and goes on.
TEST_F(WallsModeTest, AMissingSubCommandIsReportedAndTheChainStays) {
  Start();
  EXPECT_TRUE(KeyShown(6046)) << "the wall edit menu is offered";
  Points({{0, 0}, {1000, 0}});
  Keys({ShiftF(7)});
  EXPECT_TRUE(Shown("{1366}592"));
  EXPECT_EQ(h().Frames(), Frames({kWallsMode, 3}));
  Points({{1000, 1000}});
  const std::vector<TEntityRecord> walls = Walls();
  ASSERT_EQ(walls.size(), 2U);
  // The junction shows that the wall after the failed sub-command still belongs to the same chain.
  EXPECT_EQ(Junctions(walls[0]).size(), 1U);
}

TEST_F(WallsModeTest, LeavingGivesBackLinkingKindAndTheBuildingModeLock) {
  // The starting values are the opposite of what the command sets, so both the change on entry and
  // the return on leaving can be seen.
  ViewState().SetLinkNewEntities(false);
  ViewState().SetComponentKind("STARY");
  SetBuildingModeSwitchable(1);
  SetMenuNumber(1110);
  TShortString before, during, after;
  GetMenuTitle(before);
  Start();
  GetMenuTitle(during);
  EXPECT_EQ(during.View(), "{2904}");
  EXPECT_TRUE(ViewState().LinkNewEntities());
  EXPECT_EQ(BuildingModeSwitchable(), 0);
  Points({{0, 0}, {1000, 0}});
  Keys({kBackKey, kBackKey});
  EXPECT_EQ(h().Frames(), Frames({}));
  EXPECT_FALSE(ViewState().LinkNewEntities());
  EXPECT_EQ(BuildingModeSwitchable(), 1);
  // The kind set before the start must be handed back to the catalogue as the last call made on
  // leaving.
  EXPECT_EQ(Catalogue().calls.back(), "restore kind STARY");
  GetMenuTitle(after);
  EXPECT_EQ(after.View(), before.View());
}

// The line drawing's first point, with grouped double lines in the plan, starts the walls there.
TEST_F(WallsModeTest, TheLineDrawingsFirstPointStartsTheWallsFromIt) {
  SetGroupedDoubleLines(true);
  TKeyOrPointRequest io;
  h().Run(kMenuBaseInputMode, &io);
  Points({{300, 200}});
  // The walls command runs on top of the line drawing and already waits for the next point, having
  // taken (300, 200) as its start.
  EXPECT_EQ(h().Frames(), Frames({kMenuBaseInputMode, kWallsMode, 3}));
  Points({{1300, 200}});
  const std::vector<TEntityRecord> walls = Walls();
  ASSERT_EQ(walls.size(), 1U);
  TVec3 from{}, to{};
  GetAxisEndPoints(walls[0].Bound, from, to);
  EXPECT_NEAR(from.x, 300, 1e-3);
  EXPECT_NEAR(from.y, 200, 1e-3);
  EXPECT_NEAR(to.x, 1300, 1e-3);
}

// Each relative input kind, reached by Ctrl+Insert at the first point or inside a typed value,
// starts the wall exactly at the typed point, not at the cursor.
TEST_F(WallsModeTest, EachInputKindReachedByCtrlInsertStartsTheWallAtTheTypedPoint) {
  constexpr std::int16_t kCtrlIns = 402;
  constexpr std::int16_t kSpace = 32;
  struct TCase {
    const char* name;
    std::vector<std::int16_t> keys;  // from kind 0, before the values
    std::vector<std::string> typed;  // metres and degrees
    TPlan start;
  };
  // Each Ctrl+Insert moves one kind on, counted from polar from the last point. A typed 0.079375 m
  // is 100 units and 0.0396875 m is 50, so dx, dy from (20, 10) gives (120, 60). In the last case
  // the kind changes during typing: zeros give (0, 0), where a polar value would have given (20,
  // 10).
  const TCase cases[] = {
      {"polar from the last point", {kSpace}, {"0.079375", "90"}, {20, 110}},
      {"polar from the origin", {kCtrlIns, kSpace}, {"0.079375", "180"}, {-100, 0}},
      {"dx, dy from the last point", {kCtrlIns, kCtrlIns, kSpace}, {"0.079375", "0.0396875"}, {120, 60}},
      {"x, y from the origin", {kCtrlIns, kCtrlIns, kCtrlIns, kSpace}, {"0.079375", "0.0396875"}, {100, 50}},
      {"x, y from the origin, switched in the typed distance", {kSpace, kCtrlIns, kCtrlIns, kCtrlIns, kSpace},
       {"0", "0"}, {0, 0}},
  };
  DrawingSettings().SetLengthUnitSystem(3);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The kind is a lasting preference, and the key counts in the cases hold only if each case
    // starts from this one.
    PointInputPreferences().relativeKind = kRelativePolarFromLast;
    Start();
    Sys().currentPoint[0] = 20;  // the last point the relative kinds count from
    Sys().currentPoint[1] = 10;
    Sys().cursorPoint[0] = 2500;  // Enter would give this
    Sys().cursorPoint[1] = 2500;
    for (std::int16_t key : c.keys) h().Key(key);
    for (const std::string& t : c.typed) h().Text(t);
    h().Point(3000, 2000);
    // Runs the whole queue at once: the kind keys, the typed values, the end point and the two
    // Backs that leave the command.
    Keys({kBackKey, kBackKey});
    EXPECT_EQ(h().Frames(), Frames({}));
    const std::vector<TEntityRecord> walls = Walls();
    ASSERT_EQ(walls.size(), 1U);
    TVec3 from{}, to{};
    GetAxisEndPoints(walls[0].Bound, from, to);
    EXPECT_NEAR(from.x, c.start.x, 1e-3);
    EXPECT_NEAR(from.y, c.start.y, 1e-3);
    EXPECT_NEAR(to.x, 3000, 1e-3);
    EXPECT_NEAR(to.y, 2000, 1e-3);
    UndoAll();  // the next case starts on an empty layer
  }
}

// The band from the start point to the cursor shows the body: (0.5 + f) x W on the side the
// offset moves it to.
TEST_F(WallsModeTest, TheNextPointShowsTheWallsBand) {
  ViewState().SetWallAxisFactor(0.5f);
  Start();
  Points({{0, 0}});
  EXPECT_EQ(std::abs(Sys().echoKind), kEchoBand);
  // With f = 0.5 and W = 128 the left side is (0.5 - 0.5) x 128 = 0 and the right side (0.5 + 0.5)
  // x 128 = 128.
  EXPECT_FLOAT_EQ(EchoRecord().left, 0);
  EXPECT_FLOAT_EQ(EchoRecord().right, 128);
}

}  // namespace
}  // namespace kv
