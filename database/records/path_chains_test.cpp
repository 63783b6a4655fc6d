/*
 * Checks vertex chains in a record store: appending, inserting, unlinking, copying and freeing,
 * the stored byte layout, and what happens on a full store or with cyclic links. Each test opens
 * with a TStoreFixture, whose store the chains are then built in. The tests hold a chain as its
 * head and tail, hand both to the operations by reference and judge the result by reading the
 * links again. Several also compare the number of used pieces before and after, which shows a
 * leaked piece that the links alone would not.
 */
#include "database/records/path_chains.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/path_builder.h"
#include "database/testing/store_fixture.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::PathXs;
using testing::TPathChain;
using testing::TStoreFixture;

// The head is passed along because a last vertex takes its following point from it. A failed read
// is reported without ending the test, as ASSERT_TRUE cannot be used in a function that returns a
// value.
TPathCursor Vertex(TEntityAddress at, TEntityAddress head) {
  TPathCursor c;
  EXPECT_TRUE(ReadPathVertex(c, at, head));
  return c;
}

// The vertex has no piece yet; its address means something only after an append or insert has
// filled it in.
TPathCursor NewVertex(float x) {
  TPathCursor c;
  InitPathCursor(c);
  c.pnt = {x, 0, 0};
  return c;
}

TEST(PathChain, AppendInsertAndUnlinkKeepBothDirectionsAndTheEnds) {
  TStoreFixture f;
  const std::int32_t before = testing::UsedPieces(f.Store());
  TPathChain p;
  TPathCursor c = NewVertex(0);
  ASSERT_TRUE(AppendPathVertex(c, p.head, p.tail));
  EXPECT_TRUE(SameAddress(p.head, c.addr) && SameAddress(p.tail, c.addr));
  p = testing::AppendPath(p, {{1, 0}, {2, 0}});
  EXPECT_EQ(PathXs(p), (std::vector<float>{0, 1, 2}));

  // A snapshot from before the inserts: its addresses stay usable below, but its links go out of
  // date as soon as a vertex is put in.
  const std::vector<TPathCursor> v = testing::ReadPath(p.head);
  TPathCursor mid = NewVertex(1.5f);
  ASSERT_TRUE(InsertPathVertex(mid, v[1].addr, p.head, p.tail));
  EXPECT_TRUE(SameAddress(p.tail, v[2].addr));
  TPathCursor end = NewVertex(3);
  ASSERT_TRUE(InsertPathVertex(end, v[2].addr, p.head, p.tail));
  EXPECT_TRUE(SameAddress(p.tail, end.addr));  // inserted after the tail, it is the tail
  EXPECT_EQ(PathXs(p), (std::vector<float>{0, 1, 1.5f, 2, 3}));
  EXPECT_EQ(CountPathVertices(p.head), 5);

  // The head, a middle vertex and the tail.
  ASSERT_TRUE(UnlinkPathVertex(Vertex(p.head, p.head), p.head, p.tail));
  // Each cursor is read afresh, because unlinking works from the links in the cursor and the call
  // before may have changed them. Taking out 0, 1.5 and 3 leaves 1 and 2.
  ASSERT_TRUE(UnlinkPathVertex(Vertex(mid.addr, p.head), p.head, p.tail));
  ASSERT_TRUE(UnlinkPathVertex(Vertex(p.tail, p.head), p.head, p.tail));
  EXPECT_EQ(PathXs(p), (std::vector<float>{1, 2}));
  FreePathChain(f.Store(), p.head, p.tail);
  EXPECT_TRUE(IsNilAddress(p.head) && IsNilAddress(p.tail));
  // Three pieces came back through unlinking and two through FreePathChain.
  EXPECT_EQ(testing::UsedPieces(f.Store()), before);
  EXPECT_EQ(f.Errors(), std::vector<int>{});
}

TEST(PathChain, TheLastVertexFollowsOnToTheHead) {
  TStoreFixture f;
  const TPathChain one = BuildPath({{4, 5}});
  TPathCursor c = Vertex(one.head, one.head);
  EXPECT_TRUE(c.last);
  // In a chain of one the head is the vertex itself, so the closing segment starts and ends at the
  // same point.
  EXPECT_EQ(c.nextPnt, (TVec3{4, 5, 0}));
  EXPECT_EQ(Sys().lastOpCode, kOpPathReadHead);

  const TPathChain three = BuildPath({{0, 0}, {1, 0}, {1, 1}});
  c = Vertex(three.head, three.head);
  EXPECT_FALSE(c.last);
  EXPECT_EQ(c.nextPnt, (TVec3{1, 0, 0}));
  EXPECT_EQ(Sys().lastOpCode, kOpPathReadNext);
  c = Vertex(three.tail, three.head);
  EXPECT_TRUE(c.last);
  EXPECT_EQ(c.nextPnt, (TVec3{0, 0, 0}));
}

TEST(PathChain, AVertexIsOnePieceOfFixedLayout) {
  TStoreFixture f;
  // The values are x, y, bulge, z and tag; the bulge of 0.5 makes the first vertex an arc, and the
  // second, given none, stays straight.
  const TPathChain p = BuildPath({{1, 2, 0.5f, 3, -2}, {4, 5}});
  const std::uint8_t* b = RecordPointer(f.Store(), p.head, false);
  const TEntityAddress next = GetAddress(b, 4);
  EXPECT_TRUE(IsNilAddress(GetAddress(b, 0)));
  EXPECT_TRUE(SameAddress(next, p.tail));
  EXPECT_TRUE(IsNilAddress(GetAddress(b, 8)));
  EXPECT_EQ(b[12], 1);  // an arc
  EXPECT_EQ(b[13], 0);
  EXPECT_EQ(GetI16(b, 14), -2);
  EXPECT_EQ(GetF32(b, 16), 0.5f);
  EXPECT_EQ(GetPoint(b, 20), (TVec3{1, 2, 3}));
  b = RecordPointer(f.Store(), p.tail, false);
  EXPECT_TRUE(SameAddress(GetAddress(b, 8), p.head));
  EXPECT_TRUE(IsNilAddress(GetAddress(b, 4)));
  EXPECT_EQ(b[12], 0);
}

TEST(PathChain, CopyAppendsEveryVertexWithItsTag) {
  TStoreFixture f;
  const TPathChain source = BuildPath({{0, 0, 0, 0, 7}, {1, 0, -0.25f}, {1, 1, 0, 0, 9}});
  TPathChain target = BuildPath({{-1, 0}});
  ASSERT_TRUE(CopyPathChain(source.head, source.tail, target.head, target.tail, f.Store(), f.Store()));
  EXPECT_EQ(PathXs(target), (std::vector<float>{-1, 0, 1, 1}));
  const std::vector<TPathCursor> v = testing::ReadPath(target.head);
  EXPECT_EQ(v[1].tag, 7);
  EXPECT_EQ(v[2].kind, kSegmentArc);
  EXPECT_EQ(v[2].bulge, -0.25f);
  EXPECT_EQ(v[3].tag, 9);
  TEntityAddress head, tail;
  EXPECT_TRUE(CopyPathChain(head, tail, head, tail, f.Store(), f.Store()));  // an empty source
  EXPECT_TRUE(IsNilAddress(head));
}

TEST(PathChain, FailuresLinkNothing) {
  TStoreFixture f;
  TPathChain p = BuildPath({{0, 0}, {1, 0}});
  // Inserting after a vertex that is not there: error 55, nothing allocated.
  const std::int32_t used = testing::UsedPieces(f.Store());
  TPathCursor c = NewVertex(9);
  // The address is a multiple of the 32-byte piece size but names no used slot, so the vertex to
  // insert after cannot be read.
  EXPECT_FALSE(InsertPathVertex(c, TEntityAddress{1, 32 * 100}, p.head, p.tail));
  EXPECT_EQ(testing::UsedPieces(f.Store()), used);
  EXPECT_EQ(f.Errors(), std::vector<int>{kPathErrorInsertAfter});
  TPathCursor none;
  EXPECT_FALSE(ReadPathVertexOrFail(none, TEntityAddress{}, p.head));
  EXPECT_EQ(f.Errors().back(), kPathErrorRead);
  // A full store.
  ASSERT_TRUE(testing::FillStore(f.Store()));
  testing::TDiskFull full;
  const TPathChain before = p;
  EXPECT_FALSE(AppendPathVertex(c, p.head, p.tail));
  EXPECT_FALSE(InsertPathVertex(c, p.head, p.head, p.tail));
  EXPECT_TRUE(SameAddress(p.head, before.head) && SameAddress(p.tail, before.tail));
  EXPECT_EQ(CountPathVertices(p.head), 2);
}

// A copy that runs out of room at its third vertex takes the two it made back: the destination's
// ends, its vertices and the store's used slots are as before, into an empty chain or onto one.
TEST(PathChain, AFailedCopyFreesWhatItAppended) {
  TStoreFixture f;
  const TPathChain source = BuildPath({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty);
    TPathChain target = empty ? TPathChain{} : BuildPath({{5, 5}});
    const TPathChain before = target;
    const std::int32_t used = testing::UsedPieces(f.Store());
    {
      // The inner block ends the shortage before the checks; slots still taken up by the filling
      // would otherwise enter the count compared with the earlier one.
      testing::TStoreFilledBut room(f.Store(), 2);
      testing::TDiskFull full;
      EXPECT_FALSE(CopyPathChain(source.head, source.tail, target.head, target.tail, f.Store(), f.Store()));
    }
    // Two empty ends are accepted by a condition of their own, so the check does not rest on what
    // SameAddress answers for nil addresses.
    EXPECT_TRUE(SameAddress(target.head, before.head) || (IsNilAddress(target.head) && IsNilAddress(before.head)));
    EXPECT_TRUE(SameAddress(target.tail, before.tail) || (IsNilAddress(target.tail) && IsNilAddress(before.tail)));
    EXPECT_EQ(testing::UsedPieces(f.Store()), used);
    EXPECT_EQ(PathXs(target), empty ? std::vector<float>{} : std::vector<float>{5});
    // The old tail must end the chain again; a next link left over would lead into a freed piece.
    if (!empty) EXPECT_TRUE(IsNilAddress(testing::ReadPath(target.head).back().next));
  }
}

// A damaged file whose links run round: every walk and the freeing end, and no freed piece is
// written or freed twice.
TEST(PathChain, WalksAndFreeingEndOnACycle) {
  TStoreFixture f;
  const std::int32_t before = testing::UsedPieces(f.Store());
  for (const bool selfLoop : {false, true}) {
    TPathChain p = BuildPath({{0, 0}, {1, 0}, {2, 0}});
    // The tail's next names the head (or, for the self loop, the head names itself).
    const TEntityAddress from = selfLoop ? p.head : p.tail;
    // Offset 4 is the next link. The previous links and the tail stay as built and no longer agree
    // with it.
    PutAddress(RecordPointer(f.Store(), from, true), 4, p.head);
    // The walk is bounded by the store's slot count, not by the chain's length, so the count may
    // exceed 3.
    EXPECT_GE(CountPathVertices(p.head), 3);
    TPathChain copy;
    EXPECT_FALSE(CopyPathChain(p.head, p.tail, copy.head, copy.tail, f.Store(), f.Store()));
    FreePathChain(f.Store(), copy.head, copy.tail);
    FreePathChain(f.Store(), p.head, p.tail);
    EXPECT_TRUE(IsNilAddress(p.head) && IsNilAddress(p.tail));
  }
  EXPECT_EQ(f.Errors(), std::vector<int>{});
  // The self loop cut off the other two vertices, which stay behind; everything else is free.
  EXPECT_EQ(testing::UsedPieces(f.Store()), before + 2);
}

}  // namespace
}  // namespace kv
