/*
 * Runs the chain functions on a store supplied by a fixture and checks them from two sides: by
 * what the readers give back, and by the raw links and bytes of the pieces themselves. Walk lists
 * a chain's addresses before or after an operation, and PieceBytes copies out one piece for
 * comparison. Slot counts and the fixture's list of store errors show that nothing was lost or
 * reported beyond what a test expects. GoogleTest builds a new fixture object for each test, so
 * chains are not shared between them.
 */
#include "database/store/record_chains.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"

namespace kv {
namespace {

using testing::TStoreFixture;

// The chain from head as a list of addresses (at most `limit` of them).
std::vector<TEntityAddress> Walk(TRecordStore& store, TEntityAddress head, int limit = 1000) {
  // An address is listed before its piece is read, so an unreadable piece still appears as the
  // last entry. The limit ends the walk on a chain that links back to itself.
  std::vector<TEntityAddress> chain;
  for (TEntityAddress at = head; !IsNilAddress(at) && static_cast<int>(chain.size()) < limit;) {
    chain.push_back(at);
    const std::uint8_t* p = RecordPointer(store, at, false);
    if (!p) break;
    at = LoadAddress(p);
  }
  return chain;
}

// A copy of all 32 bytes, link included, so data starts at index 4 and later writes to the store
// do not change it. Empty if the piece cannot be read.
std::string PieceBytes(TRecordStore& store, TEntityAddress at) {
  const std::uint8_t* p = RecordPointer(store, at, false);
  return p ? std::string(reinterpret_cast<const char*>(p), kSlotSize) : std::string();
}

class RecordChainTest : public ::testing::Test {
 protected:
  // Declared before s, which is bound to this object's store: members are initialized in the order
  // of their declaration.
  TStoreFixture f;
  TRecordStore& s = f.Store();
};

TEST_F(RecordChainTest, NewChainsArePutTogetherFrontFirstWithZeroData) {
  // A free slot with old bytes in it: a fresh piece must not show them.
  TEntityAddress old;
  ASSERT_TRUE(AllocRecordChain(s, old, 1, true));
  std::uint8_t* p = RecordPointer(s, old, true);
  // Only the data bytes are filled; the link in bytes 0-3 must stay nil for the freeing that
  // follows.
  std::memset(p + 4, 0x5A, kPieceDataBytes);
  FreeRecordChain(s, old);

  TEntityAddress head;
  ASSERT_TRUE(AllocRecordChain(s, head, 3, true));
  const std::vector<TEntityAddress> chain = Walk(s, head);
  ASSERT_EQ(chain.size(), 3u);
  // Each new piece goes in front: the first allocated is the last of the chain.
  EXPECT_TRUE(SameAddress(chain[2], {1, 32}));
  // With 32-byte slots, offsets 32 and 96 are slots 1 and 3 of block 1: the slot taken last has
  // become the head.
  EXPECT_TRUE(SameAddress(chain[0], {1, 96}));
  for (const TEntityAddress& at : chain) EXPECT_EQ(PieceBytes(s, at).substr(4), std::string(28, '\0'));
  // The nil link as stored: block -1 is FF FF, offset 0 is 00 00. The explicit length is needed
  // because the literal contains zero bytes.
  EXPECT_EQ(PieceBytes(s, chain[2]).substr(0, 4), std::string("\xFF\xFF\x00\x00", 4));
  EXPECT_EQ(PiecesForBytes(0), 1);
  EXPECT_EQ(PiecesForBytes(27), 1);
  EXPECT_EQ(PiecesForBytes(28), 2);
  EXPECT_EQ(PiecesForBytes(29), 2);
}

TEST_F(RecordChainTest, BytesAreSpreadTwentyEightToAPiece) {
  // Chosen around the piece border: no data, one byte, exactly one full piece, one byte over, then
  // 57 bytes in 3 pieces and 300 in 11.
  for (const int n : {0, 1, 28, 29, 57, 300}) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    // Counting from 1 makes the first bytes differ from the zeros of a fresh piece; in the run of
    // 300 the values wrap to 0 at i = 255.
    for (int i = 0; i < n; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    TEntityAddress head;
    // One piece more than the run uses, so that next has a real address to name instead of nil.
    ASSERT_TRUE(AllocRecordChain(s, head, PiecesForBytes(n) + 1, true));
    const std::vector<TEntityAddress> chain = Walk(s, head);
    TEntityAddress last, next;
    ASSERT_TRUE(WriteBytesChain(s, head, bytes.data(), last, next, n)) << n;
    const std::size_t used = static_cast<std::size_t>(PiecesForBytes(n));
    EXPECT_TRUE(SameAddress(last, chain[used - 1])) << n;
    EXPECT_TRUE(SameAddress(next, chain[used])) << n;
    // 29 bytes: 28 in the first piece, 1 in the second, from byte 4.
    for (std::size_t k = 0; k < used; ++k) {
      const std::string piece = PieceBytes(s, chain[k]);
      const int from = static_cast<int>(k) * kPieceDataBytes;
      for (int j = 0; j < kPieceDataBytes; ++j) {
        const int i = from + j;
        // Behind the run's end the zeros from the allocation must still be there.
        EXPECT_EQ(static_cast<std::uint8_t>(piece[static_cast<std::size_t>(4 + j)]), i < n ? static_cast<std::uint8_t>(i + 1) : 0) << n;
      }
    }
    // The extra byte shows whether the reader writes past n, and it keeps the buffer from being
    // empty when n is 0.
    std::vector<std::uint8_t> back(static_cast<std::size_t>(n) + 1, 0xEE);
    TEntityAddress rLast, rNext;
    ASSERT_TRUE(ReadBytesChain(s, head, back.data(), rLast, rNext, n));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin())) << n;
    EXPECT_EQ(back[static_cast<std::size_t>(n)], 0xEE) << n;  // nothing past n
    EXPECT_TRUE(SameAddress(rLast, last) && SameAddress(rNext, next)) << n;
  }
  // A chain too short for the run ends in a nil link: refused.
  TEntityAddress shortHead, last, next;
  ASSERT_TRUE(AllocRecordChain(s, shortHead, 1, true));
  std::uint8_t bytes[40] = {};
  // 40 bytes need 40 / 28 + 1 = 2 pieces. The first gives 28 bytes, then the nil link is met where
  // the second should be.
  EXPECT_FALSE(ReadBytesChain(s, shortHead, bytes, last, next, 40));
  // A single 9 also shows that the runs in the loop above reported no error.
  EXPECT_EQ(f.Errors(), std::vector<int>{9});
}

TEST_F(RecordChainTest, StringsAreCheckedAgainstTheirCapacity) {
  TEntityAddress head, last, next;
  // With its length byte the string takes 256 bytes; PiecesForBytes gives 10 for 255 and for 256
  // alike, so the chain is long enough.
  ASSERT_TRUE(AllocRecordChain(s, head, PiecesForBytes(255), true));
  const TShortString longText(std::string(255, 'w'));
  ASSERT_TRUE(WriteShortStringChain(s, head, longText, last, next));
  TShortString back;
  ASSERT_TRUE(ReadShortStringChain(s, head, back, 255, last, next));
  EXPECT_EQ(back, longText);

  // Written over the long text, whose remaining characters stay in the pieces; the length byte
  // alone decides what is read back.
  ASSERT_TRUE(WriteShortStringChain(s, head, TShortString("Helvetica"), last, next));
  EXPECT_EQ(PieceBytes(s, head).substr(4, 10), std::string("\x09Helvetica"));
  EXPECT_FALSE(ReadShortStringChain(s, head, back, 8, last, next));  // a font name field holds 8
  // back held the long text until now, so this shows that a refusal clears it.
  EXPECT_TRUE(back.Empty());
  ASSERT_TRUE(ReadShortStringChain(s, head, back, 9, last, next));
  EXPECT_EQ(back, "Helvetica");
}

TEST_F(RecordChainTest, SinglePiecesPointPairsAndMatrices) {
  TEntityAddress head;
  // Piece 0 takes the word, 1 the point pair, 2-4 the matrix; piece 5 is there to be the address
  // after the matrix.
  ASSERT_TRUE(AllocRecordChain(s, head, 6, true));
  const std::vector<TEntityAddress> chain = Walk(s, head);

  TEntityAddress at = head;
  const char word[5] = "ABCD";
  ASSERT_TRUE(WriteBytesToPiece(s, at, word, 4));
  EXPECT_TRUE(SameAddress(at, chain[1]));
  // 29 is refused before anything is copied, so the 5-byte array is not read beyond its end.
  EXPECT_FALSE(WriteBytesToPiece(s, at, word, 29));

  at = chain[1];
  ASSERT_TRUE(WritePointPair(s, at, {1, 2, 3}, {-4, 5.5f, 6}, true, false));
  EXPECT_TRUE(SameAddress(at, chain[2]));
  const std::string pair = PieceBytes(s, chain[1]);
  // The second point starts at byte 16: 4 link bytes and 12 for the first point.
  EXPECT_EQ(LoadSingle(reinterpret_cast<const std::uint8_t*>(pair.data()) + 16), -4.0f);
  EXPECT_EQ(pair.substr(28, 2), std::string("\x01\x00", 2));
  at = chain[1];
  TVec3 a{}, b{};
  // Both flags start as the opposite of what is expected, so a reader that left them alone would
  // be noticed.
  bool flagA = false, flagB = true;
  ASSERT_TRUE(ReadPointPair(s, at, a, b, flagA, flagB));
  EXPECT_TRUE(a.x == 1 && a.y == 2 && a.z == 3 && b.x == -4 && b.y == 5.5f && b.z == 6 && flagA && !flagB);

  TMat4 m;
  // Element i holds i + 1, so a stored value tells its index: 13 is element 12.
  for (int i = 0; i < 16; ++i) m.m[i] = static_cast<float>(i + 1);
  m.m[5] = std::numeric_limits<float>::quiet_NaN();  // stored as 0
  at = chain[2];
  ASSERT_TRUE(WriteMatrixPieces(s, at, m, true));
  EXPECT_TRUE(SameAddress(at, chain[5]));
  const std::string first = PieceBytes(s, chain[2]);
  const auto* p = reinterpret_cast<const std::uint8_t*>(first.data());
  EXPECT_EQ(LoadSingle(p + 4), 13.0f);   // translation first
  EXPECT_EQ(LoadSingle(p + 16), 1.0f);
  // This piece starts with element 4 at byte 4, so byte 8 is element 5, where the NaN went in.
  EXPECT_EQ(LoadSingle(reinterpret_cast<const std::uint8_t*>(PieceBytes(s, chain[3]).data()) + 8), 0.0f);

  // The same three stored pieces are read both ways. With two pieces, elements 3, 7, 11 and 15
  // must come back as 0, 0, 0 and 1 although 4, 8, 12 and 16 are stored in the third.
  for (const bool full : {true, false}) {
    at = chain[2];
    TMat4 back{};
    ASSERT_TRUE(ReadMatrixPieces(s, at, back, full));
    EXPECT_TRUE(SameAddress(at, full ? chain[5] : chain[4]));
    for (int i = 0; i < 16; ++i) {
      float expected = i == 5 ? 0.0f : static_cast<float>(i + 1);
      if (!full && (i == 3 || i == 7 || i == 11)) expected = 0.0f;
      if (!full && i == 15) expected = 1.0f;
      EXPECT_EQ(back.m[i], expected) << i << (full ? " full" : " two pieces");
    }
  }
  // Not in chain order, so the index must be taken in the list: 1 gives chain[0], and 2 is just
  // past the end.
  const TEntityAddress list[] = {chain[4], chain[0]};
  EXPECT_EQ(PiecePointerAt(s, list, 1, false), RecordPointer(s, chain[0], false));
  EXPECT_EQ(PiecePointerAt(s, list, 2, false), nullptr);
}

TEST_F(RecordChainTest, ResizingCutsOrExtendsTheChain) {
  TEntityAddress head;
  ASSERT_TRUE(AllocRecordChain(s, head, 4, true));
  const std::vector<TEntityAddress> before = Walk(s, head);
  const std::int32_t used = s.UsedTotal;

  ASSERT_TRUE(ResizeRecordChain(s, head, 2));
  const std::vector<TEntityAddress> cut = Walk(s, head);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_TRUE(IsNilAddress(LoadAddress(RecordPointer(s, cut[1], false))));
  EXPECT_FALSE(IsSlotUsed(s, before[2]));
  EXPECT_FALSE(IsSlotUsed(s, before[3]));
  EXPECT_EQ(s.UsedTotal, used - 2);

  ASSERT_TRUE(ResizeRecordChain(s, head, 5));
  const std::vector<TEntityAddress> grown = Walk(s, head);
  ASSERT_EQ(grown.size(), 5u);
  EXPECT_TRUE(SameAddress(grown[1], cut[1]));
  // Two freed and three added: used - 2 + 3.
  EXPECT_EQ(s.UsedTotal, used + 1);
  // The length is already right, so this must succeed without changing anything.
  EXPECT_TRUE(ResizeRecordChain(s, head, 5));
  EXPECT_TRUE(f.Errors().empty());
}

// A store whose next piece needs a new block, while the disk is full: the allocation fails.
TEST_F(RecordChainTest, FailedExtensionKeepsTheOldPieces) {
  TEntityAddress head;
  ASSERT_TRUE(AllocRecordChain(s, head, 3, true));
  const std::vector<TEntityAddress> old = Walk(s, head);
  TEntityAddress filler;
  // 3 + 122 pieces leave two slots of the block's 127 free. A request for five then gets two and
  // fails on the third, which needs a new block.
  ASSERT_TRUE(AllocRecordChain(s, filler, 127 - 3 - 2, true));  // two slots of block 1 stay free
  const std::int32_t used = s.UsedTotal;

  platform::SetWriteLimitForTests(0);
  TEntityAddress extended = head;
  // All three calls ask for five new pieces, the resize by going from 3 to 8. Each has to give its
  // two slots back.
  const bool grew = AllocRecordChain(s, extended, 5, false);
  const bool resized = ResizeRecordChain(s, head, 8);
  TEntityAddress fresh;
  const bool made = AllocRecordChain(s, fresh, 5, true);
  // Lifted before the first check, so that a failed ASSERT, which leaves the test at once, cannot
  // carry the limit into later tests.
  platform::SetWriteLimitForTests(-1);

  EXPECT_FALSE(grew);
  EXPECT_TRUE(SameAddress(extended, head));
  EXPECT_FALSE(resized);
  EXPECT_FALSE(made);
  EXPECT_TRUE(IsNilAddress(fresh));
  // An unchanged count shows that no slot taken by the failed calls was kept.
  EXPECT_EQ(s.UsedTotal, used);
  const std::vector<TEntityAddress> after = Walk(s, head);
  ASSERT_EQ(after.size(), old.size());
  for (std::size_t i = 0; i < old.size(); ++i) {
    EXPECT_TRUE(SameAddress(after[i], old[i]));
    EXPECT_TRUE(IsSlotUsed(s, old[i]));
  }
}

TEST_F(RecordChainTest, ChainWalksEndOnACycle) {
  TEntityAddress head;
  ASSERT_TRUE(AllocRecordChain(s, head, 3, true));
  const std::vector<TEntityAddress> chain = Walk(s, head);
  StoreAddress(RecordPointer(s, chain[2], true), head);  // the last links back to the first

  EXPECT_FALSE(ResizeRecordChain(s, head, 2000));
  // Two pieces could be found, but the whole chain is walked before the cut, so the ring is
  // refused unchanged.
  EXPECT_FALSE(ResizeRecordChain(s, head, 2));  // the cut could not find the end either
  const std::int32_t used = s.UsedTotal;
  FreeRecordChain(s, head);
  // Each of the three pieces is freed once; the third one's link then leads back to the first,
  // which is free by now.
  EXPECT_EQ(s.UsedTotal, used - 3);
  // The one error comes from that last step; the two refused resizes reported none.
  EXPECT_EQ(f.Errors(), std::vector<int>{3});  // the walk stopped at the first piece freed already
}

}  // namespace
}  // namespace kv
