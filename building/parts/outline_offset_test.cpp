// Offsets of closed outlines: the polyline offset over lines and arcs, whichever way the outline
// runs, with its refusals, and the point-list offsets of the macro built-ins.
#include "building/parts/outline_offset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/records/path_segments.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"

namespace kv {
namespace {
namespace outline_offset_test {

using testing::TPathPoint;

class OutlineOffsetTest : public ::testing::Test {
 protected:
  testing::TDrawingFixture d{1};

  static TEntityRecord Polyline(const std::vector<TPathPoint>& points) {
    const testing::TPathChain path = testing::BuildPath(points);
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::polyline);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    r.pclos = true;
    r.base = 100;
    r.hite = 400;
    TEntityStyle style = CurrentEntityStyle();
    style.color = 5;
    EXPECT_TRUE(AddEntity(r, style, DrawingSettings().CurrentLayer()));
    return r;
  }
  static int LayerCount() {
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, DrawingSettings().CurrentLayer());
    int n = 0;
    TEntityRecord r;
    for (TEntityAddress at = FirstFilteredEntity(filter); !IsNilAddress(at) && ReadEntity(r, at);
         at = NextFilteredEntity(r, filter)) {
      ++n;
    }
    return n;
  }
};

std::vector<TPathCursor> Vertices(const TEntityRecord& r) { return testing::ReadPath(r.firstVertex); }

// Squares traced both ways grow by d on every side.
TEST_F(OutlineOffsetTest, ASquareGrowsOnEverySideWhicheverWayItRuns) {
  const std::vector<TPathPoint> ccw = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  std::vector<TPathPoint> cw(ccw.rbegin(), ccw.rend());
  for (const auto& points : {ccw, cw}) {
    for (const float dist : {10.0f, -10.0f}) {
      const TEntityRecord source = Polyline(points);
      TEntityRecord result;
      ASSERT_TRUE(OffsetPolyline(source, result, dist));
      EXPECT_TRUE(result.pclos);
      EXPECT_EQ(result.base, 100);
      EXPECT_EQ(result.hite, 400);
      EXPECT_EQ(result.color, 5);
      const std::vector<TPathCursor> v = Vertices(result);
      ASSERT_EQ(v.size(), 4U);
      for (const TPathCursor& c : v) {
        EXPECT_NEAR(std::min(std::fabs(c.pnt.x + dist), std::fabs(c.pnt.x - 100 - dist)), 0, 1e-3) << dist;
        EXPECT_NEAR(std::min(std::fabs(c.pnt.y + dist), std::fabs(c.pnt.y - 100 - dist)), 0, 1e-3) << dist;
        EXPECT_EQ(c.kind, kSegmentStraight);
      }
    }
  }
}

TEST_F(OutlineOffsetTest, RefusalsAddNothing) {
  struct TCase {
    const char* what;
    std::vector<TPathPoint> points;
    float distance;
  };
  std::vector<TPathPoint> tooLong;
  for (int i = 0; i < kOffsetOutlineMaxSegments + 1; ++i) {
    const double a = 2 * std::numbers::pi * i / (kOffsetOutlineMaxSegments + 1);
    tooLong.push_back({static_cast<float>(100000 * std::cos(a)), static_cast<float>(100000 * std::sin(a))});
  }
  const TCase cases[] = {
      {"a circle shrunk past its radius", {{50, 0, 1}, {-50, 0, 1}}, -60},
      {"two segments", {{0, 0}, {100, 0}}, 10},
      {"2101 segments", tooLong, 10},
  };
  for (const TCase& c : cases) {
    const TEntityRecord source = Polyline(c.points);
    const int before = LayerCount();
    TEntityRecord result;
    EXPECT_FALSE(OffsetPolyline(source, result, c.distance)) << c.what;
    EXPECT_EQ(LayerCount(), before) << c.what;
  }
}

TEST_F(OutlineOffsetTest, CollinearAndRepeatedVerticesAndHoles) {
  // The middle of three collinear vertices moves square by exactly d; a repeated vertex is as if
  // absent; the hole of the source stays behind.
  TEntityRecord source = Polyline({{0, 0}, {100, 0}, {200, 0}, {200, 100}, {200, 100}, {0, 100}});
  TEntityRecord hole;
  ASSERT_TRUE(AddSubContour(source, hole));
  const testing::TPathChain inner = testing::BuildPath({{50, 40}, {60, 40}, {60, 50}});
  hole.firstVertex = inner.head;
  hole.lastVertex = inner.tail;
  hole.pclos = true;
  ASSERT_TRUE(WriteSubContour(hole));
  ASSERT_TRUE(ReadEntity(source, source.addr));
  ASSERT_FALSE(IsNilAddress(source.firstVoid));

  TEntityRecord result;
  ASSERT_TRUE(OffsetPolyline(source, result, 7));
  EXPECT_TRUE(IsNilAddress(result.firstVoid));
  const std::vector<TPathCursor> v = Vertices(result);
  ASSERT_EQ(v.size(), 5U);
  int middle = 0;
  for (const TPathCursor& c : v) {
    if (std::fabs(c.pnt.x - 100) < 1e-3 && std::fabs(c.pnt.y + 7) < 1e-3) ++middle;
  }
  EXPECT_EQ(middle, 1);

  // Zero copies the source with its hole.
  TEntityRecord copy;
  ASSERT_TRUE(OffsetPolyline(source, copy, 0));
  EXPECT_FALSE(SameAddress(copy.addr, source.addr));
  EXPECT_FALSE(IsNilAddress(copy.firstVoid));
  EXPECT_EQ(Vertices(copy).size(), 6U);
}

// How far the point lies from the segment's line or circle, signed outward of a counter-clockwise
// outline (to the right of the segment).
double OutwardDistance(const TOutlineSegment& s, const TVec3& p) {
  TArcOfBulge arc;
  if (s.kind == kOutlineArc && ArcFromBulge(s.start, s.end, s.bulge, arc)) {
    const double r = std::hypot(double{p.x} - arc.centre.x, double{p.y} - arc.centre.y);
    return arc.ccw ? r - arc.radius : arc.radius - r;
  }
  const double dx = double{s.end.x} - s.start.x, dy = double{s.end.y} - s.start.y;
  const double length = std::hypot(dx, dy);
  return ((double{p.x} - s.start.x) * dy - (double{p.y} - s.start.y) * dx) / length;
}

// Points along the offset segment from its start to the next one's start.
std::vector<TVec3> Samples(const TOutlineSegment& s, const TVec3& to) {
  std::vector<TVec3> out;
  TArcOfBulge arc;
  const bool isArc = s.kind == kOutlineArc && ArcFromBulge(s.start, to, s.bulge, arc);
  for (int k = 0; k <= 8; ++k) {
    const double t = k / 8.0;
    if (!isArc) {
      out.push_back({static_cast<float>(s.start.x + t * (to.x - s.start.x)),
                     static_cast<float>(s.start.y + t * (to.y - s.start.y)), 0});
      continue;
    }
    const double sweep = arc.endAngle - arc.startAngle;
    const double a = arc.ccw ? arc.startAngle + t * sweep : arc.endAngle - t * sweep;
    out.push_back({static_cast<float>(arc.centre.x + arc.radius * std::cos(a)),
                   static_cast<float>(arc.centre.y + arc.radius * std::sin(a)), 0});
  }
  return out;
}

TEST_F(OutlineOffsetTest, EveryOffsetSegmentLiesTheDistanceFromItsSource) {
  struct TCase {
    const char* what;
    std::vector<TPathPoint> points;  // counter-clockwise
  };
  const TCase cases[] = {
      {"a stadium", {{0, 0}, {200, 0, 1}, {200, 100}, {0, 100, 1}}},
      {"a circle of three arcs", {{50, 0, 0.57735f}, {-25, 43.30127f, 0.57735f}, {-25, -43.30127f, 0.57735f}}},
      {"a square with a side bowed in", {{0, 0}, {200, 0}, {200, 200, -0.3f}, {0, 200}}},
      {"a square with a side bowed out", {{0, 0}, {200, 0}, {200, 200, 0.3f}, {0, 200}}},
      {"two arcs meeting in a corner", {{0, 0}, {200, 0, 0.4f}, {100, 150, 0.4f}}},
  };
  for (const TCase& c : cases) {
    for (const float dist : {12.5f, -9.0f}) {
      const TEntityRecord source = Polyline(c.points);
      TEntityRecord result;
      ASSERT_TRUE(OffsetPolyline(source, result, dist)) << c.what << " " << dist;
      std::vector<TOutlineSegment> src(kOffsetOutlineMaxSegments), got(kOffsetOutlineMaxSegments);
      int n = 0, m = 0;
      ASSERT_TRUE(ReadOutlineSegments(source, src.data(), kOffsetOutlineMaxSegments, n));
      ASSERT_TRUE(ReadOutlineSegments(result, got.data(), kOffsetOutlineMaxSegments, m));
      ASSERT_EQ(m, n) << c.what;
      // The result starts at the offset of the source's second vertex.
      for (int k = 0; k < m; ++k) {
        const TOutlineSegment& from = src[(k + 1) % n];
        EXPECT_EQ(got[k].kind, from.kind) << c.what << " " << k;
        for (const TVec3& p : Samples(got[k], got[(k + 1) % m].start)) {
          EXPECT_NEAR(OutwardDistance(from, p), dist, 1e-3 * std::max(1.0f, std::fabs(p.x) / 100))
              << c.what << " " << dist << " segment " << k;
        }
      }
    }
  }
}

// ---- Point outlines ------------------------------------------------------------------------------

TEST(PointOutlineOffset, ASquareComesOutCounterClockwiseFromItsLowestPoint) {
  const TVec3 cw[4] = {{0, 100, 0}, {100, 100, 0}, {100, 0, 0}, {0, 0, 0}};
  TVec3 out[4];
  OffsetPointPolygon(cw, 4, out, 10);
  const TVec3 expected[4] = {{-10, -10, 0}, {110, -10, 0}, {110, 110, 0}, {-10, 110, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(out[i].x, expected[i].x, 1e-3) << i;
    EXPECT_NEAR(out[i].y, expected[i].y, 1e-3) << i;
  }
  // Three collinear points keep their count, the middle moved square by the distance.
  const TVec3 line[5] = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {200, 100, 0}, {0, 100, 0}};
  TVec3 moved[5];
  OffsetPointPolygon(line, 5, moved, 10);
  EXPECT_NEAR(moved[1].x, 100, 1e-3);
  EXPECT_NEAR(moved[1].y, -10, 1e-3);
}

TEST(PointOutlineOffset, TheSixPointOutlineDropsNearPointsBeforeTheOffset) {
  // P2 lies within sqrt(10) of P1, and P6 within it of P1: four points remain.
  const TVec3 p[6] = {{0, 0, 0}, {1, 1, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 2, 0}};
  TPointOutline out;
  OffsetSixPointOutline(p, out);
  ASSERT_EQ(out.count, 4);
  const float m = kPointOutlineMargin;
  EXPECT_NEAR(out.points[0].x, -m, 1e-3);
  EXPECT_NEAR(out.points[0].y, -m, 1e-3);
  EXPECT_NEAR(out.points[2].x, 100 + m, 1e-3);
  EXPECT_NEAR(out.points[2].y, 100 + m, 1e-3);
}

TEST(PointOutlineOffset, TheTwoArcOutlineHas36PointsOffsetByTheMarginAndTheSagitta) {
  testing::TDrawingFixture d{1};
  DrawingSettings().SetDefaultBase(0);
  // A half ring: the outer arc A over the top from the right, down the left end, the inner arc B
  // walked back from the left to the right, and along the right end to the start.
  const float pi = static_cast<float>(std::numbers::pi);
  const TOutlineArc a{{0, 0, 0}, 200, 0, pi};
  const TOutlineArc b{{0, 0, 0}, 100, 0, pi};
  const TVec3 p0{200, 0, 0};
  const TVec3 q[3] = {{-200, 0, 0}, {-150, 0, 0}, {-100, 0, 0}};
  const TVec3 r[2] = {{100, 0, 0}, {150, 0, 0}};
  TPointOutline out;
  OffsetTwoArcOutline(p0, a, q, b, r, out);
  ASSERT_EQ(out.count, 36);
  const double step = std::numbers::pi / 16;
  const double margin = kPointOutlineMargin + (1 - std::cos(step / 2)) * 100;
  // Square to the straight end below it, outward of the arcs' middles by the margin at a vertex.
  int found = 0;
  for (int i = 0; i < out.count; ++i) {
    const TVec3& p = out.points[i];
    if (std::fabs(p.x - 150) < 1e-2 && std::fabs(p.y + margin) < 1e-3) ++found;
    if (std::fabs(p.x) < 1e-2 && std::fabs(p.y - (200 + margin / std::cos(step / 2))) < 1e-2) ++found;
    if (std::fabs(p.x) < 1e-2 && std::fabs(p.y - (100 - margin / std::cos(step / 2))) < 1e-2) ++found;
  }
  EXPECT_EQ(found, 3);
}

}  // namespace outline_offset_test
}  // namespace
}  // namespace kv
