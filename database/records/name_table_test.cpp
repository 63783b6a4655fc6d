#include "database/records/name_table.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "database/store/record_chains.h"
#include "database/store/stored_bytes.h"
#include "database/testing/path_builder.h"
#include "database/testing/store_fixture.h"

namespace kv {
namespace {

using testing::TStoreFixture;

TEntityAddress Value(std::int16_t block) { return TEntityAddress{block, 64}; }

TEST(NameTable, NamesAreFoundExactlyAndAddedOnce) {
  TStoreFixture f;
  TNameTable table;
  InitNameTable(table, 63);
  std::uint8_t isNew = 9;
  ASSERT_TRUE(AddNameEntry(table, "Wall", Value(1), isNew));
  EXPECT_EQ(isNew, 1);
  ASSERT_TRUE(AddNameEntry(table, "wall", Value(2), isNew));
  EXPECT_EQ(isNew, 1);
  ASSERT_TRUE(AddNameEntry(table, "Wall", Value(3), isNew));  // present: the value stays
  EXPECT_EQ(isNew, 0);
  ASSERT_TRUE(AddNameEntry(table, "", Value(4), isNew));
  TEntityAddress value;
  ASSERT_TRUE(LookupName(table, "Wall", value));
  EXPECT_TRUE(SameAddress(value, Value(1)));
  ASSERT_TRUE(LookupName(table, "wall", value));
  EXPECT_TRUE(SameAddress(value, Value(2)));
  EXPECT_FALSE(LookupName(table, "Wal", value));
  int bucket = -1;
  TEntityAddress entry;
  ASSERT_TRUE(FindNameEntry(table, "", bucket, value, entry));
  EXPECT_EQ(bucket, 0);
  ASSERT_TRUE(GetNameEntryValue(table, value, entry));
  EXPECT_TRUE(SameAddress(value, Value(4)));
  EXPECT_FALSE(GetNameEntryValue(table, value, TEntityAddress{}));

  // An entry is its piece and exactly the pieces its name fills (64 bytes in three), the last of
  // which links the value.
  const std::uint8_t* p = RecordPointer(f.Store(), entry, false);
  EXPECT_TRUE(IsNilAddress(GetAddress(p, 8)));
  TEntityAddress at = entry;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(IsSlotUsed(f.Store(), at)) << i;
    at = GetAddress(RecordPointer(f.Store(), at, false), 0);
  }
  EXPECT_TRUE(SameAddress(at, Value(4)));
}

TEST(NameTable, TheHashAndTheLongestName) {
  TStoreFixture f;
  EXPECT_EQ(NameHash("A"), 65 % 41);
  EXPECT_EQ(NameHash("AB"), (65 + 66) % 41);
  // High characters sum to more than a signed 16-bit number holds: still a bucket.
  const std::string high(255, '\xFF');
  EXPECT_EQ(NameHash(high), 255 * 255 % 41);
  TNameTable table;
  InitNameTable(table, 255);
  std::uint8_t isNew = 0;
  ASSERT_TRUE(AddNameEntry(table, high, Value(1), isNew));
  TEntityAddress value;
  EXPECT_TRUE(LookupName(table, high, value));

  // A name longer than the table allows is neither added nor found.
  InitNameTable(table, 8);
  const std::int32_t used = testing::UsedPieces(f.Store());
  EXPECT_FALSE(AddNameEntry(table, "NINECHARS", Value(1), isNew));
  EXPECT_EQ(isNew, 0);
  EXPECT_EQ(testing::UsedPieces(f.Store()), used);
  EXPECT_FALSE(LookupName(table, "NINECHARS", value));
  ASSERT_TRUE(AddNameEntry(table, "EIGHTCHR", Value(1), isNew));
  EXPECT_TRUE(LookupName(table, "EIGHTCHR", value));
}

TEST(NameTable, IteratingAndFreeing) {
  TStoreFixture f;
  const std::int32_t before = testing::UsedPieces(f.Store());
  TNameTable table;
  InitNameTable(table, 20);
  TNameTableCursor cursor;
  EXPECT_TRUE(IsNilAddress(FirstNameEntry(table, cursor)));
  // Names in buckets 24, 0 and 24 again: "A" and ")A" (')' is 41) share one.
  std::uint8_t isNew = 0;
  for (const char* name : {"A", "", ")A"}) ASSERT_TRUE(AddNameEntry(table, name, TEntityAddress{}, isNew));
  // A value chain that belongs to the table, freed with its entry.
  TEntityAddress chain;
  ASSERT_TRUE(AllocRecordChain(f.Store(), chain, 2, true));
  ASSERT_TRUE(AddNameEntry(table, "V", chain, isNew));
  std::vector<TEntityAddress> order;
  for (TEntityAddress at = FirstNameEntry(table, cursor); !IsNilAddress(at) && order.size() < 10;
       at = NextNameEntry(table, cursor)) {
    order.push_back(at);
  }
  std::vector<TEntityAddress> expected;
  // Bucket 0, bucket 4 ('V' is 86), then bucket 24 from its head.
  for (const char* name : {"", "V", ")A", "A"}) {
    int bucket;
    TEntityAddress value, entry;
    ASSERT_TRUE(FindNameEntry(table, name, bucket, value, entry));
    expected.push_back(entry);
  }
  ASSERT_EQ(order.size(), expected.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_TRUE(SameAddress(order[i], expected[i])) << i;
  FreeNameTable(table);
  EXPECT_EQ(testing::UsedPieces(f.Store()), before);
}

// A bucket whose entries name each other: lookups, iteration and freeing end.
TEST(NameTable, ABucketThatRunsRoundEnds) {
  TStoreFixture f;
  const std::int32_t before = testing::UsedPieces(f.Store());
  TNameTable table;
  InitNameTable(table, 10);
  std::uint8_t isNew = 0;
  ASSERT_TRUE(AddNameEntry(table, "A", TEntityAddress{}, isNew));
  ASSERT_TRUE(AddNameEntry(table, ")A", TEntityAddress{}, isNew));
  const TEntityAddress head = table.buckets[NameHash("A")];
  TEntityAddress tail = GetAddress(RecordPointer(f.Store(), head, false), 4);
  PutAddress(RecordPointer(f.Store(), tail, true), 4, head);
  TEntityAddress value;
  EXPECT_FALSE(LookupName(table, "AR", value));  // the same bucket, not there
  TNameTableCursor cursor;
  int steps = 0;
  for (TEntityAddress at = FirstNameEntry(table, cursor); !IsNilAddress(at); at = NextNameEntry(table, cursor)) {
    ++steps;
  }
  EXPECT_GE(steps, 2);
  FreeNameTable(table);
  EXPECT_EQ(testing::UsedPieces(f.Store()), before);
  EXPECT_EQ(f.Errors(), std::vector<int>{});
}

}  // namespace
}  // namespace kv
