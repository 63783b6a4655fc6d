/*
 * Checks what TSubCurve::CutEntity stores for each answer the solid kernel can give. The kernel is
 * a fake: a test sets its result case and loops first, so the answer need not match the real
 * geometry, and its call log shows what it was handed. Sources go on layer 1 and results are
 * mostly asked for on layer 2, where they are read back and measured, while layer 0 is the current
 * layer. The fixture runs its tests at two pixel sizes and ends each with the integrity check; two
 * plain tests cover the point list on its own.
 */
#include "database/regions/sub_curves.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/regions/region_entities.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/fake_ports.h"
#include "database/testing/fake_solid_kernel.h"
#include "database/testing/layer_records.h"
#include "database/testing/path_builder.h"
#include "database/testing/plane_faces.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using testing::TDrawingFixture;

// The sloped plane every test face lies on, and the slab's thickness vector.
const testing::TFacePlane kCutPlane{0.1f, 0.2f, 5};
float CutHeight(float x, float y) { return kCutPlane.At(x, y); }
const TVec3 kCutExtrusion{0, 0, 3};
// Where the view state keeps the segments per circle that arcs are flattened with.
constexpr int kCutSegmentsPerCircleAt = 4;

// The corners run counter-clockwise from (x0, y0), so CutShoelace gives the area with a plus sign:
// size 30 gives 900.
std::vector<TVec3> CutSquare(float x0, float y0, float size) {
  return {{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}};
}

// n points on a circle, counter-clockwise.
std::vector<TVec3> CutCircle(float cx, float cy, float r, int n) {
  std::vector<TVec3> points;
  for (int i = 0; i < n; ++i) {
    // The angle and the sums stay in double and are narrowed once, per coordinate. The first point
    // is (cx + r, cy) and is not repeated at the end, so n is the number of vertices handed over.
    const double t = 2 * M_PI * i / n;
    points.push_back({float(cx + r * std::cos(t)), float(cy + r * std::sin(t)), 0});
  }
  return points;
}

// Signed area in plan, plus for counter-clockwise points. The modulo closes the ring from the last
// point to the first. For a square of size 10 at the origin the four terms are 0, 100, 100 and 0,
// and half their sum is 100.
double CutShoelace(const std::vector<TVec3>& p) {
  double s = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TVec3& a = p[i];
    const TVec3& b = p[(i + 1) % p.size()];
    s += double(a.x) * b.y - double(b.x) * a.y;
  }
  return s / 2;
}

class SubCurveTest : public ::testing::TestWithParam<float> {
 protected:
  SubCurveTest() : d(3) { GeometryState().WorldPixelSize = GetParam(); }
  // Whatever a test did, the drawing it leaves passes the integrity check.
  void TearDown() override { EXPECT_EQ(CheckDrawingStore(), 0); }
  // The pixel size is shared state that outlives the test; without this reset the next test in the
  // process would start with 0.01.
  ~SubCurveTest() override { GeometryState().WorldPixelSize = 1; }

  // A face on the sloped plane on layer 1; slabs carry the extrusion.
  TEntityRecord Face(const std::vector<TVec3>& outline, TEntityType type = TEntityType::slab3d,
                     const std::vector<std::vector<TVec3>>& holes = {}) {
    return testing::AddPlaneFace(outline, type, kCutPlane, kCutExtrusion, d.layers[1], holes);
  }

  // AssignXY drops z, so a contour brings no height of its own. The heights of all results must
  // therefore come from the source's plane, which is what ExpectOnPlane looks at.
  static TSubCurve Contour(const std::vector<TVec3>& points) {
    TSubCurve c;
    c.AssignXY(points.data(), static_cast<std::int32_t>(points.size()));
    return c;
  }

  std::vector<TEntityRecord> On(TEntityAddress layer) { return testing::LayerRecords(d, layer); }

  // The points are copied out of the store at the time of the call, so asking again for a source's
  // holes after a cut shows their stored state, not what an older record remembers.
  static std::vector<std::vector<TVec3>> Holes(const TEntityRecord& r) {
    std::vector<std::vector<TVec3>> holes;
    ForEachHole(DrawingStore(), r.firstHole, [&](const TEntityRecord& h) {
      holes.emplace_back(h.poly, h.poly + h.npnts);
      return true;
    });
    return holes;
  }

  // Every vertex on the sloped plane, and a slab's thickness vector kept.
  void ExpectOnPlane(const TEntityRecord& r) {
    const float tol = 1e-3f;
    for (int i = 0; i < r.npnts; ++i) EXPECT_NEAR(r.poly[i].z, CutHeight(r.poly[i].x, r.poly[i].y), tol) << i;
    for (const auto& hole : Holes(r)) {
      for (const TVec3& p : hole) EXPECT_NEAR(p.z, CutHeight(p.x, p.y), tol);
    }
    if (r.type == TEntityType::slab3d) {
      // The thickness is kept as a point, and the vector is that point minus the first vertex. A
      // piece that begins at another vertex needs the point moved along, or this difference would
      // no longer be (0, 0, 3).
      const TVec3 e = SubVec(r.thick, r.poly[0]);
      EXPECT_NEAR(e.x, kCutExtrusion.x, tol);
      EXPECT_NEAR(e.y, kCutExtrusion.y, tol);
      EXPECT_NEAR(e.z, kCutExtrusion.z, tol);
    }
  }

  // The dump without the target layer's part.
  std::string DumpOffTarget() { return testing::DumpDrawingOffLayer("L2"); }

  // Declared first, so it is built before the fakes and destroyed after them.
  TDrawingFixture d;
  testing::FakeSolidKernel kernel;
  testing::FakeEditDisplay display;
  testing::FakeEngine engine;
};

INSTANTIATE_TEST_SUITE_P(PixelSizes, SubCurveTest, ::testing::Values(1.0f, 0.01f));

TEST(PpolyarrTest, HoldsAtMostAThousandPoints) {
  TPpolyarr a;
  std::vector<TVec3> many;
  for (int i = 0; i < 1005; ++i) many.push_back({float(i), float(2 * i), 7});
  a.AssignXY(many.data(), static_cast<std::int32_t>(many.size()));
  EXPECT_EQ(a.Count(), 1000);
  EXPECT_EQ(a.Point(1).x, 0);
  // The point numbered 1000 was pushed with i = 999, hence y = 1998; an index that is off by one
  // would give 1996 or 2000.
  EXPECT_EQ(a.Point(1000).y, 1998);
  EXPECT_EQ(a.Point(1000).z, 0);  // z is dropped
  EXPECT_FALSE(a.Add({1, 1, 1}));
  EXPECT_EQ(a.Count(), 1000);
  a.Clear();
  EXPECT_TRUE(a.AddXY(3, 4));
  EXPECT_EQ(a.Count(), 1);
}

TEST(PpolyarrTest, LoadFromChainFlattensArcsAndRefusesLongContours) {
  TDrawingFixture d(1);
  ViewState().SetShort(kCutSegmentsPerCircleAt, 32);
  // A circle of two half arcs: more than its two vertices, every point on the circle.
  const testing::TPathChain circle = testing::BuildPath({{10, 0, 1}, {-10, 0, 1}});
  TPpolyarr a;
  ASSERT_TRUE(a.LoadFromChain(circle.head));
  EXPECT_GT(a.Count(), 8);
  for (int i = 1; i <= a.Count(); ++i) EXPECT_NEAR(std::hypot(a.Point(i).x, a.Point(i).y), 10, 1e-3) << i;

  std::vector<testing::TPathPoint> long_path;
  // One vertex more than the list holds. The y values alternate between 0 and 1, so no three
  // neighbours lie on one line.
  for (int i = 0; i < 1001; ++i) long_path.push_back({float(i), float(i % 2), 0});
  const testing::TPathChain chain = testing::BuildPath(long_path);
  EXPECT_FALSE(a.LoadFromChain(chain.head));
  // The list still held the circle before this load, so a count of 0 shows that a refusal empties
  // it and does not leave the old contour behind.
  EXPECT_EQ(a.Count(), 0);
  EXPECT_FALSE(a.LoadFromChain(TEntityAddress{}));
}

// What each kernel case gives for keeping and for cutting away, with the source and every layer
// but the target unchanged.
TEST_P(SubCurveTest, EachKernelCaseProducesItsPieces) {
  struct TCase {
    // The code is the operation asked for, kernelCase the answer the fake gives back, and pieces
    // the number of entities then expected on the target layer.
    std::uint16_t code, kernelCase;
    int pieces;
    const char* what;
  };
  const TCase cases[] = {
      {kKernKeepInside, kKernApart, 0, "apart: nothing inside to keep"},
      {kKernCutAway, kKernApart, 1, "apart: all of it stays"},
      {kKernKeepInside, kKernAInsideB, 1, "inside: all of it is kept"},
      {kKernCutAway, kKernAInsideB, 0, "inside: all of it goes"},
      {kKernKeepInside, kKernCrossing, 2, "two loops"},
      {kKernKeepInside, kKernBInsideA, 1, "the contour is the outline"},
      {kKernCutAway, kKernBInsideA, 1, "the contour is a hole"},
  };
  // The hole covers 60 to 70 and the contour 20 to 50 in both directions, so the hole lies outside
  // the contour. It has to vanish when the contour becomes the outline and to stay when the
  // contour becomes a second hole.
  const TEntityRecord slab = Face(CutSquare(0, 0, 100), TEntityType::slab3d, {CutSquare(60, 60, 10)});
  const TSubCurve contour = Contour(CutSquare(20, 20, 30));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty target layer, or the count of pieces would include those of
    // the case before. The loop runs over a list of records already read, so deleting does not
    // disturb it.
    for (TEntityRecord& r : On(d.layers[2])) EraseAndDeleteEntity(r, false);
    const std::string before = DumpOffTarget();
    kernel.resultCase = c.kernelCase;
    kernel.loops = {CutSquare(0, 0, 10), CutSquare(20, 0, 10)};
    // Emptied for each case, so that the first entry is this cut's Boolean. Its two numbers are
    // the point counts of the outline and of the contour.
    kernel.calls.clear();
    EXPECT_TRUE(contour.CutEntity(slab, d.layers[2], c.code));
    EXPECT_EQ(kernel.calls.front(), "polyop 4 4 op " + std::to_string(c.code));
    EXPECT_EQ(kernel.calls.back(), "exit");
    const std::vector<TEntityRecord> pieces = On(d.layers[2]);
    ASSERT_EQ(static_cast<int>(pieces.size()), c.pieces);
    for (const TEntityRecord& p : pieces) {
      EXPECT_EQ(p.type, TEntityType::slab3d);
      EXPECT_EQ(p.ss, 0);
      ExpectOnPlane(p);
    }
    EXPECT_EQ(testing::DumpDifferences(before, DumpOffTarget()), "");
    if (c.pieces == 0) continue;
    const TEntityRecord& p = pieces[0];
    double area = CutShoelace(std::vector<TVec3>(p.poly, p.poly + p.npnts));
    // A hole may run in either direction, so its area is taken without sign before it is
    // subtracted.
    for (const auto& hole : Holes(p)) area -= std::fabs(CutShoelace(hole));
    if (c.kernelCase == kKernCrossing) {
      EXPECT_EQ(p.npnts, 4);
      EXPECT_NEAR(std::fabs(area), 100, 1e-2);  // the loop's square; the source's hole lies elsewhere
      EXPECT_TRUE(Holes(p).empty());
    } else if (c.kernelCase == kKernBInsideA && c.code == kKernKeepInside) {
      EXPECT_NEAR(std::fabs(area), 900, 1e-2);
      EXPECT_TRUE(Holes(p).empty());
    } else if (c.kernelCase == kKernBInsideA) {
      // One more hole, on the slab's plane, the source's own kept.
      ASSERT_EQ(Holes(p).size(), 2u);
      // The slab's 10000 less its own hole of 100 and the contour's 30 by 30, which leaves 9000.
      EXPECT_NEAR(std::fabs(area), 10000 - 100 - 900, 1e-1);
    } else {
      // What remains are the two cases where the source goes over whole: outline vertices equal to
      // the source's, in the same order, and its hole still there.
      EXPECT_EQ(p.npnts, 4);
      EXPECT_EQ(Holes(p).size(), 1u);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(p.poly[i], slab.poly[i]);
    }
  }
}

TEST_P(SubCurveTest, RefusalsCutNothing) {
  const TEntityRecord polygon = Face(CutSquare(0, 0, 10), TEntityType::polygon);
  const TSubCurve contour = Contour(CutSquare(2, 2, 3));
  // Code 2 is neither keeping (1) nor cutting away (3), so it is refused although the entity
  // itself could be cut.
  EXPECT_FALSE(contour.CutEntity(polygon, d.layers[2], 2));
  TEntityRecord line = TDrawingFixture::Line(0, 0);
  EXPECT_FALSE(contour.CutEntity(line, d.layers[2], kKernKeepInside));
  kernel.refuse.insert("polyop");
  EXPECT_FALSE(contour.CutEntity(polygon, d.layers[2], kKernKeepInside));
  EXPECT_TRUE(On(d.layers[2]).empty());
  // New entities are made on the current layer before they are placed on the target, so a copy
  // abandoned halfway would show up here.
  EXPECT_TRUE(On(d.layers[0]).empty());
}

// A result outline over 36 points is split by the kernel, never cut short; the source's holes
// inside it go along into the split, the others are left out.
TEST_P(SubCurveTest, LongResultLoopsBecomeKernelPieces) {
  // The first hole lies within the circle of radius 40 used as the loop, the second, from 80 to
  // 90, outside it. Only the first may reach the split, hence one hole of 4 points in the kernel's
  // log.
  const TEntityRecord slab =
      Face(CutSquare(-100, -100, 200), TEntityType::slab3d, {CutSquare(-5, -5, 10), CutSquare(80, 80, 10)});
  const TSubCurve contour = Contour(CutSquare(-50, -50, 100));
  const std::vector<TVec3> loop = CutCircle(0, 0, 40, 40);
  kernel.resultCase = kKernCrossing;
  kernel.loops = {loop};
  const std::string before = DumpOffTarget();
  EXPECT_TRUE(contour.CutEntity(slab, d.layers[2], kKernKeepInside));
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "init 40 holes 1"), kernel.calls.end());
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "hole 4"), kernel.calls.end());
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "faces 36"), kernel.calls.end());
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "free"), kernel.calls.end());
  const std::vector<TEntityRecord> pieces = On(d.layers[2]);
  ASSERT_GE(pieces.size(), 2u);
  double area = 0;
  for (const TEntityRecord& p : pieces) {
    EXPECT_LE(p.npnts, 36);
    EXPECT_GE(p.npnts, 3);
    EXPECT_TRUE(Holes(p).empty());
    ExpectOnPlane(p);
    // The sum keeps its signs, so a piece running the other way round would lower it and fail the
    // comparison.
    area += CutShoelace(std::vector<TVec3>(p.poly, p.poly + p.npnts));
  }
  // The fake splits the outline into a fan: the pieces cover the loop exactly.
  EXPECT_NEAR(area, CutShoelace(loop), 1e-2 * std::fabs(CutShoelace(loop)));
  EXPECT_EQ(testing::DumpDifferences(before, DumpOffTarget()), "");

  // A refused split stores nothing and says so.
  for (TEntityRecord& r : On(d.layers[2])) EraseAndDeleteEntity(r, false);
  kernel.refuse.insert("faces");
  EXPECT_TRUE(contour.CutEntity(slab, d.layers[2], kKernKeepInside));
  EXPECT_TRUE(On(d.layers[2]).empty());
  // The cut still answers true, so the message is the only sign of the refusal. The log was not
  // cleared after the first cut, so a single entry also shows that the successful split reported
  // nothing.
  EXPECT_EQ(engine.calls, std::vector<std::string>{"info 5041"});
  EXPECT_EQ(testing::DumpDifferences(before, DumpOffTarget()), "");
}

TEST_P(SubCurveTest, LongContoursInsideBecomeKernelPieces) {
  const TEntityRecord slab = Face(CutSquare(-100, -100, 200), TEntityType::slab3d, {CutSquare(-5, -5, 10)});
  // With 48 points the contour is too long for an outline and for a hole, so both operations have
  // to go through the split. No loops are set, because in this case the contour itself is used.
  const TSubCurve contour = Contour(CutCircle(0, 0, 40, 48));
  kernel.resultCase = kKernBInsideA;
  // Keeping the inside: the contour with the hole inside it.
  EXPECT_TRUE(contour.CutEntity(slab, d.layers[2], kKernKeepInside));
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "init 48 holes 1"), kernel.calls.end());
  EXPECT_GE(On(d.layers[2]).size(), 2u);
  for (TEntityRecord& r : On(d.layers[2])) {
    EXPECT_LE(r.npnts, 36);
    EraseAndDeleteEntity(r, false);
  }
  // Cutting it away: the outline, the contour as a hole; the source's hole lies inside the contour.
  kernel.calls.clear();
  EXPECT_TRUE(contour.CutEntity(slab, d.layers[2], kKernCutAway));
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "init 4 holes 1"), kernel.calls.end());
  EXPECT_NE(std::find(kernel.calls.begin(), kernel.calls.end(), "hole 48"), kernel.calls.end());
  EXPECT_FALSE(On(d.layers[2]).empty());
}

TEST_P(SubCurveTest, HolesOutsideAResultPieceAreDropped) {
  const TEntityRecord polygon =
      Face(CutSquare(0, 0, 100), TEntityType::polygon, {CutSquare(10, 10, 10), CutSquare(70, 10, 10)});
  const TSubCurve contour = Contour(CutSquare(-10, -10, 60));
  kernel.resultCase = kKernCrossing;
  // The loop covers 0 to 50, so it contains the hole at 10 and not the one at 70.
  kernel.loops = {CutSquare(0, 0, 50)};
  EXPECT_TRUE(contour.CutEntity(polygon, d.layers[2], kKernKeepInside));
  const std::vector<TEntityRecord> pieces = On(d.layers[2]);
  ASSERT_EQ(pieces.size(), 1u);
  const auto holes = Holes(pieces[0]);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_EQ(holes[0][0].x, 10);
  EXPECT_EQ(Holes(polygon).size(), 2u);
}

TEST_P(SubCurveTest, AVerticalFaceGoesOverUnchanged) {
  // The wall stands on the line y = 0, so one x and y has many heights and no z can be worked out
  // for new points. It is built by hand because the fixture's faces all lie on the sloped plane.
  TEntityRecord wall;
  wall.type = TEntityType::polygon;
  wall.npnts = 4;
  wall.poly[0] = {0, 0, 0};
  wall.poly[1] = {10, 0, 0};
  wall.poly[2] = {10, 0, 5};
  wall.poly[3] = {0, 0, 5};
  SetNilAddress(wall.firstHole);
  SetNilAddress(wall.lastHole);
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[1]));
  const TSubCurve contour = Contour(CutSquare(2, -2, 4));
  kernel.resultCase = kKernCrossing;
  kernel.loops = {CutSquare(0, 0, 1), CutSquare(5, 0, 1)};
  EXPECT_TRUE(contour.CutEntity(wall, d.layers[2], kKernKeepInside));
  const std::vector<TEntityRecord> pieces = On(d.layers[2]);
  // The kernel offers two loops, yet one piece is expected: the wall is copied whole, not once per
  // loop.
  ASSERT_EQ(pieces.size(), 1u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pieces[0].poly[i], wall.poly[i]);
  // Nor can the contour become its outline or hole.
  for (TEntityRecord& r : On(d.layers[2])) EraseAndDeleteEntity(r, false);
  kernel.resultCase = kKernBInsideA;
  EXPECT_TRUE(contour.CutEntity(wall, d.layers[2], kKernKeepInside));
  EXPECT_TRUE(contour.CutEntity(wall, d.layers[2], kKernCutAway));
  EXPECT_TRUE(On(d.layers[2]).empty());
  EXPECT_TRUE(On(d.layers[0]).empty());
}

TEST_P(SubCurveTest, ResultsGoToTheCurrentLayerWithoutATarget) {
  TEntityRecord polygon = Face(CutSquare(0, 0, 10), TEntityType::polygon);
  const TSubCurve contour = Contour(CutSquare(-1, -1, 20));
  kernel.resultCase = kKernAInsideB;
  // The source is a member of set 0 when it is cut. The count of 1 afterwards shows that its copy
  // did not join.
  ASSERT_TRUE(AddToSelectionSet(0, polygon));
  EXPECT_TRUE(contour.CutEntity(polygon, TEntityAddress{}, kKernKeepInside));
  const std::vector<TEntityRecord> pieces = On(d.layers[0]);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].ss, 0);
  EXPECT_EQ(SelectionSetCount(0), 1);
  EXPECT_EQ(display.Count("draw"), 1);
}

}  // namespace
}  // namespace kv
