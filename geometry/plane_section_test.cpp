/*
 * Checks clipping, classifying, sectioning, chaining, stretching and vertex set comparison with
 * GoogleTest, mostly through small tables of cases. Many tests repeat their table for the sizes in
 * kTablePixelSizes, because the point tolerance follows the pixel size and some expectations
 * differ with it; a TPixelSizeScope has to be alive while the tested functions run. SectionClip
 * and ExpectSectionPoints carry the clipping checks. The last test uses random outlines and
 * compares areas instead of fixed points.
 */
#include "geometry/plane_section.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "geometry/testing/geometry_printers.h"
#include "geometry/testing/pixel_size.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using kv::testing::VecNear;

// Sets the pixel size for one case and restores it after.
constexpr TPlane kGround{0, 0, 1, 0};  // positive above z = 0

// An edge adds at most two points, its start and a crossing, so 72 places suffice for 36 vertices.
// The flags start false, so the check in the loop shows that the clip set them itself.
std::vector<TVec3> SectionClip(const std::vector<TVec3>& points, const TPlane& plane) {
  std::vector<TVec3> out(72);
  bool flags[72] = {};
  const int n = ClipPointsToPlane(points.data(), static_cast<int>(points.size()), plane, out.data(), flags, 72);
  for (int i = 0; i < n; ++i) EXPECT_TRUE(flags[i]) << "edge " << i << " not drawn";
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void ExpectSectionPoints(const std::vector<TVec3>& got, const std::vector<TVec3>& want) {
  // A fatal assertion here leaves just this helper, which is enough to keep the loop from indexing
  // past the end of got.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_THAT(got[i], VecNear(want[i], 1e-3f)) << "point " << i;
}

// Polygons in the x-z plane cut by the ground plane; the expectations hold at both pixel sizes
// unless the case gives one per size.
TEST(PlaneSection, ClipKeepsThePositiveSideVertexByVertex) {
  struct Case {
    std::string name;
    std::vector<TVec3> polygon;
    std::vector<TVec3> atPixel1, atPixel001;
  };
  // The expected crossings come from linear interpolation on z. In the third case the edge from
  // (30, 10) to (40, -20) in x and z reaches zero after a third of its length, at x = 100/3. In
  // the last one the apex at 0.5 has class 0 at pixel 1, and with two negative neighbours it
  // leaves nothing.
  const std::vector<Case> cases = {
      {"triangle with one vertex above",
       {{0, 0, -10}, {100, 0, -10}, {50, 0, 10}},
       {{75, 0, 0}, {50, 0, 10}, {25, 0, 0}},
       {{75, 0, 0}, {50, 0, 10}, {25, 0, 0}}},
      {"vertex on the plane next to a positive one survives as a crossing",
       {{0, 0, 0}, {10, 0, 10}, {20, 0, -10}, {-10, 0, -10}},
       {{0, 0, 0}, {10, 0, 10}, {15, 0, 0}},
       {{0, 0, 0}, {10, 0, 10}, {15, 0, 0}}},
      {"vertex on the plane between two negative ones is dropped",
       {{0, 0, 0}, {10, 0, -10}, {20, 0, -10}, {30, 0, 10}, {40, 0, -20}, {-10, 0, -20}},
       {{25, 0, 0}, {30, 0, 10}, {100.0f / 3, 0, 0}},
       {{25, 0, 0}, {30, 0, 10}, {100.0f / 3, 0, 0}}},
      {"wholly below", {{0, 0, -1}, {10, 0, -5}, {5, 0, -3}}, {}, {}},
      {"wholly above", {{0, 0, 3}, {10, 0, 5}, {5, 0, 9}},
       {{0, 0, 3}, {10, 0, 5}, {5, 0, 9}},
       {{0, 0, 3}, {10, 0, 5}, {5, 0, 9}}},
      // Half a unit above: on the plane while a pixel is a unit, above it at a hundredth.
      {"apex within the tolerance",
       {{0, 0, -10}, {100, 0, -10}, {50, 0, 0.5f}},
       {},
       {{100.0f - 50.0f * 10.0f / 10.5f, 0, 0}, {50, 0, 0.5f}, {50.0f * 10.0f / 10.5f, 0, 0}}},
  };
  for (float size : testing::kTablePixelSizes) {
    testing::TPixelSizeScope pixel(size);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " at pixel " + std::to_string(size));
      // The exact comparison picks the first column for size 1.0f; other sizes use the second.
      ExpectSectionPoints(SectionClip(c.polygon, kGround), size == 1.0f ? c.atPixel1 : c.atPixel001);
    }
  }
}

TEST(PlaneSection, ClassesOfAPointArray) {
  struct Case {
    std::vector<TVec3> points;
    int cls;
    bool above;
  };
  // One row for each possible answer. No pixel size is set, so the heights of 5 must lie outside
  // the tolerance in force.
  const Case cases[] = {
      {{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, 2, false},
      {{{0, 0, 0}, {10, 0, 5}, {0, 10, 0}}, 1, true},
      {{{0, 0, 0}, {10, 0, -5}, {0, 10, 0}}, -1, false},  // touching in one vertex, below otherwise
      {{{0, 0, 5}, {10, 0, -5}, {0, 10, 0}}, 0, true},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.points.size());
    EXPECT_EQ(ClassifyPointsPlane(c.points.data(), n, kGround), c.cls);
    EXPECT_EQ(AnyPointAbovePlane(c.points.data(), n, kGround), c.above);
  }
}

TEST(PlaneSection, CrossingsPairFromTheFarthestPoint) {
  // A U in plan cut by the vertical plane y = 5: the material lies between x 0..10 and 20..30.
  const TVec3 u[] = {{0, 0, 0}, {30, 0, 0}, {30, 10, 0}, {20, 10, 0}, {20, 2, 0}, {10, 2, 0}, {10, 10, 0}, {0, 10, 0}};
  const TPlane cut{0, 1, 0, -5};
  TSectionSegment segments[4];
  // The edges are crossed at x = 30, 20, 10 and 0. (30, 5) is farthest from the origin, so the
  // squared distances from it are 0, 100, 400 and 900, and the pairs are 30-20 and 10-0. The gap
  // 20-10 between the arms of the U is left out.
  const int n = AddPolygonSection(u, 8, cut, segments, 0, 4);
  ASSERT_EQ(n, 2);
  EXPECT_THAT(segments[0].start, VecNear(TVec3{30, 5, 0}, 1e-4f));
  EXPECT_THAT(segments[0].end, VecNear(TVec3{20, 5, 0}, 1e-4f));
  EXPECT_THAT(segments[1].start, VecNear(TVec3{10, 5, 0}, 1e-4f));
  EXPECT_THAT(segments[1].end, VecNear(TVec3{0, 5, 0}, 1e-4f));
  // Appends after what is there and stops at the capacity.
  EXPECT_EQ(AddPolygonSection(u, 8, cut, segments, 2, 3), 3);

  TVec3 points[] = {{10, 0, 0}, {40, 0, 0}, {20, 0, 0}, {30, 0, 0}};
  float keys[4];
  // x = 40 is farthest and becomes the start; the last point, x = 10, is 30 away, which makes its
  // key 900.
  SortCrossingPoints(points, 4, keys);
  EXPECT_EQ(points[0].x, 40);
  EXPECT_EQ(points[3].x, 10);
  EXPECT_FLOAT_EQ(keys[3], 900);
}

TEST(PlaneSection, PairingSkipsOddCountsAndShortPairs) {
  struct Case {
    std::string name;
    std::vector<TVec3> points;
    int atPixel1, atPixel001;
  };
  // The half-unit pair has a squared length of 0.25. That is below the squared tolerance of 1 at
  // pixel 1, so the pair is skipped there, while at the finer size it counts as a segment.
  const Case cases[] = {
      {"odd count", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, 0, 0},
      {"none", {}, 0, 0},
      {"two pairs", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}, 2, 2},
      {"a pair half a unit long", {{10, 0, 0}, {10.5f, 0, 0}}, 0, 1},
  };
  for (float size : testing::kTablePixelSizes) {
    testing::TPixelSizeScope pixel(size);
    for (const Case& c : cases) {
      TSectionSegment segments[4];
      EXPECT_EQ(PairCrossingPoints(c.points.data(), static_cast<int>(c.points.size()), segments, 0, 4),
                size == 1.0f ? c.atPixel1 : c.atPixel001)
          << c.name << " at pixel " << size;
    }
  }
}

TEST(PlaneSection, ChainsSegmentsIntoAnOutline) {
  struct Case {
    std::string name;
    std::vector<TSectionSegment> segments;
    int capacity;
    int count;
    bool closed;
  };
  const TVec3 a{0, 0, 0}, b{10, 0, 0}, c{10, 10, 0}, d{0, 10, 0};
  // In the square the first pass takes {c, b} backwards and adds c. The second adds d through {d,
  // c} and then closes through {a, d}, whose far end is the first point, so four points are
  // written and a is not repeated. With a capacity of 3 the list is full before d and the chain
  // stays open.
  const Case cases[] = {
      {"square in any order and direction", {{a, b}, {d, c}, {a, d}, {c, b}}, 500, 4, true},
      {"open chain", {{a, b}, {b, c}, {c, d}}, 500, 4, false},
      {"a segment and its reverse", {{a, b}, {b, a}}, 500, 2, false},
      {"full list", {{a, b}, {b, c}, {c, d}, {d, a}}, 3, 3, false},
  };
  for (float size : testing::kTablePixelSizes) {
    testing::TPixelSizeScope pixel(size);
    for (const Case& cs : cases) {
      TVec3 outline[500];
      // Starts true so that the open cases show the function resets it.
      bool closed = true;
      EXPECT_EQ(ChainSectionOutline(cs.segments.data(), static_cast<int>(cs.segments.size()), outline, cs.capacity,
                                    closed),
                cs.count)
          << cs.name;
      EXPECT_EQ(closed, cs.closed) << cs.name;
    }
  }
  // The ends are matched within the tolerance.
  testing::TPixelSizeScope pixel(1);
  // Gaps of 0.3 at b and 0.2 at a are below the tolerance of 1. The outline keeps the first
  // segment's own ends, so b stays at x = 10 and the last far end closes on a.
  const TSectionSegment near[] = {{a, b}, {{10.3f, 0, 0}, c}, {c, d}, {d, {0.2f, 0, 0}}};
  TVec3 outline[8];
  bool closed = false;
  EXPECT_EQ(ChainSectionOutline(near, 4, outline, 8, closed), 4);
  EXPECT_TRUE(closed);
}

TEST(PlaneSection, StretchMovesTheEdgeEndsAlongTheDirection) {
  for (float size : testing::kTablePixelSizes) {
    testing::TPixelSizeScope pixel(size);
    // Positive side x < 20; the quadrilateral lies wholly there and is stretched along +x.
    const TPlane wall{-1, 0, 0, 20};
    // Built anew for each size, since the stretch changes the points in place.
    TVec3 quad[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    TVec3 store[8];
    TMovedVertices moved{store, 0, 8};
    // The edge from corner 0 to 1 runs along +x and moves corner 1 from x = 10 to 110. The edge
    // from 2 to 3 runs the other way, so its start, corner 2, is the one that moves.
    EXPECT_TRUE(StretchQuadrilateral(quad, 4, wall, {1, 0, 0}, 100, moved));
    EXPECT_THAT(quad[1], VecNear(TVec3{110, 0, 0}, 1e-3f));
    EXPECT_THAT(quad[2], VecNear(TVec3{110, 10, 0}, 1e-3f));
    EXPECT_THAT(quad[0], VecNear(TVec3{0, 0, 0}, 0));
    ASSERT_EQ(moved.count, 2);
    // The store holds the positions from before the move, compared with tolerance 0.
    EXPECT_THAT(store[0], VecNear(TVec3{10, 0, 0}, 0));
    EXPECT_THAT(store[1], VecNear(TVec3{10, 10, 0}, 0));

    // Triangles are not stretched; an edge with an end on the plane stays.
    TVec3 triangle[] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    EXPECT_FALSE(StretchQuadrilateral(triangle, 3, wall, {1, 0, 0}, 100, moved));
    // Corners 1 and 2 lie on the wall, which rules out three of the edges. The remaining one, from
    // 3 to 0, is wholly positive but runs along y, across the direction.
    TVec3 touching[] = {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}};
    EXPECT_FALSE(StretchQuadrilateral(touching, 4, wall, {1, 0, 0}, 100, moved));
    // Still the two entries of the first stretch: the refused calls recorded nothing.
    EXPECT_EQ(moved.count, 2);
  }
}

TEST(PlaneSection, MovedVerticesAreRecordedOnceUpToTheCapacity) {
  testing::TPixelSizeScope pixel(1);  // a tenth of the tolerance: 0.1
  TVec3 store[3];
  TMovedVertices moved{store, 0, 3};
  // 0.05 is within 0.1 of the first point and is dropped. 0.5 and 5 fill the last two places, so 9
  // finds the list full.
  for (const TVec3& p : {TVec3{0, 0, 0}, TVec3{0.05f, 0, 0}, TVec3{0.5f, 0, 0}, TVec3{5, 0, 0}, TVec3{9, 0, 0}})
    RecordMovedVertex(moved, p);
  ASSERT_EQ(moved.count, 3);
  EXPECT_EQ(store[1].x, 0.5f);
  EXPECT_EQ(store[2].x, 5.0f);
}

TEST(PlaneSection, SameVertexSetNeedsEveryPointBothWays) {
  testing::TPixelSizeScope pixel(0.01f);
  const TVec3 set[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  // Another order and a repeated vertex: four points still match a set of three.
  const TVec3 reordered[] = {{10, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}};
  const TVec3 shifted[] = {{0, 0.5f, 0}, {10, 0.5f, 0}, {10, 10.5f, 0}};
  EXPECT_TRUE(SameVertexSet(reordered, 4, set, 3, 0.1f));
  EXPECT_FALSE(SameVertexSet(shifted, 3, set, 3, 0.1f));
  // Both vertices are found in the set, but its third member has no vertex, so it is the reverse
  // search that fails. The next check fails in the forward search.
  EXPECT_FALSE(SameVertexSet(set, 2, set, 3, 0.1f));
  EXPECT_FALSE(SameVertexSet(set, 3, set, 2, 0.1f));
}

// The shoelace sum over x and y, ignoring z, which suits outlines lying in plan. Taking the
// absolute value makes the result independent of the walking direction: a 4 by 3 rectangle sums to
// 24 or -24 and gives 12. An empty outline gives 0.
double SectionArea2D(const std::vector<TVec3>& p) {
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TVec3& a = p[i];
    const TVec3& b = p[(i + 1) % p.size()];
    twice += double(a.x) * b.y - double(b.x) * a.y;
  }
  return std::fabs(twice) / 2;
}

// A cut and the cut by the opposite plane share out the whole area: random star-shaped (often
// not convex) and convex outlines in plan, cut by random vertical planes.
TEST(PlaneSection, ACutAndItsOppositeSumToTheWhole) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> unit(0, 1);
  for (float size : testing::kTablePixelSizes) {
    testing::TPixelSizeScope pixel(size);
    const double tau = std::sqrt(PointToleranceSq());
    for (int round = 0; round < 300; ++round) {
      const int n = 3 + static_cast<int>(unit(random) * 30);
      const bool convex = round % 3 == 0;
      std::vector<TVec3> polygon;
      std::vector<float> angles;
      for (int i = 0; i < n; ++i) angles.push_back(unit(random) * 6.2831853f);
      // The vertices are then visited in order of their angle around the origin.
      std::sort(angles.begin(), angles.end());
      double perimeter = 0;
      for (int i = 0; i < n; ++i) {
        // A constant radius puts the vertices on a circle, which makes the outline convex; varying
        // radii from 200 to 1000 produce dents.
        const float r = convex ? 1000.0f : 200.0f + 800.0f * unit(random);
        polygon.push_back({r * std::cos(angles[i]), r * std::sin(angles[i]), 7});
      }
      for (int i = 0; i < n; ++i) {
        const TVec3& a = polygon[i];
        const TVec3& b = polygon[(i + 1) % n];
        perimeter += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
      }
      const float t = unit(random) * 6.2831853f;
      // Cosine and sine give the unit normal that classifying needs. The offset runs from -800 to
      // 800, so against radii up to 1000 some planes cut deep and others may miss the outline.
      const TPlane plane{std::cos(t), std::sin(t), 0, (unit(random) - 0.5f) * 1600};
      // Negating d along with the normal keeps the same plane and swaps its sides.
      const TPlane opposite{-plane.a, -plane.b, -plane.c, -plane.d};
      const std::vector<TVec3> before = polygon;
      const double whole = SectionArea2D(polygon);
      const std::vector<TVec3> one = SectionClip(polygon, plane);
      const std::vector<TVec3> other = SectionClip(polygon, opposite);
      // Fewer than three points means that nothing remains on that side, so it adds no area.
      const double parts = (one.size() >= 3 ? SectionArea2D(one) : 0) + (other.size() >= 3 ? SectionArea2D(other) : 0);
      // Vertices within tau count as lying on the plane, so the two parts may miss or share thin
      // strips along the outline; the bound allows a width of 2 tau over the perimeter, plus a
      // relative share for float rounding. For a full circle of radius 1000 at pixel 1 that is
      // about 12,600 of 3,140,000.
      ASSERT_NEAR(parts, whole, 2 * tau * perimeter + 1e-5 * whole) << "round " << round << " at pixel " << size;
      // The clip must leave its input untouched.
      for (int i = 0; i < n; ++i) ASSERT_EQ(polygon[i], before[i]);
    }
  }
}

}  // namespace
}  // namespace kv
