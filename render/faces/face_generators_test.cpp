#include "render/faces/face_generators.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "database/access/display_context.h"
#include "database/drawing/view_state.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

struct TRecorded {
  std::int16_t kind, open, n;
  std::vector<TVec3> points;
  std::vector<bool> flags;
};
std::vector<TRecorded> gRecorded;

void Record(TDisplayContext&, const TEntityRecord& face, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
            const TMat4& matrix) {
  TRecorded r{face.user0, face.user1, face.npnts, {}, {}};
  const int points = face.user0 == 0 && face.user1 == 1 ? face.npnts + 1 : face.npnts;
  for (int i = 0; i < points; ++i) {
    r.points.push_back(TransformPoint(face.poly[i], matrix));
    r.flags.push_back(face.isln[i]);
  }
  gRecorded.push_back(r);
}

class FaceGenerators : public ::testing::Test {
 protected:
  void SetUp() override {
    gRecorded.clear();
    SetIdentity(identity_);
    ViewState().SetMinCurveDivision(8);
  }
  testing::FreshContext fresh_;
  TDisplayContext ctx_;
  TMat4 identity_;
};

TEST_F(FaceGenerators, LinesBecomeEdgesOrWalls) {
  TEntityRecord line;
  line.type = TEntityType::line;
  line.pt1 = TVec3{0, 0, 2};
  line.pt2 = TVec3{4, 0, 2};
  LineFaces(ctx_, line, identity_, false, Record);
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0].kind, 0);
  EXPECT_EQ(gRecorded[0].open, 1);
  EXPECT_EQ(gRecorded[0].n, 1);
  EXPECT_EQ(gRecorded[0].points[1].x, 4);

  gRecorded.clear();
  line.pt2.z = 5;
  LineFaces(ctx_, line, identity_, false, Record);
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0].kind, 1);
  ASSERT_EQ(gRecorded[0].n, 4);
  const TVec3 wall[] = {{0, 0, 2}, {4, 0, 2}, {4, 0, 5}, {0, 0, 5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gRecorded[0].points[i].x, wall[i].x);
    EXPECT_EQ(gRecorded[0].points[i].z, wall[i].z);
    EXPECT_TRUE(gRecorded[0].flags[i]);
  }
  gRecorded.clear();
  AuxiliaryLineFaces(ctx_, line, identity_, false, Record);
  EXPECT_TRUE(gRecorded.empty());
}

TEST_F(FaceGenerators, ArcPointsByStepCount) {
  EXPECT_EQ(ArcFacePoints(1, 0, M_PI / 2, 16, 0).size(), 5u);
  const auto end = ArcFacePoints(1, 0, M_PI / 2, 16, 0).back();
  EXPECT_NEAR(end.x, 0, 1e-6);
  EXPECT_NEAR(end.y, 1, 1e-6);
  EXPECT_EQ(ArcFacePoints(1, 0, 2 * M_PI, 100, 0).size(), 36u);
  // Counts 0 and -5 take the view's least count (8 here): a full circle in 8 steps.
  for (int count : {0, -5}) {
    const auto points = ArcFacePoints(1, 0, 2 * M_PI, count, 0);
    EXPECT_EQ(points.size(), 9u) << count;
    for (const TVec3& p : points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << count;
  }
}

TEST_F(FaceGenerators, CircleWithTwoHeightsIsASideFacePerStep) {
  ctx_.fixedSegments = 1;
  ctx_.curveSegs = 16;
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Center = TVec3{10, 0, 0};
  circle.Radius = 2;
  circle.base = 1;
  circle.hite = 3;
  CircleArcFaces(ctx_, circle, identity_, false, Record);
  ASSERT_EQ(gRecorded.size(), 16u);  // no closing face
  for (const TRecorded& r : gRecorded) {
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.n, 4);
    EXPECT_NEAR(r.points[0].z, 1, 1e-6);
    EXPECT_NEAR(r.points[2].z, 3, 1e-6);
    EXPECT_EQ(r.flags, (std::vector<bool>{true, false, true, true}));
  }
  EXPECT_NEAR(gRecorded[0].points[0].x, 12, 1e-5);
  // Without heights: one closed edge line of the 16 points.
  gRecorded.clear();
  circle.hite = 1;
  CircleArcFaces(ctx_, circle, identity_, false, Record);
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0].kind, 0);
  EXPECT_EQ(gRecorded[0].open, 0);
  EXPECT_EQ(gRecorded[0].n, 16);
}

TEST_F(FaceGenerators, ClosedPartialCylinderGetsCapsAndACut) {
  ctx_.fixedSegments = 1;
  ctx_.curveSegs = 4;
  TEntityRecord cylinder;
  cylinder.type = TEntityType::cylin3d;
  SetIdentity(cylinder.modmat);
  cylinder.rad = 1;
  cylinder.bang = 0;
  cylinder.eang = static_cast<float>(M_PI);
  cylinder.cylLen = 2;
  cylinder.clos = true;
  CylinderFaces(ctx_, cylinder, identity_, false, Record);
  // Two sides, two caps, the closing face.
  ASSERT_EQ(gRecorded.size(), 5u);
  EXPECT_EQ(gRecorded[2].n, 3);
  EXPECT_EQ(gRecorded[4].n, 4);
}

}  // namespace
}  // namespace kv
