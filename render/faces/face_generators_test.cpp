/*
 * Runs the plan face generators on small entities and checks the polygons they announce. The
 * generators get Record as their callback; it copies each polygon, moved by the matrix, into a
 * list shared by the tests, and the test then reads counts, points and edge flags from it. SetUp
 * empties that list, and a test that makes a second generator call empties it again itself. Arc
 * points and carcass pairs are checked directly on the returned vectors.
 */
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
  // An open chain counts its segments, not its points: the single line has n = 1 but two points to
  // copy. TFaceSink::Accept reads such chains the same way.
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
  // Along the lower edge from start to end, then back along the upper one; y is not compared.
  const TVec3 wall[] = {{0, 0, 2}, {4, 0, 2}, {4, 0, 5}, {0, 0, 5}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gRecorded[0].points[i].x, wall[i].x);
    EXPECT_EQ(gRecorded[0].points[i].z, wall[i].z);
    EXPECT_TRUE(gRecorded[0].flags[i]);
  }
  gRecorded.clear();
  // The line still has the heights 2 and 5, so the list is not empty for want of height.
  AuxiliaryLineFaces(ctx_, line, identity_, false, Record);
  EXPECT_TRUE(gRecorded.empty());
}

TEST_F(FaceGenerators, ArcPointsByStepCount) {
  // A quarter of 16 steps is 4 steps, and both end points are kept, which makes 5.
  EXPECT_EQ(ArcFacePoints(1, 0, M_PI / 2, 16, 0).size(), 5u);
  const auto end = ArcFacePoints(1, 0, M_PI / 2, 16, 0).back();
  EXPECT_NEAR(end.x, 0, 1e-6);
  EXPECT_NEAR(end.y, 1, 1e-6);
  // 100 steps would need 101 points; the cap of 36 is also the most a TFacePolygon can hold.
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
  // Equal heights leave no wall to raise. The line is closed, so its 16 points stand for 16
  // segments and the first is not repeated.
  circle.hite = 1;
  CircleArcFaces(ctx_, circle, identity_, false, Record);
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0].kind, 0);
  EXPECT_EQ(gRecorded[0].open, 0);
  EXPECT_EQ(gRecorded[0].n, 16);
}

TEST_F(FaceGenerators, ClosedPartialCylinderGetsCapsAndACut) {
  ctx_.fixedSegments = 1;
  // Four steps per circle is below the least count of 8 from SetUp: a count fixed by the context
  // is expected to stay as it is, so the half circle has two sides.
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
  // The cap has the half circle's points at 0, 90 and 180 degrees, without the centre.
  EXPECT_EQ(gRecorded[2].n, 3);
  EXPECT_EQ(gRecorded[4].n, 4);
}

TEST_F(FaceGenerators, AFilledArcIsOneFaceOfItsPoints) {
  ctx_.fixedSegments = 1;
  ctx_.curveSegs = 16;
  TEntityRecord arc;
  arc.type = TEntityType::arc3d;
  SetIdentity(arc.modmat);
  arc.rad = 1;
  arc.bang = 0;
  arc.eang = static_cast<float>(M_PI / 2);
  arc.clos = true;
  Arc3DFaces(ctx_, arc, identity_, false, Record);
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0].kind, 1);
  EXPECT_EQ(gRecorded[0].n, 5);
  // A full filled circle drops the point that closes it.
  gRecorded.clear();
  arc.eang = static_cast<float>(2 * M_PI);
  Arc3DFaces(ctx_, arc, identity_, false, Record);
  ASSERT_EQ(gRecorded.size(), 1u);
  EXPECT_EQ(gRecorded[0].n, 16);
}

// Each carcass kind's faces, s = (0, 0), a = (10, 0), b = (0, 4), c = (10, 4).
TEST_F(FaceGenerators, EachCarcassKindStandsItsFaces) {
  const TVec3 s{0, 0, 0}, a{10, 0, 0}, b{0, 4, 0}, c{10, 4, 0};
  // Finds a pair in either direction, to 1e-4 in x and y; z is ignored.
  auto has = [](const std::vector<TCarcassPair>& pairs, TVec3 p, TVec3 q) {
    auto same = [](TVec3 u, TVec3 v) { return std::fabs(u.x - v.x) < 1e-4 && std::fabs(u.y - v.y) < 1e-4; };
    for (const TCarcassPair& pair : pairs)
      if ((same(pair.p, p) && same(pair.q, q)) || (same(pair.p, q) && same(pair.q, p))) return true;
    return false;
  };
  // The lines s-c and a-b are sqrt(116) = 10.7703 long, so kind 7's offset of 1 moves an end by 10
  // / 10.7703 = 0.928477 in x and 4 / 10.7703 = 0.371391 in y.
  const double angle = M_PI / 2, offset = 1, width = 2;
  struct Case {
    std::int16_t kind;
    std::size_t count;
    TVec3 p, q;  // one face it must have
  } cases[] = {
      {1, 4, {0, 0, 0}, {0, 10, 0}},    // s-d: a - s turned a quarter toward b
      {2, 5, {10, 0, 0}, {10, 5, 0}},   // a-e: s - a turned toward b and halved
      {3, 4, {0, 2, 0}, {10, 2, 0}},    // between the middles of s-b and a-c
      {4, 4, {0, -2, 0}, {10, -2, 0}},  // d-e: away from b by the width
      {5, 3, {0, 0, 0}, {10, 4, 0}},    // s-c
      {6, 6, {5, 2, 0}, {10, 4, 0}},    // m-c, m where the diagonals cross
      {7, 4, {-0.928477f, -0.371391f, 0}, {10.928477f, -0.371391f, 0}}};  // d-e beyond s and a
  for (const Case& k : cases) {
    const std::vector<TCarcassPair> pairs = CarcassFacePairs(k.kind, s, a, b, c, width, angle, offset);
    EXPECT_EQ(pairs.size(), k.count) << k.kind;
    EXPECT_TRUE(has(pairs, k.p, k.q)) << k.kind;
  }
  // Without the angle and the offset the faces that need them are left out.
  EXPECT_EQ(CarcassFacePairs(1, s, a, b, c, width, std::nan(""), std::nan("")).size(), 3u);
  // Kind 1 loses one of its four pairs, kind 7 all of them.
  EXPECT_TRUE(CarcassFacePairs(7, s, a, b, c, width, std::nan(""), std::nan("")).empty());
  // An unknown kind gives an empty list.
  EXPECT_TRUE(CarcassFacePairs(9, s, a, b, c, width, angle, offset).empty());

  TEntityRecord carcass;
  carcass.type = TEntityType::rohbau;
  carcass.rbart = 5;
  carcass.rbFront1 = s;
  carcass.rbFront2 = a;
  carcass.rbBack1 = b;
  carcass.rbBack2 = c;
  carcass.base = 0;
  carcass.hite = 3;
  CarcassFaces(ctx_, carcass, identity_, false, Record);
  ASSERT_EQ(gRecorded.size(), 3u);
  // Point 2 of a wall is its end at the upper height, so the third pair must end at x = 10 and
  // reach z = 3.
  EXPECT_EQ(gRecorded[2].kind, 1);
  EXPECT_NEAR(gRecorded[2].points[2].x, 10, 1e-6);
  EXPECT_NEAR(gRecorded[2].points[2].z, 3, 1e-6);
}

}  // namespace
}  // namespace kv
