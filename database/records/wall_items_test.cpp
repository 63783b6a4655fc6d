/*
 * Checks the item chain of a wall through its public calls, against a real store set up by a
 * fixture. Each test builds walls, fills them from short texts such as "o100 d j200", and compares
 * the chain read back as text in the same notation. Reading back walks the stored links from both
 * ends, so a break in either direction shows up. Store usage is compared before and after to find
 * lost or extra pieces, and the last test bends a chain into a cycle to see that the walks still
 * end.
 */
#include "database/records/wall_items.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/testing/drawing_fixture.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

// The ends have to be nil before the first item is added: they are the chain's head and tail, and
// walks stop at a nil address.
TEntityRecord Wall(float back) {
  TEntityRecord r;
  r.type = TEntityType::wall;
  r.Bound.back = back;
  r.Bound.front = back + 1000;
  r.Bound.width = 30;
  SetNilAddress(r.firstItem);
  SetNilAddress(r.lastItem);
  return r;
}

// "o" opening, "j" junction, "r" roof link with its axis start; "d" a dimension link.
TEntityRecord Item(char kind, float back = 0) {
  TEntityRecord r;
  r.type = kind == 'o' ? TEntityType::wallOpen
           : kind == 'j' ? TEntityType::walljunc
           : kind == 'r' ? TEntityType::wallRoof
                         : TEntityType::wallDimLink;
  r.Bound.back = back;
  r.Bound.front = back + 50;
  // Nil beforehand, so that an owner found later can only have been written by the chain code.
  SetNilAddress(r.ownerWall);
  return r;
}

// Gives an item back in the notation Add reads, the start cut to a whole number. A dimension link
// shows no number because its place comes from the wall's start, not its own.
std::string Describe(const TEntityRecord& r) {
  switch (r.type) {
    case TEntityType::wallOpen: return "o" + std::to_string(int(r.Bound.back));
    case TEntityType::walljunc: return "j" + std::to_string(int(r.Bound.back));
    case TEntityType::wallRoof: return "r" + std::to_string(int(r.Bound.back));
    default: return "d";
  }
}

class WallItemTest : public ::testing::Test {
 protected:
  WallItemTest() {
    wall = Wall(0);
    // EXPECT rather than ASSERT, since a fatal assertion returns from the function and a
    // constructor cannot use it.
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[0]));
  }

  // The chain from the head, checked against the walk from the tail by the stored links.
  std::string Chain(const TEntityRecord& w) {
    std::vector<std::string> forward;
    ForEachWallItem(w, [&](const TEntityRecord& item) {
      forward.push_back(Describe(item));
      return true;
    });
    std::vector<std::string> backward;
    // The cap of 50 ends this walk on a cycle of prev links, so a chain tested here must stay
    // shorter than 50 items to compare equal.
    for (TEntityAddress at = w.lastItem; !IsNilAddress(at) && backward.size() < 50;) {
      TEntityRecord item;
      if (!ReadEntityIn(item, at, *w.store)) break;
      // Inserted at the front, so the walk from the tail yields head-to-tail order as well.
      backward.insert(backward.begin(), Describe(item));
      at = item.prev;
    }
    EXPECT_EQ(forward, backward);
    std::string text;
    for (const std::string& s : forward) text += (text.empty() ? "" : " ") + s;
    return text;
  }

  // Adds items in the order written, not in chain order. In "o100 d j200" the first pass takes 'o'
  // and the digits up to the space at 4, the next starts at 5 and finds 'd' without digits, giving
  // start 0. An empty text adds nothing. A failed assertion leaves only this function, not the
  // calling test.
  void Add(const std::string& items) {
    for (std::size_t i = 0; i < items.size();) {
      const char kind = items[i++];
      std::size_t end = i;
      while (end < items.size() && items[end] != ' ') ++end;
      const float back = end > i ? std::stof(items.substr(i, end - i)) : 0.0f;
      TEntityRecord item = Item(kind, back);
      ASSERT_TRUE(AddWallItem(item, wall));
      i = end + 1;
    }
  }

  TDrawingFixture d{1};
  TEntityRecord wall;
};

// Openings, junctions and roof links in order of their axis start; a dimension link is passed
// over and takes its place by the wall's start.
TEST_F(WallItemTest, ItemsStandInAxisOrder) {
  struct Case {
    float wallStart;  // the key of a dimension link
    const char* before;
    const char* add;
    const char* after;
  };
  // In the first row the link's key 150 finds no start that high after o100, so it goes to the end
  // and o300 follows; o200 then passes the link and stops before o300. The last row has only
  // links, which are never compared, so o100 lands at the end.
  const Case cases[] = {
      {150, "o100 d o300", "o200", "o100 d o200 o300"},
      {150, "o100 o300", "d", "o100 d o300"},
      {0, "o100 o300", "d", "d o100 o300"},
      {0, "o100 o300", "j50", "j50 o100 o300"},
      {0, "o100 o300", "r400", "o100 o300 r400"},
      {0, "o100 o300", "o100", "o100 o100 o300"},
      {0, "", "o100", "o100"},
      {999, "d d", "o100", "d d o100"},
  };
  for (const Case& c : cases) {
    wall = Wall(c.wallStart);
    ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[0]));
    Add(c.before);
    Add(c.add);
    EXPECT_EQ(Chain(wall), c.after) << c.before << " + " << c.add;
  }
}

TEST_F(WallItemTest, AnItemBelongsToItsWallNotToALayer) {
  // Read after the fixture has added the wall, so the first item is expected at last + 1.
  const std::int32_t last = GetLayerLastNumber(d.layers[0]);
  Add("o100 j200 r300 d");
  std::vector<std::int32_t> numbers;
  ForEachWallItem(wall, [&](const TEntityRecord& item) {
    EXPECT_TRUE(IsNilAddress(item.layer));
    const bool owned = item.type == TEntityType::wallOpen || item.type == TEntityType::walljunc;
    // Tests both directions: openings and junctions must name the wall, while the roof link and
    // dimension link must not.
    EXPECT_EQ(owned, SameAddress(item.ownerWall, wall.addr)) << Describe(item);
    numbers.push_back(item.index);
    return true;
  });
  // Numbered in the order they were added (the link stands first, by the wall's start).
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{last + 4, last + 1, last + 2, last + 3}));
  // The wall's layer chain holds the wall alone.
  EXPECT_EQ(d.Chain(d.layers[0]).size(), 1u);
}

TEST_F(WallItemTest, UnlinkingAndFreeingGiveEveryPieceBack) {
  const std::int32_t empty = d.Store().UsedTotal;
  Add("o100 o200 o300 o400");
  // Positions count in what is left of the chain, so the rows remove o200 from the middle, o100 at
  // the head, o400 at the tail and finally o300 as the only item.
  const struct {
    int at;  // position in the chain
    const char* after;
  } cases[] = {{1, "o100 o300 o400"}, {0, "o300 o400"}, {1, "o300"}, {0, ""}};
  for (const auto& c : cases) {
    TEntityAddress at = wall.firstItem;
    TEntityRecord item;
    // Read afresh for each row, because unlinking changes the neighbours' stored links and an
    // older copy would hold outdated ones. The inclusive bound leaves item at position c.at.
    for (int i = 0; i <= c.at; ++i) {
      ASSERT_TRUE(ReadEntityIn(item, at, d.Store()));
      at = item.next;
    }
    UnlinkWallItem(item, wall);
    EXPECT_EQ(Chain(wall), c.after);
  }
  EXPECT_TRUE(IsNilAddress(wall.firstItem) && IsNilAddress(wall.lastItem));
  EXPECT_EQ(d.Store().UsedTotal, empty);

  // Deleting the wall frees its items with it.
  Add("o100 d j200");
  // Adding items changed the wall's ends in memory only, so the record is written before the
  // delete.
  ASSERT_TRUE(StoreEntity(wall, false, false, true));
  const std::int32_t withWall = d.Store().UsedTotal;
  ASSERT_TRUE(DeleteEntity(wall));
  // The baseline was taken with the wall already stored, so the wall's own pieces come off it too.
  EXPECT_EQ(d.Store().UsedTotal, empty - TEntityPieceCount(wall));
  EXPECT_LT(empty, withWall);
}

TEST_F(WallItemTest, CopiesTakeTheirAttributesAndTheirNewWall) {
  Add("o100 d j200");
  ASSERT_EQ(Chain(wall), "d o100 j200");
  TEntityRecord link, first;
  ASSERT_TRUE(ReadEntityIn(link, wall.firstItem, d.Store()));
  // The link sorts to the wall's start 0, ahead of o100, so the opening is the second item.
  ASSERT_TRUE(ReadEntityIn(first, link.next, d.Store()));
  TAttributeRecord attribute;
  InitAttribute(attribute, kAttrInteger);
  attribute.name = "MARK";
  attribute.Int = 7;
  ASSERT_TRUE(AddAttribute(attribute, first.attrHead, first.attrTail));
  // AddAttribute set the head and tail in this copy only; CopyWallItems reads items from the store
  // and would miss the attribute without this write.
  ASSERT_TRUE(WriteEntityPieces(first));

  TEntityRecord target = Wall(0);
  ASSERT_TRUE(AddEntity(target, CurrentEntityStyle(), d.layers[0]));
  ASSERT_TRUE(CopyWallItems(wall, target));
  EXPECT_EQ(Chain(target), "d o100 j200");
  TEntityRecord copy;
  ASSERT_TRUE(ReadEntityIn(copy, target.firstItem, d.Store()));
  // The address goes in by value, so the record can supply its successor's address and then be
  // overwritten.
  ASSERT_TRUE(ReadEntityIn(copy, copy.next, d.Store()));
  EXPECT_TRUE(SameAddress(copy.ownerWall, target.addr));
  // Different heads show that the copy has an attribute chain of its own rather than sharing the
  // source's.
  EXPECT_FALSE(SameAddress(copy.attrHead, first.attrHead));
  TAttributeRecord found;
  ASSERT_TRUE(FindAttribute(copy.attrHead, "MARK", found));
  EXPECT_EQ(found.Int, 7);
  EXPECT_EQ(Chain(wall), "d o100 j200");
}

// Moving relinks the items themselves among the target's own in axis order: records, numbers and
// attributes stay, openings and junctions name their new wall, the source is left empty.
TEST_F(WallItemTest, MovedItemsKeepTheirRecordsAndStandInOrder) {
  Add("o100 d j300");
  const std::vector<TEntityRecord> before = WallItemsOf(wall, TEntityType::wallOpen);
  TEntityRecord target = Wall(0);
  ASSERT_TRUE(AddEntity(target, CurrentEntityStyle(), d.layers[0]));
  for (const char* item : {"j50", "o200"}) {
    TEntityRecord r = Item(item[0], std::stof(item + 1));
    ASSERT_TRUE(AddWallItem(r, target));
  }
  const std::int32_t used = d.Store().UsedTotal;
  ASSERT_TRUE(MoveWallItems(wall, target));
  // The link goes to the target's start 0, o100 before o200, and j300 finds no later start and
  // goes last.
  EXPECT_EQ(Chain(target), "d j50 o100 o200 j300");
  EXPECT_TRUE(IsNilAddress(wall.firstItem) && IsNilAddress(wall.lastItem));
  EXPECT_EQ(d.Store().UsedTotal, used) << "nothing allocated or freed";
  const std::vector<TEntityRecord> after = WallItemsOf(target, TEntityType::wallOpen);
  ASSERT_EQ(after.size(), 2U);
  // The first opening is the moved o100; the second is the target's own o200.
  EXPECT_TRUE(SameAddress(after[0].addr, before[0].addr));
  EXPECT_EQ(after[0].index, before[0].index);
  for (const TEntityRecord& item : after) EXPECT_TRUE(SameAddress(item.ownerWall, target.addr));
}

TEST_F(WallItemTest, AChainRunningRoundACycleEndsTheWalks) {
  Add("o100 o200");
  // The last item names the first as its successor.
  SetStoredNext(d.Store(), wall.lastItem, wall.firstItem);
  TEntityRecord target = Wall(0);
  ASSERT_TRUE(AddEntity(target, CurrentEntityStyle(), d.layers[0]));
  EXPECT_FALSE(CopyWallItems(wall, target));
  TEntityRecord moved = Wall(0);
  ASSERT_TRUE(AddEntity(moved, CurrentEntityStyle(), d.layers[0]));
  // MoveWallItems may change its source record, so it gets a copy and wall keeps its ends for the
  // steps below.
  TEntityRecord source = wall;
  EXPECT_FALSE(MoveWallItems(source, moved)) << "the walk ends at the slot count";
  // A start of 999 lies beyond both items, so the search for a place never meets a match and has
  // to end by its bound.
  TEntityRecord item = Item('o', 999);
  EXPECT_TRUE(AddWallItem(item, wall));
  FreeWallItems(wall);
  EXPECT_TRUE(IsNilAddress(wall.firstItem));
}

}  // namespace
}  // namespace kv
