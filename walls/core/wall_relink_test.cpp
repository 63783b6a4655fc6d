// A mirrored wall gets its chain built again: its items stand in ascending order along the
// reversed axis, keep their numbers, and the junction pairs still find each other.
#include "walls/core/wall_relink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "commands2d/testing/construction_fixture.h"
#include "commands2d/transform/mirror.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/store_fixture.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"
#include "geometry/wall_axis.h"
#include "walls/core/wall_references.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

class WallRelinkTest : public testing::TConstructionFixture {
 protected:
  WallRelinkTest() {
    Fresh();
    InstallWallServices();
  }

  TEntityRecord Wall(const TVec3& p, const TVec3& q) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, p, q);
    SetAxisWidth(w.Bound, 20);
    SetAxisTop(w.Bound, 300);
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(w);
    return w;
  }
  // The wall read again first: a record kept from before later walls were added would cut them
  // off the layer's chain when stored.
  static void Add(TEntityRecord& wall, TEntityRecord item) {
    ASSERT_TRUE(ReadEntity(wall, wall.addr));
    ASSERT_TRUE(AddWallItem(item, wall));
    UpdateEntity(wall);
  }
  // A pair of junctions over the walls' given along ranges, naming each other's walls, with one
  // face from f1 to f2.
  void Pair(TEntityRecord& a, float aBack, float aFront, std::uint16_t aHinge, TEntityRecord& b, float bBack,
            float bFront, std::uint16_t bHinge, const TVec3& f1, const TVec3& f2) {
    TWallAxis face = InitAxis();
    MakeLineAxis(face, f1, f2);
    for (int i = 0; i < 2; ++i) {
      TEntityRecord& own = i == 0 ? a : b;
      TEntityRecord& other = i == 0 ? b : a;
      TEntityRecord j;
      InitEntityRecord(j, TEntityType::walljunc);
      j.Kind = 1;
      j.Bound = own.Bound;
      j.Bound.back = i == 0 ? aBack : bBack;
      j.Bound.front = i == 0 ? aFront : bFront;
      j.Bound.hinge = i == 0 ? aHinge : bHinge;
      j.Surf = face;
      char name[kLayerNameLength];
      std::int32_t number = 0;
      GetEntityReference(other, name, number);
      std::copy(name, name + kLayerNameLength, j.LyrNm);
      j.Index = number;
      Add(own, j);
    }
  }
  TEntityRecord Read(TEntityAddress a) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, a));
    return r;
  }
  static std::vector<TEntityRecord> Items(const TEntityRecord& wall) {
    std::vector<TEntityRecord> out;
    ForEachWallItem(wall, [&out](const TEntityRecord& item) {
      out.push_back(item);
      return true;
    });
    return out;
  }
  // The junction of the wall whose reference names the other wall.
  static TEntityRecord JunctionTo(const TEntityRecord& wall, const TEntityRecord& other) {
    for (const TEntityRecord& item : Items(wall)) {
      TEntityRecord named;
      if (item.type == TEntityType::walljunc && FindEntityByReference(named, item.LyrNm, item.Index) &&
          AddressKey(named.addr) == AddressKey(other.addr))
        return item;
    }
    ADD_FAILURE() << "no junction to wall " << other.index;
    return {};
  }
};

// Wall a from (0, 0) to (100, 0) with a door at 40..60, a corner with b at its start and one with
// c at its end, mirrored in place about the y axis: a now runs from (-100, 0) to (0, 0), its items
// in ascending order with their numbers, each junction on a's carrier at the mirrored place, the
// one at its old end now at its start, and each pair's faces and references still meeting.
TEST_F(WallRelinkTest, AMirroredWallKeepsItsItemsInOrderAndItsPairs) {
  TEntityRecord a = Wall({0, 0, 0}, {100, 0, 0});
  TEntityRecord b = Wall({0, 100, 0}, {0, 0, 0});
  TEntityRecord c = Wall({100, 0, 0}, {100, 100, 0});
  TEntityRecord door;
  InitEntityRecord(door, TEntityType::wallOpen);
  door.Kind = 1;
  door.Bound = a.Bound;
  door.Bound.back = 40;
  door.Bound.front = 60;
  Add(a, door);
  Pair(a, -10, 10, 1, b, 90, 110, 3, {-10, -10, 0}, {10, 10, 0});
  Pair(a, 90, 110, 2, c, -10, 10, 0, {110, -10, 0}, {90, 10, 0});
  a = Read(a.addr);
  std::vector<std::int32_t> numbers;
  for (const TEntityRecord& item : Items(a)) numbers.push_back(item.index);
  for (TEntityRecord* w : {&a, &b, &c}) AddToSelectionSet(kSelectionResultSet, *w);
  CloseAllLayerGroups();  // as the mirror leaves them
  const std::string before = testing::DumpDrawing();

  SetCopyOnMirror(false);
  TMirrorAxis axis;
  BuildMirrorMatrix(axis, MakeVec(0, 0, 0), MakeVec(0, 10, 0));
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kSelectionResultSet);
  MirrorSelection(filter, axis);

  a = Read(a.addr);
  b = Read(b.addr);
  c = Read(c.addr);
  const std::vector<TEntityRecord> items = Items(a);
  ASSERT_EQ(items.size(), 3u);
  std::vector<std::int32_t> after;
  for (std::size_t i = 0; i < items.size(); ++i) {
    after.push_back(items[i].index);
    if (i > 0) {
      EXPECT_LE(items[i - 1].Bound.back, items[i].Bound.back) << i;
    }
    EXPECT_EQ(AddressKey(items[i].ownerWall), AddressKey(a.addr));
  }
  std::sort(numbers.begin(), numbers.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, numbers);

  for (const TEntityRecord& item : items) {
    if (item.type != TEntityType::walljunc) continue;
    EXPECT_EQ(item.Bound.vecx, a.Bound.vecx);
    EXPECT_EQ(item.Bound.vecy, a.Bound.vecy);
    EXPECT_NEAR(item.Bound.dis, a.Bound.dis, 1e-4);
    EXPECT_GE(item.Bound.back, a.Bound.back - 10);
    EXPECT_LE(item.Bound.front, a.Bound.front + 10);
  }
  // c's corner was at a's end: it is now at a's start, on the side it was.
  const TEntityRecord toC = JunctionTo(a, c);
  EXPECT_NEAR(toC.Bound.back, a.Bound.back - 10, 1e-3);
  EXPECT_EQ(toC.Bound.hinge, 0);
  for (TEntityRecord* partner : {&b, &c}) {
    const TEntityRecord mine = JunctionTo(a, *partner);
    const TEntityRecord theirs = JunctionTo(*partner, a);
    EXPECT_TRUE(SameAxis(mine.Surf, theirs.Surf)) << partner->index;
  }

  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

// A chain that cannot be built again whole leaves the wall with the chain it had.
TEST_F(WallRelinkTest, AFullStoreKeepsTheOldChain) {
  TEntityRecord a = Wall({0, 0, 0}, {100, 0, 0});
  TEntityRecord door;
  InitEntityRecord(door, TEntityType::wallOpen);
  door.Bound = a.Bound;
  for (float back : {10.0f, 50.0f}) {
    door.Bound.back = back;
    door.Bound.front = back + 20;
    Add(a, door);
  }
  a = Read(a.addr);
  const TEntityAddress first = a.firstItem, last = a.lastItem;
  {
    ASSERT_TRUE(testing::FillStore(DrawingStore()));
    testing::TDiskFull full;
    EXPECT_FALSE(RelinkMirroredWall(a));
  }
  a = Read(a.addr);
  EXPECT_EQ(AddressKey(a.firstItem), AddressKey(first));
  EXPECT_EQ(AddressKey(a.lastItem), AddressKey(last));
  EXPECT_EQ(Items(a).size(), 2u);
}

}  // namespace
}  // namespace kv
