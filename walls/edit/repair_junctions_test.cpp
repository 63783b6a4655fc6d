// The junction repair through the engine: the selection is a stand-in that takes the walls the
// test names, and the upkeep is the recording fake, so what is checked is which walls are handed
// to the upkeep, at which level, and in how many undo steps.
#include "walls/edit/repair_junctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/testing/selection_stand_in.h"
#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

constexpr std::int16_t RepairKey(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t kWallSet = 12;

class RepairJunctionsTest : public testing::TConstructionFixture {
 protected:
  RepairJunctionsTest() { Fresh(); }
  ~RepairJunctionsTest() override { walls_.reset(); }

  void Fresh() {
    walls_.reset();
    TConstructionFixture::Fresh();
    picks = testing::TSelectionStandIn{};
    testing::RegisterSelectionStandIn(picks);
    RegisterRepairJunctionsMode();
    walls_.emplace();
  }

  TEntityRecord Wall(float y) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, {0, y, 0}, {100, y, 0});
    SetAxisWidth(w.Bound, 20);
    SetAxisTop(w.Bound, 300);
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(w);
    return w;
  }
  // A junction of the kind on the wall naming the partner.
  void Junction(TEntityRecord& wall, std::int16_t kind, const TEntityRecord& partner) {
    TEntityRecord j;
    InitEntityRecord(j, TEntityType::walljunc);
    j.Kind = kind;
    j.Bound = wall.Bound;
    TLayerRecord layer;
    ASSERT_TRUE(ReadLayer(partner.layer, layer));
    std::copy(layer.name, layer.name + kLayerNameLength, j.LyrNm);
    j.Index = partner.index;
    // Read again: a record kept from before later walls were added would cut them off the chain.
    ASSERT_TRUE(ReadEntity(wall, wall.addr));
    ASSERT_TRUE(AddWallItem(j, wall));
    UpdateEntity(wall);
  }
  void Pair(TEntityRecord& a, std::int16_t kindOnA, TEntityRecord& b, std::int16_t kindOnB) {
    Junction(a, kindOnA, b);
    Junction(b, kindOnB, a);
  }

  void Start(std::int16_t set) {
    block.word = set;
    h().Run(kRepairJunctionsMode, &block);
  }
  // The walls handed to the upkeep, as "number level".
  std::vector<std::string> Updated() const {
    std::vector<std::string> out;
    for (const std::string& c : walls_->calls)
      if (c.rfind("wall junctions ", 0) == 0) out.push_back(c.substr(15));
    return out;
  }
  bool Shows(std::int16_t message) {
    const std::string tag = "{" + std::to_string(message) + "}";
    for (const std::string& t : h().InfoTexts())
      if (t.find(tag) != std::string::npos) return true;
    return false;
  }
  static bool KeyOn(int n) { return GetKey(n)->set && GetKey(n)->on; }

  testing::TSelectionStandIn picks;
  TMode1117Request block;
  std::optional<testing::FakeWallServices> walls_;
};

// The level starts at 4; F8 switches between 2 and 3, F9 between 3 and 4 (from below 4 to 4). The
// toggles show it, and a selection's walls are repaired at it, with their journal and reports.
TEST_F(RepairJunctionsTest, LevelKeys) {
  struct TCase {
    std::vector<int> keys;
    int level;
  };
  const TCase cases[] = {{{}, 4}, {{8}, 2}, {{8, 8}, 3}, {{8, 9}, 4}, {{9}, 3}, {{9, 9}, 4}};
  for (const TCase& c : cases) {
    Fresh();
    const TEntityRecord wall = Wall(0);
    picks.picks = {wall.addr};
    Start(0);
    for (int k : c.keys) h().Key(RepairKey(k));
    h().Run();
    const std::string name = std::to_string(c.level);
    EXPECT_EQ(KeyOn(8), c.level > 2) << name;
    EXPECT_EQ(KeyOn(9), c.level > 3) << name;
    h().Point(5, 5);
    h().Run();
    EXPECT_EQ(Updated(), (std::vector<std::string>{std::to_string(wall.index) + " " + name})) << name;
    EXPECT_EQ(picks.prompts.back(), Msg(2736));
    h().Key(kBackKey);
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0})) << name;
  }
}

// Only sets 8 to 15 are taken, and Shift+F7 is offered only for a set with members; a set that
// is not taken leaves Shift+F7 doing nothing.
TEST_F(RepairJunctionsTest, TheSetKey) {
  struct TCase {
    std::int16_t set;
    bool members, offered;
  };
  for (const TCase& c : {TCase{5, true, false}, TCase{12, false, false}, TCase{12, true, true}}) {
    Fresh();
    TEntityRecord wall = Wall(0);
    if (c.members) AddToSelectionSet(c.set, wall);
    Start(c.set);
    EXPECT_EQ(GetKey(17)->set, c.offered) << c.set;
    h().Key(RepairKey(17));
    h().Run();
    EXPECT_EQ(!Updated().empty(), c.offered) << c.set;
    EXPECT_EQ(h().Frames().size() == 1, c.offered) << c.set;
    if (c.set == 5) {
      EXPECT_EQ(SelectionSetCount(5), 1);  // not ours to empty
    }
    h().Key(kBackKey);
    h().Run();
  }
}

// Shift+F7 repairs the set's walls and the walls their tee ends and three-wall ends land on (found
// by reference when the partner lost its own junction), not those of their tee sides or of
// walls outside; the set is emptied and one undo takes the whole repair back.
TEST_F(RepairJunctionsTest, TheWholeSetWithThePartnersOfItsEnds) {
  TEntityRecord a = Wall(0), b = Wall(100), c = Wall(200), d = Wall(300), e = Wall(400), f = Wall(500);
  Pair(a, 3, b, 4);  // a's tee end lands on b
  Pair(a, 4, c, 3);  // c's tee end lands on a: c is not taken in
  Junction(a, 5, d);  // d carries no junction back
  Pair(e, 6, f, 4);  // neither in the set
  AddToSelectionSet(kWallSet, a);
  AddToSelectionSet(kWallSet, e);
  Start(kWallSet);
  h().Key(RepairKey(8));  // level 2
  h().Key(RepairKey(17));
  h().Run();
  std::vector<std::string> updated = Updated();
  std::sort(updated.begin(), updated.end());
  std::vector<std::string> expected;
  for (const TEntityRecord* w : {&a, &b, &d, &e, &f}) expected.push_back(std::to_string(w->index) + " 2");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(updated, expected);
  EXPECT_EQ(SelectionSetCount(kWallSet), 0);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_TRUE(Shows(Msg(2752)));
  for (const TEntityRecord* w : {&b, &d, &f}) {
    TEntityRecord now;
    ASSERT_TRUE(ReadEntity(now, w->addr));
    EXPECT_FALSE(IsEntityMarked(now)) << w->index;
  }
  h().ClearShown();
  Undo();
  EXPECT_FALSE(Shows(Msg(6359)));
  Undo();
  EXPECT_TRUE(Shows(Msg(6359)));
}

}  // namespace
}  // namespace kv
