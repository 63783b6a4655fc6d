/*
 * Checks the face store on real files: the byte layout of a face record, the life of the temporary
 * file, and refusal at the piece limit. The layout test reads raw pieces at literal offsets before
 * it uses ReadRecord, so a matching mistake in writer and reader would still show. Each test
 * builds its own fixture and store, and the tests share only the sample polygon.
 */
#include "render/faces/face_store.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "database/store/record_store.h"
#include "database/store/stored_bytes.h"
#include "database/testing/store_fixture.h"
#include "render/faces/face_sink.h"

namespace kv {
namespace {

// Five vertices, so the last vertex piece is half empty. The flags alternate 0, 1, 0, 1, 0, which
// shows a swapped pair, and the points all satisfy the plane z - 1 = 0.
TFacePolygon Pentagon() {
  TFacePolygon f;
  f.n = 5;
  f.p = 3;
  f.convex = 1;
  f.orientation = 1;
  const TVec3 v[] = {{0, 0, 1}, {4, 0, 1}, {5, 3, 1}, {2, 5, 1}, {-1, 3, 1}};
  for (int i = 0; i < 5; ++i) {
    f.vertices[i] = v[i];
    f.flags[i] = static_cast<std::uint8_t>(i % 2);
  }
  f.min = TVec3{-1, 0, 1};
  f.max = TVec3{5, 5, 1};
  f.plane = TPlane{0, 0, 1, -1};
  f.source = TEntityAddress{3, 7};
  return f;
}

TEST(FaceStore, FaceRecordPiecesByteForByte) {
  testing::TStoreFixture fixture;
  TFaceStore store;
  ASSERT_TRUE(store.Create(fixture.Folder().Path("")));
  TEntityAddress head = NilAddress();
  ASSERT_TRUE(store.StoreFaceRecord(head, Pentagon(), NilAddress()));
  // The count is (5 + 1) / 2 = 3 plus 2.
  EXPECT_EQ(store.PiecesUsed(), 5);  // 3 vertex pieces and two of its own

  const std::uint8_t* p = RecordPointer(store.Store(), head, false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GetAddress(p, 0).block, -1);  // the list's end
  EXPECT_EQ(GetAddress(p, 8).block, -1);  // no holes
  EXPECT_EQ(GetF32(p, 12), -1);
  EXPECT_EQ(GetF32(p, 16), 5);
  EXPECT_EQ(GetU8(p, 28), 2);
  EXPECT_EQ(GetU8(p, 29), 5);
  EXPECT_EQ(GetU8(p, 30), 3);
  EXPECT_EQ(GetU8(p, 31), 1);
  const TEntityAddress second = GetAddress(p, 4);
  p = RecordPointer(store.Store(), second, false);
  EXPECT_EQ(GetF32(p, 12), 1);  // plane c
  EXPECT_EQ(GetI16(p, 20), 1);
  EXPECT_EQ(GetAddress(p, 24).block, 3);
  EXPECT_EQ(GetAddress(p, 24).offset, 7);
  TEntityAddress piece = GetAddress(p, 0);
  for (int k = 0; k < 3; ++k) {
    p = RecordPointer(store.Store(), piece, false);
    ASSERT_NE(p, nullptr);
    if (k < 2) {
      // Byte 16 is the second point of a piece: vertex 1 in the first piece and vertex 3 in the
      // second.
      EXPECT_EQ(GetPoint(p, 16).x, Pentagon().vertices[2 * k + 1].x);
      EXPECT_EQ(GetU8(p, 29), (2 * k + 1) % 2);
    } else {
      // The sixth slot of an odd count: (0, 0, 0) with flag 0.
      EXPECT_EQ(GetPoint(p, 4).y, 3);
      EXPECT_EQ(GetPoint(p, 16).x, 0);
      EXPECT_EQ(GetPoint(p, 16).y, 0);
      EXPECT_EQ(GetPoint(p, 16).z, 0);
      EXPECT_EQ(GetU8(p, 29), 0);
    }
    piece = GetAddress(p, 0);
  }
  // The last vertex piece ends the chain and does not run on into another record.
  EXPECT_EQ(piece.block, -1);

  TFacePolygon back;
  ASSERT_TRUE(store.ReadRecord(head, back));
  EXPECT_EQ(back.n, 5);
  EXPECT_EQ(back.vertices[3].y, 5);
  EXPECT_EQ(back.flags[3], 1);
  EXPECT_EQ(back.vertices[5].x, 0);
}

TEST(FaceStore, UniqueFileGoneOnEveryWayOut) {
  testing::TStoreFixture fixture;
  std::string first, second;
  {
    TFaceStore a, b;
    ASSERT_TRUE(a.Create(fixture.Folder().Path("")));
    ASSERT_TRUE(b.Create(fixture.Folder().Path("")));
    first = a.FileName();
    second = b.FileName();
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::exists(first));
    ASSERT_TRUE(a.Clear());
    EXPECT_FALSE(std::filesystem::exists(first));
    // Clear moved the store to a new file, so the check after the block has to look for the new
    // name.
    first = a.FileName();
    try {
      throw 1;
    } catch (int) {
    }
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  // A folder that cannot hold it: refused, nothing left open.
  TFaceStore c;
  EXPECT_FALSE(c.Create(fixture.Folder().Path("missing/deeper")));
  EXPECT_FALSE(c.IsOpen());
}

TEST(FaceStore, RefusedWritesLeaveNothingAllocated) {
  testing::TStoreFixture fixture;
  TFaceStore store;
  ASSERT_TRUE(store.Create(fixture.Folder().Path("")));
  // One piece short of the five a pentagon needs.
  store.SetPieceLimit(4);
  TEntityAddress head = NilAddress();
  EXPECT_FALSE(store.StoreFaceRecord(head, Pentagon(), NilAddress()));
  EXPECT_EQ(store.PiecesUsed(), 0);
  // The head still marks an empty list, so the refused face was never linked in.
  EXPECT_EQ(head.block, -1);
  // The refusal does not close the store: a line needs one piece and still fits under the limit.
  EXPECT_TRUE(store.StoreLineRecord(head, {0, 0, 0}, {1, 1, 1}));
  EXPECT_EQ(store.PiecesUsed(), 1);
}

}  // namespace
}  // namespace kv
