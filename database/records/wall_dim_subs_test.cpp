/*
 * Exercises wall-dimension sub-record chains on a drawing store that the fixture sets up. Records
 * are filled in memory, gain an address and links when added, and are then read back by address or
 * compared byte by byte with the store's pieces. The head and tail are plain variables that the
 * add, insert, unlink and free calls update, so they must be passed along together. Freed space is
 * proved by comparing the store's UsedTotal with a count taken earlier.
 */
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

// The record is still outside the store, with nil links; adding it is what gives it an address.
// The first position is ten times the second, so Sub(3) holds 30 and 3 and a mix-up of the two
// shows in the values.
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
    // Both walks stop at 50 records, so a chain linked into a ring still ends; an unreadable
    // record cuts its walk short.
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
      // Inserting at the front turns the tail walk round, so the two lists are equal only if the
      // previous links mirror the next links.
      backward.insert(backward.begin(), r.SecondPosition());
      at = r.Prev();
    }
    // EXPECT, not ASSERT, because a gtest ASSERT returns without a value and cannot stand in a
    // function that returns one.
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
  // Adding 5 to 1, 3, 7 stops at 7, the first greater position, and goes before it. In 1, 3
  // nothing is greater, so it goes to the tail; 0 goes before 1 and becomes the head.
  const Case cases[] = {
      {{1, 3, 7}, 5, {1, 3, 5, 7}}, {{1, 3}, 5, {1, 3, 5}}, {{7}, 5, {5, 7}},
      {{}, 5, {5}},                 {{5}, 5, {5, 5}},       {{1, 3, 7}, 0, {0, 1, 3, 7}},
  };
  for (const Case& c : cases) {
    // Nil ends make the chain empty for the next case; the records of the case before stay in the
    // store, reachable from neither end.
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
  // Each byte holds its own image offset, so a misplaced byte names where it came from. Offsets
  // end at 167 and fit in a byte; starting at 16 spares the addresses and links.
  for (int i = 16; i < kWallDimSubSize; ++i) r.image.bytes[i] = static_cast<std::uint8_t>(i);
  ASSERT_TRUE(AddWallDimSub(r, head, tail));
  // Pieces: position 2 at piece 1 bytes 16-19, the words from 140 in piece 5.
  const std::uint8_t* p1 = RecordPointer(d.Store(), r.Own(), false);
  // Image bytes 16 to 35 lie four lower in piece 1, so offset 20 is found at byte 16 and offset 35
  // at byte 31.
  EXPECT_EQ(p1[16], 20);
  EXPECT_EQ(p1[31], 35);
  TEntityAddress at = r.Own();
  // The first four bytes of a piece hold the address of the next one, so four hops from piece 1
  // reach piece 5.
  for (int i = 0; i < 4; ++i) at = GetAddress(RecordPointer(d.Store(), at, false), 0);
  const std::uint8_t* p5 = RecordPointer(d.Store(), at, false);
  EXPECT_EQ(p5[4], 140);
  EXPECT_EQ(p5[31], 167);

  TWallDimSub back;
  InitWallDimSub(back);
  // Set before reading and different from the pattern added above, so a read that touched these
  // places would replace 9.5.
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
  // Baseline for the checks below: both chains must be gone before the count returns to it.
  const std::int32_t empty = d.Store().UsedTotal;
  std::vector<TEntityAddress> added;
  for (float p : {1.0f, 2.0f, 3.0f, 4.0f}) {
    TWallDimSub r = Sub(p);
    ASSERT_TRUE(AddWallDimSub(r, head, tail));
    added.push_back(r.Own());
  }
  TEntityAddress copyHead = NoRecordAddress(), copyTail = NoRecordAddress();
  ASSERT_TRUE(CopyWallDimSubChain(head, d.Store(), d.Store(), copyHead, copyTail));

  // The indexes refer to the order of adding, and the cases run on one shrinking chain: a middle
  // record goes first, then the head, then the tail, then the only one left, which leaves both
  // ends nil.
  const struct {
    int index;
    std::vector<float> after;
  } cases[] = {{1, {1, 3, 4}}, {0, {3, 4}}, {3, {3}}, {2, {}}};
  for (const auto& c : cases) {
    TWallDimSub r;
    // Read afresh, since later adds and unlinks rewrite the neighbours' links in the store and a
    // copy kept from adding would hold old ones.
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
  // The loop above freed this record, so its address no longer leads to a readable one.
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
  // Counted with the dimension's own pieces already held, so the growth below is the sub-records'
  // alone: 4 records of 5 pieces, 20 in all.
  const std::int32_t withDimension = d.Store().UsedTotal;
  for (float p : {1.0f, 2.0f}) {
    TWallDimSub a = Sub(p), b = Sub(p);
    ASSERT_TRUE(AddWallDimSub(a, dim.firstSub1, dim.lastSub1));
    ASSERT_TRUE(AddWallDimSub(b, dim.firstSub2, dim.lastSub2));
  }
  // The adds changed the heads and tails only in the dimension in memory; this writes them to its
  // stored record.
  ASSERT_TRUE(UpdateEntity(dim));
  EXPECT_EQ(d.Store().UsedTotal, withDimension + 4 * kWallDimSubPieces);
  ASSERT_TRUE(DeleteEntity(dim));
  // Taking the dimension's own pieces off the earlier count gives the level before it was added,
  // so both chains must have been freed with it.
  EXPECT_EQ(d.Store().UsedTotal, withDimension - TEntityPieceCount(dim));
}

TEST_F(WallDimSubTest, ACycleEndsTheWalks) {
  for (float p : {1.0f, 2.0f}) {
    TWallDimSub r = Sub(p);
    ASSERT_TRUE(AddWallDimSub(r, head, tail));
  }
  TWallDimSub last;
  ASSERT_TRUE(ReadWallDimSub(last, tail));
  // Makes the ring 1, 2, 1, 2 and so on, while the tail still names record 2.
  last.SetNext(head);
  ASSERT_TRUE(WriteWallDimSub(last));
  TEntityAddress copyHead = NoRecordAddress(), copyTail = NoRecordAddress();
  EXPECT_FALSE(CopyWallDimSubChain(head, d.Store(), d.Store(), copyHead, copyTail));
  TWallDimSub r = Sub(9);
  // No position in the ring is greater than 9, so the search runs to its bound and the record goes
  // to the tail.
  EXPECT_TRUE(InsertWallDimSubSorted(r, head, tail));
  FreeWallDimSubChain(d.Store(), head, tail);
  EXPECT_TRUE(IsNilAddress(head));
}

// The named fields land where the point's five pieces keep them (piece, byte offset), checked
// against the bytes written out independently of the accessors; the hand offsets' z is never
// stored and reads 0; points of one start keep the order they were inserted in.
TEST_F(WallDimSubTest, NamedFieldsInTheFivePieces) {
  TWallDimSub r;
  InitWallDimSub(r);
  r.SetEndPos(1.5f);
  r.SetStartPos(2.5f);
  r.SetBottom(3.5f);
  r.SetTop(4.5f);
  r.SetKind(6);
  r.SetDimensioned(1);
  r.SetLineInset(5.5f);
  r.SetSillTextGap(6.5f);
  for (int slot = 1; slot <= kWallDimSlots; ++slot) {
    // The values tell slot and field apart: slot 3 gets 30 and 31 as offset, 32 as turn and 23 as
    // flags. The z of 99 is dropped by SetSlotOffset.
    r.SetSlotOffset(slot, TVec3{10.0f * slot, 10.0f * slot + 1, 99});
    r.SetSlotTurn(slot, 10.0f * slot + 2);
    r.SetSlotFlags(slot, static_cast<std::int16_t>(slot + 20));
  }
  r.SetRecess(16);
  r.SetDepth(-7.5f);
  // Four different bytes, so a wrong byte order would show; the lowest, 04, is expected first.
  r.SetItemNumber(0x01020304);
  r.SetEndItemNumber(77);
  r.SetSillLevel(8.5f);
  ASSERT_TRUE(AddWallDimSub(r, head, tail));

  struct Field {
    int piece, byte;
    std::uint8_t golden[4];
    int size;
  };
  const auto single = [](int piece, int byte, float v) {
    Field f{piece, byte, {}, 4};
    PutF32(f.golden, 0, v);
    return f;
  };
  const auto word = [](int piece, int byte, std::int32_t v, int size) {
    Field f{piece, byte, {}, size};
    for (int i = 0; i < size; ++i) f.golden[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return f;
  };
  // Places follow from the image offsets: the recess at 134 lies in the run 120 to 139, stored
  // from byte 12 of piece 4, hence byte 26. The last entry is image offset 152, which no setter
  // here writes, so it stays 0.
  const Field fields[] = {
      single(1, 12, 1.5f),  single(1, 16, 2.5f),  single(1, 20, 3.5f),  single(1, 24, 4.5f),  word(1, 28, 6, 2),
      word(1, 30, 1, 2),    single(2, 4, 5.5f),   single(2, 8, 10),     single(2, 12, 11),    single(2, 16, 12),
      single(2, 20, 6.5f),  single(2, 24, 20),    single(2, 28, 21),    single(3, 4, 22),     single(3, 8, 30),
      single(3, 12, 31),    single(3, 16, 32),    single(3, 20, 40),    single(3, 24, 41),    single(3, 28, 42),
      single(4, 4, 50),     single(4, 8, 51),     single(4, 12, 52),    word(4, 16, 21, 2),   word(4, 18, 22, 2),
      word(4, 20, 23, 2),   word(4, 22, 24, 2),   word(4, 24, 25, 2),   word(4, 26, 16, 2),   single(4, 28, -7.5f),
      word(5, 4, 0x01020304, 4), word(5, 8, 77, 4), single(5, 12, 8.5f), word(5, 16, 0, 4),
  };
  const std::uint8_t* pieces[kWallDimSubPieces] = {};
  TEntityAddress at = r.Own();
  // Collects the pieces in chain order; a null pointer must end the test before the link is read
  // through it.
  for (auto& piece : pieces) {
    piece = RecordPointer(d.Store(), at, false);
    ASSERT_NE(piece, nullptr);
    at = GetAddress(piece, 0);
  }
  for (const Field& f : fields) {
    for (int i = 0; i < f.size; ++i) {
      EXPECT_EQ(pieces[f.piece - 1][f.byte + i], f.golden[i]) << "piece " << f.piece << " byte " << f.byte + i;
    }
  }

  TWallDimSub back;
  InitWallDimSub(back);
  ASSERT_TRUE(ReadWallDimSub(back, r.Own()));
  for (int slot = 1; slot <= kWallDimSlots; ++slot) {
    EXPECT_EQ(back.SlotOffset(slot).z, 0.0f);
    EXPECT_EQ(back.SlotOffset(slot).y, 10.0f * slot + 1);
    EXPECT_EQ(back.SlotFlags(slot), slot + 20);
  }
  EXPECT_EQ(back.SlotFlags(0), 0);
  EXPECT_EQ(back.SlotFlags(6), 0);

  // Both share the start 2.5 with the record already there. An equal position is not greater, so
  // each goes to the tail and the order of insertion is kept.
  for (std::int32_t number : {2, 3}) {
    TWallDimSub same;
    InitWallDimSub(same);
    same.SetStartPos(2.5f);
    same.SetItemNumber(number);
    ASSERT_TRUE(InsertWallDimSubSorted(same, head, tail));
  }
  std::vector<std::int32_t> order;
  for (TEntityAddress p = head; !IsNilAddress(p) && order.size() < 10;) {
    TWallDimSub q;
    ASSERT_TRUE(ReadWallDimSub(q, p));
    order.push_back(q.ItemNumber());
    p = q.Next();
  }
  EXPECT_EQ(order, (std::vector<std::int32_t>{0x01020304, 2, 3}));
}

}  // namespace
}  // namespace kv
