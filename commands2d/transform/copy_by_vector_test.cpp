// Copying by a displacement (mode 501) through the engine. The selection is the stand-in that takes
// the entities the test names; the layer, zone, clipboard and wall editing modes are recording
// stand-ins; the arrays are the real ones.
#include "commands2d/transform/copy_by_vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "commands2d/testing/undo_labels.h"
#include "commands2d/transform/array_copies.h"
#include "commands2d/transform/move_copy.h"
#include "commands2d/transform/transform_modes.h"
#include "database/access/entity_access.h"
#include "database/drawing/view_state.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/fake_ports.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {
namespace copy_test {

// Numbers above 10 are the shifted keys: kF(11) is Shift+F1, kF(13) Shift+F3 and kF(17) Shift+F7.
constexpr std::int16_t kF(int n) { return FunctionKeyCode(n); }

struct TCalls {
  std::vector<std::pair<std::int16_t, TVec3>> vectors;  // 577, 601 and their blocks
  std::vector<std::int16_t> modes;                      // every stand-in started, in order
};
// The mode handlers reach the running test's record through this pointer. Fresh points it at
// record_ and the destructor clears it, so it is valid only while a fixture lives.
TCalls* calls = nullptr;

struct TNothing {
  std::uint8_t unused;
};

// Input is queued first and handled when Run is called. Run with a mode number starts a command;
// Run without one goes on with the frames already open.
class CopyByVectorTest : public testing::TConstructionFixture {
 protected:
  CopyByVectorTest() { Fresh(); }
  ~CopyByVectorTest() override {
    walls_.reset();
    calls = nullptr;
  }

  // Rebuilds everything, so one test can go through several cases. Picks, queued input and
  // entities made earlier are gone afterwards and have to be set again. Two layers is the default
  // because the layer and zone keys need more than one.
  void Fresh(int layers = 2) {
    walls_.reset();
    TConstructionFixture::Fresh(layers);
    record_ = TCalls{};
    calls = &record_;
    select_ = testing::TSelectionStandIn{};
    RegisterTransformModes();
    testing::RegisterSelectionStandIn(select_);
    for (std::int16_t mode : {kCopyToLayerMode, kCopyToZoneMode}) {
      UnregisterMode(mode);
      // Leaves on entry, so the copying command gets control back at once and the next queued key
      // goes to it.
      RegisterMode(mode, DefineMode<TNothing, TVec3>(
                             [mode](TNothing&, TVec3& d) {
                               calls->vectors.push_back({mode, d});
                               calls->modes.push_back(mode);
                               return kModeLeave;
                             },
                             [](TNothing&, TVec3&) { return kModeLeave; }));
    }
    for (std::int16_t mode : {kCopyToClipboardMode, kInsertClipboardMode}) {
      RegisterMode(mode, DefineMode<TNothing, void>(
                             [mode](TNothing&) {
                               calls->modes.push_back(mode);
                               return kModeLeave;
                             },
                             [](TNothing&) { return kModeLeave; }));
    }
    RegisterMode(kWallEditMode, DefineMode<TNothing, TMode1117Request>(
                                    [](TNothing&, TMode1117Request&) {
                                      calls->modes.push_back(kWallEditMode);
                                      return kModeLeave;
                                    },
                                    [](TNothing&, TMode1117Request&) { return kModeLeave; }));
    // Made last, on the finished set-up, and dropped first in Fresh and in the destructor, before
    // the base fixture is rebuilt or torn down. Its call list therefore starts empty for each
    // case.
    walls_.emplace();
  }

  // A wall 20 wide, from height 0 to 300, along the given axis. The record returned is the added
  // one, whose address can be used as a pick.
  TEntityRecord Wall(TVec3 from, TVec3 to) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, from, to);
    SetAxisWidth(w.Bound, 20);
    SetAxisBottom(w.Bound, 0);
    SetAxisTop(w.Bound, 300);
    return Add(w);
  }
  // The starts of the lines on the first layer, in drawing order.
  std::vector<TVec3> LineStarts() {
    std::vector<TVec3> out;
    for (const TEntityRecord& r : Entities())
      if (r.type == TEntityType::line) out.push_back(r.pt1);
    return out;
  }
  // Looks for a piece in all info texts kept by the harness, not only in the last one.
  bool InfoHas(const std::string& part) {
    for (const std::string& t : h().InfoTexts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  // Counts the renewals asked for set 12 exactly; a call for another set does not match the
  // string.
  int JunctionUpdates() {
    return static_cast<int>(std::count(walls_->calls.begin(), walls_->calls.end(), "junctions 12"));
  }

  TCalls record_;
  testing::TSelectionStandIn select_;
  std::optional<testing::FakeWallServices> walls_;
};

// The sizes are compared first because the loop indexes both lists by the wanted one. The
// assertion ends only this helper, and the calling test goes on.
void ExpectStarts(const std::vector<TVec3>& got, const std::vector<TVec3>& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << name << " " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << name << " " << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-4) << name << " " << i;
  }
}

// Where the copies of one line land, and what the info line says.
TEST_F(CopyByVectorTest, CopiesByTheDisplacement) {
  struct TCase {
    const char* name;
    std::function<void(testing::TEngineHarness&)> displacement;  // up to the selection step
    std::vector<std::int16_t> keysInSelection;
    const char* number;  // typed after Shift+F3, nullptr: the switch stays off
    std::vector<TVec3> starts;
    std::string info;  // a piece of the last info texts
  };
  // From (5, 5) to (15, 10) is a displacement of (10, 5, 0).
  const auto twoPoints = [](testing::TEngineHarness& h) {
    h.Point(5, 5);
    h.Point(15, 10);
  };
  // The typed number counts the original too: 4 gives three copies, at 1, 2 and 3 times (10, 5,
  // 0), and 1 gives none. Message 132 goes with a count of one and 133 with the others, 0
  // included. In the last case F5 takes the stored (3, 4, 7) and F9 turns it to (-3, -4, -7).
  const TCase cases[] = {
      {"one copy by default", twoPoints, {}, nullptr, {{0, 0, 0}, {10, 5, 0}}, "1{132} {1600}"},
      {"number 4", twoPoints, {}, "4", {{0, 0, 0}, {10, 5, 0}, {20, 10, 0}, {30, 15, 0}}, "3{133} {1600}"},
      {"number 1", twoPoints, {}, "1", {{0, 0, 0}}, "0{133} {1600}"},
      {"F9 reverses z too", [](testing::TEngineHarness& h) { h.Key(kF(5)); }, {kF(9)}, nullptr,
       {{0, 0, 0}, {-3, -4, -7}}, "{1477}"},
  };
  for (const TCase& c : cases) {
    Fresh();
    SetLastDisplacement(MakeVec(3, 4, 7));
    select_.picks = {Line({0, 0, 0}, {1, 0, 0}).addr};
    c.displacement(h());
    for (std::int16_t k : c.keysInSelection) h().Key(k);
    if (c.number) {
      h().Key(kF(13));
      h().Text(c.number);
    }
    // This point answers the selection, which then hands over the picks.
    h().Point(1, 1);
    h().Run(kCopyMode);
    ExpectStarts(LineStarts(), c.starts, c.name);
    EXPECT_TRUE(InfoHas(c.info)) << c.name;
    // With number 1 nothing is copied, so no label is expected.
    if (c.starts.size() > 1) EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kCopyLabel)) << c.name;
    Undo();
    EXPECT_EQ(LineStarts().size(), 1u) << c.name << ": one step takes every copy back";
    // The command does not end after a round but waits in the selection again, ready for the next
    // one.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kCopyMode, kSelectionByMessageMode})) << c.name;
  }
}

// The same text must come from (3, 4, 7), shown by the command when F5 takes it, and from (3, 4,
// 0), shown directly. The length in the plane is 5 for both; with the height the first would be
// about 8.6.
TEST_F(CopyByVectorTest, DisplacementInfoShowsPlanarLengthAndAngle) {
  SetLastDisplacement(MakeVec(3, 4, 7));
  h().Key(kF(5));
  h().Run(kCopyMode);
  ShowDisplacement(MakeVec(3, 4, 0), kCopyDisplacementMessage);
  const std::vector<std::string> infos = h().InfoTexts();
  ASSERT_GE(infos.size(), 2u);
  // A search that finds the piece at position 0 means the text begins with it.
  EXPECT_EQ(infos.back().rfind("{1477}", 0), 0u) << infos.back();
  EXPECT_NE(infos.back().find("{846}"), std::string::npos);
  EXPECT_EQ(infos[infos.size() - 2], infos.back()) << "the height plays no part";
}

TEST_F(CopyByVectorTest, BackKeyInTheFirstStep) {
  h().Key(kBackKey);
  h().Run(kCopyMode);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0})) << "before a displacement it leaves";

  h().Key(kF(5));     // a displacement
  h().Key(kF(8));     // the first step again
  h().Key(kBackKey);  // back to the selection
  h().Run(kCopyMode);
  // The first command adds no prompt, as it never reached the selection. The two come from the
  // second: one after F5 and one after the back key.
  EXPECT_EQ(select_.prompts, (std::vector<std::int16_t>{Msg(359), Msg(359)}));
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kCopyMode, kSelectionByMessageMode}));
}

// The layer and zone keys exist only on a drawing of more than one layer; the clipboard keys always.
TEST_F(CopyByVectorTest, LayerAndZoneKeysFollowTheLayerCount) {
  for (const int layers : {1, 2}) {
    Fresh(layers);
    ViewState().SetBuildingMode(true);
    h().Point(0, 0);
    h().Point(10, 0);  // to the selection step, where F10 and Shift+F1 are asked
    h().Run(kCopyMode);
    // Keys 10 and 11 are F10 and Shift+F1, checked here in the selection step.
    EXPECT_EQ(GetKey(10)->set, layers > 1) << layers;
    EXPECT_EQ(GetKey(11)->set, layers > 1) << layers;
    h().Key(kF(10));
    h().Key(kF(11));
    h().Key(kF(8));  // the first step, on its second pass: no layer keys shown
    h().Run();
    h().Key(kBackKey);  // back to the selection
    h().Run();
    const std::vector<std::int16_t> second = {kCopyToLayerMode, kCopyToZoneMode};
    // On one layer the same two keys are pressed but start nothing, so the list stays empty.
    EXPECT_EQ(record_.modes, layers > 1 ? second : std::vector<std::int16_t>{}) << layers;
    // Both modes must get the displacement from the two points, (10, 0, 0). On one layer there is
    // nothing to go through.
    for (const auto& [mode, d] : record_.vectors) EXPECT_EQ(d.x, 10) << mode;

    // A new command: on its first pass F3, F4 name the layer and zone copies.
    h().Key(kBackKey);
    h().Run();
    // Assigned in place, so the pointer used by the handlers stays valid.
    record_ = TCalls{};
    h().Key(kF(3));
    h().Run(kCopyMode);
    EXPECT_EQ(record_.modes, layers > 1 ? std::vector<std::int16_t>{kCopyToLayerMode} : std::vector<std::int16_t>{})
        << layers;
    h().Key(kBackKey);  // leaves the selection (after 577) or the first step
    h().Run();
    // In the first step F10 and Shift+F1 start the clipboard modes, although in the selection they
    // stand for layer and zone. F3 and F4 are unset on one layer, so the queued F4 adds no entry.
    if (layers == 1) {
      h().Key(kF(4));
      h().Key(kF(10));
      h().Key(kF(11));
      h().Run(kCopyMode);
      EXPECT_FALSE(GetKey(3)->set);
      EXPECT_FALSE(GetKey(4)->set);
      EXPECT_EQ(record_.modes, (std::vector<std::int16_t>{kCopyToClipboardMode, kInsertClipboardMode}));
    }
  }
}

TEST_F(CopyByVectorTest, AfterAnArrayTheCommandEnds) {
  // F1 and F2 start the arrays from the first step, Shift+F4 and Shift+F5 from the selection. F5
  // has to supply a displacement before the latter pair can be reached.
  for (const std::int16_t key : {kF(1), kF(2), kF(14), kF(15)}) {
    Fresh();
    if (key == kF(14) || key == kF(15)) h().Key(kF(5));  // keys of the selection step
    h().Key(key);
    h().Run(kCopyMode);
    const std::int16_t array = key == kF(1) || key == kF(14) ? kRectangularArrayMode : kPolarArrayMode;
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kCopyMode, array, 3})) << key;
    h().Key(kBackKey);  // the array's first step leaves on its first pass
    h().Run();
    // One back key closes the array and the copying command under it; had the command gone on, its
    // frame would still be there.
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0})) << key;
  }
}

TEST_F(CopyByVectorTest, WallsAndOpeningsOfEveryRound) {
  EXPECT_EQ(SelectionSetCount(kMoveCopyWallSet), 0);
  TEntityRecord wall = Wall({0, 0, 0}, {100, 0, 0});
  // The far wall lies exactly one displacement from the first, so the opening's copies at y 300
  // and 600 fall on this wall and on its first copy.
  const TEntityRecord far = Wall({0, 300, 0}, {100, 300, 0});
  TEntityRecord opening;
  InitEntityRecord(opening, TEntityType::wallOpen);
  opening.Bound = wall.Bound;
  // Read again before the opening is added, then written back with UpdateEntity so that the
  // drawing holds the wall with its item.
  wall = Reread(wall);
  ASSERT_TRUE(AddWallItem(opening, wall));
  ASSERT_TRUE(UpdateEntity(wall));
  h().Point(0, 0);
  h().Point(0, 300);
  h().Key(kF(17));  // nothing in set 12 yet: no wall editing
  h().Key(kF(13));
  // Three in all, so two rounds of copies.
  h().Text("3");
  // The opening without its wall.
  select_.picks = {far.addr, opening.addr};
  h().Point(1, 1);
  // Set 12 now holds the copied walls, so this second press starts wall editing. The single entry
  // expected in modes shows that the earlier press did nothing.
  h().Key(kF(17));
  h().Run(kCopyMode);
  EXPECT_EQ(SelectionSetCount(kMoveCopyWallSet), 2) << "both copies of the far wall";
  EXPECT_EQ(JunctionUpdates(), 2) << "once in every round";
  EXPECT_GT(Shown(Msg(2754)), 0) << "the opening went in a second pass";
  std::size_t openings = 0;
  // Openings are items of their walls, so they are counted through every wall and not among the
  // entities.
  for (const TEntityRecord& w : Entities())
    if (w.type == TEntityType::wall) openings += WallItemsOf(w, TEntityType::wallOpen).size();
  EXPECT_EQ(openings, 3u) << "the opening and a copy of it in each round";
  EXPECT_EQ(record_.modes, (std::vector<std::int16_t>{kWallEditMode}));
  h().Key(kBackKey);
  h().Run();
  // Leaving the command empties set 12, so the next command starts with no walls from this one.
  EXPECT_EQ(SelectionSetCount(kMoveCopyWallSet), 0);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(CopyByVectorTest, ABreakKeepsTheCopiesMadeAndClosesTheStep) {
  std::vector<TEntityAddress> lines;
  for (int i = 0; i < 8; ++i) lines.push_back(Line({float(10 * i), 0, 0}, {float(10 * i + 5), 0, 0}).addr);
  select_.picks = lines;
  testing::FakeBreak keys;
  // Five answers let the copying go on and the sixth stops it. The sixth line is not copied, which
  // leaves 8 + 5 = 13 lines.
  keys.breaks = {kBreakNone, kBreakNone, kBreakNone, kBreakNone, kBreakNone, kBreakStop};
  h().Point(0, 0);
  h().Point(0, 50);
  h().Key(kF(13));
  h().Text("3");  // two rounds, but the break ends the first
  h().Point(1, 1);
  h().Run(kCopyMode);
  EXPECT_EQ(LineStarts().size(), 13u);
  EXPECT_TRUE(InfoHas("5{133} {1600}"));
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kCopyLabel));
  // The interrupted round must still be a closed undo step: one undo takes back the five copies
  // and leaves the eight originals.
  Undo();
  EXPECT_EQ(LineStarts().size(), 8u);
}

}  // namespace copy_test
}  // namespace
}  // namespace kv
