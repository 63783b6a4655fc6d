/*
 * Tessellates curves, polylines and surfaces of revolution and compares the points, edge flags and
 * face counts with values worked out in the tests or by the curve functions. Polylines and
 * surfaces of revolution are first stored in a fixture drawing and read back, while curve records
 * are passed straight from memory. The recorder copies what reaches the output into one vector, in
 * order of arrival, and the tests find side quads, caps and raised copies in it by index. That
 * vector and the call logs of the fake sink and kernel grow until cleared, so a test that
 * tessellates again clears what it is about to count.
 */
#include "database/regions/curve_faces.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_init.h"
#include "database/records/sub_contours.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/fake_solid_kernel.h"
#include "database/testing/path_builder.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/constants.h"
#include "geometry/curves.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::FakeBreak;
using testing::FakeFaceSink;
using testing::FakeSolidKernel;
using testing::TDrawingFixture;
using testing::TPathChain;
using testing::TPathPoint;

constexpr int kCurveSegmentsAt = 4;  // the view state's segments per circle
constexpr std::int16_t kCurveColour = 5;
constexpr double kCurveTwoPi = 6.283185307179586;

struct TCurveRecordedFace {
  TEntityRecord face, aux;
  TMat4 matrix;
};

// GoogleTest builds a new fixture for each test, so the context and the recorded faces start from
// the values below. Within one test they carry over from call to call, including breakState.
class CurveFacesTest : public ::testing::Test {
 protected:
  CurveFacesTest() {
    // The style is shared state outside the fixture, so it is set again for each test. Entities
    // added with it pass the colour on to their faces, which lets the tests see that the header
    // was copied.
    CurrentEntityStyle().color = kCurveColour;
    // The drawing's 36 segments per circle and the context's 72 are separate settings. Covered
    // areas are flattened with the first, while contours walked segment by segment use the second:
    // a 300 degree arc gives 72 * 300 / 360 = 60 steps there.
    ViewState().SetShort(kCurveSegmentsAt, 36);
    // Without this flag the entities are not announced to the face sink, and the checks on
    // sink.calls would find no begin or finish.
    context.faceStore = 1;
    context.curveSegs = 72;
    SetIdentity(matrix);
  }
  // Whatever a test did, the drawing it leaves passes the integrity check.
  void TearDown() override { EXPECT_EQ(CheckDrawingStore(), 0); }

  // Stores copies, so the faces outlive the call that delivered them. The lambda holds the fixture
  // pointer and reads answer when a face arrives, so a test can change the answer between two
  // calls.
  TCurveFaceOutput Recorder() {
    return [this](TDisplayContext&, const TEntityRecord& face, const TEntityRecord& aux, const TMat4& m) {
      faces.push_back({face, aux, m});
      return answer;
    };
  }

  // Builds the vertex chain and ties both its ends to the record. The entity itself is not yet in
  // the drawing; the callers set its remaining fields and then add it.
  static TEntityRecord WithPath(TEntityType type, const std::vector<TPathPoint>& points) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    const TPathChain path = BuildPath(points);
    r.firstVertex = path.head;
    r.lastVertex = path.tail;
    return r;
  }

  // A polyline on layer 0 with the void contours (each closed) as sub-contours.
  TEntityRecord Polyline(const std::vector<TPathPoint>& points, bool closed, float base, float hite,
                         const std::vector<std::vector<TPathPoint>>& voids = {}, bool cover = false) {
    TEntityRecord r = WithPath(TEntityType::polyline, points);
    r.pclos = closed;
    r.base = base;
    r.hite = hite;
    r.Cover = cover;
    r.Voids = !voids.empty();
    // The entity has to be stored before its voids, because each sub-contour is added to an
    // existing record. Its fields, the Voids flag among them, are therefore complete at this
    // point.
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    for (const auto& contour : voids) {
      TEntityRecord sub;
      EXPECT_TRUE(AddSubContour(r, sub));
      // AddSubContour fills sub first; the vertex chain is attached afterwards and reaches the
      // drawing only with WriteSubContour.
      const TPathChain inner = BuildPath(contour);
      sub.firstVertex = inner.head;
      sub.lastVertex = inner.tail;
      EXPECT_TRUE(WriteSubContour(sub));
    }
    // Reads the entity back by its address, so that the caller gets the state of the drawing after
    // the sub-contours were added and not the local copy from before.
    ReadEntity(r, r.addr);
    return r;
  }

  // A surface of revolution on layer 0 with the profile (x the radius, y the height).
  TEntityRecord Revolution(const std::vector<TPathPoint>& profile, std::int16_t typ, float bang, float eang,
                           std::int16_t division1, std::int16_t division2 = 8) {
    TEntityRecord r = WithPath(TEntityType::revsurf, profile);
    r.typ = typ;
    r.bang = bang;
    r.eang = eang;
    r.division1 = division1;
    r.division2 = division2;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    ReadEntity(r, r.addr);
    return r;
  }

  // TearDown runs before the members are destroyed, so the integrity check still finds the drawing
  // and the fakes in place.
  TDrawingFixture d{1};
  FakeFaceSink sink;
  FakeSolidKernel kernel;
  FakeBreak breaks;
  TDisplayContext context;
  TMat4 matrix{};
  std::vector<TCurveRecordedFace> faces;
  bool answer = true;
};

// Makes a curve record in memory only. The control points have z = 0 while base defaults to 3, so
// a face at z = 3 shows that the height came from base.
TEntityRecord CurveRecord(TEntityType type, std::int16_t num, std::int16_t ordr, float base = 3) {
  TEntityRecord r;
  r.type = type;
  r.color = kCurveColour;
  r.num = num;
  r.ordr = ordr;
  r.base = base;
  // Fills the whole array whatever num is, so even a record with a num of 0 or below holds defined
  // points. The y values run 0, 2, 4, 1, 3 and repeat, which keeps the curve from being a straight
  // line.
  for (int i = 0; i < kMaxControlPoints; ++i) {
    r.control[i] = {static_cast<float>(i) * 2.0f, static_cast<float>((i * 7) % 5), 0};
  }
  return r;
}

// The result lies between -pi and pi and jumps at the half turn, so comparisons pass the
// difference through std::remainder, which treats angles a full turn apart as equal.
double CurveAngle(const TVec3& p) { return std::atan2(p.y, p.x); }

// With two control points the curve is the straight line between them, so sample i at t = i / 20
// is (1 + i, 1 + i / 2): sample 10 is (11, 6). npnts is 20 for the 21 points, as it counts the
// edges of an open face.
TEST_F(CurveFacesTest, ABezierOfTwoPointsGivesTwentyOnePointsOnItsLine) {
  TEntityRecord r = CurveRecord(TEntityType::bezier, 2, 0);
  r.control[0] = {1, 1, 0};
  r.control[1] = {21, 11, 0};
  TessellateCurve(context, r, matrix, Recorder());
  ASSERT_EQ(faces.size(), 1u);
  const TEntityRecord& f = faces[0].face;
  EXPECT_EQ(f.type, TEntityType::polygon);
  EXPECT_EQ(f.color, kCurveColour);
  EXPECT_EQ(f.npnts, 20);
  EXPECT_EQ(f.user0, 0);
  EXPECT_EQ(f.user1, 1);
  EXPECT_EQ(faces[0].aux.npnts, 0);
  for (int i = 0; i <= 20; ++i) {
    EXPECT_NEAR(f.poly[i].x, 1 + i, 1e-4) << i;
    EXPECT_NEAR(f.poly[i].y, 1 + 0.5 * i, 1e-4) << i;
    EXPECT_EQ(f.poly[i].z, 3);
    EXPECT_TRUE(f.isln[i]);
  }
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 3", "finish"}));
}

// A B-spline whose order equals its number of control points is the Bezier curve of the same
// points, which gives an independent reference for samples 0 to 24. Point 25 is the last control
// point itself and is therefore compared exactly.
TEST_F(CurveFacesTest, AFullOrderBSplineFollowsTheBezierAndEndsAtItsLastPoint) {
  for (std::int16_t num : {2, 5, 20}) {
    SCOPED_TRACE(num);
    faces.clear();
    const TEntityRecord r = CurveRecord(TEntityType::bSpline, num, num);
    TessellateCurve(context, r, matrix, Recorder());
    ASSERT_EQ(faces.size(), 1u);
    const TEntityRecord& f = faces[0].face;
    EXPECT_EQ(f.npnts, 25);
    for (int i = 0; i < 25; ++i) {
      const TVec3 b = BezierPoint(r.control, num, i / 25.0);
      EXPECT_NEAR(f.poly[i].x, b.x, 1e-5) << i;
      EXPECT_NEAR(f.poly[i].y, b.y, 1e-5) << i;
    }
    EXPECT_EQ(f.poly[25].x, r.control[num - 1].x);
    EXPECT_EQ(f.poly[25].y, r.control[num - 1].y);
    EXPECT_EQ(f.poly[25].z, 3);
    EXPECT_TRUE(f.isln[25]);
  }
}

// Orders and counts as a damaged drawing may hold them: the order is clamped and the face made,
// no control points give no face.
TEST_F(CurveFacesTest, OrdersAndCountsOutOfRangeEndAtOnce) {
  // usedOrder is the order after clamping to 1..num: 0 and -3 become 1, and 40 becomes 6 for six
  // points. Here 0 marks the records without control points, which must give no face.
  const struct {
    std::int16_t num, ordr, usedOrder;
  } cases[] = {{6, 0, 1}, {6, -3, 1}, {6, 40, 6}, {0, 3, 0}, {-2, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "num " << c.num << " ordr " << c.ordr);
    faces.clear();
    sink.calls.clear();
    TessellateCurve(context, CurveRecord(TEntityType::bSpline, c.num, c.ordr), matrix, Recorder());
    if (c.usedOrder == 0) {
      EXPECT_TRUE(faces.empty());
      // A curve without control points returns before the sink hears of it, so there is neither a
      // begin nor a finish.
      EXPECT_TRUE(sink.calls.empty());
      continue;
    }
    ASSERT_EQ(faces.size(), 1u);
    const TEntityRecord expected = CurveRecord(TEntityType::bSpline, c.num, c.usedOrder);
    for (int i = 0; i < 25; ++i) {
      // The parameter runs from 0 to num - order + 1. With six points, order 1 gives a range of 6
      // and steps of 0.24, order 6 a range of 1 and steps of 0.04. The reference calls the same
      // function with the clamped order, so equality is exact.
      const TVec3 p = BSplinePoint(expected.control, c.num, c.usedOrder, i * (c.num - c.usedOrder + 1) / 25.0);
      EXPECT_EQ(faces[0].face.poly[i].x, p.x) << i;
      EXPECT_EQ(faces[0].face.poly[i].y, p.y) << i;
    }
  }
}

TEST_F(CurveFacesTest, PolylineSegmentsWithoutAHeightAreTwoPointFaces) {
  const std::vector<TPathPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // Four vertices make three segments when open and four when closed. The triangular void adds
  // three more, its closing segment included, for 7 faces.
  const struct {
    const char* name;
    bool closed;
    std::vector<std::vector<TPathPoint>> voids;
    std::size_t faces;
  } cases[] = {
      {"open", false, {}, 3},
      {"closed", true, {}, 4},
      {"closed with a void", true, {{{2, 2}, {4, 2}, {4, 4}}}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    faces.clear();
    const TEntityRecord r = Polyline(square, c.closed, 2, 2, c.voids);
    TessellatePolyline(context, r, matrix, Recorder());
    ASSERT_EQ(faces.size(), c.faces);
    for (const TCurveRecordedFace& f : faces) {
      EXPECT_EQ(f.face.npnts, 1);
      EXPECT_EQ(f.face.user0, 0);
      EXPECT_EQ(f.face.user1, 1);
      EXPECT_TRUE(f.face.isln[0] && f.face.isln[1]);
      EXPECT_EQ(f.face.poly[0].z, 2);
    }
    // The outline comes before the voids, so face 1 is the side from (10, 0) to (10, 10) in all
    // three cases.
    EXPECT_EQ(faces[1].face.poly[0].x, 10);
    EXPECT_EQ(faces[1].face.poly[1].y, 10);
    if (c.closed) {
      EXPECT_EQ(faces[3].face.poly[1], (TVec3{0, 0, 2}));
    }
  }
  // The log is not cleared between the cases, so this is the entry of the first one. Equal base
  // and hite leave out the word extruded.
  EXPECT_EQ(sink.calls.front(), "begin 25");
}

TEST_F(CurveFacesTest, PolylineLinesWithAHeightAreVerticalQuads) {
  const TEntityRecord r = Polyline({{0, 0}, {10, 0}, {10, 5}}, false, 1, 4);
  TessellatePolyline(context, r, matrix, Recorder());
  ASSERT_EQ(faces.size(), 2u);
  const TEntityRecord& q = faces[0].face;
  EXPECT_EQ(q.npnts, 4);
  EXPECT_EQ(q.user0, 1);
  EXPECT_EQ(q.user1, 1);
  // The corners run along the segment at base and back at hite. isln[i] belongs to the edge from
  // corner i to the next, so isln[1] is the vertical line at the segment's end and isln[3] the one
  // at its start.
  EXPECT_EQ(q.poly[0], (TVec3{0, 0, 1}));
  EXPECT_EQ(q.poly[1], (TVec3{10, 0, 1}));
  EXPECT_EQ(q.poly[2], (TVec3{10, 0, 4}));
  EXPECT_EQ(q.poly[3], (TVec3{0, 0, 4}));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.isln[i]);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 25 extruded", "finish"}));
}

// A 300 degree arc of radius 10 about the origin at 72 segments per circle: 60 steps of 5 degrees.
TEST_F(CurveFacesTest, ALongArcDeliversEveryPoint) {
  // A bulge is the tangent of a quarter of the arc's angle, positive for counter-clockwise: 300 /
  // 4 = 75 degrees gives about 3.73. The end point is computed from the same sweep, so the arc's
  // centre falls on the origin.
  const double sweep = 300 * kCurveTwoPi / 360;
  const float bulge = static_cast<float>(std::tan(sweep / 4));
  const TVec3 end{static_cast<float>(10 * std::cos(sweep)), static_cast<float>(10 * std::sin(sweep)), 0};
  const double step = kCurveTwoPi / 72;

  // Without a height: faces of at most 36 points, each starting where the one before ended.
  TessellatePolyline(context, Polyline({{10, 0, bulge}, {end.x, end.y}}, false, 0, 0), matrix, Recorder());
  // 60 steps have 61 points, too many for one face of 36. Two faces hold 62 points between them,
  // as the point where they meet is stored in both.
  ASSERT_EQ(faces.size(), 2u);
  std::vector<TVec3> points;
  for (const TCurveRecordedFace& f : faces) {
    const int count = f.face.npnts + 1;
    EXPECT_LE(count, 36);
    EXPECT_EQ(f.face.user0, 0);
    if (!points.empty()) {
      EXPECT_EQ(points.back(), f.face.poly[0]);
    }
    // Later faces start at index 1, because their first point is the shared one already collected.
    for (int i = points.empty() ? 0 : 1; i < count; ++i) points.push_back(f.face.poly[i]);
  }
  ASSERT_EQ(points.size(), 61u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(std::hypot(points[i].x, points[i].y), 10, 1e-4) << i;
    // Wraps the expected angle as atan2 does: point 40 lies at 200 degrees, which becomes -160.
    const double expected = std::remainder(i * step, kCurveTwoPi);
    EXPECT_NEAR(std::remainder(CurveAngle(points[i]) - expected, kCurveTwoPi), 0, 1e-5) << i;
  }
  EXPECT_EQ(points.back().x, end.x);

  // With a height: one quad per step; only the last step draws the edge at its start.
  faces.clear();
  TessellatePolyline(context, Polyline({{10, 0, bulge}, {end.x, end.y}}, false, 0, 3), matrix, Recorder());
  ASSERT_EQ(faces.size(), 60u);
  for (std::size_t j = 0; j < faces.size(); ++j) {
    const TEntityRecord& q = faces[j].face;
    EXPECT_TRUE(q.isln[0] && q.isln[1] && q.isln[2]) << j;
    // Only the vertical line at the start of a step is left undrawn on the earlier quads; the line
    // at its end, isln[1], is drawn on all of them.
    EXPECT_EQ(q.isln[3], j == 59) << j;
    // Each quad ends where the next one begins. For quad 59 the index stays at 59 and the
    // comparison is with itself; its end point is checked after the loop.
    EXPECT_EQ(q.poly[1], faces[std::min<std::size_t>(j + 1, 59)].face.poly[j == 59 ? 1 : 0]) << j;
  }
  EXPECT_EQ(faces[59].face.poly[1], (TVec3{end.x, end.y, 0}));

  // A damaged segment count steps a quarter turn.
  faces.clear();
  // A count of 0 is taken as 4 segments per circle, so 300 degrees need 300 / 90, rounded up to 4
  // steps.
  context.curveSegs = 0;
  TessellatePolyline(context, Polyline({{10, 0, bulge}, {end.x, end.y}}, false, 0, 3), matrix, Recorder());
  EXPECT_EQ(faces.size(), 4u);
}

TEST_F(CurveFacesTest, ABreakEndsTheWalkAfterItsSegment) {
  const std::vector<TPathPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const TEntityRecord r = Polyline(square, true, 0, 0, {{{2, 2}, {4, 2}, {4, 4}}});
  context.checkBreak = 1;
  // The first poll, after the first segment, lets the walk go on and the second stops it, so two
  // of the seven faces go out. The sink is still told to finish, which a walk that is cut short
  // must not skip.
  breaks.breaks = {kBreakNone, kBreakStop};
  TessellatePolyline(context, r, matrix, Recorder());
  EXPECT_EQ(faces.size(), 2u);
  EXPECT_EQ(context.breakState, kBreakStop);
  EXPECT_EQ(sink.calls.back(), "finish");

  // Without break checks the keys are not looked at.
  faces.clear();
  // The stop from the first walk stays in the context, so it is reset before the second.
  context.breakState = kBreakNone;
  context.checkBreak = 0;
  breaks.checks = 0;
  breaks.breaks = {kBreakStop};
  TessellatePolyline(context, r, matrix, Recorder());
  EXPECT_EQ(faces.size(), 7u);
  EXPECT_EQ(breaks.checks, 0);
  breaks.breaks.clear();  // the drawing check polls too
}

// The auxiliary record of a revolution quad, as its definition reads.
void ExpectSweepAux(const TCurveRecordedFace& f) {
  const TVec3* v = f.face.poly;
  // The height c makes (p.x, p.y, c) perpendicular to the edge from p to q. For p = (5, 0, 8) and
  // q = (10, 0, 0) it is -(5 * 5) / -8 = 3.125, and 5 * 5 + 3.125 * -8 is 0. A level edge would
  // divide by zero and gets 0 instead.
  const auto c = [](const TVec3& p, const TVec3& q) {
    const double dz = double{q.z} - p.z;
    return std::fabs(dz) <= 1e-6 ? 0.0 : -(p.x * (double{q.x} - p.x) + p.y * (double{q.y} - p.y)) / dz;
  };
  ASSERT_EQ(f.aux.npnts, 4);
  EXPECT_EQ(f.aux.poly[0].x, v[0].x);
  EXPECT_EQ(f.aux.poly[0].y, v[0].y);
  EXPECT_NEAR(f.aux.poly[0].z, c(v[0], v[3]), 1e-3);
  EXPECT_EQ(f.aux.poly[1].x, v[1].x);
  EXPECT_NEAR(f.aux.poly[1].z, c(v[1], v[2]), 1e-3);
  EXPECT_EQ(f.aux.poly[2], f.aux.poly[1]);
  EXPECT_EQ(f.aux.poly[3], f.aux.poly[0]);
}

// A cone frustum profile of three points swept a full turn in four steps.
TEST_F(CurveFacesTest, RevolutionQuadsSweepEachProfilePointAfterTheOneBefore) {
  // Three profile points make two segments of four steps each: faces 0 to 3 join (5, 8) to (10,
  // 0), faces 4 to 7 join (5, 12) to (5, 8).
  TEntityRecord r = Revolution({{10, 0}, {5, 8}, {5, 12}}, 0, 0, TwoPi, 4);
  r.modmat = MakeTranslation(100, 0, 0);
  const TMat4 caller = MakeTranslation(0, 50, 0);
  TessellateRevolution(context, r, caller, Recorder());
  ASSERT_EQ(faces.size(), 8u);
  for (std::size_t n = 0; n < faces.size(); ++n) {
    SCOPED_TRACE(n);
    const TCurveRecordedFace& f = faces[n];
    const int j = static_cast<int>(n % 4);
    const bool secondPoint = n < 4;
    // p is the newer profile point and q the one before it. A quad runs along p's ring from a0 to
    // a1 and returns along q's ring, so the newer point always supplies the first two corners.
    const TVec3 p = secondPoint ? TVec3{5, 8, 0} : TVec3{5, 12, 0};
    const TVec3 q = secondPoint ? TVec3{10, 0, 0} : TVec3{5, 8, 0};
    const double a0 = j * kCurveTwoPi / 4, a1 = (j + 1) * kCurveTwoPi / 4;
    const TVec3 expected[] = {{float(p.x * std::cos(a0)), float(p.x * std::sin(a0)), p.y},
                              {float(p.x * std::cos(a1)), float(p.x * std::sin(a1)), p.y},
                              {float(q.x * std::cos(a1)), float(q.x * std::sin(a1)), q.y},
                              {float(q.x * std::cos(a0)), float(q.x * std::sin(a0)), q.y}};
    EXPECT_EQ(f.face.npnts, 4);
    EXPECT_EQ(f.face.user0, 1);
    EXPECT_EQ(f.face.user1, 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(f.face.poly[i].x, expected[i].x, 1e-5) << i;
      EXPECT_NEAR(f.face.poly[i].y, expected[i].y, 1e-5) << i;
      EXPECT_EQ(f.face.poly[i].z, expected[i].z) << i;
    }
    EXPECT_TRUE(f.face.isln[0] && f.face.isln[1]);
    // Neighbouring quads share edges, and each is drawn once. The ring of the earlier point is
    // drawn only for the first segment, since later ones find it drawn as isln[0] of the segment
    // before; likewise the profile line at a0 is drawn only at step 0.
    EXPECT_EQ(f.face.isln[2], secondPoint);
    EXPECT_EQ(f.face.isln[3], j == 0);
    ExpectSweepAux(f);
    // The origin lands at the sum of both shifts, 100 in x from modmat and 50 in y from the
    // caller, so both matrices are in the one handed over.
    const TVec3 placed = TransformPoint(TVec3{0, 0, 0}, f.matrix);
    EXPECT_EQ(placed, (TVec3{100, 50, 0}));
  }
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 26", "finish"}));
}

TEST_F(CurveFacesTest, RevolutionCapsAreFansOfTheEndRings) {
  // 72 steps a turn: 73 points a ring, so each cap is a fan of three faces.
  const TEntityRecord r = Revolution({{10, 0}, {6, 9}}, 2, 0, TwoPi, 72);
  TessellateRevolution(context, r, matrix, Recorder());
  // The 72 side quads come first, then the fan at the first profile point and the fan at the last.
  // A fan's first face takes 36 of the 73 ring points; each further face repeats two points and
  // adds up to 34, so 36 + 34 + 3 makes three faces.
  ASSERT_EQ(faces.size(), 72u + 3 + 3);
  for (int cap = 0; cap < 2; ++cap) {
    SCOPED_TRACE(cap);
    const float radius = cap == 0 ? 10 : 6, height = cap == 0 ? 0 : 9;
    std::vector<TVec3> ring;
    for (int k = 0; k < 3; ++k) {
      const TCurveRecordedFace& f = faces[72 + 3 * cap + k];
      EXPECT_EQ(f.aux.npnts, 0);
      EXPECT_EQ(f.face.user0, 1);
      EXPECT_EQ(f.face.user1, 0);
      ASSERT_LE(f.face.npnts, 36);
      EXPECT_EQ(f.face.poly[0], faces[72 + 3 * cap].face.poly[0]);
      if (!ring.empty()) {
        EXPECT_EQ(f.face.poly[1], ring.back());
      }
      for (int i = 0; i < f.face.npnts; ++i) {
        // The inner edges of the fan are no real edges, and the cap's rim is left undrawn as well.
        EXPECT_FALSE(f.face.isln[i]);
        EXPECT_EQ(f.face.poly[i].z, height);
        EXPECT_NEAR(std::hypot(f.face.poly[i].x, f.face.poly[i].y), radius, 1e-4);
      }
      // Skips the common first point in every face, and in later faces also the point shared with
      // the face before, so the ring collects 35 + 34 + 3 = 72 points.
      for (int i = ring.empty() ? 1 : 2; i < f.face.npnts; ++i) ring.push_back(f.face.poly[i]);
    }
    EXPECT_EQ(ring.size(), 72u);  // every point after the fan's first
  }

  // Few steps: one face a cap.
  faces.clear();
  // A quarter turn at 8 steps per turn is two steps: two side quads, and end rings of three points
  // that fit in a single face each.
  TessellateRevolution(context, Revolution({{10, 0}, {6, 9}}, 2, 0, HalfPi, 8), matrix, Recorder());
  ASSERT_EQ(faces.size(), 2u + 2);
  EXPECT_EQ(faces[2].face.npnts, 3);
  EXPECT_EQ(faces[3].face.poly[2].z, 9);
}

// Divisions, spans and profile kinds: how many quads each sweep makes.
TEST_F(CurveFacesTest, RevolutionDivisionsAndSpansAreKeptInRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<TPathPoint> line{{10, 0}, {10, 5}};
  // A quarter circle of the profile, counter-clockwise from (10, 0) to (0, 10).
  const std::vector<TPathPoint> quarter{{10, 0, static_cast<float>(std::tan(kCurveTwoPi / 16))}, {0, 10}};
  // quads is the number of profile segments times the number of sweep steps. The quarter arc has
  // two segments at 8 per turn and one at 4; a closed line counts twice, there and back; a single
  // vertex has no segment even when closed.
  const struct {
    const char* name;
    std::vector<TPathPoint> profile;
    std::int16_t typ;
    float bang, eang;
    std::int16_t division1, division2;
    std::size_t quads;
  } cases[] = {
      {"division1 0 counts as 4", line, 0, 0, TwoPi, 0, 8, 4},
      {"division1 -5 counts as 4", line, 0, 0, TwoPi, -5, 8, 4},
      {"half a turn", line, 0, 0, Pi, 4, 8, 2},
      {"backwards", line, 0, Pi, 0, 4, 8, 2},
      {"eang 1e30 sweeps once round", line, 0, 0, 1e30f, 4, 8, 4},
      {"eang -1e30 sweeps once round", line, 0, 0, -1e30f, 4, 8, 4},
      {"eang not a number", line, 0, 0, nan, 4, 8, 0},
      {"eang infinite", line, 0, 0, inf, 4, 8, 0},
      {"no span", line, 0, 1, 1, 4, 8, 0},
      {"profile arc by 8 a turn", quarter, 0, 0, TwoPi, 4, 8, 2 * 4},
      {"division2 0 counts as 4", quarter, 0, 0, TwoPi, 4, 0, 1 * 4},
      {"division2 -5 counts as 4", quarter, 0, 0, TwoPi, 4, -5, 1 * 4},
      {"closed profile", line, 1, 0, TwoPi, 4, 8, 2 * 4},
      {"one vertex", {{10, 0}}, 1, 0, TwoPi, 4, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    faces.clear();
    // Divisions are stored in a byte: the record in memory is what may hold a negative one.
    TEntityRecord r = Revolution(c.profile, c.typ, c.bang, c.eang, 4);
    r.division1 = c.division1;
    r.division2 = c.division2;
    TessellateRevolution(context, r, matrix, Recorder());
    EXPECT_EQ(faces.size(), c.quads);
    if (faces.empty()) continue;
    // The sweep ends exactly at eang (or once round from bang).
    const TVec3 last = faces[c.quads / (c.typ == 1 ? 2 : 1) - 1].face.poly[1];
    // The expected end is eang itself for spans up to a full turn. Beyond that it is one turn from
    // bang in the direction of eang: 1e30 ends at bang + 2 pi and -1e30 at bang - 2 pi.
    const double end = std::isfinite(c.eang) && std::fabs(c.eang - c.bang) <= kCurveTwoPi ? c.eang
                       : c.eang > 0 ? c.bang + kCurveTwoPi : c.bang - kCurveTwoPi;
    EXPECT_NEAR(std::remainder(CurveAngle(last) - end, kCurveTwoPi), 0, 1e-5);
  }
}

// A 40-point outline with a square void: the fake kernel splits the outline into a fan of two
// faces (36 and 6 points), whose diagonals are no source edges.
TEST_F(CurveFacesTest, ACoveredPolylineGivesItsFacesTheirRaisedCopiesAndSideQuads) {
  std::vector<TPathPoint> ring;
  for (int i = 0; i < 40; ++i) {
    // Rounded to whole hundredths: the drawing check takes reals near 1e-15 for damage.
    const double a = kCurveTwoPi * i / 40;
    // Radius 50 to two decimals: at 9 degrees 5000 * cos is 4938.44, rounded to 4938 and stored as
    // 49.38.
    ring.push_back({static_cast<float>(std::round(5000 * std::cos(a)) / 100),
                    static_cast<float>(std::round(5000 * std::sin(a)) / 100)});
  }
  const TEntityRecord r = Polyline(ring, true, 2, 7, {{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}}, true);
  TessellatePolyline(context, r, matrix, Recorder());
  // The order matters to the kernel: outline, holes, removal of the holes, then faces of at most
  // 36 points. The free comes last, after the faces were fetched.
  EXPECT_EQ(kernel.calls,
            (std::vector<std::string>{"init 40 holes 1", "hole 4", "remove holes", "faces 36", "free"}));
  // Per kernel face: the slab, its raised copy, then a quad per source edge.
  ASSERT_EQ(faces.size(), 2u + 35 + 2 + 5);
  const TEntityRecord& slab = faces[0].face;
  EXPECT_EQ(slab.type, TEntityType::slab3d);
  EXPECT_EQ(slab.npnts, 36);
  EXPECT_EQ(slab.user0, 1);
  EXPECT_EQ(slab.user1, 0);
  EXPECT_EQ(slab.color, kCurveColour);
  // thick is a point and not an offset: the first corner raised by hite - base = 5, from z = 2 to
  // z = 7.
  EXPECT_EQ(slab.thick, (TVec3{slab.poly[0].x, slab.poly[0].y, 7}));
  for (int i = 0; i < 35; ++i) EXPECT_TRUE(slab.isln[i]) << i;
  EXPECT_FALSE(slab.isln[35]);  // the fan's diagonal
  const TEntityRecord& top = faces[1].face;
  EXPECT_EQ(top.npnts, 36);
  for (int i = 0; i < 36; ++i) EXPECT_EQ(top.poly[i].z, slab.poly[i].z + 5) << i;
  // Only the 35 source edges get a side quad. The diagonal, edge 35, gets none, so k + 1 never
  // passes the last point and needs no wrap to 0.
  for (int k = 0; k < 35; ++k) {
    const TEntityRecord& q = faces[2 + k].face;
    EXPECT_EQ(q.type, TEntityType::polygon);
    EXPECT_EQ(q.npnts, 4);
    EXPECT_EQ(q.poly[0], slab.poly[k]);
    EXPECT_EQ(q.poly[1], slab.poly[k + 1]);
    EXPECT_EQ(q.poly[2], (TVec3{slab.poly[k + 1].x, slab.poly[k + 1].y, 7}));
    EXPECT_EQ(q.poly[3], (TVec3{slab.poly[k].x, slab.poly[k].y, 7}));
    EXPECT_TRUE(q.isln[0] && q.isln[1] && q.isln[2] && q.isln[3]);
  }
  // Index 37 follows the first slab, its raised copy and 35 side quads. The six points are the
  // fan's centre, the last point of the first face and the four that remain of the 40.
  const TEntityRecord& small = faces[37].face;
  EXPECT_EQ(small.npnts, 6);
  EXPECT_FALSE(small.isln[0]);  // from the fan's centre to the first face's last point
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(small.isln[i]) << i;
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"begin 25 extruded", "finish"}));

  // Without a height only the faces go out.
  faces.clear();
  kernel.calls.clear();
  // With hite equal to base the faces are plain polygons instead of slabs, and no raised copies or
  // side quads follow.
  TessellatePolyline(context, Polyline(ring, true, 2, 2, {}, true), matrix, Recorder());
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].face.type, TEntityType::polygon);
  EXPECT_EQ(faces[0].face.poly[0].z, 2);
}

TEST_F(CurveFacesTest, TheKernelPolygonIsFreedOnEveryPath) {
  const std::vector<TPathPoint> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // The refused call is itself logged, and the steps after it are skipped. A refused init leaves
  // no polygon to free; from the hole on, each refusal still ends with free.
  const std::vector<std::vector<TPathPoint>> hole{{{2, 2}, {4, 2}, {4, 4}}};
  const struct {
    const char* refuse;
    std::vector<std::string> calls;
  } cases[] = {
      {"init", {"init 4 holes 1"}},
      {"hole", {"init 4 holes 1", "hole 3", "free"}},
      {"remove", {"init 4 holes 1", "hole 3", "remove holes", "free"}},
      {"faces", {"init 4 holes 1", "hole 3", "remove holes", "faces 36", "free"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refuse);
    faces.clear();
    kernel.calls.clear();
    kernel.refuse = {c.refuse};
    TessellatePolyline(context, Polyline(square, true, 0, 3, hole, true), matrix, Recorder());
    EXPECT_EQ(kernel.calls, c.calls);
    EXPECT_TRUE(faces.empty());
  }
}

TEST_F(CurveFacesTest, ExtrudeOutlineFacesAnswersAndRefuses) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  r.base = 0;
  r.hite = 2;
  // One point more than a face may hold, so the same array serves the refusal at the upper limit
  // and, with a smaller count, the valid calls.
  std::vector<TVec3> points(37);
  for (int i = 0; i < 37; ++i) {
    points[i] = {static_cast<float>(std::cos(i * 0.1)), static_cast<float>(std::sin(i * 0.1)), 0};
  }
  bool visible[37];
  std::fill(std::begin(visible), std::end(visible), true);
  EXPECT_FALSE(ExtrudeOutlineFaces(context, Recorder(), matrix, 37, points.data(), r, visible));
  EXPECT_FALSE(ExtrudeOutlineFaces(context, Recorder(), matrix, 2, points.data(), r, visible));
  EXPECT_TRUE(faces.empty());

  // A triangle with a height gives the slab, its raised copy and three side quads.
  EXPECT_TRUE(ExtrudeOutlineFaces(context, Recorder(), matrix, 3, points.data(), r, visible));
  EXPECT_EQ(faces.size(), 2u + 3);
  answer = false;
  // Null edge flags suppress the side quads, so the raised copy is the last output and its answer
  // is what comes back.
  EXPECT_FALSE(ExtrudeOutlineFaces(context, Recorder(), matrix, 3, points.data(), r, nullptr));
  r.hite = 0;
  answer = true;
  faces.clear();
  // The output answers true here, yet the result is false, because a face without a height returns
  // false whatever the output said. It is still delivered once.
  EXPECT_FALSE(ExtrudeOutlineFaces(context, Recorder(), matrix, 3, points.data(), r, visible));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].face.type, TEntityType::polygon);
  EXPECT_EQ(faces[0].face.npnts, 3);
}

}  // namespace
}  // namespace kv
