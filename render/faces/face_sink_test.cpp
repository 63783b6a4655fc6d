#include "render/faces/face_sink.h"

#include <gtest/gtest.h>

#include <cmath>

#include "database/testing/store_fixture.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

TEntityRecord Square(float x, float y, float size, std::int16_t kind) {
  TEntityRecord e;
  e.type = TEntityType::polygon;
  e.npnts = 4;
  e.poly[0] = TVec3{x, y, 0};
  e.poly[1] = TVec3{x + size, y, 0};
  e.poly[2] = TVec3{x + size, y + size, 0};
  e.poly[3] = TVec3{x, y + size, 0};
  for (int i = 0; i < 4; ++i) e.isln[i] = true;
  e.user0 = kind;
  return e;
}

class FaceSink : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_.Create(fixture_.Folder().Path("")));
    SetIdentity(identity_);
    entity_.addr = TEntityAddress{2, 5};
  }
  int Count(TEntityAddress head) {
    int n = 0;
    TFaceHeader h;
    while (!IsNilFaceAddress(head) && store_.ReadHeader(head, h)) {
      ++n;
      head = h.next;
    }
    return n;
  }
  testing::TStoreFixture fixture_;
  TFaceStore store_;
  TMat4 identity_;
  TEntityRecord entity_;
};

TEST_F(FaceSink, HolesBeforeTheirFaceBelongToIt) {
  TFaceSink sink(store_, TFaceSinkSettings{});
  sink.BeginFaceEntity(entity_, false);
  sink.Accept(Square(1, 1, 1, 2), identity_);
  sink.Accept(Square(3, 3, 1, 2), identity_);
  sink.Accept(Square(0, 0, 10, 1), identity_);
  sink.FinishFaceEntity();
  ASSERT_EQ(Count(store_.run.faceHeaders), 1);
  TFaceHeader header;
  ASSERT_TRUE(store_.ReadHeader(store_.run.faceHeaders, header));
  EXPECT_EQ(header.entity.block, 2);
  EXPECT_EQ(header.maxX, 10);
  TFacePolygon face, hole;
  ASSERT_TRUE(store_.ReadRecord(header.first, face));
  EXPECT_EQ(face.convex, 0);  // a face with holes is never taken as convex
  ASSERT_TRUE(store_.ReadHole(face.holes, hole));
  EXPECT_EQ(hole.vertices[0].x, 3);  // the last hole sent comes first
  ASSERT_TRUE(store_.ReadHole(hole.link, hole));
  EXPECT_EQ(hole.vertices[0].x, 1);
  EXPECT_TRUE(IsNilFaceAddress(hole.link));
  EXPECT_EQ(store_.run.records, 1);
}

TEST_F(FaceSink, FacesClippedAwayLeaveNoHeader) {
  TFaceSinkSettings settings;
  settings.clip = true;
  settings.tileMin = TVec3{0, 0, 0};
  settings.tileMax = TVec3{5, 5, 0};
  TFaceSink sink(store_, settings);
  sink.BeginFaceEntity(entity_, false);
  sink.Accept(Square(6, 6, 1, 1), identity_);
  sink.FinishFaceEntity();
  EXPECT_EQ(Count(store_.run.faceHeaders), 0);
  EXPECT_EQ(Count(store_.run.lineHeaders), 0);
  // An edge line half in the tile is cut to it.
  TEntityRecord line;
  line.npnts = 1;
  line.user1 = 1;
  line.poly[0] = TVec3{1, 1, 0};
  line.poly[1] = TVec3{9, 1, 0};
  sink.BeginFaceEntity(entity_, false);
  sink.Accept(line, identity_);
  sink.FinishFaceEntity();
  ASSERT_EQ(Count(store_.run.lineHeaders), 1);
  TFaceHeader header;
  store_.ReadHeader(store_.run.lineHeaders, header);
  TFacePolygon record;
  ASSERT_TRUE(store_.ReadRecord(header.first, record));
  EXPECT_EQ(record.vertices[1].x, 5);
}

TEST_F(FaceSink, EveryRefusedWriteReportsAFullStore) {
  struct Case {
    int limit;
  } cases[] = {{3}, {4}};  // a refused face record; a refused header after a stored face
  for (const Case& c : cases) {
    ASSERT_TRUE(store_.Clear());
    store_.run = TFaceRun{};
    store_.SetPieceLimit(c.limit);
    TFaceSink sink(store_, TFaceSinkSettings{});
    sink.BeginFaceEntity(entity_, false);
    sink.Accept(Square(0, 0, 1, 1), identity_);
    sink.FinishFaceEntity();
    EXPECT_TRUE(store_.run.stop) << c.limit;
    EXPECT_TRUE(store_.run.full) << c.limit;
  }
}

// The section box in the model cuts a face to its inside, the cut's new edges seen; an edge line
// is cut likewise, and what lies wholly outside is dropped.
TEST_F(FaceSink, TheSectionBoxCutsFacesAndEdgeLines) {
  TFaceSinkSettings settings;
  settings.sectionBox = true;
  settings.boxMin = TVec3{-1, -1, -1};
  settings.boxMax = TVec3{5, 5, 1};
  settings.viewMatrix = MakeTranslation(100, 0, 0);
  ASSERT_TRUE(InvertMatrix(settings.viewMatrix, settings.viewInverse));
  TFaceSink sink(store_, settings);
  TEntityRecord square = Square(0, 0, 10, 1);
  square.isln[3] = false;  // the left edge unseen
  sink.BeginFaceEntity(entity_, false);
  sink.Accept(square, settings.viewMatrix);
  sink.Accept(Square(20, 20, 1, 1), settings.viewMatrix);
  sink.FinishFaceEntity();
  TFaceHeader header;
  ASSERT_TRUE(store_.ReadHeader(store_.run.faceHeaders, header));
  TFacePolygon face;
  ASSERT_TRUE(store_.ReadRecord(header.first, face));
  EXPECT_TRUE(IsNilFaceAddress(face.link));  // the square outside is gone
  ASSERT_EQ(face.n, 4);
  EXPECT_FLOAT_EQ(face.min.x, 100);
  EXPECT_FLOAT_EQ(face.max.x, 105);
  EXPECT_FLOAT_EQ(face.max.y, 5);
  // From (0, 0): the bottom edge seen, the cut's two edges seen, the left edge still unseen.
  const std::uint8_t flags[4] = {1, 1, 1, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(face.flags[i], flags[i]) << i;

  TEntityRecord line;
  line.npnts = 1;
  line.user1 = 1;
  line.poly[0] = TVec3{-5, 2, 0};
  line.poly[1] = TVec3{9, 2, 0};
  sink.BeginFaceEntity(entity_, false);
  sink.Accept(line, settings.viewMatrix);
  sink.FinishFaceEntity();
  ASSERT_TRUE(store_.ReadHeader(store_.run.lineHeaders, header));
  TFacePolygon record;
  ASSERT_TRUE(store_.ReadRecord(header.first, record));
  EXPECT_FLOAT_EQ(record.vertices[0].x, 99);
  EXPECT_FLOAT_EQ(record.vertices[1].x, 105);
}

TEST(SectionBoxClip, ManyCutsBeyondTheMostPointsAreRefused) {
  // A 36-point star whose every spike crosses the box side adds a point per crossing.
  TVec3 points[kFaceMaxVertices];
  bool flags[kFaceMaxVertices];
  for (int i = 0; i < kFaceMaxVertices; ++i) {
    const double a = 2 * M_PI * i / kFaceMaxVertices;
    const double r = i % 2 == 0 ? 10 : 4;
    points[i] = TVec3{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0};
    flags[i] = true;
  }
  int n = kFaceMaxVertices;
  EXPECT_FALSE(ClipPolygonToSectionBox(points, flags, n, TVec3{-7, -7, -1}, TVec3{7, 7, 1}));
}

}  // namespace
}  // namespace kv
