// The solid wire frames: polygon and slab edges with their holes and hidden edges, the skew box's
// twelve edges, cones and truncated cones in their frames, and the spline contour's spans; with
// the counts and angles of damaged records.
#include "display/generators/solid_generators.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/records/holes.h"
#include "database/testing/drawing_fixture.h"
#include "display/generators/testing/generator_record.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace solid_generator_tests {

bool Same(const TVec3& p, const TVec3& q) {
  return std::fabs(p.x - q.x) < 1e-4f && std::fabs(p.y - q.y) < 1e-4f && std::fabs(p.z - q.z) < 1e-4f;
}

bool AllFinite(const testing::TGeneratorRecord& record) {
  for (const auto& s : record.segments) {
    for (const TVec3& p : {s.from, s.to}) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
  }
  return true;
}

// A 10 x 10 square from the origin whose second edge (x = 10) is hidden.
TEntityRecord SquareWithHiddenEdge(TEntityType type) {
  return testing::RectangleWithHiddenEdge(type, {0, 0, 0}, {10, 10, 0});
}

struct SolidGenerators : ::testing::Test {
  testing::FreshContext fresh;
  testing::TDrawingFixture drawing{1};
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);

  int Draw(const TEntityRecord& e, const TMat4& matrix = IdentityMatrix) {
    record = {};
    const auto generator = e.type == TEntityType::polygon   ? VectorisePolygon
                           : e.type == TEntityType::slab3d  ? VectoriseSlab
                           : e.type == TEntityType::skewbox ? VectoriseSkewBox
                           : e.type == TEntityType::cone3d  ? VectoriseCone
                           : e.type == TEntityType::trunc3d ? VectoriseTruncatedCone
                                                            : VectoriseContour;
    generator(ctx, e, 1, testing::RecordMarker, testing::RecordSegment, matrix);
    return static_cast<int>(record.segments.size());
  }
  bool HasSegment(const TVec3& a, const TVec3& b) const {
    for (const auto& s : record.segments) {
      if ((Same(s.from, a) && Same(s.to, b)) || (Same(s.from, b) && Same(s.to, a))) return true;
    }
    return false;
  }
  // Holes of triangles, all edges shown, in the owner's chain (the owner itself is not stored).
  void AddTriangleHoles(TEntityRecord& owner, int count) {
    for (int h = 0; h < count; ++h) {
      TEntityRecord hole;
      hole.npnts = 3;
      hole.poly[0] = {2.f + h, 2, 0};
      hole.poly[1] = {3.f + h, 2, 0};
      hole.poly[2] = {2.f + h, 3, 0};
      hole.isln[0] = hole.isln[1] = hole.isln[2] = true;
      InitHoleFromOwner(owner, hole);
      ASSERT_TRUE(AllocHoleRecord(hole, owner.firstHole, owner.lastHole, DrawingStore()));
    }
  }
};

// On the screen and in plots a hidden edge leaves a gap; window tests and bounds still see it.
TEST_F(SolidGenerators, PolygonsHideTheirHiddenEdgesOnlyOnTheScreenAndDrawTheirHoles) {
  TEntityRecord square = SquareWithHiddenEdge(TEntityType::polygon);
  ctx.screenTarget = 1;
  EXPECT_EQ(Draw(square), 3);
  EXPECT_FALSE(HasSegment({10, 0, 0}, {10, 10, 0}));
  EXPECT_TRUE(HasSegment({0, 10, 0}, {0, 0, 0}));  // the closing edge
  ctx.screenTarget = 0;
  EXPECT_EQ(Draw(square), 4);
  EXPECT_TRUE(HasSegment({10, 0, 0}, {10, 10, 0}));
  AddTriangleHoles(square, 2);
  EXPECT_EQ(Draw(square), 4 + 3 + 3);
  EXPECT_TRUE(HasSegment({3, 2, 0}, {2, 3, 0}));  // the second hole's last edge
  // A break after the first hole ends the chain there.
  ctx.checkBreak = 1;
  testing::FakeBreak breaks;
  breaks.breaks = {kBreakStop};
  EXPECT_EQ(Draw(square), 4 + 3);
  EXPECT_EQ(breaks.checks, 1);
  // A damaged count reads no further than the vertex array.
  ctx.breakState = kBreakNone;
  ctx.checkBreak = 0;
  SetNilAddress(square.firstHole);
  square.npnts = 40;
  for (bool& shown : square.isln) shown = true;
  EXPECT_EQ(Draw(square), kMaxPolygonVertices);
}

TEST_F(SolidGenerators, SlabsDrawTopsAndUprightsUnlessSeenStraightFromAbove) {
  struct TCase {
    const char* what;
    TVec3 thick;
    std::int16_t projKind, xformDepth;
    std::uint8_t screenTarget;
    int segments;
  } const cases[] = {
      {"upright in plan", {0, 0, 5}, kProjectionPlan, 0, 0, 4},
      {"upright, hidden edge on the screen", {0, 0, 5}, kProjectionPlan, 0, 1, 3},
      {"leaning", {1, 0, 5}, kProjectionPlan, 0, 0, 12},
      {"upright in perspective", {0, 0, 5}, kProjectionPerspective, 0, 0, 12},
      {"upright in a frame of its own", {0, 0, 5}, kProjectionPlan, 1, 0, 12},
      {"leaning, hidden edge on the screen", {1, 0, 5}, kProjectionPlan, 0, 1, 9},
  };
  for (const TCase& c : cases) {
    TEntityRecord slab = SquareWithHiddenEdge(TEntityType::slab3d);
    slab.thick = c.thick;
    ctx.projKind = c.projKind;
    ctx.xformDepth = c.xformDepth;
    ctx.screenTarget = c.screenTarget;
    EXPECT_EQ(Draw(slab), c.segments) << c.what;
  }
  ctx.projKind = kProjectionPlan;
  ctx.xformDepth = 0;
  ctx.screenTarget = 0;
  ctx.viewFlagC = 1;
  TEntityRecord slab = SquareWithHiddenEdge(TEntityType::slab3d);
  slab.thick = {1, 0, 5};
  AddTriangleHoles(slab, 1);
  EXPECT_EQ(Draw(slab), 12 + 9);
  EXPECT_TRUE(HasSegment({11, 10, 5}, {1, 10, 5}));  // the top of the slab
  EXPECT_TRUE(HasSegment({3, 2, 5}, {4, 2, 5}));     // the hole's top, by the slab's extrusion
  ASSERT_EQ(record.markers.size(), 4u + 1 + 3 + 1);  // vertices, then the top point
  EXPECT_TRUE(Same(record.markers[4].point, {1, 0, 5}));
}

TEST_F(SolidGenerators, ASkewBoxIsItsTwelveEdgesInOrder) {
  TEntityRecord box;
  box.type = TEntityType::skewbox;
  box.spnt1 = {0, 0, 0};
  box.spnt2 = {1, 0, 0};
  box.spnt3 = {0, 2, 0};
  box.spnt4 = {0, 0, 3};
  const TVec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 2, 0}, d{0, 0, 3};
  const TVec3 e{1, 2, 0}, f{0, 2, 3}, g{1, 0, 3}, h{1, 2, 3};
  const std::pair<TVec3, TVec3> expected[] = {{a, b}, {b, e}, {e, c}, {c, a}, {d, g}, {g, h},
                                              {h, f}, {f, d}, {a, d}, {b, g}, {e, h}, {c, f}};
  ASSERT_EQ(Draw(box), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(Same(record.segments[i].from, expected[i].first)) << i;
    EXPECT_TRUE(Same(record.segments[i].to, expected[i].second)) << i;
  }
}

TEntityRecord Cone(std::int16_t division, float bang, float eang, bool closed = false) {
  TEntityRecord r;
  r.type = TEntityType::cone3d;
  r.modmat = MakeTranslation(100, 0, 0);
  r.division = division;
  r.rad = 10;
  r.cent = {0, 0, 20};
  r.bang = bang;
  r.eang = eang;
  r.clos = closed;
  return r;
}

TEntityRecord TruncatedCone(std::int16_t division, float bang, float eang, bool closed = false) {
  TEntityRecord r = Cone(division, bang, eang, closed);
  r.type = TEntityType::trunc3d;
  r.rad1 = 10;
  r.rad2 = 4;
  r.cent = {3, 0, 20};  // oblique: the top centre off the axis
  return r;
}

// Per station a base chord and a generator (and the top chord of a truncated cone), then the end
// with both generators; a closed partial base gets its chord. Counts below 1 take the view's
// least count; angles beyond a turn draw one turn, angles that are no number nothing.
TEST_F(SolidGenerators, ConesStepByTheirDivisionOneTurnAtMost) {
  ViewState().SetShort(18, 8);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    const char* what;
    std::int16_t division;
    float bang, eang;
    bool closed;
    int coneSegments, truncatedSegments;
  } const cases[] = {
      {"full turn of 4", 4, 0, TwoPi, false, 3 * 2 + 3, 3 * 3 + 4},
      {"half turn of 4, closed", 4, 0, Pi, true, 1 * 2 + 3 + 1, 1 * 3 + 4 + 2},
      {"division 0", 0, 0, TwoPi, false, 7 * 2 + 3, 7 * 3 + 4},
      {"division -5", -5, 0, TwoPi, false, 7 * 2 + 3, 7 * 3 + 4},
      {"to 1e30", 4, 0, 1e30f, false, 3 * 2 + 3, 3 * 3 + 4},
      {"from 1e30", 4, 1e30f, 1e30f + 1, false, 3, 4},
      {"to NaN", 4, 0, nan, false, 0, 0},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Draw(Cone(c.division, c.bang, c.eang, c.closed)), c.coneSegments) << c.what;
    EXPECT_TRUE(AllFinite(record)) << c.what;
    EXPECT_EQ(Draw(TruncatedCone(c.division, c.bang, c.eang, c.closed)), c.truncatedSegments) << c.what;
  }
  // The closing chord of the half cone runs across the base, in the cone's frame.
  Draw(Cone(4, 0, Pi, true));
  const auto& chord = record.segments.back();
  EXPECT_TRUE(Same(chord.from, {10, 0, 0}));
  EXPECT_TRUE(Same(chord.to, {-10, 0, 0}));
  EXPECT_FLOAT_EQ(chord.matrix.m[12], 100);
  EXPECT_EQ(chord.xformDepth, 1);
  EXPECT_EQ(ctx.xformDepth, 0);
  // A fixed count of the view overrides the cone's own.
  ctx.fixedSegments = 1;
  ctx.curveSegs = 6;
  EXPECT_EQ(Draw(Cone(4, 0, TwoPi)), 5 * 2 + 3);
}

TEST_F(SolidGenerators, ConeMarkersOnTheAxisAndAtTheArcEnds) {
  ctx.markPoints = 1;
  ctx.markCentres = 1;
  ctx.drawContents = 0;
  EXPECT_EQ(Draw(Cone(4, 0, HalfPi)), 0);
  ASSERT_EQ(record.markers.size(), 3u + 2);
  EXPECT_TRUE(Same(record.markers[1].point, {0, 0, 10}));
  EXPECT_TRUE(Same(record.markers[4].point, {0, 10, 0}));
  // The oblique truncated cone marks its top arc's ends about the top centre.
  Draw(TruncatedCone(4, 0, HalfPi));
  ASSERT_EQ(record.markers.size(), 3u + 4);
  EXPECT_TRUE(Same(record.markers[3].point, {10, 0, 0}));
  EXPECT_TRUE(Same(record.markers[4].point, {0, 10, 0}));
  EXPECT_TRUE(Same(record.markers[5].point, {7, 0, 20}));
  EXPECT_TRUE(Same(record.markers[6].point, {3, 4, 20}));
  EXPECT_FLOAT_EQ(record.markers[6].matrix.m[12], 100);
}

TEntityRecord Contour(int knots, std::int16_t mode, std::int16_t divisions, float stiffness = 1) {
  TEntityRecord r;
  r.type = TEntityType::contour;
  for (int i = 0; i < kMaxContourKnots; ++i) r.cknot[i] = {float(10 * i), float(10 * (i % 2)), 0};
  r.cnpnt = static_cast<std::int16_t>(knots);
  r.cmode = mode;
  r.cdivs = divisions;
  r.cstiff = stiffness;
  r.ctang1 = {-5, -5, 0};
  r.ctang2 = {500, 0, 0};
  return r;
}

TEST_F(SolidGenerators, ContoursDrawTheirSpansInDivisionsAndMarkTheirKnots) {
  ctx.markPoints = 1;
  struct TCase {
    const char* what;
    TEntityRecord contour;
    int segments, markers;
  } const cases[] = {
      {"closed, 3 knots", Contour(3, 1, 5), 3 * 5, 3},
      {"open, 3 knots", Contour(3, 0, 5), 2 * 5, 3},
      {"given tangents, 4 knots", Contour(4, 2, 5), 3 * 5, 2 + 4},
      {"no mode of its own", Contour(4, 7, 5), 0, 4},
      {"no knots", Contour(0, 1, 5), 0, 0},
      {"one knot", Contour(1, 0, 5), 0, 1},
      {"40 knots", Contour(40, 1, 2), kMaxContourKnots * 2, kMaxContourKnots},
      {"no divisions", Contour(3, 1, 0), 3, 3},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Draw(c.contour), c.segments) << c.what;
    EXPECT_EQ(static_cast<int>(record.markers.size()), c.markers) << c.what;
    EXPECT_TRUE(AllFinite(record)) << c.what;
  }
  // Stiffness 0: straight from knot to knot, eased at both ends (the middle of a span is halfway).
  Draw(Contour(3, 0, 4, 0));
  ASSERT_EQ(record.segments.size(), 8u);
  EXPECT_TRUE(Same(record.segments[1].to, {5, 5, 0}));
  EXPECT_TRUE(Same(record.segments[0].to, {10 * 5.f / 32, 10 * 5.f / 32, 0}));
  // A doubled knot gives a span of no length, and finite points all along.
  TEntityRecord doubled = Contour(4, 1, 6);
  doubled.cknot[2] = doubled.cknot[1];
  EXPECT_EQ(Draw(doubled), 4 * 6);
  EXPECT_TRUE(AllFinite(record));
  // A break stops the contour after the span it came in.
  ctx.checkBreak = 1;
  testing::FakeBreak breaks;
  breaks.breaks = {kBreakNone, kBreakStop};
  EXPECT_EQ(Draw(Contour(5, 1, 3)), 2 * 3);
}

}  // namespace solid_generator_tests
}  // namespace kv
