// Moving and copying through the engine: the displacement first (mode 500) or the selection first
// (mode 567). The selection mode is a stand-in that takes the entities the test names when a
// point is given and ends with any key; the layer, zone and wall editing modes only record that
// they were called and with what.
#include "commands2d/transform/move_copy.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/transform/layer_zone_transfer.h"
#include "database/layers/layer_select_modes.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "engine/selection/selection_modes.h"
#include "engine/testing/echo_draw_fake.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

using testing::DumpDifferences;
using testing::DumpDrawing;

// Turns a key number into its key code. The tests also use numbers above 10, such as kF(17) and
// kF(18).
constexpr std::int16_t kF(int n) { return FunctionKeyCode(n); }

// What the stand-ins of the called modes saw.
struct TCalledModes {
  // One prompt number for each time the selection mode is entered, in order, so a test can tell
  // how often a selection was asked for and with which message.
  std::vector<std::int16_t> selectionPrompts;
  // Picking does not empty the list: a second point takes the same entities again unless the test
  // assigns new ones.
  std::vector<TEntityAddress> pick;  // what the next selection takes
  std::vector<std::int16_t> wallSets;                   // 1117's set word
};
// The mode callbacks are plain functions and lambdas without captures, so they reach the fixture's
// records through this pointer. It is set by Fresh and null once the fixture is gone; no mode
// registered here may run then.
TCalledModes* called = nullptr;

// Kept by the engine between entering and stepping: the event requested on entry has to be here
// when the step reads it.
struct TSelectionStandIn {
  TInputEvent event;
};

// Records the prompt and asks for a single input event. The result is passed by reference so that
// the request can name the mode to run next, and that value is handed back to the engine.
std::int16_t SelectionEnter(TSelectionStandIn& s, TSelectionMessageRequest& io) {
  called->selectionPrompts.push_back(io.prompt);
  std::int16_t result = kModeLeave;
  RequestInputEvent(s.event, 0, result);
  return result;
}

// Answers in one of two ways: a key ends the selection and is passed on to the caller, while a
// point counts as a successful pick of the entities in `pick`, wherever the point lies.
std::int16_t SelectionStep(TSelectionStandIn& s, TSelectionMessageRequest& io) {
  if (s.event.kind != kInputEventPoint) {
    io.resultKind = kSelectionKeyEnded;
    io.resultKey = s.event.key;
    return kModeLeave;
  }
  // Emptied first, so that the result holds this pick alone and nothing from an earlier one.
  ClearSelectionSet(kSelectionResultSet);
  TEntityRecord r;
  // An address that can no longer be read is skipped without failing the selection.
  for (TEntityAddress a : called->pick)
    if (ReadEntity(r, a)) AddToSelectionSet(kSelectionResultSet, r);
  // The filter belongs to the calling mode and is written through its pointer, which must not be
  // null. It refers to the result set, so the caller gets the entities by walking that set.
  InitEntityFilter(*io.filter);
  SetFilterSelectionSet(*io.filter, kSelectionResultSet);
  io.resultKind = kSelectionMade;
  io.pickedPoint = MakeVec(s.event.point[0], s.event.point[1], 0);
  return kModeLeave;
}

struct TNothing {
  std::uint8_t unused;
};

class MoveCopyTest : public testing::TConstructionFixture {
 protected:
  MoveCopyTest() { Fresh(); }
  // The wall fake goes first, then the shared pointer is cleared so that it does not outlive
  // `calls`.
  ~MoveCopyTest() override {
    walls_.reset();
    called = nullptr;
  }

  // Also called inside tests that loop over cases. It empties the drawing and the records, so
  // settings, entities and calls.pick must be set after it, and addresses taken before it are
  // stale.
  void Fresh() {
    walls_.reset();
    TConstructionFixture::Fresh();
    called = &calls;
    calls = TCalledModes{};
    RegisterMoveCopyModes();
    RegisterMode(kSelectionByMessageMode,
                 DefineMode<TSelectionStandIn, TSelectionMessageRequest>(SelectionEnter, SelectionStep));
    // The real moves into another layer or zone, with the real layer and zone choices.
    RegisterLayerTransferModes();
    RegisterLayerModes();
    RegisterMode(kWallEditMode, DefineMode<TNothing, TMode1117Request>(
                                    [](TNothing&, TMode1117Request& b) {
                                      called->wallSets.push_back(b.word);
                                      return kModeLeave;
                                    },
                                    [](TNothing&, TMode1117Request&) { return kModeLeave; }));
    // Emplaced after the base fixture has been renewed, with the old fake already dropped above,
    // so two wall fakes never exist at once here.
    walls_.emplace();
    CloseAllLayerGroups();
  }

  TEntityAddress Layer0() { return h().layers[0]; }

  // Stores an entity on the first layer and returns its record with the address filled in. Lines
  // run from (x, y, 0) to (x + 4, y + 2, 3); the differing end heights let a test notice a move
  // that disturbs z.
  TEntityRecord Add(TEntityType type, float x, float y) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    switch (type) {
      case TEntityType::line:
        r.pt1 = MakeVec(x, y, 0);
        r.pt2 = MakeVec(x + 4, y + 2, 3);
        break;
      case TEntityType::circle:
      case TEntityType::arc:
        r.Center = MakeVec(x, y, 0);
        r.Radius = 2;
        r.Startang = 0;
        // Radians: a circle runs through the full turn, an arc from 0 to 1.5.
        r.Endang = type == TEntityType::arc ? 1.5f : 6.2831853f;
        r.CCW = true;
        break;
      default: r.mrkpnt = MakeVec(x, y, 0); break;
    }
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), Layer0()));
    EnsureEntityNumber(r);
    return r;
  }
  // Line i starts at x = 10 * i on y = 0, so three lines start at 0, 10 and 20 and together cover
  // 0..24 by 0..2. Several expected values below rest on this spacing.
  std::vector<TEntityAddress> AddLines(int n) {
    std::vector<TEntityAddress> out;
    for (int i = 0; i < n; ++i) out.push_back(Add(TEntityType::line, float(10 * i), 0).addr);
    return out;
  }
  // A straight wall along the given axis, 20 wide and reaching from height 0 to 300.
  TEntityRecord AddWall(TVec3 from, TVec3 to) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, from, to);
    SetAxisWidth(w.Bound, 20);
    SetAxisBottom(w.Bound, 0);
    SetAxisTop(w.Bound, 300);
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), Layer0()));
    EnsureEntityNumber(w);
    return w;
  }
  TEntityRecord Read(TEntityAddress a) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, a));
    return r;
  }
  float FirstX(TEntityAddress a) {
    const TEntityRecord r = Read(a);
    return r.type == TEntityType::line ? r.pt1.x : r.mrkpnt.x;
  }
  // Whether the info line showed the message.
  bool Shows(std::int16_t message) {
    // Info texts in these tests carry message numbers in braces. Including both braces keeps a
    // shorter number from matching inside a longer one: {147} is not found in {1478}.
    const std::string tag = "{" + std::to_string(message) + "}";
    for (const std::string& t : h().InfoTexts())
      if (t.find(tag) != std::string::npos) return true;
    return false;
  }

  TCalledModes calls;
  // Optional, so that Fresh can end one fake and start another at a chosen point in its sequence.
  std::optional<testing::FakeWallServices> walls_;
};

// ---- Mode 500 ------------------------------------------------------------------------------------

TEST_F(MoveCopyTest, TwoPointsMoveAHundredMixedEntitiesInOneUndoStep) {
  // The index modulo 4 goes round the kinds, giving 25 of each among the hundred.
  const TEntityType kinds[] = {TEntityType::line, TEntityType::pt, TEntityType::circle, TEntityType::arc};
  for (int i = 0; i < 100; ++i) calls.pick.push_back(Add(kinds[i % 4], float(i), float(2 * i)).addr);
  CloseAllLayerGroups();  // as the move leaves them: the closing is no change to undo
  const std::string before = DumpDrawing();
  const std::vector<TEntityRecord> start = Entities();

  // These two points give the displacement (110 - 100, 105 - 100) = (10, 5). They are consumed
  // before the selection is asked for.
  h().Point(100, 100);
  h().Point(110, 105);
  h().Point(0, 0);  // the selection
  h().Run(kMoveMode);
  // After a move the mode asks for the next selection at once, which is why the selection mode is
  // on top and its prompt has been recorded twice.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kMoveMode, kSelectionByMessageMode}));
  EXPECT_TRUE(Shows(Msg(1478)));
  EXPECT_EQ(LastDisplacement().x, 10);
  EXPECT_EQ(LastDisplacement().y, 5);
  EXPECT_EQ(calls.selectionPrompts, (std::vector<std::int16_t>{Msg(363), Msg(363)}));

  const std::vector<TEntityRecord> moved = Entities();
  ASSERT_EQ(moved.size(), start.size());
  for (std::size_t i = 0; i < start.size(); ++i) {
    const TEntityRecord &a = start[i], &b = moved[i];
    switch (a.type) {
      case TEntityType::line:
        EXPECT_EQ(b.pt1.x - a.pt1.x, 10);
        EXPECT_EQ(b.pt2.y - a.pt2.y, 5);
        // The displacement has no height, so the line's far end stays at its own z of 3.
        EXPECT_EQ(b.pt2.z, a.pt2.z);
        break;
      case TEntityType::circle:
      case TEntityType::arc:
        EXPECT_EQ(b.Center.x - a.Center.x, 10);
        EXPECT_EQ(b.Center.y - a.Center.y, 5);
        break;
      default:
        EXPECT_EQ(b.mrkpnt.x - a.mrkpnt.x, 10);
        EXPECT_EQ(b.mrkpnt.y - a.mrkpnt.y, 5);
        break;
    }
  }
  const std::string after = DumpDrawing();
  // A single undo has to bring back the whole drawing, which shows that the hundred moves share
  // one step.
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
  Redo();
  EXPECT_EQ(DumpDifferences(after, DumpDrawing()), "");

  // One back key passes through the selection to the move mode, which then leaves too, so only the
  // base frame remains.
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// Every way of giving the displacement, checked by where a line starting at x 0 ends up.
TEST_F(MoveCopyTest, DisplacementKeys) {
  // Two selections are run for each case, with keysAfter between them, because some keys only show
  // their effect on the next move.
  struct TCase {
    const char* name;
    std::vector<std::int16_t> keysFirst;  // before the two points (none when empty)
    bool points;
    TVec3 to;                             // the second point, from (20, 20)
    std::vector<std::int16_t> keysAfter;  // between two selections
    TVec3 first, second;                  // the line's start after each selection
  };
  // The line starts at (0, 0). From (20, 20) to (30, 25) is (10, 5): F9 negates it, so the second
  // selection brings the line back to 0, while F8 then F5 takes the last displacement again and
  // reaches (20, 10). F5 alone uses the stored (3, 4), giving (3, 4) and then (6, 8).
  const TCase cases[] = {
      {"two equal points", {}, true, {20, 20, 0}, {}, {0, 0, 0}, {0, 0, 0}},
      {"F9 reverses", {}, true, {30, 25, 0}, {kF(9)}, {10, 5, 0}, {0, 0, 0}},
      {"key 5 without height", {kF(5)}, false, {}, {}, {3, 4, 0}, {6, 8, 0}},
      {"F8, then the last displacement", {}, true, {30, 25, 0}, {kF(8), kF(5)}, {10, 5, 0}, {20, 10, 0}},
  };
  for (const TCase& c : cases) {
    Fresh();
    // Stored with a height of 7, which must not reach the line: the check on z at the end of the
    // loop expects 0 in every case.
    SetLastDisplacement(MakeVec(3, 4, 7));
    calls.pick = {Add(TEntityType::line, 0, 0).addr};
    for (std::int16_t k : c.keysFirst) h().Key(k);
    if (c.points) {
      h().Point(20, 20);
      h().Point(c.to.x, c.to.y);
    }
    h().Point(0, 0);
    h().Run(kMoveMode);
    // Copying is off, so the line is moved in place and the address in calls.pick remains valid
    // for both reads.
    const TEntityRecord once = Read(calls.pick[0]);
    EXPECT_EQ(once.pt1.x, c.first.x) << c.name;
    EXPECT_EQ(once.pt1.y, c.first.y) << c.name;
    for (std::int16_t k : c.keysAfter) h().Key(k);
    h().Point(0, 0);
    h().Run();
    const TEntityRecord twice = Read(calls.pick[0]);
    EXPECT_EQ(twice.pt1.x, c.second.x) << c.name;
    EXPECT_EQ(twice.pt1.y, c.second.y) << c.name;
    EXPECT_EQ(twice.pt1.z, 0) << c.name;
  }
}

// The typed height of 2 is not the one used: F5 takes the whole stored displacement (3, 4, 7), and
// with the height switch on its z is kept, so the line's start rises to 7.
TEST_F(MoveCopyTest, KeyFiveKeepsTheStoredHeightWithTheHeightSwitch) {
  SetLastDisplacement(MakeVec(3, 4, 7));
  calls.pick = {Add(TEntityType::line, 0, 0).addr};
  h().Key(kF(2));  // height on: the height is asked
  h().Text("2");
  h().Key(kF(8));  // back to the displacement
  h().Key(kF(5));
  h().Point(0, 0);
  h().Run(kMoveMode);
  const TEntityRecord r = Read(calls.pick[0]);
  EXPECT_EQ(r.pt1.x, 3);
  EXPECT_EQ(r.pt1.y, 4);
  EXPECT_EQ(r.pt1.z, 7);
  EXPECT_EQ(LastDisplacement().z, 7);
}

// Follows one copied wall through the modes that can be called from the move. The wall set feeds
// mode 1117, and the displacement is passed to modes 576 and 600.
TEST_F(MoveCopyTest, CalledModesGetTheDisplacementOrTheWallSet) {
  ViewState().SetBuildingMode(true);
  SetCopyOnMove(true);
  const TEntityRecord wall = AddWall({0, 0, 0}, {100, 0, 0});
  calls.pick = {wall.addr};
  h().Point(0, 0);
  h().Point(0, 50);
  h().Point(1, 1);            // the copy of the wall joins set 12
  h().Key(kF(17));            // 1117 with set 12
  h().Run(kMoveMode);
  EXPECT_EQ(SelectionSetCount(kMoveCopyWallSet), 1);
  // The original and its copy: the original stays in the drawing but is not the wall counted in
  // the set above.
  EXPECT_EQ(Entities().size(), 2u);
  EXPECT_NE(std::find(walls_->calls.begin(), walls_->calls.end(), "junctions 12"), walls_->calls.end());
  // Mode 1117 was entered once, with the number of the wall set as its word.
  EXPECT_EQ(calls.wallSets, (std::vector<std::int16_t>{kMoveCopyWallSet}));
  h().Key(kF(10));            // 576 with D: its layer chosen, D shown
  h().Text("L1");
  h().Key(kBackKey);          // its selection left: back in the move
  h().Key(kF(11));            // 600 with D: no zone chosen, back in the move
  h().Key(kBackKey);
  h().Run();
  const std::vector<std::string> infos = h().InfoTexts();
  // 576 showed the move's D once its layer was chosen (600 shows its own only after a zone).
  const auto layerShown = std::count_if(infos.begin(), infos.end(),
                                        [](const std::string& t) { return t.rfind("{1477}", 0) == 0; });
  // rfind with position 0 matches only at the start of the text, so infos that merely contain
  // {1477} further on are not counted.
  EXPECT_EQ(layerShown, 1);
  const auto seen = std::find_if(infos.begin(), infos.end(), [](const std::string& t) { return t.rfind("{1477}", 0) == 0; });
  ASSERT_NE(seen, infos.end());
  EXPECT_NE(seen->find("{846}90"), std::string::npos) << *seen;
  EXPECT_EQ(std::count(calls.selectionPrompts.begin(), calls.selectionPrompts.end(), Msg(356)), 1);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kMoveMode, kSelectionByMessageMode}));
  h().Key(kBackKey);
  h().Run();
  // Leaving the move empties the wall set, so walls from this run are not offered to the next.
  EXPECT_EQ(SelectionSetCount(kMoveCopyWallSet), 0);
}

// The counterpart of the test above: the wall itself moves, so there is still one entity and the
// wall services receive no junction update for set 12.
TEST_F(MoveCopyTest, WithoutCopyingNoJunctionsAreUpdated) {
  calls.pick = {AddWall({0, 0, 0}, {100, 0, 0}).addr};
  h().Point(0, 0);
  h().Point(0, 50);
  h().Point(1, 1);
  h().Run(kMoveMode);
  EXPECT_EQ(Entities().size(), 1u);
  EXPECT_EQ(std::find(walls_->calls.begin(), walls_->calls.end(), "junctions 12"), walls_->calls.end());
}

TEST_F(MoveCopyTest, OpeningsMoveInASecondPass) {
  TEntityRecord wall = AddWall({0, 0, 0}, {100, 0, 0});
  TEntityRecord opening;
  InitEntityRecord(opening, TEntityType::wallOpen);
  // The opening takes its axis from the wall, so it lies on the wall it is about to be attached
  // to.
  opening.Bound = wall.Bound;
  wall = Read(wall.addr);
  // Adding the item changes the wall's record in memory, so the wall has to be written back
  // afterwards or the stored wall would not know its opening.
  ASSERT_TRUE(AddWallItem(opening, wall));
  ASSERT_TRUE(UpdateEntity(wall));
  // The opening is picked along with its wall, so the run meets both of them.
  calls.pick = {wall.addr, opening.addr};
  h().Point(0, 0);
  h().Point(0, 50);
  h().Point(1, 1);
  h().Run(kMoveMode);
  // The second pass reports what it did with the openings.
  EXPECT_TRUE(Shows(Msg(2755)) || Shows(Msg(2754)));
}

// A run stopped part way must still close its undo step: the lines already moved stay moved, and
// one undo takes them all back.
TEST_F(MoveCopyTest, ABreakKeepsWhatMovedInTheOneStep) {
  calls.pick = AddLines(5);
  CloseAllLayerGroups();
  const std::string before = DumpDrawing();
  testing::FakeBreak keys;
  // The first check for a break lets the run go on and the second stops it. How many lines move
  // between the checks is left open, so the test only asks for more than none and fewer than five.
  keys.breaks = {kBreakNone, kBreakStop};
  h().Point(0, 0);
  h().Point(0, 50);
  h().Point(1, 1);
  h().Run(kMoveMode);
  int moved = 0;
  // The comparison counts as 1 or 0; a moved line starts at y 50, an untouched one still at 0.
  for (TEntityAddress a : calls.pick) moved += Read(a).pt1.y == 50;
  EXPECT_GT(moved, 0);
  EXPECT_LT(moved, 5);
  Undo();
  EXPECT_EQ(DumpDifferences(before, DumpDrawing()), "");
}

// ---- Mode 567 ------------------------------------------------------------------------------------

TEST_F(MoveCopyTest, SelectionFirstWithAndWithoutAccumulating) {
  for (const bool accumulate : {false, true}) {
    Fresh();
    // Set after Fresh and before Run, so that the mode already finds the switch in place at its
    // first selection.
    SetAccumulateSelection(accumulate);
    const std::vector<TEntityAddress> lines = AddLines(2);
    calls.pick = {lines[0]};
    h().Point(1, 1);
    h().Run(kMoveSelectionMode);
    // Without accumulating, one pick is enough and the mode goes on to the base point. With it,
    // the mode keeps asking for more until F18 closes the selection.
    if (accumulate) {
      calls.pick = {lines[1]};
      h().Point(1, 1);
      h().Key(kF(18));  // enough
      h().Run();
      // The first prompt is for an empty set, the second follows the first pick, and the third
      // follows the second pick and is the one F18 answers.
      EXPECT_EQ(calls.selectionPrompts, (std::vector<std::int16_t>{Msg(363), Msg(1594), Msg(1594)}));
    }
    EXPECT_EQ(SelectionSetCount(kMoveSelectionSet), accumulate ? 2 : 1);
    h().Point(0, 0);    // base
    h().Point(20, 30);  // target
    h().Run();
    EXPECT_EQ(Read(lines[0]).pt1.x, 20) << accumulate;
    // The second line starts at x 10: selected, it ends at 10 + 20 = 30; otherwise it stays at 10.
    EXPECT_EQ(Read(lines[1]).pt1.x, accumulate ? 30 : 10) << accumulate;
    // A move without copying uses up the selection, so the mode is back at its first question and
    // one back key leaves it.
    EXPECT_EQ(SelectionSetCount(kMoveSelectionSet), 0);
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0})) << accumulate;
  }
}

// The first F13 comes with nothing selected and turns accumulating on. The second comes after a
// pick and must change nothing, as the set already being collected depends on the switch.
TEST_F(MoveCopyTest, AccumulateSwitchFlipsOnlyWhileNothingIsSelected) {
  calls.pick = AddLines(1);
  h().Key(kF(13));
  h().Run(kMoveSelectionMode);
  EXPECT_TRUE(AccumulateSelection());
  h().Point(1, 1);
  h().Key(kF(13));
  h().Run();
  EXPECT_TRUE(AccumulateSelection());
  EXPECT_TRUE(Shows(Msg(1603)));
}

// The selection stays in place after each target, so further targets copy the same originals: 2
// lines plus 3 targets with 2 copies each make 8 entities.
TEST_F(MoveCopyTest, CopyingPlacesACopyAtEveryTarget) {
  SetCopyOnMove(true);
  calls.pick = AddLines(2);
  h().Point(1, 1);
  h().Point(0, 0);
  for (float x : {100.0f, 200.0f, 300.0f}) h().Point(x, 0);
  h().Run(kMoveSelectionMode);
  EXPECT_EQ(SelectionSetCount(kMoveSelectionSet), 2);
  std::vector<float> xs;
  for (const TEntityRecord& r : Entities()) xs.push_back(r.pt1.x);
  // Sorted because the order of entities in the drawing is not what is tested. The starts 0 and 10
  // are the originals, and the targets add 100, 200 and 300 to each.
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{0, 10, 100, 110, 200, 210, 300, 310}));
  h().Key(kBackKey);  // the copies are done
  h().Run();
  EXPECT_EQ(SelectionSetCount(kMoveSelectionSet), 0);
  // With copying, the back key ends the series of targets and returns to selecting; it does not
  // leave the mode.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kMoveSelectionMode, kSelectionByMessageMode}));
}

TEST_F(MoveCopyTest, EchoIsTheBoxOrTheEntities) {
  struct TCase {
    std::uint16_t limit;
    std::size_t lines;
  };
  // Three lines are selected. Limits 0 and 2 are exceeded, so the echo is a box of four sides;
  // limit 3 is just reached, not exceeded, so the three lines themselves are drawn.
  for (const TCase c : {TCase{0, 4}, TCase{3, 3}, TCase{2, 4}}) {
    Fresh();
    SetEchoEntityLimit(c.limit);
    calls.pick = AddLines(3);
    h().Point(1, 1);
    h().Point(0, 0);  // base: the target is asked with the echo
    h().Run(kMoveSelectionMode);
    EXPECT_EQ(Sys().echoKind, kEchoMove);
    // Created after the run, so what it shows comes from the direct DrawMoveEcho call below.
    testing::FakeEchoDraw screen;
    // The base is (0, 0), so this cursor position is also the shift of the echo.
    DrawMoveEcho(MakeVec(100, 50, 0));
    const auto shown = screen.Shown();
    EXPECT_EQ(shown.size(), c.lines) << c.limit;
    if (c.lines == 4) {
      // The box of the three lines (0..24 by 0..2) shifted by (100, 50).
      double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
      for (const auto& [x1, y1, x2, y2] : shown) {
        minX = std::min({minX, x1, x2});
        maxX = std::max({maxX, x1, x2});
        minY = std::min({minY, y1, y2});
        maxY = std::max({maxY, y1, y2});
      }
      // The box 0..24 by 0..2 becomes 100..124 by 50..52.
      EXPECT_EQ(minX, 100);
      EXPECT_EQ(maxX, 124);
      EXPECT_EQ(minY, 50);
      EXPECT_EQ(maxY, 52);
    } else {
      // Each line itself, shifted by (100, 50).
      for (int i = 0; i < 3; ++i) {
        // For i = 2 this is the line from (120, 50) to (124, 52). It is searched for among the
        // shown lines, so the order of drawing does not matter.
        const testing::FakeEchoDraw::TLine line{100 + 10 * i, 50, 104 + 10 * i, 52};
        EXPECT_NE(std::find(shown.begin(), shown.end(), line), shown.end()) << i;
      }
    }
  }
}

// The four requests share one signature, so one loop covers them. Each copies the point into the
// caller's block, names its mode in the result and leaves a pointer to that block as the mode's
// parameter, so the block must live as long as the called mode needs it.
TEST(MoveCopyRequests, TheLayerAndZoneVariantsGetThePoint) {
  struct TCase {
    void (*request)(const TVec3&, TVec3&, std::int16_t&);
    std::int16_t mode;
  };
  for (const TCase c : {TCase{RequestMode576WithPoint, 576}, TCase{RequestMode577WithPoint, 577},
                        TCase{RequestMode600WithPoint, 600}, TCase{RequestMode601WithPoint, 601}}) {
    TVec3 io{};
    std::int16_t result = 0;
    c.request(MakeVec(1, 2, 3), io, result);
    EXPECT_EQ(result, c.mode);
    EXPECT_EQ(ModeParameterPointer(), &io);
    EXPECT_EQ(io.y, 2);
    EXPECT_EQ(io.z, 3);
  }
}

}  // namespace
}  // namespace kv
