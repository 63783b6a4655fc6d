#include "walls/core/junctions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_dump.h"
#include "walls/core/wall_references.h"
#include "walls/testing/wall_fixture.h"

namespace kv {
namespace {

using testing::TWallFixture;

using testing::Fresh;


TWallAxis Face(TVec3 p, TVec3 q) {
  TWallAxis f = InitAxis();
  MakeLineAxis(f, p, q);
  return f;
}

TWallAxis Own(const TEntityRecord& wall, float back, float front, std::uint16_t hinge) {
  TWallAxis own = wall.Bound;
  own.back = back;
  own.front = front;
  own.hinge = hinge;
  return own;
}

// Two walls with a hand-made pair of the kinds whose faces coincide: A along x from 0 to 100, B
// along y from 100 up; A's half sits at its end, B's at its start.
struct TPair {
  TEntityRecord a, b;
};

TPair MakePair(TWallFixture& d, std::int16_t kindA = kMitreCorner, std::int16_t kindB = kMitreCorner) {
  TPair p;
  p.a = d.AddWall(TWallFixture::AlongX(0, 100, 20));
  TWallAxis axisB = InitAxis();
  MakeLineAxis(axisB, {100, -10, 0}, {100, 100, 250});
  axisB.width = 20;
  p.b = d.AddWall(axisB);
  const TWallAxis face = Face({90, 10, 0}, {110, -10, 250});
  EXPECT_TRUE(AddWallJunction(p.a, kindA, Own(p.a, 90, 110, 2), face, p.b));
  EXPECT_TRUE(StoreEntity(p.a, false, false, true));
  EXPECT_TRUE(AddWallJunction(p.b, kindB, Own(p.b, -10, 10, 0), face, p.a));
  EXPECT_TRUE(StoreEntity(p.b, false, false, true));
  return p;
}

void Renumber(TEntityRecord& wall, std::int32_t number) {
  wall = Fresh(wall);
  wall.index = number;
  ASSERT_TRUE(StoreEntity(wall, false, false, false));
}

// A junction names its partner wall by reference and cuts its wall's end to its region; a tee side
// leaves the wall's range alone. Tee and three-wall junctions take the wall's colour when the
// switch says so, corners never.
TEST(WallJunctions, AJunctionNamesItsPartnerAndCutsItsWallsEnd) {
  struct TCase {
    std::int16_t kind;
    std::uint16_t hinge;
    float back, front;              // the wall's range after the addition
    std::int16_t colour, switched;  // without and with the colour switch
  };
  const TCase cases[] = {
      {kMitreCorner, 2, 0, 95, 9, 9},       {kButtCorner, 0, 5, 100, 9, 9},
      {kTeeEnd, 3, 0, 95, 9, 1},            {kTeeSide, 2, 0, 100, 9, 1},
      {kThreeWallFirst, 0, 5, 100, 9, 1},   {kThreeWallSecond, 2, 0, 95, 9, 1},
  };
  for (const TCase& c : cases) {
    for (const bool follow : {false, true}) {
      TWallFixture d;
      SetJunctionColourFollowsWall(follow);
      TEntityRecord a = d.AddWall(TWallFixture::AlongX(0, 100, 20));
      TEntityRecord b = d.AddWall(TWallFixture::AlongX(200, 300, 20));
      TEntityRecord added;
      ASSERT_TRUE(AddWallJunction(a, c.kind, Own(a, 5, 95, c.hinge), Face({0, 0, 0}, {1, 1, 1}), b, &added));
      SetJunctionColourFollowsWall(false);
      EXPECT_EQ(a.Bound.back, c.back) << c.kind;
      EXPECT_EQ(a.Bound.front, c.front) << c.kind;
      EXPECT_EQ(added.color, follow ? c.switched : c.colour) << c.kind;
      EXPECT_EQ(added.linetype, 1);
      TEntityRecord named;
      ASSERT_TRUE(FindJunctionPartnerWall(added, named));
      EXPECT_TRUE(SameAddress(named.addr, b.addr));
    }
  }
}

// The partner's half is the junction with the same face; a renumbered partner is found again only
// by searching for that face, and a partner whose half no longer matches leaves a stale half.
TEST(WallJunctions, PartnersAreFoundByReferenceAndByTheirFaces) {
  TWallFixture d;
  TPair p = MakePair(d);
  TEntityRecord ja = testing::StoredJunctions(p.a)[0];
  const TEntityRecord jb = testing::StoredJunctions(p.b)[0];
  TEntityRecord wall, back;
  ASSERT_TRUE(FindJunctionPartner(ja, wall, back));
  EXPECT_TRUE(SameAddress(wall.addr, p.b.addr));
  EXPECT_TRUE(SameAddress(back.addr, jb.addr));
  ASSERT_TRUE(FindJunctionPartner(jb, wall, back));
  EXPECT_TRUE(SameAddress(back.addr, ja.addr));

  // A's face moved: B's half still names A but matches none of A's junctions.
  TEntityRecord changed = ja;
  changed.Surf = Face({0, 0, 0}, {5, 5, 5});
  ASSERT_TRUE(WriteEntityPieces(changed));
  EXPECT_FALSE(FindJunctionPartner(changed, wall, back));
  ASSERT_TRUE(FindStaleBackJunction(Fresh(p.a), changed, wall, back));
  EXPECT_TRUE(SameAddress(back.addr, jb.addr));
  ASSERT_TRUE(WriteEntityPieces(ja));

  Renumber(p.b, 77);
  EXPECT_FALSE(FindJunctionPartner(ja, wall, back));
  ASSERT_TRUE(FindLostJunctionPartner(ja, wall, back));
  EXPECT_TRUE(SameAddress(wall.addr, p.b.addr));
  EXPECT_TRUE(SameAddress(back.addr, jb.addr));
}

// A new junction fits unless another one on the same side overlaps its region by more than a unit;
// an end junction at the same end is there to be replaced.
TEST(WallJunctions, TheSlotOfANewJunction) {
  struct TCase {
    std::int16_t kind;
    std::uint16_t hinge;
    float back, front;
    int expected;  // for a new junction over 80 .. 100 on side 0 at the end
  };
  const TCase cases[] = {
      {kMitreCorner, 2, 85, 100, kSlotReplacesEnd},  // an end junction at the same end
      {kMitreCorner, 0, 0, 10, kSlotFree},           // at the other end, far away
      {kTeeSide, 0, 70, 81.5f, kSlotTaken},          // overlaps by 1.5
      {kTeeSide, 0, 70, 80.5f, kSlotFree},           // by half a unit
      {kTeeSide, 1, 70, 90, kSlotFree},              // on the other side
      {kMitreCorner, 0, 70, 95, kSlotTaken},         // a start junction reaching over
  };
  for (const TCase& c : cases) {
    TWallFixture d;
    TEntityRecord w = d.AddWall(TWallFixture::AlongX(0, 100, 20));
    d.AddItem(w, TWallFixture::Junction(w, c.kind, c.hinge, c.back, c.front));
    EXPECT_EQ(CheckJunctionSlot(Fresh(w), Own(w, 80, 100, 2)), c.expected) << c.kind << " " << c.back;
  }
}

// The search of a region keeps the item reaching farthest; the other side's mitre clears what came
// before it, so an opening behind it is still found; skipped items do not count.
TEST(WallJunctions, ItemsInTheWayOfARegion) {
  TWallFixture d;
  TEntityRecord w = d.AddWall(TWallFixture::AlongX(0, 300, 20));
  const TEntityRecord side = d.AddItem(w, TWallFixture::Junction(w, kTeeSide, 0, 90, 120));
  TEntityRecord item;
  ASSERT_TRUE(FindWallItemAtRegion(Fresh(w), Own(w, 100, 140, 0), item));
  EXPECT_TRUE(SameAddress(item.addr, side.addr));
  EXPECT_FALSE(FindWallItemAtRegion(Fresh(w), Own(w, 100, 140, 1), item)) << "the other side";
  const TEntityAddress skip[] = {side.addr};
  EXPECT_FALSE(FindWallItemAtRegion(Fresh(w), Own(w, 100, 140, 0), item, skip));

  d.AddItem(w, TWallFixture::Junction(w, kMitreCorner, 1, 125, 130));
  EXPECT_FALSE(FindWallItemAtRegion(Fresh(w), Own(w, 100, 140, 0), item)) << "the mitre clears the tee side";
  TEntityRecord opening = TWallFixture::Opening(w, 1, 135, 30);
  opening.Bound.base = 0;
  opening.Bound.hite = 200;
  opening = d.AddItem(w, opening);
  ASSERT_TRUE(FindWallItemAtRegion(Fresh(w), Own(w, 100, 140, 0), item));
  EXPECT_TRUE(SameAddress(item.addr, opening.addr));
  TWallAxis above = Own(w, 100, 140, 0);
  above.base = 199.5f;
  EXPECT_FALSE(FindWallItemAtRegion(Fresh(w), above, item)) << "an opening below the region";
}

// Removing a wall's end junctions takes the partners' halves with them; tee sides stay, and an end
// of 0 names none. Lengthening a wall past its end drops the junctions there.
TEST(WallJunctions, RemovingEndJunctionsTakesBothHalves) {
  TWallFixture d;
  TPair p = MakePair(d);
  d.AddItem(p.a, TWallFixture::Junction(p.a, kTeeSide, 2, 40, 60));
  RemoveEndJunctions(p.a, false, false, 0);
  EXPECT_EQ(testing::StoredJunctions(p.a).size(), 2u);
  RemoveEndJunctions(p.a, false, false, -1);
  EXPECT_EQ(testing::StoredJunctions(p.a).size(), 2u) << "nothing at the start";
  RemoveEndJunctions(p.a, false, false, 1);
  ASSERT_EQ(testing::StoredJunctions(p.a).size(), 1u);
  EXPECT_EQ(testing::StoredJunctions(p.a)[0].Kind, kTeeSide);
  EXPECT_TRUE(testing::StoredJunctions(p.b).empty());
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);

  TPair q = MakePair(d);
  TEntityRecord a = Fresh(q.a);
  ExtendWallRangeTo(a, false, false, 150);
  EXPECT_EQ(a.Bound.front, 150);
  EXPECT_TRUE(testing::StoredJunctions(q.a).empty());
  EXPECT_TRUE(testing::StoredJunctions(q.b).empty());
  ExtendWallRangeTo(a, false, false, 149.5f);
  EXPECT_EQ(a.Bound.front, 150) << "within a unit nothing changes";
}

// The upkeep levels: a renumbered partner is linked again at level 1 (not at 0); a partner that
// is gone is dropped at 2; a changed thickness drops the pair already at 0. Each in one undo step
// that one Undo takes back.
TEST(WallJunctions, UpkeepLevelsRelinkDropAndKeep) {
  enum class TChange { renumbered, lost, thicker };
  struct TCase {
    TChange change;
    std::int16_t level;
    std::size_t juncA, juncB;  // junctions left
    bool linked;               // A's junction finds its partner
  };
  const TCase cases[] = {
      {TChange::renumbered, 0, 1, 1, false}, {TChange::renumbered, 1, 1, 1, true},
      {TChange::lost, 1, 1, 0, false},       {TChange::lost, 2, 0, 0, false},
      {TChange::thicker, 0, 0, 0, false},
  };
  for (const TCase& c : cases) {
    TWallFixture d;
    TPair p = MakePair(d);
    switch (c.change) {
      case TChange::renumbered: Renumber(p.b, 77); break;
      case TChange::lost: {
        TEntityRecord b = Fresh(p.b);
        TEntityRecord k = testing::StoredJunctions(p.b)[0];
        UnlinkWallItem(k, b);
        ASSERT_TRUE(StoreEntity(b, false, false, true));
        Renumber(p.b, 78);
        break;
      }
      case TChange::thicker: {
        TEntityRecord b = Fresh(p.b);
        b.Bound.width = 30;
        ASSERT_TRUE(StoreEntity(b, false, false, true));
        break;
      }
    }
    const std::string before = testing::DumpDrawing();
    BeginUndoStep();
    TEntityRecord a = Fresh(p.a);
    UpdateWallJunctions(a, c.level, true, false);
    EndUndoStep(Msg(3081));
    const std::vector<TEntityRecord> ja = testing::StoredJunctions(p.a);
    EXPECT_EQ(ja.size(), c.juncA) << int(c.change) << " level " << c.level;
    EXPECT_EQ(testing::StoredJunctions(p.b).size(), c.juncB) << int(c.change) << " level " << c.level;
    TEntityRecord wall, back;
    EXPECT_EQ(!ja.empty() && FindJunctionPartner(ja[0], wall, back), c.linked) << int(c.change) << " " << c.level;
    if (c.linked) {
      ASSERT_TRUE(FindJunctionPartner(back, wall, back));
      EXPECT_TRUE(SameAddress(wall.addr, p.a.addr)) << "linked both ways";
    }
    EXPECT_EQ(CheckDrawingStore(), kCheckSound);
    Undo();
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "") << int(c.change) << " " << c.level;
  }
}

// While an index scope lives, references are answered from the index, and numbers given or
// changed meanwhile are still found.
TEST(WallJunctions, TheReferenceIndexFollowsNumbersGivenMeanwhile) {
  TWallFixture d;
  TEntityRecord a = d.AddWall(TWallFixture::AlongX(0, 100, 20));
  TEntityRecord b = d.AddWall(TWallFixture::AlongX(200, 300, 20));
  char name[kLayerNameLength];
  std::int32_t number = 0;
  GetEntityReference(a, name, number);
  TReferenceIndexScope scope;
  TEntityRecord found;
  ASSERT_TRUE(FindEntityByReference(found, name, number));
  EXPECT_TRUE(SameAddress(found.addr, a.addr));
  EXPECT_FALSE(FindEntityByReference(found, name, number + 50));
  std::int32_t numberB = 0;
  GetEntityReference(b, name, numberB);
  ASSERT_TRUE(FindEntityByReference(found, name, numberB)) << "numbered after the index was built";
  EXPECT_TRUE(SameAddress(found.addr, b.addr));
  // A number written by hand bypasses the layer's counter: the stale answer sends the index to
  // the layer again.
  Renumber(b, numberB + 100);
  EXPECT_FALSE(FindEntityByReference(found, name, numberB));
  ASSERT_TRUE(FindEntityByReference(found, name, numberB + 100));
  EXPECT_TRUE(SameAddress(found.addr, b.addr));
}

}  // namespace
}  // namespace kv
