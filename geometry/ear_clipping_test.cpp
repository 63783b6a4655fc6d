/*
 * Checks triangulation of polygons with holes mostly by the properties of the result, not by fixed
 * triangle lists. The tests build rings and run them through EarTriangulate;
 * ExpectSoundTriangulation then holds the triangles against the input: their number, total area,
 * corner positions and visible edges. Rings own their points and flags while the triangulator sees
 * only views of them, so a ring has to stay alive during a run. Random star-shaped rings cover
 * general shapes, and hand-made ones cover winding, close points, an upright plane, rings that
 * cannot be clipped and high contour numbers.
 */
#include "geometry/ear_clipping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/matrices.h"

namespace kv {
namespace {

constexpr double kEarPi = 3.14159265358979323846;

struct EarRing {
  std::vector<TVec3> points;
  // A plain array because std::vector<bool> packs its flags and cannot give the span of bool that
  // a contour needs. It limits a ring to 64 points; the largest random ring has 3 + 33 = 36.
  std::array<bool, 64> edges{};

  // The spans point into this ring, so it must outlive the contour, and adding points afterwards
  // can leave them dangling.
  TEarContour Contour() const { return {points, std::span<const bool>(edges.data(), points.size())}; }
};

EarRing EarRingOf(std::vector<TVec3> points, bool visible = true) {
  EarRing ring;
  ring.points = std::move(points);
  ring.edges.fill(visible);
  return ring;
}

EarRing EarSquare(float x0, float y0, float size, float z = 0) {
  return EarRingOf({{x0, y0, z}, {x0 + size, y0, z}, {x0 + size, y0 + size, z}, {x0, y0 + size, z}});
}

EarRing EarReversed(EarRing ring) {
  // The edge from the new vertex i leads to what was the vertex before it.
  const std::size_t n = ring.points.size();
  EarRing out;
  for (std::size_t i = 0; i < n; ++i) {
    out.points.push_back(ring.points[n - 1 - i]);
    // With n = 4, new vertex 0 is old vertex 3 and leads to old vertex 2, so it takes flag (8 - 2
    // - 0) % 4 = 2; the last one, i = 3, takes flag 3, the old closing edge. Counting down from 2n
    // keeps the unsigned subtraction from wrapping when i is n - 1.
    out.edges[i] = ring.edges[(2 * n - 2 - i) % n];
  }
  return out;
}

// Reads x and y only, so a ring must be measured while it is still parallel to the xy plane. The
// absolute value makes the winding irrelevant.
double EarShoelace(const std::vector<TVec3>& points) {
  double sum = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TVec3& p = points[i];
    const TVec3& q = points[(i + 1) % points.size()];
    sum += double{p.x} * q.y - double{q.x} * p.y;
  }
  return std::fabs(sum) / 2;
}

double EarTriangleArea(const TEarTriangle& t) {
  const TVec3 n = TriangleNormal(t.corners[0], t.corners[1], t.corners[2]);
  // Half the length of the cross product of two sides, which relies on TriangleNormal not scaling
  // its result to unit length.
  return std::sqrt(double{n.x} * n.x + double{n.y} * n.y + double{n.z} * n.z) / 2;
}

double EarDistance(const TVec3& p, const TVec3& q) {
  const double dx = double{p.x} - q.x, dy = double{p.y} - q.y, dz = double{p.z} - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct EarRun {
  TEarResult result = TEarResult::ok;
  std::vector<TEarTriangle> triangles;
};

// The contours are views into the caller's rings. Triangles cut off before a failure stay in the
// run, so result has to be looked at first.
EarRun EarTriangulate(const EarRing& outline, const std::vector<EarRing>& holes) {
  std::vector<TEarContour> contours;
  for (const EarRing& hole : holes) contours.push_back(hole.Contour());
  EarRun run;
  run.result = TriangulateContours(outline.Contour(), contours, run.triangles);
  return run;
}

using EarEdge = std::pair<std::int32_t, std::int32_t>;

// Puts the smaller code first so that an edge compares equal in either direction: a hole wound
// like the outline is walked backwards, and its triangles name the ends the other way round.
EarEdge EarEdgeOf(std::int32_t a, std::int32_t b) { return {std::min(a, b), std::max(a, b)}; }

// The properties every triangulation of a simple polygon with disjoint holes must have; net is the
// polygon's area less its holes'. Source codes are checked against the rings as given.
void ExpectSoundTriangulation(const EarRing& outline, const std::vector<EarRing>& holes, const EarRun& run,
                              double net, const std::string& label) {
  SCOPED_TRACE(label);
  ASSERT_EQ(run.result, TEarResult::ok);
  std::size_t vertices = outline.points.size();
  for (const EarRing& hole : holes) vertices += hole.points.size();
  // A ring of m nodes gives m - 2 triangles, and each hole's bridge adds two nodes to the ring. A
  // square with a square hole gives 8 + 2 - 2 = 8. This holds only when no vertex is merged away
  // as a duplicate.
  EXPECT_EQ(run.triangles.size(), vertices + 2 * holes.size() - 2);

  auto ring = [&](std::int32_t contour) -> const EarRing& { return contour == 0 ? outline : holes[contour - 1]; };
  double area = 0;
  std::set<std::int32_t> corners;
  // A multiset, so that a visible edge reported by two triangles counts as one too many. Diagonals
  // and bridges must come back hidden, or they would be a surplus here as well.
  std::multiset<EarEdge> visible;
  // The largest outline coordinate, at least 1. Corners go into the plane frame and back in single
  // precision, so their error grows with it: at 500 the allowance below is 0.001 + 0.0001.
  double scale = 1;
  for (const TVec3& p : outline.points) scale = std::max({scale, double{std::fabs(p.x)}, double{std::fabs(p.y)},
                                                          double{std::fabs(p.z)}});
  for (const TEarTriangle& t : run.triangles) {
    area += EarTriangleArea(t);
    for (int i = 0; i < 3; ++i) {
      const std::int32_t contour = EarSourceContour(t.source[i]);
      const std::int32_t vertex = EarSourceVertex(t.source[i]);
      // This check and the next end the helper before a bad source code is used as an index.
      ASSERT_TRUE(contour >= 0 && contour <= static_cast<std::int32_t>(holes.size())) << contour;
      ASSERT_TRUE(vertex >= 1 && vertex <= static_cast<std::int32_t>(ring(contour).points.size())) << vertex;
      EXPECT_LT(EarDistance(t.corners[i], ring(contour).points[vertex - 1]), 2e-6 * scale + 1e-4)
          << "contour " << contour << " vertex " << vertex;
      corners.insert(t.source[i]);
      if (t.edges[i]) visible.insert(EarEdgeOf(t.source[i], t.source[(i + 1) % 3]));
    }
  }
  EXPECT_NEAR(area, net, 1e-4 * net);

  std::multiset<EarEdge> sourceVisible;
  for (std::size_t k = 0; k <= holes.size(); ++k) {
    const EarRing& r = ring(static_cast<std::int32_t>(k));
    const std::int32_t n = static_cast<std::int32_t>(r.points.size());
    for (std::int32_t v = 1; v <= n; ++v) {
      EXPECT_TRUE(corners.count(EarSourceCode(static_cast<std::int32_t>(k), v))) << "contour " << k << " vertex " << v;
      if (r.edges[v - 1])
        sourceVisible.insert(EarEdgeOf(EarSourceCode(static_cast<std::int32_t>(k), v),
                                       EarSourceCode(static_cast<std::int32_t>(k), v % n + 1)));
    }
  }
  EXPECT_TRUE(visible == sourceVisible);
}

// A ring round centre, star-shaped about it, so always simple; radii between lo and hi.
EarRing EarStar(std::mt19937& rng, double cx, double cy, int n, double lo, double hi, double& inner) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double step = 2 * kEarPi / n;
  // A quarter step either way keeps the angles in order, with gaps of at most 1.5 steps: 90
  // degrees for n = 6. Rings of fewer points stay regular, since with n = 3 a gap could reach 180
  // degrees and leave the centre on an edge.
  const double jitter = n >= 6 ? 0.25 * step : 0;
  std::vector<double> angles;
  for (int i = 0; i < n; ++i) angles.push_back(i * step + (2 * unit(rng) - 1) * jitter);
  double gap = 0;
  for (int i = 0; i < n; ++i) gap = std::max(gap, (i + 1 < n ? angles[i + 1] : angles[0] + 2 * kEarPi) - angles[i]);
  // The radius of a circle round the centre that the ring is sure to enclose: the worst edge joins
  // two points at radius lo across the widest gap. The caller places holes by it.
  inner = lo * std::cos(gap / 2);
  EarRing ring;
  for (int i = 0; i < n; ++i) {
    const double r = lo + (hi - lo) * unit(rng);
    ring.points.push_back({float(cx + r * std::cos(angles[i])), float(cy + r * std::sin(angles[i])), 0});
    ring.edges[i] = unit(rng) < 0.6;
  }
  return ring;
}

TEST(EarClipping, SeededPolygonsWithHoles) {
  // The fixed seed repeats the same polygons on every run of a build. All samples draw from one
  // generator, so an added or removed draw changes those that follow.
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int sample = 0; sample < 200; ++sample) {
    double inner = 0;
    EarRing outline = EarStar(rng, 0, 0, 3 + int(rng() % 34), 50, 100, inner);
    std::vector<EarRing> holes(rng() % 4);
    const double turn = 2 * kEarPi * unit(rng);
    for (std::size_t k = 0; k < holes.size(); ++k) {
      // Hole centres lie at 0.5 inner, 120 degrees apart. With radii up to 0.3 inner they reach
      // 0.8 inner at most, and centres 0.87 inner apart exceed the 0.6 two holes can take up, so
      // holes stay inside and disjoint.
      const double a = turn + 2 * kEarPi * k / 3;
      double unused = 0;
      holes[k] = EarStar(rng, 0.5 * inner * std::cos(a), 0.5 * inner * std::sin(a), 3 + int(rng() % 34),
                         0.1 * inner, 0.3 * inner, unused);
      if (rng() % 2) holes[k] = EarReversed(holes[k]);
    }
    if (rng() % 2) outline = EarReversed(outline);
    // Taken before the rings are moved, because EarShoelace ignores z; the placement leaves areas
    // as they are.
    double net = EarShoelace(outline.points);
    for (const EarRing& hole : holes) net -= EarShoelace(hole.points);

    // Half of them lifted into a plane of any direction.
    TMat4 place = MakeTranslation(0, 0, float(100 * unit(rng)));
    if (sample % 2) {
      place = MakeRotation(0, float(2 * kEarPi * unit(rng)));
      RotateMatrix(place, 1, float(2 * kEarPi * unit(rng)));
      RotateMatrix(place, 2, float(2 * kEarPi * unit(rng)));
      TranslateMatrix(place, float(500 * unit(rng)), float(-300 * unit(rng)), float(200 * unit(rng)));
    }
    for (TVec3& p : outline.points) p = TransformPoint(p, place);
    for (EarRing& hole : holes)
      for (TVec3& p : hole.points) p = TransformPoint(p, place);

    ExpectSoundTriangulation(outline, holes, EarTriangulate(outline, holes), net,
                             "sample " + std::to_string(sample));
    // An ASSERT in the helper only returns from the helper, so the loop has to stop itself after
    // the first bad sample.
    if (HasFatalFailure() || HasNonfatalFailure()) break;
  }
}

TEST(EarClipping, SmallCases) {
  // A concave outline (an L), and squares with a square hole given either way round.
  const EarRing ell = EarRingOf({{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}});
  const EarRing outer = EarSquare(0, 0, 10);
  const EarRing hole = EarSquare(3, 3, 4);
  struct Case {
    const char* name;
    EarRing outline;
    std::vector<EarRing> holes;
    // The L covers 20 * 10 + 10 * 10 = 300, the square less its hole 100 - 16 = 84.
    double area;
  } cases[] = {
      {"ell", ell, {}, 300},
      {"ell reversed", EarReversed(ell), {}, 300},
      {"opposite hole", outer, {EarReversed(hole)}, 84},
      {"same-way hole", outer, {hole}, 84},
      {"hole in a clockwise outline", EarReversed(outer), {hole}, 84},
  };
  for (const Case& c : cases) ExpectSoundTriangulation(c.outline, c.holes, EarTriangulate(c.outline, c.holes), c.area, c.name);

  // The square with its hole: 8 triangles.
  EXPECT_EQ(EarTriangulate(outer, {hole}).triangles.size(), 8u);
}

TEST(EarClipping, ConvexQuadHasAnInvisibleDiagonal) {
  const EarRing quad = EarRingOf({{0, 0, 0}, {12, 1, 0}, {11, 9, 0}, {-1, 8, 0}});
  const EarRun run = EarTriangulate(quad, {});
  ASSERT_EQ(run.result, TEarResult::ok);
  ASSERT_EQ(run.triangles.size(), 2u);
  std::set<EarEdge> hidden;
  for (const TEarTriangle& t : run.triangles) {
    EXPECT_EQ(t.edges[0] + t.edges[1] + t.edges[2], 2);
    for (int i = 0; i < 3; ++i)
      if (!t.edges[i]) hidden.insert(EarEdgeOf(t.source[i], t.source[(i + 1) % 3]));
  }
  ASSERT_EQ(hidden.size(), 1u);  // the same diagonal in both
  const EarEdge diagonal = *hidden.begin();
  // Outline codes run from 0 to 3. Neighbours differ by 1, or by 3 across the closing edge, so a
  // difference of 2 means opposite corners.
  EXPECT_EQ(diagonal.second - diagonal.first, 2);
}

TEST(EarClipping, NearDuplicatesAreMerged) {
  struct Case {
    const char* name;
    std::vector<TVec3> points;
    std::vector<bool> edges;
    // Vertex numbers from 1, while the edges in visible use source codes from 0: the edge between
    // vertices 2 and 4 is EarEdgeOf(1, 3).
    std::set<std::int32_t> corners;  // source vertices of the outline left
    std::set<EarEdge> visible;
  } cases[] = {
      // The second of two close vertices carries the edge that goes on.
      {"inside the ring",
       {{0, 0, 0}, {10, 0, 0}, {10.0005f, 0.0005f, 0}, {10, 10, 0}, {0, 10, 0}},
       {false, false, true, false, false},
       {1, 2, 4, 5},
       {EarEdgeOf(1, 3)}},
      // A short first edge: the frame takes the next one.
      {"at the start",
       {{0, 0, 5}, {0.0002f, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}},
       {false, true, false, false, false},
       {1, 3, 4, 5},
       {EarEdgeOf(0, 2)}},
      {"closing vertex repeats the first",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}},
       {true, false, false, false, false},
       {2, 3, 4, 5},
       {EarEdgeOf(4, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EarRing ring = EarRingOf(c.points);
    for (std::size_t i = 0; i < c.edges.size(); ++i) ring.edges[i] = c.edges[i];
    const EarRun run = EarTriangulate(ring, {});
    ASSERT_EQ(run.result, TEarResult::ok);
    ASSERT_EQ(run.triangles.size(), 2u);
    std::set<std::int32_t> corners;
    std::set<EarEdge> visible;
    double area = 0;
    for (const TEarTriangle& t : run.triangles) {
      area += EarTriangleArea(t);
      for (int i = 0; i < 3; ++i) {
        corners.insert(EarSourceVertex(t.source[i]));
        if (t.edges[i]) visible.insert(EarEdgeOf(t.source[i], t.source[(i + 1) % 3]));
      }
    }
    EXPECT_NEAR(area, 100, 1e-3);
    EXPECT_EQ(corners, c.corners);
    EXPECT_EQ(visible, c.visible);
  }
}

TEST(EarClipping, VerticalPolygonStaysInItsPlane) {
  // An L in the plane x + y = 10, with a hole.
  auto at = [](float s, float z) { return TVec3{10 - s * 0.70710678f, s * 0.70710678f, z}; };
  const EarRing outline = EarRingOf({at(0, 0), at(30, 0), at(30, 10), at(10, 10), at(10, 30), at(0, 30)});
  const EarRing hole = EarRingOf({at(2, 2), at(6, 2), at(6, 6), at(2, 6)});
  const EarRun run = EarTriangulate(outline, {hole});
  ExpectSoundTriangulation(outline, {hole}, run, 30 * 10 + 10 * 20 - 16, "vertical");
  for (const TEarTriangle& t : run.triangles)
    for (const TVec3& p : t.corners) EXPECT_NEAR(double{p.x} + p.y, 10, 1e-4);

  const TEarFrame frame = EarPlaneFrame(outline.points);
  // The point lies in the notch of the L, outside the polygon: the frame has to hold for the whole
  // plane.
  const TVec3 inPlane = TransformPoint(at(17, 23), frame.worldToPlane);
  EXPECT_NEAR(inPlane.z, frame.distance, 1e-4);
  const TVec3 back = TransformPoint(inPlane, frame.planeToWorld);
  EXPECT_LT(EarDistance(back, at(17, 23)), 1e-4);
}

// The ring wound twice is given up once the attempts exceed its eight nodes. A waiting hole does
// not help: each ear holds a ring node at distance 0 from its first edge, nearer than any hole
// vertex, so no bridge is made. Two points fail earlier, when merging leaves fewer than three
// nodes.
TEST(EarClipping, SelfOverlappingRingsEnd) {
  struct Case {
    const char* name;
    std::vector<TVec3> points;
    TEarResult result;
  } cases[] = {
      // Its fan normal is zero: no corner is convex.
      {"bow-tie", {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}}, TEarResult::noConvexCorner},
      // Every corner is convex and every ear holds the same corner of the other winding.
      {"square wound twice",
       {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
       TEarResult::noConvexCorner},
      {"two points", {{0, 0, 0}, {10, 0, 0}, {10.0001f, 0, 0}}, TEarResult::ringLeft},
      {"no points", {}, TEarResult::ringLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EarTriangulate(EarRingOf(c.points), {}).result, c.result);
  }
  // With a hole waiting, the give-up comes all the same.
  EXPECT_EQ(EarTriangulate(EarRingOf(cases[1].points), {EarSquare(4, 4, 1)}).result, TEarResult::noConvexCorner);
}

TEST(EarClipping, ThousandHolesKeepTheirContourNumbers) {
  // Contour numbers above 910 would wrap in 16 bits.
  const EarRing outline = EarSquare(0, 0, 400);
  std::vector<EarRing> holes;
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 40; ++column) {
      // Each triangle is 3 wide and 4 high, area 6, in a cell of 10 by 16, so none touch; the last
      // ends at x = 398, y = 393, inside the 400 square.
      const float x = 5 + 10 * column, y = 5 + 16 * row;
      holes.push_back(EarRingOf({{x, y, 0}, {x + 3, y, 0}, {x + 1, y + 4, 0}}, column % 2 == 0));
    }
  const EarRun run = EarTriangulate(outline, holes);
  ExpectSoundTriangulation(outline, holes, run, 400.0 * 400 - 1000 * 6, "thousand holes");
}

}  // namespace
}  // namespace kv
