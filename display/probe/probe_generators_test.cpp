// The probe generators: the points each type reports and their order, frames and the transform
// depth, chains below entities, and records whose counts or angles no loop could follow.
#include "display/probe/probe_generators.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "database/drawing/view_state.h"
#include "database/records/holes.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "display/pipeline/vectorise.h"
#include "display/probe/testing/probe_record.h"
#include "foundation/testing/test_values.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/test_values.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using ::testing::ElementsAreArray;
using testing::TPathPoint;
using testing::VecNear;

using testing::kNaN;
// Differs from the 4 and 36 used below as view counts, so a fall back on this value shows in the
// number of points.
constexpr std::int16_t kViewLeastSegments = 6;

// Runs an entity through ProbeEntity and collects what the callback receives in record. The
// registration in the constructor has to come before the first probe, and ctx has to point at
// record through targetData.
struct ProbeGenerators : ::testing::Test {
  // Members are built in this order and destroyed in reverse, so the fresh context exists before
  // the drawing and outlives it.
  testing::FreshContext fresh;
  testing::TDrawingFixture d{1};
  testing::TProbeRecord record;
  TDisplayContext ctx;

  ProbeGenerators() {
    RegisterProbeGenerators();
    ViewState().SetShort(18, kViewLeastSegments);  // the view's least segment count
    // The recording callback finds its record here, so a test that replaces ctx has to set this
    // pointer again.
    ctx.targetData = &record;
  }

  // Clears the record first, so it holds the points of the latest probe alone. The result gives
  // world positions; the coordinates as reported, the mode and the depth stay readable in
  // record.points.
  std::vector<TVec3> Probe(const TEntityRecord& e, const TMat4& matrix = IdentityMatrix) {
    record = {};
    ProbeEntity(ctx, e, 7, testing::RecordProbePoint, matrix);
    return record.World();
  }

  // Compares number and order as well as position, with a tolerance of 0.001 to absorb rounding in
  // the matrices and the stepped stations.
  static auto Near(const std::vector<TVec3>& points) {
    std::vector<::testing::Matcher<TVec3>> matchers;
    for (const TVec3& p : points) matchers.push_back(VecNear(p, 1e-3f));
    return ElementsAreArray(matchers);
  }
};

// The identity in modmat keeps solids in place unless a case moves them.
TEntityRecord Typed(TEntityType type) {
  TEntityRecord e;
  e.type = type;
  SetIdentity(e.modmat);
  return e;
}

// Lines, 3D lines and auxiliary lines share the two end points, so one builder serves them.
TEntityRecord LineRecord(TEntityType type, TVec3 from, TVec3 to) {
  TEntityRecord e = Typed(type);
  e.pt1 = from;
  e.pt2 = to;
  return e;
}

// base and hite are the two z heights: equal values give one flat arc, different ones an arc
// reported at both.
TEntityRecord CircleRecord(TVec3 centre, float radius, float start, float end, float base, float hite) {
  TEntityRecord e = Typed(TEntityType::circle);
  e.Center = centre;
  e.Radius = radius;
  e.Startang = start;
  e.Endang = end;
  e.base = base;
  e.hite = hite;
  return e;
}

// Sets what the solids have in common; the caller adds the length, the apex or the second radius
// its type needs.
TEntityRecord SolidRecord(TEntityType type, float rad, float start, float end, std::int16_t division) {
  TEntityRecord e = Typed(type);
  e.rad = rad;
  e.bang = start;
  e.eang = end;
  e.division = division;
  return e;
}

// The first angle pair and count belong to the sweep round the axis, here a full turn; the second
// pair and count belong to the tube.
TEntityRecord TorusRecord(std::int16_t sweepCount, std::int16_t tubeCount, float tubeStart = 0, float tubeEnd = TwoPi) {
  TEntityRecord e = Typed(TEntityType::torus3d);
  e.rad1 = 10;
  e.rad2 = 2;
  e.bang1 = 0;
  e.eang1 = TwoPi;
  e.bang2 = tubeStart;
  e.eang2 = tubeEnd;
  e.division1 = sweepCount;
  e.division2 = tubeCount;
  return e;
}

// The azimuth makes a full turn. low and high are elevations: 0 lies on the equator and HalfPi at
// the north pole.
TEntityRecord DomeRecord(float low, float high, std::int16_t azimuthCount, std::int16_t elevationCount) {
  TEntityRecord e = Typed(TEntityType::dome3d);
  e.rad = 10;
  e.bang1 = 0;
  e.eang1 = TwoPi;
  e.bang2 = low;
  e.eang2 = high;
  e.division1 = azimuthCount;
  e.division2 = elevationCount;
  return e;
}

// One row of the table test. A count of 0 or more replaces the comparison of points, which lets a
// case expect no points at all or a number too large to list.
struct TProbeCase {
  std::string what;
  TEntityRecord entity;
  std::function<void(TDisplayContext&)> setUp;
  std::vector<TVec3> points;  // checked when given
  int count = -1;             // checked when points are not given
};

void NoSetUp(TDisplayContext&) {}

TEST_F(ProbeGenerators, EachTypeReportsItsPointsInOrder) {
  // Radius 10 times the sine or cosine of 45 degrees, about 7.07.
  const float r45 = 10 * std::sqrt(0.5f);
  std::vector<TProbeCase> cases;
  cases.push_back({"a line at one height (within a millionth)",
                   LineRecord(TEntityType::line, {1, 2, 5}, {4, 6, 5.0000001f}), NoSetUp, {{1, 2, 5}, {4, 6, 5}}});
  cases.push_back({"a line between two heights is the upright rectangle",
                   LineRecord(TEntityType::line, {1, 2, 0}, {4, 6, 3}), NoSetUp,
                   {{1, 2, 0}, {4, 6, 0}, {4, 6, 3}, {1, 2, 3}}});
  cases.push_back(
      {"a 3D line", LineRecord(TEntityType::line3, {1, 2, 0}, {4, 6, 3}), NoSetUp, {{1, 2, 0}, {4, 6, 3}}});
  // The end points are filled in, yet nothing is expected, because this type has no registered
  // generator.
  cases.push_back({"an auxiliary line", LineRecord(TEntityType::auxline, {1, 2, 0}, {4, 6, 3}), NoSetUp, {}, 0});
  {
    TEntityRecord p = Typed(TEntityType::pt);
    p.mrkpnt = {7, 8, 9};
    cases.push_back({"a point", p, NoSetUp, {{7, 8, 9}}});
  }
  // Four segments step by a quarter turn from x = 5 + 10 = 15. The end station is reported too, so
  // four segments give five points. The centre's z of 99 must not show up; the height comes from
  // base.
  cases.push_back({"a full circle repeats its first point, at its base and not its centre's z",
                   CircleRecord({5, 0, 99}, 10, 0, TwoPi, 2, 2), [](TDisplayContext& c) { c.curveSegs = 4; },
                   {{15, 0, 2}, {5, 10, 2}, {-5, 0, 2}, {5, -10, 2}, {15, 0, 2}}});
  // The order is centre, two ends, then stations. A quarter arc at four segments has no station
  // between its ends, so both ends appear a second time.
  cases.push_back({"a circle's centre and ends come first", CircleRecord({5, 0, 0}, 10, 0, HalfPi, 2, 2),
                   [](TDisplayContext& c) {
                     c.curveSegs = 4;
                     c.markPoints = c.markCentres = 1;
                   },
                   {{5, 0, 2}, {15, 0, 2}, {5, 10, 2}, {15, 0, 2}, {5, 10, 2}}});
  // At each station the lower point comes directly before the upper one.
  cases.push_back({"an arc between two heights reports each station twice",
                   CircleRecord({0, 0, 0}, 10, 0, HalfPi, 0, 4), [](TDisplayContext& c) { c.curveSegs = 4; },
                   {{10, 0, 0}, {10, 0, 4}, {0, 10, 0}, {0, 10, 4}}});
  // With drawContents off the stations vanish and the marks remain: the axis at bottom, top and
  // middle, then each end at both heights.
  cases.push_back({"an arc with a height marks its axis and its ends", CircleRecord({0, 0, 0}, 10, 0, HalfPi, 0, 4),
                   [](TDisplayContext& c) {
                     c.drawContents = 0;
                     c.markPoints = c.markCentres = 1;
                   },
                   {{0, 0, 0}, {0, 0, 4}, {0, 0, 2}, {10, 0, 0}, {10, 0, 4}, {0, 10, 0}, {0, 10, 4}}});
  {
    TEntityRecord e = Typed(TEntityType::ellipse);
    e.rads = {10, 5, 0};
    e.cent = {100, 0, 7};
    e.ang1 = 0;
    e.ang2 = TwoPi;
    e.base = e.hite = 1;
    // 32 segments give 33 stations on a full turn; the view's 4 would have given 5.
    cases.push_back({"an ellipse takes 32 segments whatever the view's count", e,
                     [](TDisplayContext& c) { c.curveSegs = 4; }, {}, 33});
    // A radius this close to zero makes the generator report nothing.
    e.rads.x = 1e-7f;
    cases.push_back({"an ellipse without an x radius", e, NoSetUp, {}, 0});
  }
  {
    // Two segments per turn make a step of half a turn, which equals the sweep. The result must be
    // two points: the end must not be counted once as a step and again as the end. The translation
    // in modmat moves x = 10 and -10 to 110 and 90.
    TEntityRecord e = SolidRecord(TEntityType::arc3d, 10, 0, Pi, 2);
    e.modmat = MakeTranslation(100, 0, 0);
    cases.push_back({"a 3D arc by its own count", e, NoSetUp, {{110, 0, 0}, {90, 0, 0}}});
    // The view's 4 replaces the record's 2, which adds the station at the quarter turn.
    cases.push_back({"a 3D arc by the view's fixed count", e,
                     [](TDisplayContext& c) {
                       c.fixedSegments = 1;
                       c.curveSegs = 4;
                     },
                     {{110, 0, 0}, {100, 10, 0}, {90, 0, 0}}});
    cases.push_back({"a 3D arc without curve bodies", e, [](TDisplayContext& c) { c.curveBodies = 0; }, {}, 0});
  }
  {
    // The quarter sweep at four segments has a start and an end station, each reported at z = 0
    // and at the length of 5.
    TEntityRecord e = SolidRecord(TEntityType::cylin3d, 10, 0, HalfPi, 4);
    e.cylLen = 5;
    cases.push_back({"a cylinder", e, NoSetUp, {{10, 0, 0}, {10, 0, 5}, {0, 10, 0}, {0, 10, 5}}});
  }
  {
    // The apex is shared by all stations, so repeating it for each one would add nothing.
    TEntityRecord e = SolidRecord(TEntityType::cone3d, 10, 0, Pi, 2);
    e.cent = {0, 0, 8};
    cases.push_back({"a cone reports its apex once, after its first station", e, NoSetUp,
                     {{10, 0, 0}, {0, 0, 8}, {-10, 0, 0}}});
    // The axis runs bottom, middle, apex here, unlike the bottom, top, middle of an extruded arc.
    cases.push_back({"a cone's axis and ends", e,
                     [](TDisplayContext& c) {
                       c.drawContents = 0;
                       c.markPoints = c.markCentres = 1;
                     },
                     {{0, 0, 0}, {0, 0, 4}, {0, 0, 8}, {10, 0, 0}, {-10, 0, 0}}});
  }
  {
    // The top circle has radius 5 about x = 1, so its stations lie at x = 1 + 5 = 6 and 1 - 5 =
    // -4.
    TEntityRecord e = SolidRecord(TEntityType::trunc3d, 0, 0, Pi, 2);
    e.rad1 = 10;
    e.rad2 = 5;
    e.cent = {1, 0, 8};
    cases.push_back({"a leaning truncated cone, bottom and top by station", e, NoSetUp,
                     {{10, 0, 0}, {6, 0, 8}, {-10, 0, 0}, {-4, 0, 8}}});
  }
  // Four segments over a full turn repeat the first station, in both directions: 5 times 5 points.
  cases.push_back({"a torus by its own counts: five tube rings of five stations", TorusRecord(4, 4), NoSetUp, {}, 25});
  // The fixed count replaces both counts of 9. The tube takes half of it, 5 / 2 = 2 in whole
  // numbers, so three rings of six stations are expected.
  cases.push_back({"a torus with a fixed count of 5: 5 sweep and 2 tube segments", TorusRecord(9, 9),
                   [](TDisplayContext& c) {
                     c.fixedSegments = 1;
                     c.curveSegs = 5;
                   },
                   {}, 3 * 6});
  // The least count lifts the tube from 2 segments to 3, which makes four rings of six.
  cases.push_back({"a torus with a fixed count of 5 and a least count of 3", TorusRecord(9, 9),
                   [](TDisplayContext& c) {
                     c.fixedSegments = 1;
                     c.curveSegs = 5;
                     c.minSegs = 3;
                   },
                   {}, 4 * 6});
  // The start angle of three quarter turns is the south pole, and the end lies 45 degrees above
  // the equator one turn on. The pole gives one point, and each of the two rings gives 8 + 1
  // stations.
  cases.push_back({"a dome from the south pole: the pole, then a ring one azimuth step up",
                   DomeRecord(3 * HalfPi, TwoPi + Pi / 4, 8, 4), NoSetUp, {}, 1 + 9 + 9});
  // The ring at the pole would have radius 0, so it shrinks to one point.
  cases.push_back({"a dome to the north pole ends at the pole", DomeRecord(0, HalfPi, 4, 4), NoSetUp,
                   {{10, 0, 0}, {0, 10, 0}, {-10, 0, 0}, {0, -10, 0}, {10, 0, 0}, {0, 0, 10}}});
  // The azimuth makes a full turn, so its start and end corners coincide and the same pair is
  // listed twice. The upper corner lies at 10 cos 45 and 10 sin 45 degrees.
  cases.push_back({"a dome's axis and corners", DomeRecord(0, Pi / 4, 4, 4),
                   [](TDisplayContext& c) {
                     c.drawContents = 0;
                     c.markPoints = c.markCentres = 1;
                   },
                   {{0, 0, 0}, {0, 0, 0}, {0, 0, r45}, {10, 0, 0}, {r45, 0, r45}, {10, 0, 0}, {r45, 0, r45}}});
  {
    TEntityRecord e = Typed(TEntityType::bezier);
    // Every slot is filled, so it is num and not the contents that decides how many points appear.
    for (int i = 0; i < kMaxControlPoints; ++i) e.control[i] = {float(i), 0, 0};
    e.num = 3;
    cases.push_back({"a Bezier curve's control points", e, NoSetUp, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}});
    e.type = TEntityType::bSpline;
    // The count is cut to the array's capacity; the negative one below is raised to 0.
    e.num = 500;
    cases.push_back({"a B-spline counting more points than it can hold", e, NoSetUp, {}, kMaxControlPoints});
    e.num = -3;
    cases.push_back({"a B-spline of a negative count", e, NoSetUp, {}, 0});
  }
  {
    TEntityRecord e = Typed(TEntityType::contour);
    e.cnpnt = 2;
    e.cknot[0] = {1, 0, 0};
    e.cknot[1] = {2, 0, 0};
    e.ctang1 = {0, 1, 0};
    e.ctang2 = {0, 2, 0};
    // This mode is what makes the two tangent points follow the knots.
    e.cmode = 2;
    cases.push_back({"a contour with its tangents", e, NoSetUp, {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}}});
  }
  {
    TEntityRecord e = Typed(TEntityType::bezsurf);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) e.bez[r][c] = {float(c), float(r), 0};
    cases.push_back({"a Bezier surface row by row", e, NoSetUp, {}, 16});
  }
  {
    // The box stands away from the origin on purpose of the arithmetic: at the origin the
    // subtraction of the first corner would be zero and an error in it would not show.
    TEntityRecord e = Typed(TEntityType::skewbox);
    e.spnt1 = {10, 10, 10};
    e.spnt2 = {11, 10, 10};
    e.spnt3 = {10, 12, 10};
    e.spnt4 = {10, 10, 13};
    cases.push_back({"a skew box's eight corners", e, NoSetUp,
                     {{10, 10, 10}, {11, 10, 10}, {11, 12, 10}, {10, 12, 10}, {10, 10, 13}, {11, 10, 13},
                      {11, 12, 13}, {10, 12, 13}}});
  }
  {
    TEntityRecord e = testing::TDrawingFixture::Polygon(3, 0);
    cases.push_back({"a polygon's vertices", e, NoSetUp, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}});
    // More vertices than the array holds; the probe has to stop at its capacity.
    e.npnts = 100;
    cases.push_back({"a polygon counting more vertices than it can hold", e, NoSetUp, {}, kMaxPolygonVertices});
  }
  {
    // The third point sets the dimension line at y = 5, and the feet of the measured points lie on
    // it. All points take their z from base, not from the stored 0.
    TEntityRecord e = Typed(TEntityType::disTxt);
    e.dmpt1 = {0, 0, 0};
    e.dmpt2 = {10, 0, 0};
    e.dmpt3 = {0, 5, 0};
    e.base = 1;
    cases.push_back({"a dimension's points and their feet", e, NoSetUp, {{0, 0, 1}, {10, 0, 1}, {0, 5, 1}, {10, 5, 1}}});
    // The snap adds the midpoints of both long sides after the four corners, at x = 5.
    cases.push_back({"a dimension's midpoints for the snap", e, [](TDisplayContext& c) { c.snapFlag = 1; },
                     {{0, 0, 1}, {10, 0, 1}, {0, 5, 1}, {10, 5, 1}, {5, 0, 1}, {5, 5, 1}}});
  }
  {
    TEntityRecord e = Typed(TEntityType::chars);
    e.txt = "AB";
    e.txtsiz = 10;
    e.aspect = 1;
    // The corners depend on the font, so their number is checked and not their places.
    cases.push_back({"a text's frame", e, NoSetUp, {}, 4});
  }
  // These types have no registered generator, so the probe has to pass over them quietly.
  for (const TEntityType nothing : {TEntityType::none, TEntityType::property, TEntityType::hole3d,
                                    TEntityType::shell, TEntityType::rohbau, TEntityType::wallDimLink}) {
    cases.push_back({"type " + std::to_string(static_cast<int>(nothing)), Typed(nothing), NoSetUp, {}, 0});
  }
  for (const TProbeCase& c : cases) {
    // Starts each case from default switches, so that one case's setUp cannot leak into the next.
    // targetData is lost with the old context and is set again before the probe.
    ctx = TDisplayContext{};
    ctx.targetData = &record;
    c.setUp(ctx);
    const std::vector<TVec3> points = Probe(c.entity);
    if (c.count < 0) {
      EXPECT_THAT(points, Near(c.points)) << c.what;
    } else {
      EXPECT_EQ(points.size(), static_cast<std::size_t>(c.count)) << c.what;
    }
    // The mode given to ProbeEntity must arrive unchanged with every point.
    for (const auto& p : record.points) EXPECT_EQ(p.mode, 7) << c.what;
  }
}

// Points of a generator with a frame of its own are given in that frame with the frame times the
// walk matrix, while xformDepth is raised; the others are given as they are with the walk matrix.
TEST_F(ProbeGenerators, FramesAreReportedWithTheirMatrixAndARaisedDepth) {
  ctx.curveSegs = 4;
  const TMat4 walk = MakeTranslation(1000, 0, 0);
  // In the world the first point lies at 1000 + 5 + 10 = 1015. The callback is given (10, 0, 0),
  // because the centre and the walk are both in the matrix.
  EXPECT_THAT(Probe(CircleRecord({5, 0, 0}, 10, 0, HalfPi, 0, 0), walk), Near({{1015, 0, 0}, {1005, 10, 0}}));
  EXPECT_THAT(record.points[0].given, VecNear(TVec3{10, 0, 0}, 1e-4f));
  EXPECT_EQ(record.points[0].xformDepth, 1);
  // A line has no frame of its own: its points are given as stored, and the depth stays 0.
  EXPECT_THAT(Probe(LineRecord(TEntityType::line, {1, 2, 0}, {3, 4, 0}), walk), Near({{1001, 2, 0}, {1003, 4, 0}}));
  EXPECT_EQ(record.points[0].xformDepth, 0);
  // The raised depth must be undone once the probe returns.
  EXPECT_EQ(ctx.xformDepth, 0);
}

// Counts below 1 take the view's least count, a sweep of more than a turn reports one turn, and an
// angle that is not a number reports no station; no loop depends on a + step moving a on.
TEST_F(ProbeGenerators, CountsAndAnglesNoLoopCouldFollowStillEnd) {
  const int least = kViewLeastSegments;
  // viewCount goes into curveSegs, and count is the number of points expected.
  struct TFaultCase {
    const char* what;
    TEntityRecord entity;
    std::int16_t viewCount;
    int count;
  };
  const auto arc3d = [](float start, float end, std::int16_t division) {
    return SolidRecord(TEntityType::arc3d, 10, start, end, division);
  };
  // The apex adds one point to the least + 1 stations, hence least + 2 below.
  TEntityRecord cone = SolidRecord(TEntityType::cone3d, 10, 0, TwoPi, -1);
  cone.cent = {0, 0, 5};
  TEntityRecord cylinder = SolidRecord(TEntityType::cylin3d, 10, 0, TwoPi, 0);
  cylinder.cylLen = 3;
  // With the least count of 6 a full turn has 7 stations: 14 points on a cylinder, 49 on a torus,
  // and 8 on a dome ending at the pole. Around 1e30 a float cannot hold the added 1, so that arc
  // has no sweep and reports its start and its end, two points.
  const TFaultCase cases[] = {
      {"a 3D arc of division -1", arc3d(0, TwoPi, -1), 36, least + 1},
      {"a 3D arc of division 0", arc3d(0, TwoPi, 0), 36, least + 1},
      {"a cylinder of division 0", cylinder, 36, 2 * (least + 1)},
      {"a cone of division -1", cone, 36, least + 2},
      {"a torus of counts 0 and -1", TorusRecord(0, -1), 36, (least + 1) * (least + 1)},
      {"a dome of counts 0 to the north pole", DomeRecord(0, HalfPi, 0, 0), 36, (least + 1) + 1},
      {"a circle in a view of count 0", CircleRecord({0, 0, 0}, 10, 0, TwoPi, 0, 0), 0, least + 1},
      {"a 3D arc from -1e30 to 1e30 reports one turn", arc3d(-1e30f, 1e30f, 4), 36, 5},
      {"a 3D arc from 1e30 to 1e30 + 1", arc3d(1e30f, 1e30f + 1, 4), 36, 2},
      {"a 3D arc from 0 to 1e30", arc3d(0, 1e30f, 4), 36, 5},
      {"a 3D arc to NaN", arc3d(0, kNaN, 4), 36, 0},
      {"a circle from NaN", CircleRecord({0, 0, 0}, 10, kNaN, 1, 0, 0), 4, 0},
      {"a torus swept from -1e30 to 1e30", [] {
         // The builder gives the sweep a full turn, so the extreme angles are put in afterwards.
         TEntityRecord t = TorusRecord(4, 4);
         t.bang1 = -1e30f;
         t.eang1 = 1e30f;
         return t;
       }(), 36, 5 * 5},
      {"a torus with a tube angle NaN", TorusRecord(4, 4, 0, kNaN), 36, 0},
      {"a dome to NaN", DomeRecord(0, kNaN, 4, 4), 36, 0},
      {"a dome from -1e30", DomeRecord(-1e30f, 0, 4, 4), 36, 5 * 5},
  };
  for (const TFaultCase& c : cases) {
    ctx = TDisplayContext{};
    ctx.targetData = &record;
    ctx.curveSegs = c.viewCount;
    // Marks are off, so the count covers the stations alone and an angle that is not a number must
    // give 0.
    ctx.markPoints = ctx.markCentres = 0;
    const std::vector<TVec3> points = Probe(c.entity);
    EXPECT_EQ(points.size(), static_cast<std::size_t>(c.count)) << c.what;
    for (const TVec3& p : points) {
      // A bounded number of points is not enough; their coordinates have to be finite as well.
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.what;
    }
  }
}

// A torus with a fixed count of 1 has a tube count of 0 (1 div 2), which falls back on the view's.
TEST_F(ProbeGenerators, AFixedCountOfOneGivesTheTubeTheViewsLeastCount) {
  // The sweep keeps the count of 1 and has two stations, its start and its end. The tube has 6
  // segments and so 7 stations, which makes 7 * 2 = 14 points.
  ctx.fixedSegments = 1;
  ctx.curveSegs = 1;
  EXPECT_EQ(Probe(TorusRecord(9, 9)).size(), static_cast<std::size_t>((kViewLeastSegments + 1) * 2));
}

// Answers every poll with a stop and offers no keys, so the first poll a generator makes ends its
// work.
class StopProbesAtFirstPoll final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override { return kBreakStop; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
};

// Adds the entities whose points lie in chains of the drawing store: paths, holes and
// sub-contours.
struct StoredProbes : ProbeGenerators {
  // Stores the vertices and returns an owner that exists in memory alone. It is closed, so the
  // last vertex runs back to the first. A test that appends sub-contours stores the owner first.
  TEntityRecord Polyline(const std::vector<TPathPoint>& points, float base, float hite) {
    const testing::TPathChain path = testing::BuildPath(points);
    TEntityRecord owner = Typed(TEntityType::polyline);
    owner.firstVertex = path.head;
    owner.lastVertex = path.tail;
    owner.pclos = true;
    owner.base = base;
    owner.hite = hite;
    return owner;
  }
  // Holes of the given vertex counts appended to the owner's chain (in memory: the owner is not stored).
  void AddHoles(TEntityRecord& owner, std::initializer_list<int> counts) {
    // Hole vertices start at x = 100, far from the owner's, which tells the two apart in the
    // results. The allocation updates the owner's first and last hole, so the holes end up in the
    // order of the counts. The function returns void because ASSERT_TRUE requires it.
    for (const int n : counts) {
      TEntityRecord hole;
      hole.npnts = static_cast<std::int16_t>(n);
      for (int i = 0; i < n; ++i) hole.poly[i] = {float(100 + i), 0, 0};
      InitHoleFromOwner(owner, hole);
      ASSERT_TRUE(AllocHoleRecord(hole, owner.firstHole, owner.lastHole, DrawingStore()));
    }
  }
};

TEST_F(StoredProbes, PolylinesReportVerticesOrArcStations) {
  ctx.curveSegs = 4;
  // A half circle below the chord from (0, 0) to (10, 0), then straight round a square's top.
  const std::vector<TPathPoint> path = {{0, 0, 1}, {10, 0}, {10, 10}, {0, 10}};
  // The bulge of 1 is a half circle about (5, 0) with radius 5, and its middle station is (5, -5).
  // The point (10, 0) comes twice: as the arc's end and as the next vertex. With a height the arc
  // is reported whole at the bottom and then at the top, while straight vertices come in pairs.
  struct TCase {
    const char* what;
    std::uint8_t bulgeArcs;
    float hite;
    std::vector<TVec3> points;
  } const cases[] = {
      {"arcs by their stations", 1, 0, {{0, 0, 0}, {5, -5, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
      {"bulges not expanded: the arc's start vertex only", 0, 0, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}},
      {"with a height every point twice",
       1,
       3,
       {{0, 0, 0}, {5, -5, 0}, {10, 0, 0}, {0, 0, 3}, {5, -5, 3}, {10, 0, 3}, {10, 0, 0}, {10, 0, 3}, {10, 10, 0},
        {10, 10, 3}, {0, 10, 0}, {0, 10, 3}}},
  };
  for (const TCase& c : cases) {
    ctx.bulgeArcs = c.bulgeArcs;
    EXPECT_THAT(Probe(Polyline(path, 0, c.hite)), Near(c.points)) << c.what;
  }
}

TEST_F(StoredProbes, PolygonsAndSlabsReportTheirHoles) {
  // Three own vertices come first, so index 3 is the first vertex of the first hole.
  TEntityRecord polygon = testing::TDrawingFixture::Polygon(3, 0);
  AddHoles(polygon, {4, 2});
  EXPECT_EQ(Probe(polygon).size(), 3u + 4u + 2u);
  EXPECT_THAT(record.points[3].world, VecNear(TVec3{100, 0, 0}, 1e-4f));

  // The copy keeps the links to the hole chain, so the slab has the same two holes.
  TEntityRecord slab = polygon;
  slab.type = TEntityType::slab3d;
  slab.thick = {0, 0, 5};  // the first vertex, carried up by 5
  const std::vector<TVec3> points = Probe(slab);
  // Every vertex appears on both faces, 18 points in all. The outline takes indexes 0 to 5, so the
  // first hole starts at 6 with its lower point and has the upper one at 7.
  ASSERT_EQ(points.size(), 2u * (3 + 4 + 2));
  EXPECT_THAT(points[6], VecNear(TVec3{100, 0, 0}, 1e-4f));
  EXPECT_THAT(points[7], VecNear(TVec3{100, 0, 5}, 1e-4f));
}

TEST_F(StoredProbes, SurfacesOfRevolutionRingEveryProfileVertex) {
  TEntityRecord e = Typed(TEntityType::revsurf);
  // The profile's x is the radius of a ring and its y the height: rings of radius 5 at z = 0 and 3
  // at z = 4.
  const testing::TPathChain profile = testing::BuildPath({{5, 0}, {3, 4}});
  e.firstVertex = profile.head;
  e.lastVertex = profile.tail;
  e.bang = 0;
  e.eang = TwoPi;
  e.division1 = 0;  // the view's least count
  ctx.curveSegs = 30;  // not the revolution's
  ctx.markPoints = 1;
  const std::vector<TVec3> points = Probe(e);
  // A profile vertex gives its centre mark and 6 + 1 stations, 8 points. The second vertex
  // therefore starts at index 8 with the centre at z = 4. The view's 30 would have given far more.
  ASSERT_EQ(points.size(), 2u * (1 + kViewLeastSegments + 1));
  EXPECT_THAT(points[0], VecNear(TVec3{0, 0, 0}, 1e-4f));
  EXPECT_THAT(points[1], VecNear(TVec3{5, 0, 0}, 1e-4f));
  EXPECT_THAT(points[8], VecNear(TVec3{0, 0, 4}, 1e-4f));
}

// A break stops a revolution after the profile vertex that asked for it, and a polyline before
// its next sub-contour.
TEST_F(StoredProbes, TheUsersBreakStopsRevolutionsAndSubContours) {
  StopProbesAtFirstPoll stop;
  TEntityRecord e = Typed(TEntityType::revsurf);
  const testing::TPathChain profile = testing::BuildPath({{5, 0}, {3, 4}, {2, 6}});
  e.firstVertex = profile.head;
  e.division1 = 4;
  e.eang = TwoPi;
  ctx.markPoints = 1;
  // Switches on the polling through which the fake's stop is noticed.
  ctx.checkBreak = 1;
  // The first profile vertex is finished, one mark and five stations, before the stop takes
  // effect; the other two are not reached.
  EXPECT_EQ(Probe(e).size(), 1u + 5u);
  EXPECT_EQ(ctx.breakState, kBreakStop);

  TEntityRecord polyline = Polyline({{0, 0}, {1, 0}, {1, 1}}, 0, 0);
  // The polyline has to be in the store before a sub-contour can be added to it.
  ASSERT_TRUE(AddEntity(polyline, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord contour;
  ASSERT_TRUE(AddSubContour(polyline, contour));
  const testing::TPathChain one = testing::BuildPath({{5, 5}});
  contour.firstVertex = one.head;
  ASSERT_TRUE(WriteSubContour(contour));
  // breakState still holds the stop from the revolution, so the polyline gives its own three
  // vertices and leaves out the sub-contour. Once the state is cleared, the sub-contour's one
  // vertex follows as the fourth point.
  EXPECT_EQ(Probe(polyline).size(), 3u);
  ctx.breakState = kBreakNone;
  EXPECT_EQ(Probe(polyline).size(), 4u);
}

// Chains that come round again end with the store's walk bound.
TEST_F(StoredProbes, ChainsThatComeRoundAgainEnd) {
  const std::size_t bound = static_cast<std::size_t>(StoreWalkLimit(DrawingStore()));
  TEntityRecord polygon = testing::TDrawingFixture::Polygon(3, 0);
  AddHoles(polygon, {4, 4});
  TEntityRecord last;
  ASSERT_TRUE(ReadHoleRecord(last, polygon.lastHole, DrawingStore()));
  // Links the last hole back to the first, so the chain has no end of its own.
  last.next = polygon.firstHole;
  ASSERT_TRUE(WriteHoleRecord(last));
  // Takes off the polygon's own three vertices. More than 8 shows that the two holes of four were
  // passed again, and the upper bound that the walk stopped after at most bound records.
  const std::size_t holePoints = Probe(polygon).size() - 3;
  EXPECT_GT(holePoints, 8u);
  EXPECT_LE(holePoints, 4 * bound);

  TEntityRecord polyline = Polyline({{0, 0}, {1, 0}, {1, 1}}, 0, 0);
  ASSERT_TRUE(AddEntity(polyline, CurrentEntityStyle(), d.layers[0]));
  TEntityRecord first, second;
  ASSERT_TRUE(AddSubContour(polyline, first));
  const testing::TPathChain one = testing::BuildPath({{5, 5}});
  first.firstVertex = one.head;
  first.lastVertex = one.tail;
  ASSERT_TRUE(WriteSubContour(first));
  ASSERT_TRUE(AddSubContour(polyline, second));
  // The second sub-contour leads back to the first and is given no path here. Each round thus adds
  // the one vertex of the first, and more than one point shows that the chain came round.
  second.next = first.addr;
  ASSERT_TRUE(WriteSubContour(second));
  const std::size_t contourPoints = Probe(polyline).size() - 3;
  EXPECT_GT(contourPoints, 1u);
  EXPECT_LE(contourPoints, bound);
}

}  // namespace
}  // namespace kv
