#include "render/faces/face_polygon.h"

#include <cmath>
#include <gtest/gtest.h>

#include "geometry/matrices.h"

namespace kv {
namespace {

TEntityRecord Polygon(std::initializer_list<TVec3> points, std::initializer_list<bool> flags = {}) {
  TEntityRecord e;
  e.type = TEntityType::polygon;
  int i = 0;
  for (const TVec3& p : points) e.poly[i++] = p;
  e.npnts = static_cast<std::int16_t>(i);
  i = 0;
  for (bool f : flags) e.isln[i++] = f;
  if (flags.size() == 0)
    for (int k = 0; k < e.npnts; ++k) e.isln[k] = true;
  return e;
}

TFaceProjection ParallelProjection() {
  TFaceProjection p;
  SetIdentity(p.matrix);
  return p;
}

TEST(FacePolygon, ClockwiseQuadTurnsCounterClockwiseWithItsFlags) {
  // Clockwise; only the edge from (10, 10) to (10, 0) is seen.
  const TEntityRecord e = Polygon({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}}, {false, false, true, false});
  TFacePolygon face;
  ASSERT_TRUE(BuildFacePolygon(ParallelProjection(), face, e));
  EXPECT_EQ(face.orientation, 1);
  EXPECT_EQ(face.convex, 1);
  EXPECT_EQ(face.n, 4);
  EXPECT_EQ(face.p, 2);
  // Counter-clockwise from the lowest, leftmost vertex.
  const TVec3 expected[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(face.vertices[i].x, expected[i].x) << i;
    EXPECT_EQ(face.vertices[i].y, expected[i].y) << i;
  }
  // The seen edge is now (10, 0) -> (10, 10), leaving vertex 2.
  const std::uint8_t flags[] = {0, 1, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(face.flags[i], flags[i]) << i;
  EXPECT_NEAR(face.plane.c, 1, 1e-6);
  EXPECT_NEAR(face.plane.d, 0, 1e-6);
  EXPECT_EQ(face.min.x, 0);
  EXPECT_EQ(face.max.y, 10);
}

TEST(FacePolygon, FlatTriangleIsEdgeOnAndConvex) {
  // Seen edge-on in the view: a wall along x.
  const TEntityRecord e = Polygon({{0, 0, 0}, {10, 0, 0}, {10, 0, 5}});
  TFacePolygon face;
  ASSERT_TRUE(BuildFacePolygon(ParallelProjection(), face, e));
  EXPECT_EQ(face.orientation, 0);
  EXPECT_EQ(face.convex, 1);
}

TEST(FacePolygon, ConcaveAndRefusedPolygons) {
  TFacePolygon face;
  ASSERT_TRUE(BuildFacePolygon(ParallelProjection(), face,
                               Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {5, 2, 0}, {0, 10, 0}})));
  EXPECT_EQ(face.convex, 0);
  EXPECT_EQ(face.p, 3);
  EXPECT_EQ(face.vertices[5].x, 0);
  EXPECT_EQ(face.flags[5], 0);
  EXPECT_FALSE(BuildFacePolygon(ParallelProjection(), face, Polygon({{0, 0, 0}, {1, 0, 0}})));
  EXPECT_FALSE(BuildFacePolygon(ParallelProjection(), face, Polygon({{0, 0, 0}, {1, NAN, 0}, {1, 1, 0}})));
}

TEST(FacePolygon, NearPlaneCutRefusesA37thPoint) {
  // A 36-gon whose every edge crosses the near plane twice over cannot keep 36 points.
  TFaceProjection projection;
  SetIdentity(projection.matrix);
  projection.perspective = true;
  projection.nearDistance = 1;
  TEntityRecord e;
  e.type = TEntityType::polygon;
  e.npnts = 36;
  for (int i = 0; i < 36; ++i) {
    const double a = i * 6.283185307179586 / 36;
    // Alternating in front of and behind the near plane z = -1.
    e.poly[i] = TVec3{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), i % 2 ? 0.0f : -5.0f};
    e.isln[i] = true;
  }
  TFacePolygon face;
  EXPECT_FALSE(BuildFacePolygon(projection, face, e));
  // All in front: kept as it is.
  for (int i = 0; i < 36; ++i) e.poly[i].z = -5;
  EXPECT_TRUE(BuildFacePolygon(projection, face, e));
  EXPECT_EQ(face.n, 36);
}

}  // namespace
}  // namespace kv
