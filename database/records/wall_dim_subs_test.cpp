#include "database/records/wall_dim_subs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

TWallDimSub Sub(float second) {
  TWallDimSub r;
  InitWallDimSub(r);
  r.SetFirstPosition(second * 10);
  r.SetSecondPosition(second);
  return r;
}

class WallDimSubTest : public ::testing::Test {
 protected:
  // The second positions from the head, checked against the walk from the tail.
  std::vector<float> Chain() {
    std::vector<float> forward, backward;
    for (TEntityAddress at = head; !IsNilAddress(at) && forward.size() < 50;) {
      TWallDimSub r;
      if (!ReadWallDimSub(r, at)) break;
      forward.push_back(r.SecondPosition());
      at = r.Next();
    }
    for (TEntityAddress at = tail; !IsNilAddress(at) && backward.size() < 50;) {
      TWallDimSub r;
      if (!ReadWallDimSub(r, at)) break;
      backward.insert(backward.begin(), r.SecondPosition());
      at = r.Prev();
    }
    EXPECT_EQ(forward, backward);
    return forward;
  }

  TDrawingFixture d{1};
  TEntityAddress head = NoRecordAddress(), tail = NoRecordAddress();

  static TEntityAddress NoRecordAddress() {
    TEntityAddress a;
    SetNilAddress(a);
    return a;
  }
};

TEST_F(WallDimSubTest, SortedByTheSecondPosition) {
  struct Case {
    std::vector<float> chain;
    float add;
    std::vector<float> after;
  };
  const Case cases[] = {
      {{1, 3, 7}, 5, {1, 3, 5, 7}}, {{1, 3}, 5, {1, 3, 5}}, {{7}, 5, {5, 7}},
      {{}, 5, {5}},                 {{5}, 5, {5, 5}},       {{1, 3, 7}, 0, {0, 1, 3, 7}},
  };
  for (const Case& c : cases) {
    SetNilAddress(head);
    SetNilAddress(tail);
    for (float p : c.chain) {
      TWallDimSub r = Sub(p);
      ASSERT_TRUE(AddWallDimSub(r, head, tail));
    }
    TWallDimSub r = Sub(c.add);
    ASSERT_TRUE(InsertWallDimSubSorted(r, head, tail));
    EXPECT_EQ(Chain(), c.after) << c.add;
  }
  EXPECT_TRUE(d.Errors().empty());
}

// Every stored byte comes back; the memory-only Singles stay as the caller's record had them.
TEST_F(WallDimSubTest, TheStoredLayout) {
  TWallDimSub r;
  InitWallDimSub(r);
  for (int i = 16; i < kWallDimSubSize; ++i) r.image.bytes[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(AddWallDimSub(r, head, tail));
  // Pieces: position 2 at piece 1 bytes 16-19, the words from 140 in piece 5.
  const std::uint8_t* p1 = RecordPointer(d.Store(), r.Own(), false);
  EXPECT_EQ(p1[16], 20);
  EXPECT_EQ(p1[31], 35);
  TEntityAddress at = r.Own();
  for (int i = 0; i < 4; ++i) at = GetAddress(RecordPointer(d.Store(), at, false), 0);
  const std::uint8_t* p5 = RecordPointer(d.Store(), at, false);
  EXPECT_EQ(p5[4], 140);
  EXPECT_EQ(p5[31], 167);

  TWallDimSub back;
  InitWallDimSub(back);
  for (int at2 : {48, 68, 84, 100, 116}) back.image.SetReal(at2, 9.5f);
  ASSERT_TRUE(ReadWallDimSub(back, r.Own()));
  for (int i = 16; i < kWallDimSubSize; ++i) {
    const bool memoryOnly = (i >= 48 && i < 52) || (i >= 68 && i < 72) || (i >= 84 && i < 88) ||
                            (i >= 100 && i < 104) || (i >= 116 && i < 120);
    if (!memoryOnly) {
      ASSERT_EQ(back.image.bytes[i], i) << i;
    }
  }
  for (int at2 : {48, 68, 84, 100, 116}) EXPECT_EQ(back.image.Real(at2), 9.5f) << at2;
  EXPECT_TRUE(SameAddress(back.Own(), r.Own()));
}

TEST_F(WallDimSubTest, UnlinkingFreeingAndCopying) {
  const std::int32_t empty = d.Store().UsedTotal;
  std::vector<TEntityAddress> added;
  for (float p : {1.0f, 2.0f, 3.0f, 4.0f}) {
    TWallDimSub r = Sub(p);
    ASSERT_TRUE(AddWallDimSub(r, head, tail));
    added.push_back(r.Own());
  }
  TEntityAddress copyHead = NoRecordAddress(), copyTail = NoRecordAddress();
  ASSERT_TRUE(CopyWallDimSubChain(head, d.Store(), d.Store(), copyHead, copyTail));

  const struct {
    int index;
    std::vector<float> after;
  } cases[] = {{1, {1, 3, 4}}, {0, {3, 4}}, {3, {3}}, {2, {}}};
  for (const auto& c : cases) {
    TWallDimSub r;
    ASSERT_TRUE(ReadWallDimSub(r, added[static_cast<std::size_t>(c.index)]));
    UnlinkWallDimSub(r, head, tail);
    EXPECT_TRUE(IsNilAddress(r.Own()));
    EXPECT_EQ(Chain(), c.after);
  }

  head = copyHead;
  tail = copyTail;
  EXPECT_EQ(Chain(), (std::vector<float>{1, 2, 3, 4}));
  FreeWallDimSubChain(d.Store(), head, tail);
  EXPECT_TRUE(IsNilAddress(head) && IsNilAddress(tail));
  EXPECT_EQ(d.Store().UsedTotal, empty);

  // After a record that cannot be read: error 68, nothing allocated or linked.
  TWallDimSub r = Sub(1);
  d.ClearErrors();
  EXPECT_FALSE(AddWallDimSubAfter(r, added[0], head, tail));
  EXPECT_EQ(d.Errors(), std::vector<int>{kWallDimSubErrorAfter});
  EXPECT_EQ(d.Store().UsedTotal, empty);
  EXPECT_TRUE(IsNilAddress(head));
}

TEST_F(WallDimSubTest, AWallDimensionTakesItsChainsWithIt) {
  TEntityRecord dim;
  dim.type = TEntityType::wallDim;
  for (TEntityAddress* a : {&dim.firstSub1, &dim.lastSub1, &dim.firstSub2, &dim.lastSub2}) SetNilAddress(*a);
  ASSERT_TRUE(AddEntity(dim, CurrentEntityStyle(), d.layers[0]));
  const std::int32_t withDimension = d.Store().UsedTotal;
  for (float p : {1.0f, 2.0f}) {
    TWallDimSub a = Sub(p), b = Sub(p);
    ASSERT_TRUE(AddWallDimSub(a, dim.firstSub1, dim.lastSub1));
    ASSERT_TRUE(AddWallDimSub(b, dim.firstSub2, dim.lastSub2));
  }
  ASSERT_TRUE(UpdateEntity(dim));
  EXPECT_EQ(d.Store().UsedTotal, withDimension + 4 * kWallDimSubPieces);
  ASSERT_TRUE(DeleteEntity(dim));
  EXPECT_EQ(d.Store().UsedTotal, withDimension - TEntityPieceCount(dim));
}

TEST_F(WallDimSubTest, ACycleEndsTheWalks) {
  for (float p : {1.0f, 2.0f}) {
    TWallDimSub r = Sub(p);
    ASSERT_TRUE(AddWallDimSub(r, head, tail));
  }
  TWallDimSub last;
  ASSERT_TRUE(ReadWallDimSub(last, tail));
  last.SetNext(head);
  ASSERT_TRUE(WriteWallDimSub(last));
  TEntityAddress copyHead = NoRecordAddress(), copyTail = NoRecordAddress();
  EXPECT_FALSE(CopyWallDimSubChain(head, d.Store(), d.Store(), copyHead, copyTail));
  TWallDimSub r = Sub(9);
  EXPECT_TRUE(InsertWallDimSubSorted(r, head, tail));
  FreeWallDimSubChain(d.Store(), head, tail);
  EXPECT_TRUE(IsNilAddress(head));
}

}  // namespace
}  // namespace kv
