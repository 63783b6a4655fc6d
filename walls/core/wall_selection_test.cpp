#include "walls/core/wall_selection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/zoom_table.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/fake_ports.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TWallFixture;

constexpr int kSet = 3;

// The members of the set as "wall", "o<kind>@<back>" and "j@<back>".
std::set<std::string> Members() {
  std::set<std::string> members;
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSelectionSet(f, kSet);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(f); ReadEntity(r, a); a = NextFilteredEntity(r, f)) {
    const std::string at = "@" + std::to_string(static_cast<int>(r.Bound.back));
    members.insert(r.type == TEntityType::wall       ? "wall"
                   : r.type == TEntityType::wallOpen ? "o" + std::to_string(r.Kind) + at
                   : r.type == TEntityType::walljunc ? "j" + at
                                                     : "other");
  }
  return members;
}

// A wall along x with a junction at each end and three openings, two of them windows (kind 3). The
// fake vectoriser puts every wall, and every item of the kinds the case reaches, under the pick
// point (a pick reaches 10 pixels of one unit); equally near items are taken in chain order.
class WallSelectionTest : public ::testing::Test {
 protected:
  WallSelectionTest() {
    wall = d.AddWall(TWallFixture::AlongX(0, 1000, 20));
    d.AddItem(wall, TWallFixture::Junction(wall, 2, 0, 0, 10));
    d.AddItem(wall, TWallFixture::Opening(wall, 3, 100));
    d.AddItem(wall, TWallFixture::Opening(wall, 1, 300));
    d.AddItem(wall, TWallFixture::Opening(wall, 3, 500));
    d.AddItem(wall, TWallFixture::Junction(wall, 2, 2, 990, 1000));
    vectoriser.segments[static_cast<int>(TEntityType::wall)] = {{{0, 0, 0}, {1000, 0, 0}}};
    DrawingSettings().SetShort(kPickApertureAt, 10);
    ZoomTable().SetCurrentFactor(1);
  }
  void ItemsUnderThePoint(TEntityType type) { vectoriser.segments[static_cast<int>(type)] = {{{0, 0, 0}, {0, 1, 0}}}; }
  void ItemsFarAway(TEntityType type) {
    vectoriser.segments[static_cast<int>(type)] = {{{0, 5000, 0}, {1, 5000, 0}}};
  }
  bool Select(bool junctions, bool openings, TWallItemPick pick) {
    ClearSelectionSet(kSet);
    TEntityFilter filter;
    InitEntityFilter(filter);
    return SelectWallItemsAt(filter, {0, 0, 0}, kSet, junctions, openings, pick);
  }

  TWallFixture d;
  testing::FakeVectoriser vectoriser;
  TEntityRecord wall;
};

TEST_F(WallSelectionTest, APseudoTypePickOffersTheItemOrEveryLikeItemOfTheWall) {
  ItemsUnderThePoint(TEntityType::wallOpen);
  ItemsFarAway(TEntityType::walljunc);
  const TWallItemPick single{true, false}, like{false, true};
  ASSERT_TRUE(Select(true, true, single));
  EXPECT_EQ(Members(), (std::set<std::string>{"o3@100"}));
  ASSERT_TRUE(Select(true, true, like));
  EXPECT_EQ(Members(), (std::set<std::string>{"o3@100", "o3@500"})) << "the openings of its kind";
  ASSERT_TRUE(Select(true, true, TWallItemPick{true, true}));
  EXPECT_EQ(Members(), (std::set<std::string>{"o3@100"})) << "a single item wins";

  ItemsUnderThePoint(TEntityType::walljunc);
  ASSERT_TRUE(Select(true, false, like));
  EXPECT_EQ(Members(), (std::set<std::string>{"j@0", "j@990"}));
  ASSERT_TRUE(Select(false, true, like));
  EXPECT_EQ(Members(), (std::set<std::string>{"o3@100", "o3@500"})) << "junctions not asked for";
}

// Without a pseudo-type, or when no item kind is asked for, or when no item lies at the point, the
// filter's entities are taken: the wall whole, without its items beside it.
TEST_F(WallSelectionTest, WithoutAPickedItemTheFilterIsTakenAndAWallStaysWhole) {
  ItemsFarAway(TEntityType::wallOpen);
  ItemsFarAway(TEntityType::walljunc);
  const TWallItemPick none{}, single{true, false};
  for (const auto& [junctions, openings, pick] :
       {std::tuple{true, true, none}, std::tuple{false, false, single}, std::tuple{true, true, single}}) {
    ASSERT_TRUE(Select(junctions, openings, pick));
    EXPECT_EQ(Members(), (std::set<std::string>{"wall"})) << junctions << openings << pick.singleItem;
  }
}

// Items already in the set join no more; an opening of a wall in the set counts as selected, a
// junction only when junctions are asked for.
TEST_F(WallSelectionTest, AnItemOfASelectedWallCountsAsSelected) {
  TEntityRecord opening, junction;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    if (item.type == TEntityType::wallOpen && IsNilAddress(opening.addr)) opening = item;
    if (item.type == TEntityType::walljunc) junction = item;
    return true;
  });
  EXPECT_FALSE(IsWallItemSelected(opening, kSet, true));
  ASSERT_TRUE(AddToSelectionSet(kSet, wall));
  EXPECT_TRUE(IsWallItemSelected(opening, kSet, false));
  EXPECT_TRUE(IsWallItemSelected(junction, kSet, true));
  EXPECT_FALSE(IsWallItemSelected(junction, kSet, false));

  ClearSelectionSet(kSet);
  TEntityFilter items;
  InitEntityFilter(items);
  SetFilterWallItems(items, wall);
  ASSERT_TRUE(AddWallItemsToSelection(items, kSet, true, false, 1));
  EXPECT_EQ(Members(), (std::set<std::string>{"o1@300"}));
  ASSERT_TRUE(AddWallItemsToSelection(items, kSet, true, true, 0));
  EXPECT_EQ(Members(), (std::set<std::string>{"j@0", "o3@100", "o1@300", "o3@500", "j@990"}));
}

}  // namespace
}  // namespace kv
