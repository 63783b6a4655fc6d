// The free-form curves and curved surfaces through the drawing vectoriser: the curves' fixed point
// counts, ends and marked control points; the rings and meridians of tori, domes, Bezier surfaces
// and surfaces of revolution; and counts, angles and chains from damaged drawings that still end.
#include "display/generators/curve_generators.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/path_chains.h"
#include "database/regions/curve_faces.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "display/generators/testing/generator_record.h"
#include "display/pipeline/vectorise.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/curves.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

TEntityRecord CurveOf(TEntityType type, int count, std::int16_t order = 3) {
  TEntityRecord e;
  e.type = type;
  e.num = static_cast<std::int16_t>(count);
  e.ordr = order;
  e.base = 7;
  for (int i = 0; i < count; ++i) e.control[i] = TVec3{10.f * i, (i % 2) * 10.f, 99};
  return e;
}

struct CurveGenerators : ::testing::Test {
  testing::FreshContext fresh;
  testing::TLoadedLineTypes lineTypes{1};
  CurveGenerators() { RegisterCurveGenerators(); }

  testing::TGeneratorRecord Draw(const TEntityRecord& e, bool markPoints = false) {
    testing::TGeneratorRecord record;
    TDisplayContext ctx = testing::RecordingContext(record);
    ctx.lineTypes = 1;
    ctx.markPoints = markPoints ? 1 : 0;
    VectoriseEntity(ctx, e, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix, false);
    return record;
  }
};

TEST_F(CurveGenerators, CurvesHaveFixedPointCountsAndEndOnTheirLastControlPoint) {
  struct TCase {
    const char* what;
    TEntityRecord entity;
    int segments;
  } const cases[] = {
      {"a Bezier curve of three points", CurveOf(TEntityType::bezier, 3), 20},
      {"a Bezier curve of twelve points", CurveOf(TEntityType::bezier, 12), 20},
      {"a B-spline of order 3 and four points", CurveOf(TEntityType::bSpline, 4), 25},
      {"two points: their segment", CurveOf(TEntityType::bezier, 2), 1},
      {"one point: nothing", CurveOf(TEntityType::bSpline, 1), 0},
      {"a count beyond the table", CurveOf(TEntityType::bezier, 3), 20},
  };
  for (const TCase& c : cases) {
    TEntityRecord e = c.entity;
    if (std::string_view(c.what).starts_with("a count beyond")) e.num = 400;
    const testing::TGeneratorRecord record = Draw(e);
    ASSERT_EQ(static_cast<int>(record.segments.size()), c.segments) << c.what;
    if (record.segments.empty()) continue;
    const int count = std::min<int>(e.num, kMaxControlPoints);
    EXPECT_EQ(record.segments.front().from.x, e.control[0].x) << c.what;
    EXPECT_NEAR(record.segments.back().to.x, e.control[count - 1].x, 1e-4) << c.what;
    EXPECT_NEAR(record.segments.back().to.y, e.control[count - 1].y, 1e-4) << c.what;
    for (const auto& s : record.segments) EXPECT_EQ(s.from.z, 7) << c.what << ": drawn at the base";
  }
  // The middle of a Bezier curve of twelve points weighs its points by C(11, i) / 2^11.
  const TEntityRecord twelve = CurveOf(TEntityType::bezier, 12);
  const testing::TGeneratorRecord record = Draw(twelve);
  const TVec3 middle = record.segments[9].to;
  double y = 0;
  for (int i = 0; i < 12; ++i) y += Binomial(11, i) / 2048.0 * twelve.control[i].y;
  EXPECT_NEAR(middle.y, y, 1e-4);
  EXPECT_NEAR(y, 5, 1e-9) << "alternating 0 and 10 weigh in halves";
}

TEST_F(CurveGenerators, MarkedControlPoints) {
  const testing::TGeneratorRecord record = Draw(CurveOf(TEntityType::bSpline, 5), true);
  ASSERT_EQ(record.markers.size(), 5U);
  for (const auto& m : record.markers) {
    EXPECT_EQ(m.kind, 3);
    EXPECT_EQ(m.point.z, 7);
  }
}

TEST_F(CurveGenerators, DamagedCountsAndOrdersStillDrawACurve) {
  struct TCase {
    const char* what;
    std::int16_t num, order;
    int segments;
  } const cases[] = {
      {"25 control points count as 20", 25, 3, 25},
      {"order 0 is taken as 1", 6, 0, 25},
      {"order 30 is taken as the count", 6, 30, 25},
      {"a negative count draws nothing", -4, 3, 0},
  };
  for (const TCase& c : cases) {
    TEntityRecord e = CurveOf(TEntityType::bSpline, kMaxControlPoints, c.order);
    e.num = c.num;
    const testing::TGeneratorRecord record = Draw(e, true);
    EXPECT_EQ(static_cast<int>(record.segments.size()), c.segments) << c.what;
    EXPECT_LE(record.markers.size(), static_cast<std::size_t>(kMaxControlPoints)) << c.what;
    for (const auto& s : record.segments) {
      EXPECT_TRUE(std::isfinite(s.to.x) && std::isfinite(s.to.y)) << c.what;
    }
  }
}

// The plan curve and the faces of the same curve share one evaluation.
TEST_F(CurveGenerators, PlanCurveAndItsFaceHaveTheSamePoints) {
  for (const TEntityType type : {TEntityType::bezier, TEntityType::bSpline}) {
    TEntityRecord e = CurveOf(type, 7, 4);
    e.control[3] = TVec3{1.0f / 3, 2.0f / 7, 0};
    const testing::TGeneratorRecord record = Draw(e);
    std::vector<TVec3> face;
    TDisplayContext ctx;
    TessellateCurve(ctx, e, IdentityMatrix, [&](TDisplayContext&, const TEntityRecord& f, const TEntityRecord&,
                                                const TMat4&) {
      for (int i = 0; i <= f.npnts; ++i) face.push_back(f.poly[i]);
      return true;
    });
    ASSERT_EQ(face.size(), record.segments.size() + 1);
    ASSERT_EQ(face.size(), type == TEntityType::bezier ? 21U : 26U);
    for (std::size_t i = 0; i < face.size(); ++i) {
      const TVec3 drawn = i == 0 ? record.segments[0].from : record.segments[i - 1].to;
      EXPECT_EQ(drawn.x, face[i].x) << i;
      EXPECT_EQ(drawn.y, face[i].y) << i;
      EXPECT_EQ(drawn.z, face[i].z) << i;
    }
  }
}

// ---- the surfaces ----

constexpr double kTurnD = 6.283185307179586;

struct SurfaceGenerators : ::testing::Test {
  testing::TDrawingFixture d{1};
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);

  SurfaceGenerators() { RegisterCurveGenerators(); }

  static TEntityRecord Torus(std::int16_t division1, std::int16_t division2) {
    TEntityRecord e;
    e.type = TEntityType::torus3d;
    SetIdentity(e.modmat);
    e.rad1 = 10;
    e.rad2 = 2;
    e.bang1 = 0;
    e.eang1 = TwoPi;
    e.bang2 = 0;
    e.eang2 = TwoPi;
    e.division1 = division1;
    e.division2 = division2;
    return e;
  }

  static TEntityRecord Dome(float from, float to) {
    TEntityRecord e;
    e.type = TEntityType::dome3d;
    SetIdentity(e.modmat);
    e.rad = 5;
    e.bang1 = 0;
    e.eang1 = TwoPi;
    e.bang2 = from;
    e.eang2 = to;
    e.division1 = 8;
    e.division2 = 16;
    return e;
  }

  static TEntityRecord Patch(std::int16_t sdiv, std::int16_t tdiv) {
    TEntityRecord e;
    e.type = TEntityType::bezsurf;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) e.bez[i][j] = TVec3{10.f * j, 10.f * i, (i == 1 || i == 2) ? 5.f : 0.f};
    }
    e.sdiv = sdiv;
    e.tdiv = tdiv;
    return e;
  }

  TEntityRecord Revolution(const std::vector<testing::TPathPoint>& profile, std::int16_t typ, std::int16_t division1,
                           std::int16_t division2) {
    const testing::TPathChain path = testing::BuildPath(profile);
    TEntityRecord e;
    e.type = TEntityType::revsurf;
    SetIdentity(e.modmat);
    e.firstVertex = path.head;
    e.lastVertex = path.tail;
    e.typ = typ;
    e.bang = 0;
    e.eang = TwoPi;
    e.division1 = division1;
    e.division2 = division2;
    return e;
  }

  testing::TGeneratorRecord Draw(const TEntityRecord& e) {
    record = {};
    VectoriseEntity(ctx, e, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix, false);
    return record;
  }

  // A view that is not the plain plan: every surface is drawn whole.
  void InSpace() { ctx.projKind = 2; }
};

bool NearPoint(const TVec3& a, const TVec3& b) {
  return std::fabs(a.x - b.x) < 1e-4 && std::fabs(a.y - b.y) < 1e-4 && std::fabs(a.z - b.z) < 1e-4;
}

TEST_F(SurfaceGenerators, TorusRingsAndMeridiansInSpaceAndInPlan) {
  InSpace();
  // 12 tube rings and the end ring of 24 segments each, 25 meridians to each ring after the first.
  const testing::TGeneratorRecord space = Draw(Torus(24, 12));
  EXPECT_EQ(space.segments.size(), 13U * 24 + 12U * 25);
  float lowest = 0;
  for (const auto& s : space.segments) {
    lowest = std::min(lowest, s.from.z);
    EXPECT_EQ(s.xformDepth, 1) << "drawn in the solid's own frame";
  }
  EXPECT_NEAR(lowest, -2, 1e-4) << "the whole tube";

  // From above only the upper half of the tube: [0, pi] in 6 steps and its end, 7 rings.
  ctx.projKind = kProjectionPlan;
  const testing::TGeneratorRecord plan = Draw(Torus(24, 12));
  EXPECT_EQ(plan.segments.size(), 7U * 24 + 6U * 25);
  for (const auto& s : plan.segments) EXPECT_GE(s.from.z, -1e-4) << "upper half only";

  // Tilted by its own matrix the full tube shows in plan too.
  TEntityRecord tilted = Torus(24, 12);
  RotateMatrix(tilted.modmat, 0, 0.5f);
  EXPECT_EQ(Draw(tilted).segments.size(), space.segments.size());
}

TEST_F(SurfaceGenerators, DomeEndsAtTheNorthPoleAndStartsAtTheSouthPole) {
  InSpace();
  const TVec3 north{0, 0, 5}, south{0, 0, -5};
  // From the equator: rings at 0, pi/8, pi/4 and 3 pi/8 (pi/2 less a step), then the nine
  // stations of the last ring meet the pole.
  const testing::TGeneratorRecord upper = Draw(Dome(0, HalfPi));
  ASSERT_EQ(upper.segments.size(), 4U * 8 + 3U * 9 + 9);
  for (std::size_t i = upper.segments.size() - 9; i < upper.segments.size(); ++i) {
    EXPECT_TRUE(NearPoint(upper.segments[i].from, north)) << i;
  }
  // From the south pole (3 pi / 2) to the equator: the first ring's meridians come from the pole.
  const testing::TGeneratorRecord lower = Draw(Dome(3 * HalfPi, TwoPi));
  int fromPole = 0;
  for (std::size_t i = 0; i < 2 * 8 + 1; ++i) fromPole += NearPoint(lower.segments[i].to, south) ? 1 : 0;
  EXPECT_EQ(fromPole, 9);
  for (const auto& s : lower.segments) EXPECT_LE(s.from.z, 1e-4);
}

TEST_F(SurfaceGenerators, BezierSurfaceDivisions) {
  struct TCase {
    std::int16_t sdiv, tdiv;
    std::size_t segments;
  } const cases[] = {{0, 0, 0}, {1, 1, 4}, {-1, 3, 0}, {3, -1, 0}, {2, 3, 3 * 3 + 2 * 4}, {0, 4, 4}};
  for (const TCase& c : cases) {
    const testing::TGeneratorRecord r = Draw(Patch(c.sdiv, c.tdiv));
    EXPECT_EQ(r.segments.size(), c.segments) << c.sdiv << " x " << c.tdiv;
    for (const auto& s : r.segments) EXPECT_TRUE(std::isfinite(s.from.x) && std::isfinite(s.to.z));
  }
  // One by one: the patch's four corners.
  const TEntityRecord patch = Patch(1, 1);
  const testing::TGeneratorRecord r = Draw(patch);
  EXPECT_TRUE(NearPoint(r.segments[0].from, patch.bez[0][0]));
  EXPECT_TRUE(NearPoint(r.segments[0].to, patch.bez[0][3]));
  EXPECT_TRUE(NearPoint(r.segments[1].to, patch.bez[3][0]));
  EXPECT_TRUE(NearPoint(r.segments[3].to, patch.bez[3][3]));
  // The middle of the patch: the rows weigh 1/8, 3/8, 3/8, 1/8, so the raised rows give 3.75.
  const testing::TGeneratorRecord halves = Draw(Patch(2, 2));
  EXPECT_NEAR(halves.segments[3].to.z, 3.75, 1e-5);

  // The control net and its points on their own.
  ctx.drawContents = 0;
  ctx.markFlagA = ctx.markFlagB = 1;
  const testing::TGeneratorRecord net = Draw(patch);
  EXPECT_EQ(net.segments.size(), 24U);
  EXPECT_EQ(net.markers.size(), 16U);
}

TEST_F(SurfaceGenerators, RevolutionProfiles) {
  InSpace();
  // Three vertices, four stations about the axis: open, the closing segment left out; closed, its
  // ring joined too.
  const std::vector<testing::TPathPoint> profile{{10, 0}, {10, 10}, {5, 20}};
  EXPECT_EQ(Draw(Revolution(profile, 0, 4, 8)).segments.size(), 3U * 4 + 2U * 5);
  EXPECT_EQ(Draw(Revolution(profile, 1, 4, 8)).segments.size(), 4U * 4 + 3U * 5);
  // A half circle stepped by an eighth of a turn: three rings inside it and the one at its end.
  const testing::TGeneratorRecord arc = Draw(Revolution({{10, 0, 1}, {10, 10}}, 0, 4, 8));
  EXPECT_EQ(arc.segments.size(), 5U * 4 + 4U * 5);
  EXPECT_NEAR(arc.segments[4].from.x, 10 + 5 * std::cos(-HalfPi + kTurnD / 8), 1e-4);
}

TEST_F(SurfaceGenerators, DamagedCountsAnglesAndChainsEnd) {
  InSpace();
  ViewState().SetShort(18, 6);  // the view's least segments per turn
  struct TCase {
    const char* what;
    std::int16_t division;
    float end;
    std::size_t ringSegments;  // of the first ring
  } const cases[] = {
      {"division 0 takes the view's least", 0, TwoPi, 6},
      {"division -5 takes the view's least", -5, TwoPi, 6},
      {"division 40 draws every station", 40, TwoPi, 40},
      {"an end of 1e30 draws one turn", 40, 1e30f, 40},
      {"an end that is not a number draws nothing", 40, std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const TCase& c : cases) {
    TEntityRecord torus = Torus(c.division, 4);
    torus.eang1 = c.end;
    const std::size_t torusSegments = Draw(torus).segments.size();
    // Five rings of the tube and four sets of meridians, one more than the ring's segments.
    EXPECT_EQ(torusSegments, c.ringSegments == 0 ? 0 : 5 * c.ringSegments + 4 * (c.ringSegments + 1)) << c.what;
    TEntityRecord dome = Dome(0, 1);
    dome.division1 = c.division;
    dome.eang1 = c.end;
    const testing::TGeneratorRecord domeRecord = Draw(dome);
    if (c.ringSegments == 0) {
      EXPECT_TRUE(domeRecord.segments.empty()) << c.what;
    }
    TEntityRecord tube = Torus(40, c.division);
    tube.eang2 = c.end;
    for (const auto& s : Draw(tube).segments) ASSERT_TRUE(std::isfinite(s.to.z)) << c.what;
  }
  // A profile chain turned into a cycle still ends.
  TEntityRecord e = Revolution({{10, 0}, {10, 10}, {5, 20}}, 1, 4, 8);
  TPathCursor last;
  ASSERT_TRUE(ReadPathVertex(last, e.lastVertex, e.firstVertex));
  last.next = e.firstVertex;
  ASSERT_TRUE(WritePathVertex(last));
  EXPECT_GT(Draw(e).segments.size(), 0U);
  last.next = NilAddress();
  ASSERT_TRUE(WritePathVertex(last));
}

TEST_F(SurfaceGenerators, BreakEndsTheSurfaces) {
  InSpace();
  testing::FakeBreak breaks;
  breaks.breaks = {kBreakNone, kBreakStop};
  ctx.checkBreak = 1;
  const std::size_t segments = Draw(Torus(24, 12)).segments.size();
  EXPECT_LT(segments, 13U * 24 + 12U * 25);
  EXPECT_EQ(breaks.checks, 2);
}

}  // namespace
}  // namespace kv
