/*
 * Checks the sub-contour chain in a drawing's record store: the stored bytes, linking and
 * unlinking, copying, and walks over a damaged chain. The fixture stores a closed 100 by 100
 * polyline, and Add hangs square voids on it. Counts of used pieces, taken before and after, show
 * whether records, paths and attributes were released. Each test ends by comparing the list of
 * reported errors.
 */
#include "database/records/sub_contours.h"

#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/measure.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/records/path_chains.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::TDrawingFixture;
using testing::TPathChain;

class SubContourTest : public ::testing::Test {
 protected:
  SubContourTest() {
    const TPathChain path = BuildPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    owner.type = TEntityType::polyline;
    owner.firstVertex = path.head;
    owner.lastVertex = path.tail;
    owner.pclos = true;
    owner.base = 3;
    owner.hite = 9;
    EXPECT_TRUE(AddEntity(owner, CurrentEntityStyle(), d.layers[0]));
  }

  // A void: a square of side `size` at x, with an attribute when asked.
  TEntityAddress Add(float x, float size = 1, bool attribute = false) {
    TEntityRecord sub;
    // This stores the record without a path; the vertex and attribute links set below reach the
    // store only through the WriteSubContour at the end.
    EXPECT_TRUE(AddSubContour(owner, sub));
    const TPathChain path = BuildPath({{x, 1}, {x + size, 1}, {x + size, 1 + size}, {x, 1 + size}});
    sub.firstVertex = path.head;
    sub.lastVertex = path.tail;
    if (attribute) {
      TAttributeRecord a;
      InitAttribute(a, kAttrInteger);
      a.name = "N";
      EXPECT_TRUE(AddAttribute(a, sub.attrHead, sub.attrTail));
    }
    EXPECT_TRUE(WriteSubContour(sub));
    return sub.addr;
  }

  // The first x of every outline from NextContourPath: the owner's first.
  std::vector<float> Outlines(const TEntityRecord& polyline) {
    std::vector<float> xs;
    TEntityAddress at = polyline.addr, head, tail;
    // NextContourPath does not count its steps, so the cap of 50 is what ends this walk on a
    // cyclic chain. A first vertex that cannot be read shows up as -1.
    while (xs.size() < 50 && NextContourPath(polyline, at, head, tail)) {
      TPathCursor c;
      xs.push_back(ReadPathVertex(c, head, head) ? c.pnt.x : -1);
    }
    return xs;
  }

  TDrawingFixture d{1};
  TEntityRecord owner;
};

TEST_F(SubContourTest, AddedFromTheOwnerAndStoredInThreePieces) {
  // Changed in memory only: MakeSubContour copies from the owner record it is handed, not from the
  // stored one.
  owner.color = 5;
  owner.linetype = 3;
  const TEntityAddress at = Add(10);
  // The first four bytes of a piece name the next one, so two steps lead to the third piece, whose
  // own link must be none.
  TEntityAddress second = GetAddress(RecordPointer(d.Store(), at, false), 0);
  TEntityAddress third = GetAddress(RecordPointer(d.Store(), second, false), 0);
  const std::uint8_t* p1 = RecordPointer(d.Store(), at, false);
  EXPECT_EQ(p1[12], 25);
  EXPECT_EQ(p1[13], 5);
  EXPECT_EQ(p1[14], 3);
  EXPECT_EQ(p1[17], 0);
  const std::uint8_t* p3 = RecordPointer(d.Store(), third, false);
  EXPECT_TRUE(IsNilAddress(GetAddress(p3, 0)));
  EXPECT_EQ(p3[12], 1);  // pclos
  EXPECT_EQ(GetF32(p3, 16), 3);
  EXPECT_EQ(GetF32(p3, 20), 9);
  EXPECT_TRUE(IsNilAddress(GetAddress(p3, 24)) && IsNilAddress(GetAddress(p3, 28)));
  // Bytes the layout does not name keep what the pieces held.
  RecordPointer(d.Store(), at, true)[18] = 0xAB;
  RecordPointer(d.Store(), second, true)[19] = 0xCD;
  TEntityRecord sub;
  ASSERT_TRUE(ReadSubContour(sub, at, d.Store()));
  sub.layer = owner.layer;  // never stored: a sub-contour has no layer
  ASSERT_TRUE(WriteSubContour(sub));
  EXPECT_EQ(RecordPointer(d.Store(), at, false)[18], 0xAB);
  EXPECT_EQ(RecordPointer(d.Store(), second, false)[19], 0xCD);
  TEntityRecord back;
  ASSERT_TRUE(ReadSubContour(back, at, d.Store()));
  EXPECT_TRUE(IsNilAddress(back.layer));
  EXPECT_EQ(back.type, TEntityType::polyline);
  EXPECT_TRUE(back.pclos && !back.Voids && !back.Cover);
  EXPECT_EQ(CountPathVertices(back.firstVertex), 4);
  // The owner was written back with its chain.
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, owner.addr));
  EXPECT_TRUE(SameAddress(stored.firstVoid, at) && SameAddress(stored.lastVoid, at));
  TEntityRecord none;
  EXPECT_FALSE(ReadSubContourOrFail(none, TEntityAddress{}, d.Store()));
  // Only the OrFail variant reports, so the single failed read gives exactly one error.
  EXPECT_EQ(d.Errors(), std::vector<int>{kSubContourErrorRead});
}

TEST_F(SubContourTest, OutlinesUnlinkingAndFreeing) {
  const std::int32_t before = testing::UsedPieces(d.Store());
  EXPECT_EQ(Outlines(owner), (std::vector<float>{0}));
  const TEntityAddress a = Add(10, 1, true), b = Add(20), c = Add(30);
  EXPECT_EQ(Outlines(owner), (std::vector<float>{0, 10, 20, 30}));
  float area = 0;
  ASSERT_TRUE(PolylineArea(owner, area, true));
  // The outline of 100 x 100 less three unit squares: 9997.
  EXPECT_EQ(area, 10000 - 3);
  // Each record is read just before it is unlinked. Unlinking b rewrites the next link of a, and a
  // copy of a read earlier would still name the freed b.
  for (const TEntityAddress at : {b, a}) {  // a middle, then the head
    TEntityRecord sub;
    ASSERT_TRUE(ReadSubContour(sub, at, d.Store()));
    ASSERT_TRUE(UnlinkSubContour(owner, sub));
  }
  EXPECT_EQ(Outlines(owner), (std::vector<float>{0, 30}));
  TEntityRecord last;
  ASSERT_TRUE(ReadSubContour(last, c, d.Store()));
  ASSERT_TRUE(UnlinkSubContour(owner, last));
  EXPECT_TRUE(IsNilAddress(owner.firstVoid) && IsNilAddress(owner.lastVoid));
  ASSERT_TRUE(UpdateEntity(owner));
  EXPECT_EQ(testing::UsedPieces(d.Store()), before);  // paths and the attribute went with them
  Add(40);
  Add(50, 1, true);
  FreeSubContours(owner);
  EXPECT_TRUE(IsNilAddress(owner.firstVoid) && IsNilAddress(owner.lastVoid));
  ASSERT_TRUE(UpdateEntity(owner));
  EXPECT_EQ(testing::UsedPieces(d.Store()), before);
  EXPECT_EQ(d.Errors(), std::vector<int>{});
}

TEST_F(SubContourTest, CopiesAndTheOwnersDeletion) {
  // Without the owner, its pieces and its vertices.
  const std::int32_t empty = testing::UsedPieces(d.Store()) - TEntityPieceCount(owner) - 4;
  Add(10, 2, true);
  Add(20, 3);
  TEntityRecord copy;
  copy.type = TEntityType::polyline;
  copy.pclos = true;
  const TPathChain outline = BuildPath({{0, 0}, {50, 0}, {50, 50}});
  copy.firstVertex = outline.head;
  copy.lastVertex = outline.tail;
  // The copies are chained to a record that is not stored yet; AddEntity then stores it with
  // firstVoid and lastVoid already set.
  ASSERT_TRUE(CopySubContours(owner.firstVoid, copy.firstVoid, copy.lastVoid, d.Store(), d.Store()));
  ASSERT_TRUE(AddEntity(copy, CurrentEntityStyle(), d.layers[0]));
  EXPECT_EQ(Outlines(copy), (std::vector<float>{0, 10, 20}));
  TEntityRecord first;
  ASSERT_TRUE(ReadSubContour(first, copy.firstVoid, d.Store()));
  TAttributeRecord a;
  EXPECT_TRUE(FindAttribute(first.attrHead, "N", a));
  float area = 0;
  ASSERT_TRUE(PolylineArea(copy, area, true));
  // The triangle has 50 x 50 / 2 = 1250; the copied squares of side 2 and 3 leave 1237.
  EXPECT_EQ(area, 1250 - 4 - 9);
  ASSERT_TRUE(DeleteEntity(owner));
  ASSERT_TRUE(DeleteEntity(copy));
  // Deleting a polyline has to free its voids as well: a piece left over from either chain would
  // show in this count.
  EXPECT_EQ(testing::UsedPieces(d.Store()), empty);
  EXPECT_EQ(d.Errors(), std::vector<int>{});
}

TEST_F(SubContourTest, ChainWalksEndOnACycle) {
  const std::int32_t before = testing::UsedPieces(d.Store());
  Add(10);
  Add(20);
  const TEntityAddress last = Add(30);
  // Bytes 4 to 7 of the first piece hold next, so the chain now runs 10, 20, 30, 10 and on without
  // an end.
  PutAddress(RecordPointer(d.Store(), last, true), 4, owner.firstVoid);  // the tail names the head
  float area = 0, length = 0;
  EXPECT_TRUE(PolylineArea(owner, area, true));
  EXPECT_TRUE(PolylineLength(owner, length, true));
  // The owner's outline and the three voids are the least that must appear before the walk is cut
  // off.
  EXPECT_GE(Outlines(owner).size(), 4u);
  TEntityRecord copy;
  copy.type = TEntityType::polyline;
  EXPECT_FALSE(CopySubContours(owner.firstVoid, copy.firstVoid, copy.lastVoid, d.Store(), d.Store()));
  // The failed copy leaves the sub-contours it had already appended in the chain, so they must be
  // freed for the final count to match.
  FreeSubContours(copy);
  // After three passes firstVoid names the first record again. Its pieces are no longer used
  // slots, so the read fails and the loop ends.
  FreeSubContours(owner);
  ASSERT_TRUE(UpdateEntity(owner));
  EXPECT_EQ(testing::UsedPieces(d.Store()), before);
  EXPECT_EQ(d.Errors(), std::vector<int>{});
}

}  // namespace
}  // namespace kv
