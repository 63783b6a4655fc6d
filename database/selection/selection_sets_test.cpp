#include "database/selection/selection_sets.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "database/records/entity_io.h"
#include "database/records/entity_record.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/store_fixture.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"

namespace kv {
namespace {

using testing::TStoreFixture;

std::string Key(TEntityAddress a) { return std::to_string(a.block) + ":" + std::to_string(a.offset); }

class SelectionSetTest : public ::testing::Test {
 protected:
  SelectionSetTest() {
    Hooks().trace = [this](std::string_view line) { traced.emplace_back(line); };
  }

  // A stored line outside any layer: enough of an entity for the sets.
  TEntityRecord NewEntity() {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.store = &s;
    r.pt2 = {1, 1, 0};
    EXPECT_TRUE(AllocRecordChain(s, r.addr, TEntityPieceCount(r), true));
    EXPECT_TRUE(WriteEntityRecord(r));
    return r;
  }

  std::vector<TEntityRecord> NewEntities(int n) {
    std::vector<TEntityRecord> records;
    for (int i = 0; i < n; ++i) records.push_back(NewEntity());
    return records;
  }

  std::uint16_t StoredBits(const TEntityRecord& r) {
    TEntityRecord copy = r;
    EXPECT_TRUE(ReadEntityLinks(copy, false, false, true));
    return copy.ss;
  }

  std::vector<std::string> Members(int n) {
    std::vector<std::string> members;
    TSelectionCursor cursor;
    for (TEntityAddress a = FirstSelectionMember(n, cursor); !IsNilAddress(a) && members.size() < 1000;
         a = NextSelectionMember(cursor)) {
      members.push_back(Key(a));
    }
    return members;
  }

  static std::vector<std::string> Keys(const std::vector<TEntityRecord>& records) {
    std::vector<std::string> keys;
    for (const TEntityRecord& r : records) keys.push_back(Key(r.addr));
    return keys;
  }

  int ChainErrors(int n) {
    int count = 0;
    for (const std::string& line : traced) count += line.rfind(std::to_string(n) + "{6576}", 0) == 0;
    return count;
  }

  TStoreFixture f;
  TRecordStore& s = f.Store();
  std::vector<std::string> traced;
};

TEST_F(SelectionSetTest, MembersFillBucketsOfSevenInOrder) {
  std::vector<TEntityRecord> e = NewEntities(9);
  const std::int32_t used = s.UsedTotal;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(AddToSelectionSet(3, e[i]));
  TSelectionSet set = GetSelectionSet(3);
  EXPECT_EQ(set.count, 8);
  EXPECT_EQ(set.fill, 1);  // the 8th started a second bucket
  EXPECT_FALSE(SameAddress(set.first, set.last));
  EXPECT_EQ(s.UsedTotal, used + 2);
  EXPECT_EQ(Members(3), Keys({e.begin(), e.begin() + 8}));
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(IsInSelectionSet(3, e[i]));
    EXPECT_EQ(StoredBits(e[i]), 1u << 3);
  }
  EXPECT_FALSE(IsInSelectionSet(3, e[8]));
  // The first bucket as stored: the next bucket, then seven addresses.
  const std::uint8_t* p = RecordPointer(s, set.first, false);
  EXPECT_TRUE(SameAddress(LoadAddress(p), set.last));
  for (int slot = 1; slot <= 7; ++slot) EXPECT_TRUE(SameAddress(LoadAddress(p + 4 * slot), e[slot - 1].addr));
  // A member added again changes nothing.
  ASSERT_TRUE(AddToSelectionSet(3, e[0]));
  EXPECT_EQ(GetSelectionSet(3).count, 8);
  // Membership of one set leaves the others alone.
  ASSERT_TRUE(AddToSelectionSet(15, e[0]));
  EXPECT_EQ(StoredBits(e[0]), (1u << 3) | (1u << 15));
  EXPECT_EQ(SelectionSetCount(15), 1);
  // Out of range: nothing.
  EXPECT_FALSE(AddToSelectionSet(16, e[8]));
  EXPECT_FALSE(AddToSelectionSet(-1, e[8]));
  TEntityRecord unstored;
  EXPECT_FALSE(AddToSelectionSet(0, unstored));
  EXPECT_EQ(SelectionSetCount(0), 0);
}

TEST_F(SelectionSetTest, RemovalLeavesHolesAndFreesEmptyBuckets) {
  std::vector<TEntityRecord> e = NewEntities(10);
  const std::int32_t used = s.UsedTotal;
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(AddToSelectionSet(0, e[i]));
  // A hole in the first bucket is skipped by the walk.
  ASSERT_TRUE(RemoveFromSelectionSet(0, e[2]));
  EXPECT_FALSE(IsInSelectionSet(0, e[2]));
  EXPECT_EQ(StoredBits(e[2]), 0);
  EXPECT_EQ(Members(0), Keys({e[0], e[1], e[3], e[4], e[5], e[6], e[7]}));
  EXPECT_FALSE(RemoveFromSelectionSet(0, e[2]));  // not a member any more
  // The only member of the last bucket: the bucket goes, and the fill says full although the
  // first bucket has a hole, so the next member opens a new bucket.
  ASSERT_TRUE(RemoveFromSelectionSet(0, e[7]));
  TSelectionSet set = GetSelectionSet(0);
  EXPECT_TRUE(SameAddress(set.first, set.last));
  EXPECT_EQ(set.fill, 7);
  EXPECT_EQ(set.count, 6);
  EXPECT_EQ(s.UsedTotal, used + 1);
  ASSERT_TRUE(AddToSelectionSet(0, e[8]));
  EXPECT_EQ(s.UsedTotal, used + 2);
  EXPECT_EQ(Members(0), Keys({e[0], e[1], e[3], e[4], e[5], e[6], e[8]}));
  // Removing every member one by one empties the descriptor and frees every bucket.
  for (TEntityRecord& r : e) RemoveFromSelectionSet(0, r);
  set = GetSelectionSet(0);
  EXPECT_TRUE(IsNilAddress(set.first) && IsNilAddress(set.last));
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.fill, 7);
  EXPECT_EQ(s.UsedTotal, used);
  EXPECT_TRUE(f.Errors().empty());

  // Removed from all sets: the result is that of set 15.
  ASSERT_TRUE(AddToSelectionSet(4, e[9]));
  ASSERT_TRUE(AddToSelectionSet(15, e[9]));
  EXPECT_TRUE(RemoveFromAllSelectionSets(e[9]));
  EXPECT_EQ(e[9].ss, 0);
  EXPECT_EQ(SelectionSetCount(4), 0);
  ASSERT_TRUE(AddToSelectionSet(4, e[9]));
  EXPECT_FALSE(RemoveFromAllSelectionSets(e[9]));
  EXPECT_EQ(SelectionSetCount(4), 0);
}

TEST_F(SelectionSetTest, ABitWithoutASlotIsReportedAndCleared) {
  std::vector<TEntityRecord> e = NewEntities(2);
  ASSERT_TRUE(AddToSelectionSet(5, e[0]));
  e[1].ss = 1u << 5;
  EXPECT_FALSE(RemoveFromSelectionSet(5, e[1]));
  EXPECT_EQ(ChainErrors(35), 1);
  EXPECT_EQ(e[1].ss, 0);
  EXPECT_EQ(Members(5), Keys({e[0]}));
}

TEST_F(SelectionSetTest, ClearingResetsTheStoredBitsOfRealMembersOnly) {
  testing::FakeStatus status;
  std::vector<TEntityRecord> e = NewEntities(9);
  const std::int32_t used = s.UsedTotal;
  for (TEntityRecord& r : e) ASSERT_TRUE(AddToSelectionSet(6, r));
  ASSERT_TRUE(AddToSelectionSet(7, e[0]));
  // Two stale slots: one names a freed entity whose first piece now belongs to something else,
  // one an entity whose bit was cleared behind the set's back.
  const std::uint16_t bit6 = 1u << 6;
  const int pieces = TEntityPieceCount(e[4]);
  FreeRecordChain(s, e[4].addr);
  for (int k = 0; k < pieces; ++k) {
    TEntityAddress reused;
    std::uint8_t* p;
    ASSERT_TRUE(AllocRecordSlot(s, reused, p));
    std::memset(p, 0x40, kSlotSize);
  }
  ASSERT_TRUE(IsSlotUsed(s, e[4].addr));
  const std::string reusedBytes(reinterpret_cast<const char*>(RecordPointer(s, e[4].addr, false)), kSlotSize);
  TEntityRecord cleared = e[5];
  cleared.ss = static_cast<std::uint16_t>(cleared.ss & ~bit6);
  TEntityAddress third;
  ASSERT_TRUE(WriteEntityHeaderPieces(cleared, third));

  ClearSelectionSet(6);
  const TSelectionSet set = GetSelectionSet(6);
  EXPECT_TRUE(IsNilAddress(set.first) && IsNilAddress(set.last));
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.fill, 7);
  EXPECT_EQ(ChainErrors(240), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(RecordPointer(s, e[4].addr, false)), kSlotSize), reusedBytes);
  for (int i : {0, 1, 2, 3, 6, 7, 8}) EXPECT_EQ(StoredBits(e[i]) & bit6, 0) << i;
  EXPECT_EQ(StoredBits(e[0]), 1u << 7);  // other sets keep their bits
  EXPECT_EQ(e[1].ss, bit6);              // the records in memory are not touched
  EXPECT_EQ(s.UsedTotal, used + 1);  // set 7's bucket
  EXPECT_EQ(status.calls.back(), "gauge background 255 255 255");
  // An empty set only resets its descriptor.
  ClearSelectionSet(6);
  EXPECT_EQ(GetSelectionSet(6).count, 0);
}

TEST_F(SelectionSetTest, DescriptorsFromAFileAreCheckedWhereTheyAreUsed) {
  std::vector<TEntityRecord> e = NewEntities(4);
  ASSERT_TRUE(AddToSelectionSet(1, e[0]));
  ASSERT_TRUE(AddToSelectionSet(2, e[1]));
  std::uint8_t image[kSelectionSetsImageSize];
  EncodeSelectionSets(image);
  // Set 1 as stored: first bucket, count 1, last bucket, fill 1.
  const TSelectionSet one = GetSelectionSet(1);
  std::uint8_t expected[14];
  PutAddress(expected, 0, one.first);
  PutI32(expected, 4, 1);
  PutAddress(expected, 8, one.last);
  PutI16(expected, 12, 1);
  EXPECT_EQ(std::memcmp(image + 14, expected, 14), 0);
  // An empty set: nil, 0, nil, 7.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image), 14),
            std::string("\xFF\xFF\x00\x00\x00\x00\x00\x00\xFF\xFF\x00\x00\x07\x00", 14));

  // A fill beyond the bucket, and one below it: each starts a new bucket rather than writing
  // past the 32 bytes of the old one.
  PutI16(image + 14, 12, 9);
  PutI16(image + 28, 12, -3);
  const TEntityAddress bucketOne = one.last;
  const TEntityAddress after{bucketOne.block, static_cast<std::int16_t>(bucketOne.offset + 32)};
  const std::string afterBytes(reinterpret_cast<const char*>(RecordPointer(s, after, false)), kSlotSize);
  DecodeSelectionSets(image);
  ASSERT_TRUE(AddToSelectionSet(1, e[2]));
  ASSERT_TRUE(AddToSelectionSet(2, e[3]));
  // The piece after set 1's bucket is set 2's bucket: only its link to its new successor changed.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(RecordPointer(s, after, false)), kSlotSize).substr(4),
            afterBytes.substr(4));
  EXPECT_FALSE(SameAddress(GetSelectionSet(1).last, bucketOne));
  EXPECT_EQ(GetSelectionSet(1).fill, 1);
  EXPECT_EQ(Members(1), Keys({e[0], e[2]}));
  EXPECT_EQ(Members(2), Keys({e[1], e[3]}));

  // A bucket chain that runs round in a circle, and one that leads out of the store: walks end.
  TSelectionSet two = GetSelectionSet(2);
  PutAddress(RecordPointer(s, two.last, true), 0, two.first);
  EXPECT_LT(Members(2).size(), 1000u);
  TSelectionCursor cursor;
  TEntityAddress previous;
  ASSERT_FALSE(IsNilAddress(FirstInSelectionSet(2, cursor, previous)));
  PutAddress(RecordPointer(s, two.last, true), 4, TEntityAddress{});  // e[3]'s slot emptied
  PutAddress(RecordPointer(s, two.first, true), 4, TEntityAddress{});  // e[1]'s slot emptied
  EXPECT_TRUE(IsNilAddress(FirstSelectionMember(2, cursor)));  // every slot empty: bounded
  ClearSelectionSet(2);
  EXPECT_EQ(GetSelectionSet(2).count, 0);
  PutAddress(image + 14, 0, TEntityAddress{4000, 64});
  DecodeSelectionSets(image);
  EXPECT_TRUE(Members(1).empty());
  ClearSelectionSet(1);
  EXPECT_TRUE(f.Errors().empty());
}

// A command walks a set and deletes each member it is given, adding new pieces between the steps,
// so that a freed bucket is soon used again: the walk still meets every member once.
TEST_F(SelectionSetTest, AWalkMayDeleteTheMemberItWasJustGiven) {
  for (const int keepEvery : {0, 2, 3}) {
    ResetSelectionSets();
    std::vector<TEntityRecord> e = NewEntities(30);
    for (TEntityRecord& r : e) ASSERT_TRUE(AddToSelectionSet(9, r));
    std::vector<std::string> seen;
    TSelectionCursor cursor;
    int step = 0;
    for (TEntityAddress a = FirstSelectionMember(9, cursor); !IsNilAddress(a) && seen.size() < 100;
         a = NextSelectionMember(cursor), ++step) {
      seen.push_back(Key(a));
      if (keepEvery != 0 && step % keepEvery == 0) continue;
      TEntityRecord& r = e[static_cast<std::size_t>(step)];
      ASSERT_TRUE(SameAddress(r.addr, a));
      ASSERT_TRUE(RemoveFromSelectionSet(9, r));
      FreeRecordChain(s, r.addr);
      for (int k = 0; k < 3; ++k) {
        TEntityAddress junk;
        std::uint8_t* p;
        ASSERT_TRUE(AllocRecordSlot(s, junk, p));
        std::memset(p, 0x20, kSlotSize);
      }
    }
    EXPECT_EQ(seen, Keys(e)) << keepEvery;
  }
}

}  // namespace
}  // namespace kv
