/*
 * Checks hole records through a drawing store: the bytes they are stored as, the refusal of bad
 * vertex counts, and the links left after adding, deleting and copying. Each test starts from a
 * fixture whose owner polygon is already stored, and works on the owner in memory, so the owner
 * must be written again before its stored form agrees. Holes are told apart by the x of their
 * first vertex. Tests that free records compare the used pieces with an expected count, so a
 * leaked piece shows up.
 */
#include "database/records/holes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/entity_io.h"
#include "database/store/record_chains.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

TEntityRecord Hole(int n, float x) {
  TEntityRecord h;
  h.npnts = static_cast<std::int16_t>(n);
  for (int i = 0; i < n; ++i) {
    // Every vertex differs in x, so a swapped or shifted vertex is noticed: Hole(3, 10) gives (10,
    // 0, 1), (11, 1, 1) and (12, 2, 1).
    h.poly[i] = {x + i, float(i % 5), 1};
    // Alternating flags show whether the two isln bytes of a piece are exchanged.
    h.isln[i] = i % 2 == 0;
  }
  return h;
}

class HoleTest : public ::testing::Test {
 protected:
  HoleTest() {
    owner = TDrawingFixture::Polygon(4, 0);
    owner.thick = {0, 0, 3};  // poly[0] is (0, 0, 0): an extrusion of 3 upwards
    // The owner needs an address before holes are added, because AddHoleRecord writes it back in
    // place.
    EXPECT_TRUE(AddEntity(owner, CurrentEntityStyle(), d.layers[0]));
    owner.color = 6;  // the holes take these, and the owner is written with its first hole
    owner.width = 2;
  }

  // The first vertex's x of every hole, walked forward and checked against the backward walk.
  std::vector<float> Chain() {
    std::vector<float> xs;
    ForEachHole(d.Store(), owner.firstHole, [&xs](const TEntityRecord& h) {
      xs.push_back(h.poly[0].x);
      return true;
    });
    std::vector<float> backward;
    // ForEachHole bounds its own walk; this one follows prev by hand and needs the limit of 50 to
    // end on damaged links.
    for (TEntityAddress at = owner.lastHole; !IsNilAddress(at) && backward.size() < 50;) {
      TEntityRecord h;
      if (!ReadHoleRecord(h, at, d.Store())) break;
      // Inserting at the front turns the tail-to-head walk into head-to-tail order, so the two
      // lists compare directly.
      backward.insert(backward.begin(), h.poly[0].x);
      at = h.prev;
    }
    EXPECT_EQ(xs, backward);
    return xs;
  }

  // Appends a hole of n vertices starting at x and returns its address; owner's chain ends move
  // along in memory.
  TEntityAddress Add(float x, int n = 3) {
    TEntityRecord h = Hole(n, x);
    EXPECT_TRUE(AddHoleRecord(owner, h));
    return h.addr;
  }

  TDrawingFixture d{1};
  TEntityRecord owner;
};

TEST_F(HoleTest, PieceCountsAndTheStoredLayout) {
  EXPECT_EQ(HolePieceCount(Hole(1, 0)), 4);
  EXPECT_EQ(HolePieceCount(Hole(36, 0)), 21);
  EXPECT_EQ(HolePieceCount(Hole(0, 0)), 3);
  TEntityRecord h = Hole(3, 10);
  // These two values are there to be overwritten: the hole must take the owner's drawing
  // attributes, as the factor check below shows.
  h.ovrshut = 0.5f;
  h.factor = 384;
  ASSERT_TRUE(AddHoleRecord(owner, h));
  std::vector<std::string> bytes;
  for (TEntityAddress at = h.addr; !IsNilAddress(at);) {
    const std::uint8_t* p = RecordPointer(d.Store(), at, false);
    bytes.emplace_back(reinterpret_cast<const char*>(p), kSlotSize);
    // Bytes 0-3 link the pieces of one record, unlike bytes 4-7 of its first piece, which name the
    // next hole.
    at = GetAddress(p, 0);
  }
  // Three vertices take 3 + 2 = 5 pieces.
  ASSERT_EQ(bytes.size(), 5u);
  const auto* p1 = reinterpret_cast<const std::uint8_t*>(bytes[0].data());
  const auto* p3 = reinterpret_cast<const std::uint8_t*>(bytes[2].data());
  const auto* p5 = reinterpret_cast<const std::uint8_t*>(bytes[4].data());
  EXPECT_EQ(p1[12], 28);
  EXPECT_EQ(p1[13], 6);  // the owner's colour and width
  EXPECT_EQ(p1[15], 2);
  EXPECT_EQ(GetF32(p1, 24), owner.factor);
  EXPECT_EQ(p3[8], 3);
  // The owner's extrusion is (0, 0, 3) - (0, 0, 0), so vertex 0 at (10, 0, 1) is carried to (10,
  // 0, 4).
  EXPECT_EQ(GetPoint(p3, 16), (TVec3{10, 0, 4}));  // carried by the owner's extrusion
  EXPECT_TRUE(IsNilAddress(GetAddress(p3, 12)) && IsNilAddress(GetAddress(p3, 28)));
  // The odd count's last piece: vertex 2 and, all the same, the unused vertex 3.
  EXPECT_EQ(GetPoint(p5, 4), (TVec3{12, 2, 1}));
  EXPECT_EQ(p5[28], 1);
  EXPECT_EQ(p5[29], 0);

  TEntityRecord back;
  ASSERT_TRUE(ReadHoleRecord(back, h.addr, d.Store()));
  EXPECT_EQ(back.type, TEntityType::hole3d);
  EXPECT_EQ(back.npnts, 3);
  EXPECT_EQ(back.poly[2], h.poly[2]);
  EXPECT_EQ(back.isln[0], true);
  EXPECT_EQ(back.isln[1], false);
  EXPECT_EQ(back.thick, h.thick);
  EXPECT_EQ(back.color, 6);
  // The owner was written back with its chain.
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, owner.addr));
  EXPECT_TRUE(SameAddress(stored.firstHole, h.addr) && SameAddress(stored.lastHole, h.addr));
  EXPECT_EQ(CountHoles(stored), 1);
}

// A damaged count byte may say up to 255 vertices; the record holds 36.
TEST_F(HoleTest, AStoredCountAbove36IsRefused) {
  const TEntityAddress at = Add(0, 36);
  TEntityAddress third = at;
  // Two links on from the first piece lies piece 3, whose byte 8 holds the vertex count.
  for (int i = 0; i < 2; ++i) third = GetAddress(RecordPointer(d.Store(), third, false), 0);
  // 37 is the first count refused and 255 the largest a byte can hold.
  for (const int count : {37, 200, 255}) {
    RecordPointer(d.Store(), third, true)[8] = static_cast<std::uint8_t>(count);
    TEntityRecord h;
    EXPECT_FALSE(ReadHoleRecord(h, at, d.Store())) << count;
  }
  // Starting from an empty list, the check below proves that error 63 is the only one reported.
  d.ClearErrors();
  TEntityRecord h;
  EXPECT_FALSE(ReadHoleRecordOrFail(h, at, d.Store()));
  EXPECT_EQ(d.Errors(), std::vector<int>{kHoleErrorRead});
  // Neither is a record of more than 36 vertices written.
  h = Hole(3, 0);
  // The count is raised only after the vertices are filled, since poly has room for 36.
  h.npnts = 40;
  TEntityAddress head, tail;
  EXPECT_FALSE(AllocHoleRecord(h, head, tail, d.Store()));
  EXPECT_TRUE(IsNilAddress(head));
}

TEST_F(HoleTest, DeletingLinksTheNeighboursAndTheOwnersEnds) {
  // The owner is stored by now, so its own pieces are in this count and must still be there at the
  // end.
  const std::int32_t before = testing::UsedPieces(d.Store());
  const TEntityAddress a = Add(1), b = Add(2), c = Add(3), e = Add(4);
  EXPECT_EQ(Chain(), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(CountHoles(owner), 4);
  for (const TEntityAddress at : {b, a, e}) {  // a middle, the head, the tail
    TEntityRecord h;
    // Each hole is read afresh, as an earlier deletion may have changed its links: once b is gone,
    // a's next is c.
    ASSERT_TRUE(ReadHoleRecord(h, at, d.Store()));
    DeleteHoleRecord(owner, h);
  }
  EXPECT_EQ(Chain(), (std::vector<float>{3}));
  TEntityRecord only;
  ASSERT_TRUE(ReadHoleRecord(only, c, d.Store()));
  // The last hole is head and tail at once, so both ends of the owner must become none.
  DeleteHoleRecord(owner, only);
  EXPECT_TRUE(IsNilAddress(owner.firstHole) && IsNilAddress(owner.lastHole));
  // DeleteHoleRecord leaves the stored owner alone, so its emptied chain ends are written here.
  ASSERT_TRUE(UpdateEntity(owner));
  EXPECT_EQ(testing::UsedPieces(d.Store()), before);
  EXPECT_EQ(d.Errors(), std::vector<int>{});
}

TEST_F(HoleTest, CopyingAndFreeingWithTheOwner) {
  // The used pieces without the owner's, since the owner is deleted too.
  const std::int32_t empty = testing::UsedPieces(d.Store()) - TEntityPieceCount(owner);
  Add(1, 1);
  Add(2, 36);
  TEntityRecord copy = TDrawingFixture::Polygon(3, 50);
  // The holes are copied before copy is stored, so AddEntity writes it with its chain ends already
  // set.
  ASSERT_TRUE(CopyHoleChain(owner.firstHole, copy.firstHole, copy.lastHole, d.Store(), d.Store()));
  ASSERT_TRUE(AddEntity(copy, CurrentEntityStyle(), d.layers[0]));
  EXPECT_EQ(CountHoles(copy), 2);
  TEntityRecord second;
  ASSERT_TRUE(ReadHoleRecord(second, copy.lastHole, d.Store()));
  EXPECT_EQ(second.npnts, 36);
  // Vertex 35 fills the second half of the last piece (k = 17); its value is (2 + 35, 35 % 5, 1) =
  // (37, 0, 1).
  EXPECT_EQ(second.poly[35], Hole(36, 2).poly[35]);
  // Deleting the owners frees their holes.
  ASSERT_TRUE(DeleteEntity(owner));
  ASSERT_TRUE(DeleteEntity(copy));
  EXPECT_EQ(testing::UsedPieces(d.Store()), empty);
}

TEST_F(HoleTest, ChainWalksEndOnACycle) {
  const std::int32_t before = testing::UsedPieces(d.Store());
  Add(1);
  Add(2);
  const TEntityAddress third = Add(3);
  // The tail names the head as its next.
  PutAddress(RecordPointer(d.Store(), third, true), 4, owner.firstHole);
  // On a cycle the count runs on to the walk limit, so only a lower bound can be expected.
  EXPECT_GE(CountHoles(owner), 3);
  TEntityRecord copy;
  EXPECT_FALSE(CopyHoleChain(owner.firstHole, copy.firstHole, copy.lastHole, d.Store(), d.Store()));
  // Frees whatever the refused copy may have appended, so that the piece count at the end can
  // match.
  DeleteHoleChain(copy);
  DeleteHoleChain(owner);
  EXPECT_TRUE(IsNilAddress(owner.firstHole) && IsNilAddress(owner.lastHole));
  ASSERT_TRUE(UpdateEntity(owner));
  EXPECT_EQ(testing::UsedPieces(d.Store()), before);
  EXPECT_EQ(d.Errors(), std::vector<int>{});
}

}  // namespace
}  // namespace kv
