/*
 * Checks entity reading and writing on a record store, with fake fonts, symbol definitions and
 * extents behind the ports. Most tests give a sample record a chain, write it, and compare either
 * the record read back or the raw bytes of its pieces. Some damage the chain or its bytes by hand
 * first, to see where a read or write stops and what it leaves alone. Reported errors are
 * collected by the store fixture, so a test can demand a certain number or none. The last tests
 * cover the table of loaded reference stores and a large drawing reopened under two cache sizes.
 */
#include "database/records/entity_io.h"

#include <gtest/gtest.h>
#include <vector>

#include "database/records/entity_layout.h"
#include "database/store/record_chains.h"
#include "database/store/record_store.h"
#include "database/store/reference_stores.h"
#include "database/store/stored_bytes.h"
#include "database/testing/entity_describe.h"
#include "database/testing/entity_golden.h"
#include "database/testing/fake_ports.h"
#include "database/testing/sample_entities.h"
#include "database/testing/store_fixture.h"

namespace kv {
namespace {

using testing::AsRead;
using testing::DescribeEntity;
using testing::SampleEntity;
using testing::StoredEntityTypes;

// The 30-character sample text in a font of glyphs 10 units wide.
constexpr std::int16_t kSampleFont = 3;
// 30 characters of 10 units each.
constexpr std::int16_t kSampleTextLength = 300;
const TEntityAddress kSampleDefinition{5, 0x40};

// Holds the store and the fakes for one test. Google Test builds a new fixture for each test, so
// changed widths or recorded calls do not carry over.
class EntityIoTest : public ::testing::Test {
 protected:
  EntityIoTest() {
    fonts_.fonts["romanc"] = kSampleFont;
    fonts_.widths[kSampleFont] = 10;
    definitions_.definitions["ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"] = kSampleDefinition;
  }

  // A chain of the record's size in the drawing store, the record pointed at it.
  void Place(TEntityRecord& r) {
    TEntityAddress head;
    // The chain is sized from the record, so its type and contents must be set before this call. A
    // failed ASSERT returns from Place only; the test itself goes on.
    ASSERT_TRUE(AllocRecordChain(store_.Store(), head, TEntityPieceCount(r), true));
    r.addr = head;
    r.store = &store_.Store();
  }

  // What reading gives for a record that was written from r.
  static TEntityRecord Expected(const TEntityRecord& written) {
    // The font number and length come from the fake fonts on reading, so they are set here
    // whatever the written record held.
    TEntityRecord r = AsRead(written);
    if (r.type == TEntityType::chars) {
      r.fontNum = kSampleFont;
      r.len = kSampleTextLength;
    }
    return r;
  }

  // The bytes of the n-th piece of a chain.
  std::vector<std::uint8_t> PieceBytes(TEntityAddress head, int n) {
    TEntityAddress at = head;
    // n counts from 1, so n - 1 links are followed. The chain must have that many pieces, as the
    // pointers are not checked.
    for (int i = 1; i < n; ++i) at = GetAddress(RecordPointer(store_.Store(), at, false), 0);
    const std::uint8_t* p = RecordPointer(store_.Store(), at, false);
    // A copy, so that a snapshot taken before a write can be compared with the bytes after it.
    return std::vector<std::uint8_t>(p, p + kSlotSize);
  }
  TEntityAddress PieceAddress(TEntityAddress head, int n) {
    TEntityAddress at = head;
    for (int i = 1; i < n; ++i) at = GetAddress(RecordPointer(store_.Store(), at, false), 0);
    return at;
  }

  // Declared first, so it is built before the fakes and destroyed after them.
  testing::TStoreFixture store_;
  testing::FakeVectorFonts fonts_;
  testing::FakeSymbolDefs definitions_;
};

TEST_F(EntityIoTest, EveryStoredTypeIsWrittenAndReadBack) {
  for (TEntityType type : StoredEntityTypes()) {
    // Names the type in the message of a failure inside the loop.
    SCOPED_TRACE("type " + std::to_string(int(type)));
    TEntityRecord r = SampleEntity(type);
    Place(r);
    // The search start matters to the symbol insert alone; the other types ignore it.
    ASSERT_TRUE(WriteEntityRecord(r, nullptr, TEntityAddress{1, 0x20}));
    TEntityRecord read;
    ASSERT_TRUE(ReadEntityFrom(read, r.addr, store_.Store()));
    EXPECT_EQ(read.store, &store_.Store());
    EXPECT_EQ(DescribeEntity(read), DescribeEntity(Expected(r)));
  }
  EXPECT_TRUE(store_.Errors().empty());
}

// The stored pieces are the golden fixture's, links aside.
TEST_F(EntityIoTest, StoredBytesAreTheLayout) {
  TEntityRecord r = SampleEntity(TEntityType::disTxt);
  Place(r);
  ASSERT_TRUE(WriteEntityRecord(r));
  // The same record is encoded straight into an image without a store, to set against what went
  // through the chain.
  TEntityImage expected;
  expected.count = EntityPieceCount(r);
  ASSERT_TRUE(EncodeEntity(r, expected));
  for (int n = 1; n <= expected.count; ++n) {
    std::vector<std::uint8_t> stored = PieceBytes(r.addr, n);
    // The link depends on where the chain was allocated, and the bare image has none, so it is
    // blanked before comparing.
    for (int i = 0; i < 4; ++i) stored[i] = 0;
    EXPECT_EQ(testing::PieceHex(stored.data()), testing::PieceHex(expected.Piece(n))) << "piece " << n;
  }
}

TEST_F(EntityIoTest, WritingOverAChainKeepsTheUnlistedBytesAndFlags) {
  TEntityRecord r = SampleEntity(TEntityType::chars);
  Place(r);
  // An older entity's bytes everywhere, with the group-end and mark bits and a foreign bit set.
  for (int n = 1; n <= TEntityPieceCount(r); ++n) {
    std::uint8_t* p = RecordPointer(store_.Store(), PieceAddress(r.addr, n), true);
    // Starts at 4 because bytes 0 to 3 hold the link; overwriting them would cut the chain the
    // writer has to follow.
    for (int i = 4; i < kSlotSize; ++i) p[i] = 0xA5;
    // 0x8003 is bit 15 (foreign), bit 1 (mark) and bit 0 (group end).
    if (n == 1) PutU16(p, 30, 0x8003);
  }
  r.hatched = true;
  // Disagrees with the stored group-end bit on purpose: the write must not clear that bit.
  r.last = false;
  ASSERT_TRUE(WriteEntityRecord(r));
  const std::vector<std::uint8_t> piece1 = PieceBytes(r.addr, 1);
  // 0x8003 with hatched, bit 2, added gives 0x8007.
  EXPECT_EQ(GetU16(piece1.data(), 30), 0x8007) << "only the hatched bit follows the record";
  EXPECT_EQ(PieceBytes(r.addr, 2)[18], 0xA5);
  EXPECT_EQ(PieceBytes(r.addr, 4)[13], 0xA5);
  EXPECT_EQ(PieceBytes(r.addr, 6)[28], 0xA5);
  EXPECT_EQ(PieceBytes(r.addr, 6)[10], 0) << "the rest of the last text piece is zero";

  TEntityRecord read;
  ASSERT_TRUE(ReadEntityFrom(read, r.addr, store_.Store()));
  // Comes from the stored bit 0, not from the false that the record held when it was written.
  EXPECT_TRUE(read.last);
  TEntityRecord expected = Expected(r);
  expected.last = true;
  EXPECT_EQ(DescribeEntity(read), DescribeEntity(expected));

  r.hatched = false;
  ASSERT_TRUE(WriteEntityRecord(r));
  // Clearing hatched takes away bit 2 alone, so the word is back at its first value.
  EXPECT_EQ(GetU16(PieceBytes(r.addr, 1).data(), 30), 0x8003);
}

TEST_F(EntityIoTest, ReadingStopsWhereTheChainDoes) {
  TEntityRecord r = SampleEntity(TEntityType::polygon);
  Place(r);
  ASSERT_TRUE(WriteEntityRecord(r));
  TEntityRecord read;
  EXPECT_FALSE(ReadEntityFrom(read, TEntityAddress{}, store_.Store()));
  EXPECT_FALSE(ReadEntityFrom(read, TEntityAddress{0, 0}, store_.Store()));
  EXPECT_FALSE(ReadEntityFrom(read, TEntityAddress{1, 4064}, store_.Store())) << "a free slot";

  // Piece 5 freed: vertices 0 and 1 (piece 4) are read, the rest is not.
  ASSERT_TRUE(FreeRecordSlot(store_.Store(), PieceAddress(r.addr, 5)));
  // Cleared so that values left by the earlier reads cannot pass for fresh ones.
  read = TEntityRecord{};
  EXPECT_FALSE(ReadEntityFrom(read, r.addr, store_.Store()));
  EXPECT_EQ(read.poly[1].x, 1);
  EXPECT_EQ(read.poly[2].x, 0);
  // The count comes from an earlier piece, so it says 36 though only two vertices were read. After
  // a false the count is no guide to what is filled.
  EXPECT_EQ(read.npnts, 36);
}

TEST_F(EntityIoTest, TypesWithoutALayoutReportTheirNumbers) {
  TEntityRecord shell;
  shell.type = TEntityType::shell;
  EXPECT_EQ(TEntityPieceCount(shell), 2);
  EXPECT_EQ(store_.Errors(), std::vector<int>{13});
  store_.ClearErrors();

  // Placed as a line so that it has a real chain, then turned into a type without a layout.
  TEntityRecord r = SampleEntity(TEntityType::line);
  Place(r);
  r.type = TEntityType::shell;
  r.index = 77;
  EXPECT_FALSE(WriteEntityRecord(r));
  EXPECT_EQ(store_.Errors(), std::vector<int>{14});
  TEntityRecord header;
  // The header read needs just the first two pieces and accepts a type that the full read refuses.
  ASSERT_TRUE(ReadEntityHeader(header, r.addr));
  EXPECT_EQ(header.index, 77) << "the header pieces are written first";
  EXPECT_EQ(int(header.type), 29);
  TEntityRecord read;
  EXPECT_FALSE(ReadEntityFrom(read, r.addr, store_.Store())) << "a stored 29 is unreadable";
}

TEST_F(EntityIoTest, ABrokenLinkWritesNothing) {
  TEntityRecord r = SampleEntity(TEntityType::ellipse);
  Place(r);
  ASSERT_TRUE(WriteEntityRecord(r));
  // Piece 3 now links to a block the store does not have, while pieces 1 to 3 themselves still
  // resolve.
  PutAddress(RecordPointer(store_.Store(), PieceAddress(r.addr, 3), true), 0, TEntityAddress{5000, 0});
  const std::vector<std::uint8_t> before = PieceBytes(r.addr, 1);
  // A changed field, so that a write which got through would have something new to store.
  r.index = 99;
  // The gather gets through three pieces and fails on the fourth, before anything is scattered
  // back.
  EXPECT_FALSE(WriteEntityRecord(r));
  EXPECT_EQ(store_.Errors(), std::vector<int>{10});
  EXPECT_EQ(PieceBytes(r.addr, 1), before);
}

TEST_F(EntityIoTest, TextsTakeTheirFontAndLengthFromTheFonts) {
  TEntityRecord r = SampleEntity(TEntityType::chars);
  r.font = "ROMANC";
  // Wrong on purpose; the writer must replace it with 300.
  r.len = 1;
  Place(r);
  ASSERT_TRUE(WriteEntityRecord(r));
  EXPECT_EQ(r.font, "romanc") << "the font table's name form is what is stored";
  EXPECT_EQ(r.fontNum, kSampleFont);
  EXPECT_EQ(r.len, kSampleTextLength);
  // Changed after the write, so a length of 60 (30 characters of 2 units) can only have been
  // measured during the read.
  fonts_.widths[kSampleFont] = 2;
  TEntityRecord read;
  ASSERT_TRUE(ReadEntityFrom(read, r.addr, store_.Store()));
  EXPECT_EQ(read.font, "romanc");
  EXPECT_EQ(read.len, 60) << "recomputed on reading";
}

TEST_F(EntityIoTest, SymbolInsertsLookUpTheirDefinitionReferenceDrawingsStoreNone) {
  TEntityRecord insert = SampleEntity(TEntityType::symbol);
  // A stale address that the lookup by name has to replace.
  insert.defAddr = TEntityAddress{9, 0x60};
  Place(insert);
  ASSERT_TRUE(WriteEntityRecord(insert, nullptr, TEntityAddress{1, 0x20}));
  // The fake records the search start as block:offset in decimal, so {1, 0x20} shows as 1:32,
  // followed by the full name.
  EXPECT_EQ(definitions_.calls, std::vector<std::string>{"1:32 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"});
  EXPECT_EQ(definitions_.stores, std::vector<TRecordStore*>{&store_.Store()});
  // The definition address is stored in piece 6 at offset 4.
  EXPECT_EQ(GetAddress(PieceBytes(insert.addr, 6).data(), 4).block, kSampleDefinition.block);
  EXPECT_EQ(insert.defAddr.offset, kSampleDefinition.offset);

  insert.symname = "UNKNOWN";
  ASSERT_TRUE(WriteEntityRecord(insert));
  TEntityRecord read;
  ASSERT_TRUE(ReadEntityFrom(read, insert.addr, store_.Store()));
  EXPECT_EQ(read.defAddr.block, -1) << "no definition of that name";

  // A reference drawing's field never holds its loaded store: 0 on the way out and on the way in.
  TEntityRecord reference = SampleEntity(TEntityType::xref);
  reference.defAddr = TEntityAddress{9, 0x60};
  Place(reference);
  ASSERT_TRUE(WriteEntityRecord(reference));
  EXPECT_EQ(GetU32(PieceBytes(reference.addr, 6).data(), 4), 0u);
  // Plants an address in the stored field to show that the read gives 0 rather than what is there.
  PutAddress(RecordPointer(store_.Store(), PieceAddress(reference.addr, 6), true), 4, TEntityAddress{7, 0x20});
  ASSERT_TRUE(ReadEntityFrom(read, reference.addr, store_.Store()));
  // read still held a nil address, block -1, from the insert above, so the 0 comes from this read.
  EXPECT_EQ(read.defAddr.block, 0);
  EXPECT_EQ(read.defAddr.offset, 0);
  // The two calls are the two writes of the insert; reading it back made no lookup either.
  EXPECT_EQ(definitions_.calls.size(), 2u) << "reference drawings are not looked up";
}

TEST_F(EntityIoTest, TheWritersBoxIsWidenedWhenAsked) {
  testing::FakeExtents extents;
  TEntityRecord r = SampleEntity(TEntityType::line);
  Place(r);
  TExtentsBox box{{0, 0, 0}, {1, 1, 1}};
  ASSERT_TRUE(WriteEntityRecord(r, &box, TEntityAddress{}));
  EXPECT_EQ(extents.types, std::vector<int>{1});
  // The line reaches beyond the box, whose largest x was 1.
  EXPECT_EQ(box.max.x, 4);
  ASSERT_TRUE(WriteEntityRecord(r));
  // Still one call: without a box the extents are not asked for.
  EXPECT_EQ(extents.types.size(), 1u);
}

TEST_F(EntityIoTest, StoredLinksLayerAndFlags) {
  TEntityRecord r = SampleEntity(TEntityType::line);
  Place(r);
  ASSERT_TRUE(WriteEntityRecord(r));
  TRecordStore& s = store_.Store();
  SetStoredNext(s, r.addr, TEntityAddress{20, 0x40});
  SetStoredPrev(s, r.addr, TEntityAddress{21, 0x60});
  SetStoredLayer(s, r.addr, TEntityAddress{22, 0x80});
  EXPECT_EQ(GetStoredNext(s, r.addr).block, 20);
  EXPECT_EQ(GetStoredPrev(s, r.addr).block, 21);
  EXPECT_EQ(GetStoredLayer(s, r.addr).block, 22);
  EXPECT_EQ(GetStoredLayer(s, TEntityAddress{1, 4064}).block, -1) << "not a used slot";

  EXPECT_FALSE(IsStoredGroupEnd(s, r.addr));
  SetStoredGroupEnd(s, r.addr, true);
  SetStoredMark(s, r.addr, true);
  EXPECT_TRUE(IsStoredGroupEnd(s, r.addr));
  EXPECT_TRUE(IsStoredMarked(s, r.addr));
  SetStoredMark(s, r.addr, false);
  EXPECT_FALSE(IsStoredMarked(s, r.addr));
  EXPECT_TRUE(IsStoredGroupEnd(s, r.addr));
  // Bit 0 (group end) and bit 2 (hatched, from the sample); clearing the mark touched neither.
  EXPECT_EQ(GetU16(PieceBytes(r.addr, 1).data(), 30), 0x0005);
  SetStoredGroupEnd(s, TEntityAddress{}, true);  // nothing to do, nothing reported
  EXPECT_TRUE(store_.Errors().empty());

  TEntityRecord links = r;
  // Blanked so that a value seen below must have been read from the store.
  links.next = links.prev = links.layer = TEntityAddress{};
  links.ss = 0;
  // Asks for the links and ss but not the layer, although ss and the layer share piece 2.
  ASSERT_TRUE(ReadEntityLinks(links, true, false, true));
  EXPECT_EQ(links.next.block, 20);
  EXPECT_EQ(links.prev.block, 21);
  EXPECT_EQ(links.layer.block, -1) << "not asked";
  EXPECT_EQ(links.ss, 0x8001);
  ASSERT_TRUE(ReadEntityLinks(links, false, true, false));
  EXPECT_EQ(links.layer.block, 22);

  TEntityRecord header;
  ASSERT_TRUE(ReadEntityHeader(header, r.addr));
  // The group end was set straight in the store above, and the header read picks it up.
  EXPECT_TRUE(header.last);
  EXPECT_EQ(header.index, 1234);
  EXPECT_FALSE(ReadEntityHeader(header, TEntityAddress{1, 4064}));
  // The type alone, read with the header read's checks and without them.
  int type = 0;
  ASSERT_TRUE(ReadStoredHeaderType(r.addr, type));
  EXPECT_EQ(type, static_cast<int>(r.type));
  EXPECT_FALSE(ReadStoredHeaderType(TEntityAddress{1, 4064}, type));
  EXPECT_EQ(StoredEntityType(s, r.addr), static_cast<int>(r.type));
  EXPECT_EQ(StoredEntityType(s, TEntityAddress{1, 4064}), 0) << "not a used slot";
  EXPECT_EQ(StoredEntityType(s, TEntityAddress{}), 0);
  EXPECT_TRUE(store_.Errors().empty());

  TEntityAddress third;
  r.color = 9;
  ASSERT_TRUE(WriteEntityHeaderPieces(r, third));
  // The third address given must be the real link, since a caller goes on writing from there.
  EXPECT_EQ(third.offset, PieceAddress(r.addr, 3).offset);
  // The colour is byte 13 of piece 1, right after the type code.
  EXPECT_EQ(PieceBytes(r.addr, 1)[13], 9);
}

TEST(ReferenceStores, AreKeptBesideTheRecordByOwnerAndAddress) {
  // A context of its own, so the table starts empty and the counts below are exact.
  testing::FreshContext context;
  TRecordStore* owner = nullptr;
  TRecordStore* loaded = nullptr;
  ASSERT_TRUE(AllocRecordStore(owner));
  ASSERT_TRUE(AllocRecordStore(loaded));
  TEntityRecord reference = SampleEntity(TEntityType::xref);
  reference.store = owner;
  // Used only as a key in the table; no chain is allocated at this address.
  reference.addr = {3, 0x40};
  EXPECT_EQ(LoadedReferenceStore(reference), nullptr);
  EXPECT_FALSE(HoldsLoadedReferenceStores(owner));
  SetLoadedReferenceStore(reference, loaded);
  EXPECT_TRUE(HoldsLoadedReferenceStores(owner));
  EXPECT_FALSE(HoldsLoadedReferenceStores(loaded));
  EXPECT_EQ(LoadedReferenceStore(owner, TEntityAddress{3, 0x40}), loaded);
  EXPECT_EQ(LoadedReferenceStore(owner, TEntityAddress{3, 0x60}), nullptr);
  EXPECT_EQ(LoadedReferenceStore(loaded, TEntityAddress{3, 0x40}), nullptr) << "another store's entity";
  // The roles are swapped: here owner is the loaded store and loaded holds the reference.
  SetLoadedReferenceStore(loaded, TEntityAddress{1, 0x20}, owner);
  EXPECT_TRUE(HoldsLoadedReferenceStores(loaded));
  // Drops the entries filed under owner. The one that merely names it as the loaded store stays,
  // which leaves a count of 1.
  ForgetReferenceStores(owner);
  EXPECT_EQ(LoadedReferenceStore(reference), nullptr);
  EXPECT_FALSE(HoldsLoadedReferenceStores(owner)) << "another store's entry is not its own";
  EXPECT_EQ(LoadedReferenceStoreCount(), 1);
  // Setting nullptr removes the entry rather than keeping an empty one.
  SetLoadedReferenceStore(loaded, TEntityAddress{1, 0x20}, nullptr);
  EXPECT_EQ(LoadedReferenceStoreCount(), 0);
  FreeRecordStore(owner);
  FreeRecordStore(loaded);
}

// A drawing of 10,000 lines and one entity of every stored type survives flushing, closing and
// opening again, with the default cache and with a cache of four pages.
class EntityStoreRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(EntityStoreRoundTrip, ReadsBackWhatWasWritten) {
  // The parameter is the number of pages in the cache.
  testing::TStoreFixture store(GetParam());
  testing::FakeVectorFonts fonts;
  fonts.fonts["romanc"] = kSampleFont;
  fonts.widths[kSampleFont] = 10;
  std::vector<TEntityRecord> expected;
  // Takes the record by value, as the chain's address is put into it. An ASSERT in here leaves the
  // lambda only, so a failed add leaves expected one entry short.
  auto add = [&](TEntityRecord r) {
    TEntityAddress head;
    ASSERT_TRUE(AllocRecordChain(store.Store(), head, TEntityPieceCount(r), true));
    r.addr = head;
    r.store = &store.Store();
    ASSERT_TRUE(WriteEntityRecord(r));
    TEntityRecord e = AsRead(r);
    if (e.type == TEntityType::chars) {
      e.fontNum = kSampleFont;
      e.len = kSampleTextLength;
    }
    // No definitions are set up in this test, so the lookup ends in a nil address.
    if (e.type == TEntityType::symbol) e.defAddr = TEntityAddress{};  // no definitions in this drawing
    expected.push_back(e);
  };
  for (int i = 0; i < 10000; ++i) {
    TEntityRecord line = SampleEntity(TEntityType::line);
    // Coordinates, index and the hatched flag all follow i, so a line read from the wrong slot
    // would not match.
    line.pt1 = {float(i), float(-i), 0};
    line.pt2 = {float(i), float(i), float(i % 7)};
    line.index = i + 1;
    line.hatched = i % 2 == 0;
    add(line);
  }
  for (TEntityType type : StoredEntityTypes()) add(SampleEntity(type));

  ASSERT_EQ(store.Reopen(), 0);
  // Every record is read after the reopening, so the values come from what was flushed and not
  // from pages left in the cache.
  for (const TEntityRecord& e : expected) {
    TEntityRecord read;
    ASSERT_TRUE(ReadEntityFrom(read, e.addr, store.Store())) << int(e.type) << " " << e.index;
    // ASSERT rather than EXPECT, so one bad page ends the test instead of filling the log with
    // thousands of mismatches.
    ASSERT_EQ(DescribeEntity(read), DescribeEntity(e));
  }
  EXPECT_TRUE(store.Errors().empty());
}

// With the smallest cache, pages are put out and fetched again all the time, which would bring out
// a pointer used after its page has gone.
INSTANTIATE_TEST_SUITE_P(CacheSizes, EntityStoreRoundTrip, ::testing::Values(kDefaultCachePages, kMinCachePages));

}  // namespace
}  // namespace kv
