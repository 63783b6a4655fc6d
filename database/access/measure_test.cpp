/*
 * Checks the measuring functions against results worked out by hand and, for random arc outlines,
 * against a fine polygon integrated in double precision. Each test opens a TDrawingFixture before
 * it builds anything, because paths are walked in the drawing's store when no other is given.
 * Point lists become vertex chains through BuildPath; a chain is then measured by its head, or set
 * into a polyline record whose voids hang on it as sub-contours. Outlines are run in both
 * directions to tell the signed results from those that ignore direction.
 */
#include "database/access/measure.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/holes.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "geometry/constants.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::TDrawingFixture;
using testing::TPathChain;
using testing::TPathPoint;

// Only fills a record around the path's two ends and stores nothing, which is enough for the open
// polyline; StoredPolyline adds the record to the drawing so that it can own voids.
TEntityRecord PolylineOf(const TPathChain& path, bool closed) {
  TEntityRecord r;
  r.type = TEntityType::polyline;
  r.firstVertex = path.head;
  r.lastVertex = path.tail;
  r.pclos = closed;
  return r;
}

std::vector<TPathPoint> Reversed(std::vector<TPathPoint> points) {
  // The same outline run the other way: vertex order reversed, each bulge moved to the vertex
  // that now begins its segment and negated.
  const std::size_t n = points.size();
  std::vector<TPathPoint> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = points[n - 1 - i];
    // A bulge belongs to the vertex that begins its segment. With n = 4, out[0] is points[3] and
    // now runs to points[2], so it takes the bulge of points[2]: (8 - 2 - 0) % 4 = 2. Starting
    // from 2 * n keeps the unsigned index from wrapping below zero at the last i.
    out[i].bulge = -points[(2 * n - 2 - i) % n].bulge;
  }
  return out;
}

// A stored polyline with the outline and voids.
TEntityRecord StoredPolyline(TDrawingFixture& d, const std::vector<TPathPoint>& outline,
                             const std::vector<std::vector<TPathPoint>>& voids) {
  TEntityRecord r = PolylineOf(BuildPath(outline), true);
  // Base and height differ by 5, the factor between area and volume in the checks.
  r.base = 2;
  r.hite = 7;
  // The outline is stored before any void, since each sub-contour is added to an existing
  // polyline.
  EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
  for (const auto& v : voids) {
    TEntityRecord sub;
    EXPECT_TRUE(AddSubContour(r, sub));
    const TPathChain path = BuildPath(v);
    // The path ends are set in the local copy only, so the sub-contour has to be written back
    // before a measure can find the void's path.
    sub.firstVertex = path.head;
    sub.lastVertex = path.tail;
    EXPECT_TRUE(WriteSubContour(sub));
  }
  return r;
}

const std::vector<TPathPoint> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<TPathPoint> kVoid = {{2, 2}, {6, 2}, {6, 7}, {2, 7}};  // 20

TEST(Measure, AreasAndLengthsOfPaths) {
  TDrawingFixture d(1);
  // A bulge is the tangent of a quarter of the sweep: 1 is a half circle, tan(pi / 8) a quarter
  // circle. From (0, 0) to (2, 0) a bulge of 1 has radius 1, so the area is pi / 2 and the length
  // pi plus the closing chord of 2.
  const struct {
    const char* name;
    std::vector<TPathPoint> points;
    float area, length;
  } cases[] = {
      {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 4},
      {"unit square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, -1, 4},
      {"half circle counter-clockwise", {{0, 0, 1}, {2, 0}}, Pi / 2, Pi + 2},
      {"half circle clockwise", {{0, 0, -1}, {2, 0}}, -Pi / 2, Pi + 2},
      {"full circle of two halves", {{0, 0, 1}, {2, 0, 1}}, Pi, TwoPi},
      // A quarter circle of radius 10 / sqrt 2 bulging out of the first side.
      {"square with a bulged side", {{0, 0, std::tan(Pi / 8)}, {10, 0}, {10, 10}, {0, 10}},
       100 + 25 * (HalfPi - 1), 30 + 10 / std::sqrt(2.0f) * HalfPi},
  };
  for (const auto& c : cases) {
    const TPathChain path = BuildPath(c.points);
    float area = 0, length = 0;
    PathArea(path.head, area);
    PathLength(path.head, length);
    EXPECT_NEAR(area, c.area, 1e-4f) << c.name;
    EXPECT_NEAR(length, c.length, 1e-4f) << c.name;
  }
  // One segment of the half circle: pi long.
  TPathCursor arc;
  ASSERT_TRUE(ReadPathVertex(arc, BuildPath({{0, 0, 1}, {2, 0}}).head, TEntityAddress{}));
  float length = 0;
  PathSegmentLength(arc, length);
  EXPECT_NEAR(length, Pi, 1e-6f);
}

TEST(Measure, PolylinesWithVoids) {
  TDrawingFixture d(1);
  const struct {
    const char* name;
    std::vector<TPathPoint> outline;
    float withVoids, without;
  } cases[] = {
      {"counter-clockwise", kSquare, 80, 100},
      {"clockwise", Reversed(kSquare), -80, -100},
  };
  for (const auto& c : cases) {
    const TEntityRecord r = StoredPolyline(d, c.outline, {kVoid});
    float area = 0, length = 0, volume = 0;
    ASSERT_TRUE(PolylineArea(r, area, true)) << c.name;
    // The void runs counter-clockwise in both cases, so -80 for the clockwise outline shows that
    // the void reduces the size of the area whatever the two directions are: -(100 - 20).
    EXPECT_FLOAT_EQ(area, c.withVoids) << c.name;
    ASSERT_TRUE(PolylineArea(r, area, false));
    EXPECT_FLOAT_EQ(area, c.without) << c.name;
    ASSERT_TRUE(PolylineLength(r, length, true));
    // Length and volume carry no direction: 40 for the outline plus 2 x (4 + 5) for the void, and
    // a positive 400 for either outline.
    EXPECT_FLOAT_EQ(length, 40 + 18) << c.name;
    ASSERT_TRUE(PolylineVolume(r, volume, true));
    EXPECT_FLOAT_EQ(volume, 80 * 5) << c.name;
  }
  // An open polyline has a length without its closing segment, and no area.
  TEntityRecord open = PolylineOf(BuildPath(kSquare), false);
  // Starts away from 0 so that the check below proves the refused call cleared its output.
  float value = 5;
  EXPECT_FALSE(PolylineArea(open, value, true));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(PolylineLength(open, value, true));
  EXPECT_FLOAT_EQ(value, 30);
  open.type = TEntityType::polygon;
  EXPECT_FALSE(PolylineLength(open, value, false));
  EXPECT_FALSE(PolylineVolume(open, value, false));
  EXPECT_EQ(value, 0);
}

TEST(Measure, CentroidsPlaneIntegralsAndRanges) {
  TDrawingFixture d(1);
  const TPathChain square = BuildPath(kSquare);
  const TPathChain hole = BuildPath({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
  float area = 0;
  TVec3 centroid, moments;
  // Here first outweighs add: the sums start from this path although add is false. Area and
  // moments then carry the running sums from call to call and must be passed on unchanged.
  PathCentroid(square.head, area, false, true, centroid, moments);
  EXPECT_EQ(area, 100);
  EXPECT_EQ(centroid, (TVec3{5, 5, 0}));
  PathCentroid(hole.head, area, false, false, centroid, moments);  // a void
  EXPECT_EQ(area, 96);
  // The square's x moment is 100 x 5 and the void's 4 x 3, which leaves 488 over an area of 96.
  EXPECT_FLOAT_EQ(centroid.x, 488.0f / 96);
  EXPECT_FLOAT_EQ(centroid.y, 488.0f / 96);
  PathCentroid(hole.head, area, true, false, centroid, moments);
  EXPECT_EQ(area, 100);

  const TPathChain clockwise = BuildPath(Reversed(kSquare));
  for (const TPathChain& p : {square, clockwise}) {
    float value = 0;
    PlaneVolumeOverPath(p.head, 1, 2, 3, value);
    // Over the square, x integrates to 500, 2y to 1000 and the constant 3 to 300.
    EXPECT_FLOAT_EQ(value, 500 + 1000 + 300);
  }
  float min = 0, max = 0;
  PlaneRangeOverPath(square.head, 1, 1, 0, min, max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 20);
  // The lower half circle: its own start vertex is not taken, its points along the sweep are.
  PlaneRangeOverPath(BuildPath({{0, 0, 1}, {2, 0}}).head, 1, 1, 0, min, max);
  // The arc has its centre at (1, 0), and x + y is least at 225 degrees, a quarter of the way
  // along the sweep and so exactly on sample 50/200. The greatest value, 2, comes from (2, 0),
  // which begins the straight closing segment.
  EXPECT_NEAR(min, 1 - std::sqrt(2.0f), 1e-6f);
  EXPECT_EQ(max, 2);
  PlaneRangeOverPath(TEntityAddress{}, 1, 1, 0, min, max);
  // With no vertices the starting bounds remain, so min greater than max marks an empty path.
  EXPECT_EQ(min, 1e25f);
  EXPECT_EQ(max, -1e25f);
}

// A stored arc vertex whose bulge makes no arc is the straight side of the square.
TEST(Measure, BulgesThatMakeNoArcKeepEveryMeasureFinite) {
  TDrawingFixture d(1);
  TVec3 p0, p1;
  float clockwiseFullTurn;
  // A full turn would need the tangent of pi / 2, so this bulge is taken from the conversion
  // itself instead of being written as a number.
  BulgeFromArc({0, 0, 0}, false, 0.5f, 0.5f, 1, p0, p1, clockwiseFullTurn);
  for (const float b : {0.0f, 1e-12f, -1e-12f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(), clockwiseFullTurn}) {
    std::vector<TPathPoint> points = kSquare;
    points[0].bulge = b;
    const TPathChain path = BuildPath(points);
    TPathCursor first;
    ASSERT_TRUE(ReadPathVertex(first, path.head, path.head));
    // The kind is forced and written back so that the walks meet an arc segment in the store for
    // every bulge tried; the same cursor also serves the calls that take one segment.
    first.kind = kSegmentArc;  // also for b = 0
    first.bulge = b;
    ASSERT_TRUE(WritePathVertex(first));
    float area = 0, length = 0, value = 0, min = 0, max = 0, segment = 0;
    TVec3 centroid, moments;
    PathArea(path.head, area);
    PathLength(path.head, length);
    PathSegmentLength(first, segment);
    PlaneVolumeOverPath(path.head, 1, 0, 0, value);
    PlaneRangeOverPath(path.head, 1, 0, 0, min, max);
    PathCentroid(path.head, area, true, true, centroid, moments);
    // Exact comparison also catches a NaN, which equals nothing, so one bad term in any sum fails
    // here.
    EXPECT_EQ(area, 100) << b;
    EXPECT_EQ(length, 40) << b;
    EXPECT_EQ(segment, 10) << b;
    EXPECT_EQ(value, 500) << b;
    EXPECT_EQ(min, 0) << b;
    EXPECT_EQ(max, 10) << b;
    EXPECT_EQ(centroid, (TVec3{5, 5, 0})) << b;
    EXPECT_EQ(PathSegmentDistance(first, {5, -1, 0}), 1) << b;
  }
}

// Random simple outlines with arcs (a convex polygon whose sides bulge a little in or out, run
// either way): area, length and the plane integral agree with a fine polygon along the same
// curve, built here from the chord and the sweep, and the centroid of 5-degree chords nearly so.
TEST(Measure, ArcPathsAgreeWithAFinePolygon) {
  TDrawingFixture d(1);
  // The fixed seed makes every run try the same outlines, so a failing trial number can be
  // repeated.
  std::mt19937 random(8);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int trial = 0; trial < 20; ++trial) {
    const int n = 8;
    std::vector<TPathPoint> points;
    for (int i = 0; i < n; ++i) {
      // The angle strays at most 0.2 of a step either way, so neighbours stay in order and at
      // least 0.6 of a step, 27 degrees, apart.
      const double angle = (i + 0.4 * (unit(random) - 0.5)) * 2 * M_PI / n;
      const double radius = 100 * (0.9 + 0.2 * unit(random));
      // The bulge stays within 0.2 either way, a sweep of at most about 45 degrees. The centre
      // lies far from the origin, which makes the area a small difference of large terms.
      points.push_back({static_cast<float>(500 + radius * std::cos(angle)),
                        static_cast<float>(-300 + radius * std::sin(angle)),
                        static_cast<float>(0.4 * (unit(random) - 0.5))});
    }
    // Odd trials run clockwise and have negative areas, hence the absolute values in the
    // tolerances below.
    if (trial % 2 == 1) points = Reversed(points);
    // The fine polygon.
    std::vector<double> xs, ys;
    for (int i = 0; i < n; ++i) {
      const TPathPoint& p = points[i];
      const TPathPoint& q = points[(i + 1) % n];
      const double dx = double{q.x} - p.x, dy = double{q.y} - p.y, chord = std::hypot(dx, dy);
      const double sweep = 4 * std::atan(double{p.bulge});
      const double steps = 4000;
      // A straight side has no centre, and the division by the tangent below would be by zero; its
      // start vertex is enough.
      if (sweep == 0) {
        xs.push_back(p.x);
        ys.push_back(p.y);
        continue;
      }
      // The centre lies to the left of the chord for a counter-clockwise arc.
      const double toCentre = chord / 2 / std::tan(sweep / 2);
      // The distance to the centre is signed: a negative sweep makes it negative and puts the
      // centre on the right of the chord.
      const double cx = (p.x + q.x) / 2.0 - dy / chord * toCentre, cy = (p.y + q.y) / 2.0 + dx / chord * toCentre;
      const double start = std::atan2(p.y - cy, p.x - cx), r = std::hypot(p.x - cx, p.y - cy);
      // Stops one step short of the end, since the next side adds that point as its own start.
      for (int k = 0; k < steps; ++k) {
        xs.push_back(cx + r * std::cos(start + sweep * k / steps));
        ys.push_back(cy + r * std::sin(start + sweep * k / steps));
      }
    }
    double twice = 0, perimeter = 0, mx = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      const std::size_t j = (i + 1) % xs.size();
      const double cross = xs[i] * ys[j] - xs[j] * ys[i];
      twice += cross;
      // The cross product is twice the signed area of the triangle with the origin, whose centroid
      // has x = (xi + xj) / 3; half of one times the other gives the sixth.
      mx += cross * (xs[i] + xs[j]) / 6;
      perimeter += std::hypot(xs[j] - xs[i], ys[j] - ys[i]);
    }
    const double fine = twice / 2;
    const TPathChain path = BuildPath(points);
    float area = 0, length = 0, value = 0;
    PathArea(path.head, area);
    PathLength(path.head, length);
    PlaneVolumeOverPath(path.head, 1, 0, 0, value);
    EXPECT_NEAR(area, fine, std::fabs(fine) * 1e-5) << trial;
    EXPECT_NEAR(length, perimeter, perimeter * 1e-5) << trial;
    // The plane integral ignores direction while mx changes sign with it. In the centroid below
    // the signs of mx and the area cancel.
    EXPECT_NEAR(value, std::fabs(mx), std::fabs(mx) * 1e-5) << trial;
    TVec3 centroid, moments;
    float centroidArea = 0;
    PathCentroid(path.head, centroidArea, true, true, centroid, moments);
    // Chords of 5 degrees cut off a little of each flat arc of a large radius.
    EXPECT_NEAR(centroid.x, mx / fine, 0.5) << trial;
    EXPECT_NEAR(centroidArea, fine, std::fabs(fine) * 5e-3) << trial;
  }
}

TEST(Measure, PolygonsSlabsAndSkewBoxes) {
  TDrawingFixture d(1);
  TEntityRecord slab = TDrawingFixture::Polygon(4, 0);
  slab.type = TEntityType::slab3d;
  slab.poly[0] = {0, 0, 0};
  slab.poly[1] = {10, 0, 0};
  slab.poly[2] = {10, 10, 0};
  slab.poly[3] = {0, 10, 0};
  // The extrusion stands square to the slab, so the volume is the area times 5: 96 x 5 = 480 with
  // the hole taken off.
  slab.thick = {0, 0, 5};
  ASSERT_TRUE(AddEntity(slab, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord hole;
  hole.npnts = 4;
  hole.poly[0] = {2, 2, 0};
  hole.poly[1] = {4, 2, 0};
  hole.poly[2] = {4, 4, 0};
  hole.poly[3] = {2, 4, 0};
  ASSERT_TRUE(AddHoleRecord(slab, hole));
  float value = 0;
  ASSERT_TRUE(PolygonArea(slab, value, true));
  EXPECT_EQ(value, 96);
  ASSERT_TRUE(PolygonArea(slab, value, false));
  EXPECT_EQ(value, 100);
  ASSERT_TRUE(PolygonLength(slab, value, true));
  // The outline's 40 and the hole's 8: a hole adds to the length but reduces the area.
  EXPECT_EQ(value, 48);
  ASSERT_TRUE(SlabVolume(slab, value, true));
  EXPECT_EQ(value, 480);
  // The fan uses the record's own vertices only, so the hole does not count.
  EXPECT_EQ(FanArea(slab), 100);

  // A square tilted about the y axis, with a vertex on its first side.
  TEntityRecord tilted = TDrawingFixture::Polygon(5, 0);
  // Here z equals x, so the sides are 10 and 10 x sqrt 2. The vertex (5, 0, 5) makes the first
  // triangle of the fan flat; leaving it out must not change the area.
  const TVec3 corners[] = {{0, 0, 0}, {5, 0, 5}, {10, 0, 10}, {10, 10, 10}, {0, 10, 0}};
  for (int i = 0; i < 5; ++i) tilted.poly[i] = corners[i];
  EXPECT_NEAR(NewellArea(tilted), 100 * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(FanArea(tilted), 100 * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(PolygonPerimeter(tilted), 20 + 20 * std::sqrt(2.0f), 1e-3f);
  EXPECT_FALSE(SlabVolume(tilted, value, false));  // a polygon
  tilted.npnts = 2;
  EXPECT_EQ(FanArea(tilted), 0);

  TEntityRecord box;
  box.type = TEntityType::skewbox;
  // The corner lies off the origin, so the edges have to be taken as differences: 2, 3 and 4. That
  // gives a volume of 24 and a surface of 2 x (6 + 8 + 12) = 52.
  box.spnt1 = {1, 1, 1};
  box.spnt2 = {3, 1, 1};
  box.spnt3 = {1, 4, 1};
  box.spnt4 = {1, 1, 5};
  float surface = 0, volume = 0;
  ASSERT_TRUE(SkewBoxMeasures(box, surface, volume));
  EXPECT_EQ(volume, 24);
  EXPECT_EQ(surface, 52);
  box.type = TEntityType::line;
  EXPECT_FALSE(SkewBoxMeasures(box, surface, volume));
  EXPECT_FALSE(PolygonArea(box, value, false));
  // Surface and volume still held 52 and 24 before the refused call, so a zero sum shows they were
  // cleared.
  EXPECT_EQ(surface + volume + value, 0);
}

}  // namespace
}  // namespace kv
