/*
 * Checks entity copies by storing a source with its children, copying it and comparing the two as
 * text read back from the store. The builders of the fixture initialise a record, pass it through
 * Store and hang further child records on it where the type has them, reading it again at the end
 * because children change its chain ends. The first test compares six types with their copies, the
 * second varies the target layer, the attribute switch and the layer's lock, and the third copies
 * into a store with too few free slots and compares byte snapshots taken before and after.
 */
#include "database/records/entity_copy.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/entity_tree.h"
#include "database/testing/fake_ports.h"
#include "database/testing/invariants.h"
#include "database/testing/path_builder.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::DescribeEntityTree;
using testing::TDrawingFixture;
using testing::TPathChain;

// The tree without the lines a copy may differ in: numbers (its own and its items'), selection
// bits, a wall dimension's wall and a reference drawing's store.
std::string WithoutCopyDifferences(const std::string& tree) {
  // Each line must hold something other than blanks, because substr throws when find_first_not_of
  // finds nothing.
  std::istringstream in(tree);
  std::string line, text;
  while (std::getline(in, line)) {
    // The name is the text between the indentation and the equals sign: a line "  index=12" starts
    // at 2, has its sign at 7 and gives the five letters "index". A line without a sign gives its
    // whole text, since the length then runs past the end.
    const std::string name = line.substr(line.find_first_not_of(' '), line.find('=') - line.find_first_not_of(' '));
    // The indentation is gone by now, so these lines are dropped at any depth of the tree, those
    // of the children too. The match is exact and case-sensitive: a line named Index would be kept
    // and compared.
    if (name == "index" || name == "ss" || name == "WallLyr" || name == "WallLyrIndex" || name == "defAddr") continue;
    text += line + "\n";
  }
  return text;
}

// Every used slot of the drawing store with its bytes, block headers included.
std::map<std::pair<int, int>, std::string> UsedSlots() {
  // Keyed by block and slot, so that two snapshots are equal when the same slots are in use and
  // each holds the same bytes.
  std::map<std::pair<int, int>, std::string> slots;
  TRecordStore& store = DrawingStore();
  for (int block = 0; block < store.BlockCount; ++block) {
    for (int slot = 0; slot < kSlotsPerBlock; ++slot) {
      // An address counts in bytes within its block, not in slots, hence the multiplication.
      const TEntityAddress at{static_cast<std::int16_t>(block), static_cast<std::int16_t>(slot * kSlotSize)};
      if (!IsSlotUsed(store, at)) continue;
      const std::uint8_t* p = RecordPointer(store, at, false);
      // The length is given because the bytes may contain zeros, at which a plain C string would
      // end. A slot without a pointer still gets an entry, so it counts in the comparison.
      slots[{block, slot}] = p ? std::string(reinterpret_cast<const char*>(p), kSlotSize) : "unreadable";
    }
  }
  return slots;
}

// Builds one source per entity type on the layer it is given. The sources carry values that a copy
// must keep (user words, attributes, children) and values that it must drop (number, selection
// set, a wall dimension's wall), so that either kind of mistake shows.
class EntityCopy : public ::testing::Test {
 protected:
  // EXPECT is used here and in the builders because the ASSERT macros of GoogleTest return without
  // a value and so do not compile in a function that returns a record.
  TEntityRecord Read(TEntityAddress a) {
    TEntityRecord r;
    EXPECT_TRUE(ReadEntity(r, a));
    return r;
  }
  // AddAttribute works on the chain ends in the owner's memory copy, so the owner must be written
  // after this call, or its stored record would not know the attribute.
  void Attach(TEntityRecord& owner, const char* name, std::int16_t value, bool visible) {
    TAttributeRecord a;
    InitAttribute(a, kAttrInteger);
    a.name = name;
    a.Int = value;
    a.visible = visible ? 1 : 0;
    a.positn = {1, 2, 3};
    EXPECT_TRUE(AddAttribute(a, owner.attrHead, owner.attrTail));
  }
  // Stores the record on the layer with header values a copy carries, a number, a selection set
  // and two attributes; gives it back as read.
  TEntityRecord Store(TEntityRecord r, TEntityAddress layer) {
    // The record is added first and changed afterwards, so UpdateEntity has to follow the last
    // Attach to store the header values and the attribute chain ends together.
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), layer));
    r.user0 = 100;
    r.user1 = -1;
    r.user2 = 2;
    r.user3 = 3;
    r.visLvl = 2;
    r.ovrshut = 0.5f;
    r.hatched = true;
    Attach(r, "A", 1, true);
    Attach(r, "B", 2, false);
    EXPECT_TRUE(UpdateEntity(r));
    // The number and the selection set make index and ss non-zero in the source. Without them the
    // zeros expected in the copy would prove nothing.
    EnsureEntityNumber(r);
    EXPECT_TRUE(AddToSelectionSet(3, r));
    return Read(r.addr);
  }

  // A triangle with corners at 0,0, 10,0 and 0,10, the first being the zero left by
  // InitEntityRecord. The holes are small triangles starting at x 1 and x 5, both inside it; with
  // two of them a mistake in their order can show as well.
  TEntityRecord Polygon(TEntityAddress layer) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polygon);
    r.npnts = 3;
    r.poly[1] = {10, 0, 0};
    r.poly[2] = {0, 10, 0};
    r = Store(r, layer);
    for (float x : {1.0f, 5.0f}) {
      TEntityRecord hole;
      hole.npnts = 3;
      hole.poly[0] = {x, 1, 0};
      hole.poly[1] = {x + 1, 1, 0};
      hole.poly[2] = {x, 2, 0};
      EXPECT_TRUE(AddHoleRecord(r, hole));
    }
    return Read(r.addr);
  }
  // The outline's vertices are built before Store, so the first write of the record already holds
  // their chain ends. The voids come after it, because they are added to a stored polyline.
  TEntityRecord Polyline(TEntityAddress layer) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    const TPathChain path = BuildPath({{0, 0, 0, 0, 7}, {10, 0, 0.5f}, {10, 10}, {0, 10, 0, 2}});
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    r.Voids = true;
    r = Store(r, layer);
    for (float x : {2.0f, 6.0f}) {
      TEntityRecord sub;
      // The void is added empty, then given its vertices and written again with WriteSubContour,
      // which stores the new chain ends.
      EXPECT_TRUE(AddSubContour(r, sub));
      const TPathChain inner = BuildPath({{x, 2}, {x + 2, 2, -1}, {x + 2, 4}});
      sub.firstVertex = inner.head;
      sub.lastVertex = inner.tail;
      // Just the second void, at x 6, gets an attribute, so the copy meets a child with an
      // attribute chain and one without.
      if (x > 3) Attach(sub, "V", 9, false);
      EXPECT_TRUE(WriteSubContour(sub));
    }
    return Read(r.addr);
  }
  TEntityRecord Revolution(TEntityAddress layer) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::revsurf);
    const TPathChain path = BuildPath({{1, 0}, {2, 5, 0.25f}, {1, 10}});
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    return Store(r, layer);
  }
  // A wall with three kinds of item: an opening, a junction and a dimension link. The items begin
  // with the wall's own axis where they have one and then move its ends, as with the opening from
  // 100 to 200.
  TEntityRecord Wall(TEntityAddress layer) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::wall);
    MakeLineAxis(r.Bound, {0, 0, 0}, {1000, 0, 250});
    SetAxisWidth(r.Bound, 30);
    r = Store(r, layer);
    TEntityRecord opening, junction, link;
    InitEntityRecord(opening, TEntityType::wallOpen);
    opening.Bound = r.Bound;
    SetAxisStart(opening.Bound, 100);
    SetAxisEnd(opening.Bound, 200);
    opening.Kind = 2;
    // Attached before the opening is added to the wall, so that AddWallItem receives it with its
    // attribute chain ends set.
    Attach(opening, "O", 5, true);
    InitEntityRecord(junction, TEntityType::walljunc);
    junction.Bound = r.Bound;
    SetAxisStart(junction.Bound, 500);
    // Layer names have a fixed length, are padded with blanks and carry no terminator, hence
    // memcpy with the length and the blanks in the literal.
    std::memcpy(junction.LyrNm, "WALLS2  ", kLayerNameLength);
    junction.Index = 12;
    InitEntityRecord(link, TEntityType::wallDimLink);
    std::memcpy(link.LyrNm, "DIMS    ", kLayerNameLength);
    link.Index = 4;
    for (TEntityRecord* item : {&opening, &junction, &link}) EXPECT_TRUE(AddWallItem(*item, r));
    // AddWallItem is given the wall in memory; this writes the item chain ends that it left there
    // to the store.
    EXPECT_TRUE(UpdateEntity(r));
    return Read(r.addr);
  }
  // The wall's name and number are filled in so that the copy has something to forget. The two
  // chains differ on purpose: first positions are 10 and 20 in one, 11 and 21 in the other, so
  // chains that were swapped or mixed up would be noticed.
  TEntityRecord WallDimension(TEntityAddress layer) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::wallDim);
    std::memcpy(r.WallLyr, "WALLS   ", kLayerNameLength);
    r.WallLyrIndex = 5;
    r = Store(r, layer);
    for (int chain = 0; chain < 2; ++chain) {
      for (float position : {10.0f, 20.0f}) {
        TWallDimSub sub;
        InitWallDimSub(sub);
        sub.SetFirstPosition(position + chain);
        sub.SetSecondPosition(position * 2);
        sub.image.SetShort(34, static_cast<std::int16_t>(chain + 7));
        EXPECT_TRUE(chain == 0 ? AddWallDimSub(sub, r.firstSub1, r.lastSub1)
                               : AddWallDimSub(sub, r.firstSub2, r.lastSub2));
      }
    }
    EXPECT_TRUE(UpdateEntity(r));
    return Read(r.addr);
  }
  TEntityRecord Reference(TEntityAddress layer) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::xref);
    r.symname = "PLAN.VX6";
    TranslateMatrix(r.modmat, 5, 5, 0);
    return Store(r, layer);
  }

  // Two layers: the tests take layers[0] as the current one and layers[1] as the other. Being a
  // member, the drawing is made anew for each test.
  TDrawingFixture d{2};
};

// A copy is the source again, with its children, wherever they are stored: but for its number,
// its selection sets, a wall dimension's wall and a reference drawing's store.
TEST_F(EntityCopy, ACopyIsItsSourceWithItsChildren) {
  testing::FakeReferenceReload reload;
  const std::vector<std::function<TEntityRecord(TEntityAddress)>> sources = {
      [&](TEntityAddress l) { return Polygon(l); },       [&](TEntityAddress l) { return Polyline(l); },
      [&](TEntityAddress l) { return Revolution(l); },    [&](TEntityAddress l) { return Wall(l); },
      [&](TEntityAddress l) { return WallDimension(l); }, [&](TEntityAddress l) { return Reference(l); },
  };
  for (const auto& make : sources) {
    const TEntityRecord source = make(d.layers[1]);
    SCOPED_TRACE("type " + std::to_string(static_cast<int>(source.type)));
    // Taken after the source is stored, so the count may grow by one for the copy alone and the
    // old tail is what the copy must follow.
    const TLayerRecord before = d.Layer(d.layers[1]);
    TEntityRecord copy;
    ASSERT_TRUE(AddEntityWithChildren(source, copy, false, true));
    // The comparison uses the record read back from the store, not the one the copy function
    // filled in memory.
    const TEntityRecord read = Read(copy.addr);
    const TLayerRecord after = d.Layer(d.layers[1]);
    EXPECT_EQ(after.cnt, before.cnt + 1);
    EXPECT_TRUE(SameAddress(after.last, copy.addr));
    EXPECT_TRUE(SameAddress(read.prev, before.last));
    EXPECT_EQ(WithoutCopyDifferences(DescribeEntityTree(read)), WithoutCopyDifferences(DescribeEntityTree(source)));
    EXPECT_EQ(read.index, 0);
    EXPECT_EQ(read.ss, 0);
    EXPECT_NE(source.index, 0);
    EXPECT_NE(source.ss, 0);
    if (source.type == TEntityType::wallDim) {
      EXPECT_EQ(std::string(read.WallLyr, kLayerNameLength), "        ");
      EXPECT_EQ(read.WallLyrIndex, 0);
    }
    // The index lines are left out of the tree comparison, so the item numbers are checked here.
    if (source.type == TEntityType::wall) {
      // The copied items drew numbers from the layer, and the layer remembers them.
      ForEachWallItem(read, [&](const TEntityRecord& item) {
        EXPECT_GT(item.index, 0);
        EXPECT_LE(item.index, after.lastindex);
        return true;
      });
    }
  }
  // One call for six sources: the reference drawing is reloaded and the other five types cause no
  // reload.
  EXPECT_EQ(reload.calls, (std::vector<std::string>{"PLAN.VX6 0:0"}));
}

// The other layer, the attributes left behind, no reloading: and none on a layer that may not be
// edited.
TEST_F(EntityCopy, LayersAttributesAndLocks) {
  testing::FakeReferenceReload reload;
  const TEntityRecord source = Reference(d.layers[1]);
  TEntityRecord copy;
  ASSERT_TRUE(AddEntityCopy(source, copy, true, false));
  EXPECT_TRUE(SameAddress(Read(copy.addr).layer, d.layers[0]));
  EXPECT_TRUE(IsNilAddress(Read(copy.addr).attrHead));
  EXPECT_TRUE(reload.calls.empty());
  // The reload depends on the function called and not on the attribute switch, which is off here
  // as it was above.
  ASSERT_TRUE(AddEntityWithChildren(source, copy, true, false));
  EXPECT_TRUE(IsNilAddress(Read(copy.addr).attrHead));
  EXPECT_EQ(reload.calls.size(), 1u);

  TLayerRecord locked = d.Layer(d.layers[1]);
  locked.owneratr = true;
  ASSERT_TRUE(WriteLayer(locked));
  // Measured after the lock is written, so a difference could come from the two refused copies
  // alone.
  const std::int32_t used = DrawingStore().UsedTotal;
  EXPECT_FALSE(AddEntityWithChildren(source, copy, false, true));
  EXPECT_FALSE(AddEntityCopy(source, copy, false, true));
  EXPECT_EQ(DrawingStore().UsedTotal, used);
  EXPECT_EQ(d.Layer(d.layers[1]).cnt, locked.cnt);
  EXPECT_TRUE(AddEntityWithChildren(source, copy, true, true));  // the current layer is open
  EXPECT_EQ(testing::CheckDrawingInvariants(), "");
}

// A store that fills up on the way leaves the drawing as it was, slot for slot, whichever piece of
// the copy it fails at; with room enough the copy is made.
TEST_F(EntityCopy, ACopyThatRunsOutOfRoomLeavesNothingBehind) {
  for (const auto& make : std::vector<std::function<TEntityRecord(TEntityAddress)>>{
           [&](TEntityAddress l) { return Polyline(l); }, [&](TEntityAddress l) { return Wall(l); }}) {
    const TEntityRecord source = make(d.layers[0]);
    SCOPED_TRACE("type " + std::to_string(static_cast<int>(source.type)));
    TRecordStore& store = DrawingStore();
    std::vector<TEntityAddress> fillers;
    TEntityAddress at;
    std::uint8_t* p = nullptr;
    // Stops when the existing blocks are full and before another would be needed, so the first
    // attempt below finds no free slot.
    while (store.UsedTotal < store.BlockCount * kSlotsPerBlock) {
      ASSERT_TRUE(AllocRecordSlot(store, at, p));
      fillers.push_back(at);
    }
    // Counts the attempts that failed. Since one slot is freed after each, n failures mean that 0
    // to n - 1 free slots were too few and n were enough.
    int failures = 0;
    bool copied = false;
    {
      // In force until the closing brace, so the clean-up and the reading after the loop run
      // without it.
      testing::TDiskFull full;
      while (!copied && !fillers.empty()) {
        const auto slots = UsedSlots();
        TEntityRecord copy;
        copied = AddEntityWithChildren(source, copy, false, true);
        if (copied) break;
        ++failures;
        // An ASSERT, because the next attempts would otherwise start from a store that is already
        // changed. The message subtracts one since the first failure, counted just above, happened
        // with 0 free slots.
        ASSERT_EQ(UsedSlots(), slots) << "with " << failures - 1 << " free slots";
        ASSERT_TRUE(FreeRecordSlot(store, fillers.back()));
        fillers.pop_back();
      }
    }
    EXPECT_TRUE(copied);
    // Failures came after the record itself had been added, among its children and attributes.
    EXPECT_GT(failures, TEntityPieceCount(source) + 2);
    // Gives back the fillers that are left, so the next source has room to be built.
    for (TEntityAddress filler : fillers) FreeRecordSlot(store, filler);
    // The copy's record went out of scope with the loop, so it is found again as the tail of the
    // layer.
    const TEntityRecord last = Read(d.Layer(d.layers[0]).last);
    EXPECT_EQ(WithoutCopyDifferences(DescribeEntityTree(last)), WithoutCopyDifferences(DescribeEntityTree(source)));
  }
}

}  // namespace
}  // namespace kv
