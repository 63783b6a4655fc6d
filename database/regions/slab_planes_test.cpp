/*
 * Builds small polygons, slabs, lines and polylines with known geometry and compares the plane,
 * point, containment and shell routines with results worked out by hand. PlanesSquare and
 * PlanesFace make records in memory. StoredFace puts a face and its holes into the drawing and
 * reads it back, which the cases with holes need. The TEST_P cases run once per pixel size and
 * derive their near-miss offsets from the current tolerance; the TEST_F cases run once on the
 * plain drawing fixture.
 */
#include "database/regions/slab_planes.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/entity_init.h"
#include "database/records/holes.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "geometry/constants.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {

using testing::BuildPath;
using testing::TDrawingFixture;
using testing::TPathChain;

constexpr double kPiD = 3.14159265358979323846;

// Fills in only the type, the vertex count and the corners on top of InitEntityRecord. The record
// is not stored, and the number of points is not checked against the size of poly, so a caller
// must pass no more than an outline holds.
TEntityRecord PlanesFace(TEntityType type, const std::vector<TVec3>& points) {
  TEntityRecord r;
  InitEntityRecord(r, type);
  r.npnts = static_cast<std::int16_t>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) r.poly[i] = points[i];
  return r;
}

// The corners run counter-clockwise seen from +z, so the fitted normal points up: with z = 50 the
// plane is 0x + 0y + 1z - 50 = 0. Tests that need the opposite normal list their corners by hand
// or reverse them.
std::vector<TVec3> PlanesSquare(float x0, float y0, float size, float z = 0) {
  return {{x0, y0, z}, {x0 + size, y0, z}, {x0 + size, y0 + size, z}, {x0, y0 + size, z}};
}

class SlabPlanesDrawing : public ::testing::Test {
 protected:
  // The tolerance is kept squared; the root turns it into a distance that can be added to a
  // coordinate. It is read at the call, after SetUp has chosen the pixel size.
  float Tau() const { return std::sqrt(PointToleranceSq()); }

  // A stored face with square holes of the given corners and size.
  TEntityRecord StoredFace(TEntityType type, const std::vector<TVec3>& outline,
                           const std::vector<TVec3>& holeCorners, float holeSize) {
    TEntityRecord r = PlanesFace(type, outline);
    // The owner has to be in the store before its holes are added, and r.addr is needed for the
    // read below.
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    for (const TVec3& corner : holeCorners) {
      // The hole takes its height from the corner, so a caller must give the face's own z there
      // for the hole to lie on the face.
      TEntityRecord hole = PlanesFace(TEntityType::hole3d, PlanesSquare(corner.x, corner.y, holeSize, corner.z));
      EXPECT_TRUE(AddHoleRecord(r, hole));
    }
    // The record is read again so that tests get the face as the store holds it, with its links to
    // the holes.
    TEntityRecord back;
    EXPECT_TRUE(ReadEntity(back, r.addr));
    return back;
  }

  TDrawingFixture d{1};
};

// The tolerance-dependent tables run with one drawing unit per pixel and with a fine view.
class SlabPlanesFaces : public SlabPlanesDrawing, public ::testing::WithParamInterface<float> {
 protected:
  // Runs after the drawing fixture member is constructed and before the test body, so tolerances
  // read in the body follow the parameter.
  void SetUp() override { GeometryState().WorldPixelSize = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(PixelSizes, SlabPlanesFaces, ::testing::Values(1.0f, 0.01f));

TEST_P(SlabPlanesFaces, FitAndPointClasses) {
  const float tau = Tau();
  TPlane plane{};
  const TEntityRecord square = PlanesFace(TEntityType::slab3d, PlanesSquare(0, 0, 1000, 50));
  ASSERT_EQ(FitPolygonPlane(square, plane), kPlaneFitPlanar);
  EXPECT_NEAR(plane.c, 1, 1e-6);
  // The plane equation has d = -z for a level face with its normal up, hence -50 for a square at
  // height 50.
  EXPECT_NEAR(plane.d, -50, 1e-3);
  TEntityRecord lifted = square;
  // The lift is a multiple of the tolerance, so the corner is out of plane at both pixel sizes.
  // The plane is still filled in for such a face, as the check of c below shows.
  lifted.poly[2].z += 60 * PointToleranceSq();
  EXPECT_EQ(FitPolygonPlane(lifted, plane), kPlaneFitNotPlanar);
  EXPECT_NEAR(plane.c, 1, 1e-3);
  // Three points are enough in number but lie on one line, which is reported apart from having too
  // few points.
  EXPECT_EQ(FitPolygonPlane(PlanesFace(TEntityType::polygon, {{0, 0, 0}, {5, 5, 5}, {9, 9, 9}}), plane),
            kPlaneFitNoNormal);
  EXPECT_EQ(FitPolygonPlane(PlanesFace(TEntityType::polygon, {{0, 0, 0}, {5, 5, 5}}), plane),
            kPlaneFitTooFewPoints);
  TEntityRecord line = square;
  // The record keeps its four corners; the type alone makes the fit refuse it.
  line.type = TEntityType::line;
  EXPECT_EQ(FitPolygonPlane(line, plane), kPlaneFitTooFewPoints);

  // With code 3 the result is 1 inside, 0 on the border and -1 outside. A code of 0 or 4, or a
  // record that is no face, gives -2, so a caller testing for less than 0 treats a refusal like a
  // point outside.
  const struct {
    TVec3 p;
    int code, result;
  } cases[] = {
      {{500, 500, 50}, 3, 1},
      {{500, 0, 50}, 3, 0},
      {{1000, 1000, 50}, 3, 0},
      {{1000 + 2 * tau, 500, 50}, 3, -1},
      {{500, 500, 50}, 0, -2},
      {{500, 500, 50}, 4, -2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyPointInPolygon2D(square, c.p, c.code), c.result) << c.p.x << " " << c.code;
  }
  EXPECT_EQ(ClassifyPointInPolygon2D(line, {500, 500, 0}, 3), -2);
  EXPECT_EQ(ClassifyPointInSlab(line, {500, 500, 0}, true, 3), -2);
}

TEST_P(SlabPlanesFaces, Holes) {
  const float tau = Tau();
  // Two holes of 100 at (100, 100) and (600, 600).
  const TEntityRecord slab =
      StoredFace(TEntityType::slab3d, PlanesSquare(0, 0, 1000), {{100, 100, 0}, {600, 600, 0}}, 100);
  // Inside a hole the two routines have opposite signs: (150, 150) is 1 for the holes but -1 for
  // the slab with its holes counted. Border points stay 0 in both. The last case lies two
  // tolerances below the first hole's edge, far enough to be solid again.
  const struct {
    TVec3 p;
    int holes, withHoles, withoutHoles;
  } cases[] = {
      {{150, 150, 0}, 1, -1, 1},      // inside the first hole
      {{650, 650, 0}, 1, -1, 1},      // inside the second
      {{100, 150, 0}, 0, 0, 1},       // on the first hole's border
      {{700, 700, 0}, 0, 0, 1},       // a corner of the second
      {{400, 400, 0}, -1, 1, 1},      // solid
      {{0, 400, 0}, -1, 0, 0},        // the outline's border
      {{1500, 400, 0}, -1, -1, -1},   // outside everything
      {{150, 100 - 2 * tau, 0}, -1, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyPointInHoles(slab, c.p, 3), c.holes) << c.p.x << "," << c.p.y;
    EXPECT_EQ(ClassifyPointInSlab(slab, c.p, true, 3), c.withHoles) << c.p.x << "," << c.p.y;
    EXPECT_EQ(ClassifyPointInSlab(slab, c.p, false, 3), c.withoutHoles) << c.p.x << "," << c.p.y;
  }
}

TEST_P(SlabPlanesFaces, LinesThroughFaces) {
  const float tau = Tau();
  const TEntityRecord slab =
      StoredFace(TEntityType::slab3d, PlanesSquare(0, 0, 1000, 300), {{100, 100, 300}}, 100);
  TVec3 hit{};
  // The line is unbounded: its two points end at z = 10, yet it meets the face at z = 300.
  ASSERT_TRUE(IntersectLineWithSlab(slab, {500, 400, 0}, {500, 400, 10}, hit));
  EXPECT_NEAR(hit.z, 300, 1e-3);
  // The segment stops at z = 10 and misses. The earlier hit is still in the variable, so comparing
  // with ZeroVec proves that a miss resets it.
  EXPECT_FALSE(IntersectSegmentWithSlab(slab, {500, 400, 0}, {500, 400, 10}, hit));
  EXPECT_EQ(hit, ZeroVec);
  // Ending half a tolerance above the face is enough for the segment to reach it.
  ASSERT_TRUE(IntersectSegmentWithSlab(slab, {500, 400, 0}, {500, 400, 300 + tau / 2}, hit));
  EXPECT_NEAR(hit.z, 300, 1e-3);
  const struct {
    TVec3 p, q;
  } misses[] = {
      {{150, 150, 0}, {150, 150, 10}},    // through the hole
      {{1500, 150, 0}, {1500, 150, 10}},  // beside the face
      {{0, 0, 100}, {10, 0, 100}},        // parallel to it
  };
  for (const auto& c : misses) EXPECT_FALSE(IntersectLineWithSlab(slab, c.p, c.q, hit)) << c.p.x;
  // Raising one corner by 1000 leaves no single plane to intersect, so the same line that hit the
  // flat slab now reports no hit.
  TEntityRecord warped = slab;
  warped.poly[2].z += 1000;
  EXPECT_FALSE(IntersectLineWithSlab(warped, {500, 400, 0}, {500, 400, 10}, hit));
}

TEST_P(SlabPlanesFaces, HeightRangeAndSlope) {
  // A roof face rising 1 in 2 towards +y.
  const TEntityRecord roof =
      PlanesFace(TEntityType::polygon, {{0, 0, 0}, {400, 0, 0}, {400, 200, 100}, {0, 200, 100}});
  float z = 0;
  // The height depends on x and y alone: at y = 100 the roof is at 100 * 100 / 200 = 50, whatever
  // the z of -50 in the point says.
  ASSERT_TRUE(PolygonHeightAt(roof, {123, 100, -50}, z));
  EXPECT_NEAR(z, 50, 1e-3);
  const TEntityRecord wall =
      PlanesFace(TEntityType::polygon, {{0, 0, 0}, {400, 0, 0}, {400, 0, 300}, {0, 0, 300}});
  // Above one point of a vertical face there is no single height, so the call fails.
  EXPECT_FALSE(PolygonHeightAt(wall, {1, 1, 1}, z));

  // The start value of 5 matches no expected angle, so a call that left it untouched would show.
  float angle = 5;
  ASSERT_TRUE(PolygonSlope(PlanesFace(TEntityType::slab3d, PlanesSquare(0, 0, 100, 7)), angle));
  // The angle is that of the normal above the horizontal, not the steepness of the face: a level
  // face gives HalfPi and a wall gives 0.
  EXPECT_EQ(angle, HalfPi);
  ASSERT_TRUE(PolygonSlope(wall, angle));
  EXPECT_EQ(angle, 0);
  ASSERT_TRUE(PolygonSlope(roof, angle));
  EXPECT_NEAR(angle, std::atan2(2.0, 1.0), 1e-5);  // the normal leans 1 in 2 from vertical
  // A face without a normal fails and also sets the angle to 0, replacing the roof's value of
  // about 1.107.
  EXPECT_FALSE(PolygonSlope(PlanesFace(TEntityType::polygon, {{0, 0, 0}, {1, 1, 1}}), angle));
  EXPECT_EQ(angle, 0);

  EXPECT_TRUE(PolygonNormalElevationBelow(wall, 0.1));
  EXPECT_FALSE(PolygonNormalElevationBelow(roof, 0.1));
  // Even a limit as large as 9 gives false here, so a missing normal does not count as a low one.
  EXPECT_FALSE(PolygonNormalElevationBelow(PlanesFace(TEntityType::polygon, {{0, 0, 0}, {1, 1, 1}}), 9));

  // The horizontal plane z = 50 crosses the roof's two sloping edges at y = 100.
  TVec3 high{}, low{};
  // A plane is given as a, b, c, d with ax + by + cz + d = 0, so z = 50 needs d = -50. Both hits
  // have the same height in this case; they differ only in x.
  ASSERT_TRUE(PolygonPlaneHitRange(roof, MakePlane(0, 0, 1, -50), high, low));
  EXPECT_NEAR(high.y, 100, 1e-3);
  EXPECT_NEAR(low.z, 50, 1e-3);
  // The vertical plane x = 100 crosses the low and the high eave.
  ASSERT_TRUE(PolygonPlaneHitRange(roof, MakePlane(1, 0, 0, -100), high, low));
  EXPECT_NEAR(high.z, 100, 1e-3);
  EXPECT_NEAR(low.z, 0, 1e-3);
  // The plane z = 500 passes above the roof's highest point of 100, so there are no hits to
  // report.
  EXPECT_FALSE(PolygonPlaneHitRange(roof, MakePlane(0, 0, 1, -500), high, low));
}

TEST_P(SlabPlanesFaces, Fingerprint) {
  const TEntityRecord a = PlanesFace(TEntityType::polygon, PlanesSquare(10, 20, 30, 40));
  std::vector<TVec3> turned = PlanesSquare(10, 20, 30, 40);
  // Starts the same outline at its fourth corner and keeps the direction. Together with the change
  // of type this shows that neither the first vertex nor polygon against slab3d alters the
  // fingerprint.
  std::rotate(turned.begin(), turned.begin() + 3, turned.end());
  const TEntityRecord b = PlanesFace(TEntityType::slab3d, turned);
  EXPECT_EQ(PolygonFingerprint(a), PolygonFingerprint(b));
  // ZeroVec is what a record that is no face yields, so the equality above must not come from two
  // such results.
  EXPECT_NE(PolygonFingerprint(a), ZeroVec);
  TEntityRecord line = a;
  line.type = TEntityType::line;
  EXPECT_EQ(PolygonFingerprint(line), ZeroVec);
}

TEST_P(SlabPlanesFaces, Containment) {
  // tolD is the distance allowed between the two planes. The height named higher is 2 * tolD above
  // the outer face and must fail, while the case at tolD / 2 must pass.
  const float tolD = 10 * PointToleranceSq();
  const float higher = 100 + 20 * PointToleranceSq();
  const TEntityRecord outer =
      StoredFace(TEntityType::slab3d, PlanesSquare(0, 0, 1000, 100), {{600, 600, 100}}, 200);
  // The hole covers 600 to 800 in x and y. The square from 500 to 700 overlaps it and is refused
  // although it stays within the outline. A shared border or an opposite normal does not prevent
  // containment.
  const struct {
    const char* name;
    std::vector<TVec3> inner;
    bool contained;
  } cases[] = {
      {"inside", PlanesSquare(100, 100, 300, 100), true},
      {"touching the border", PlanesSquare(0, 0, 300, 100), true},
      {"reversed normal", {{100, 100, 100}, {100, 400, 100}, {400, 400, 100}, {400, 100, 100}}, true},
      {"over the hole", PlanesSquare(500, 500, 200, 100), false},
      {"sticking out", PlanesSquare(900, 100, 300, 100), false},
      {"another height", PlanesSquare(100, 100, 300, higher), false},
      {"within tolD", PlanesSquare(100, 100, 300, 100 + tolD / 2), true},
      {"tilted", {{100, 100, 100}, {400, 100, 100}, {400, 400, 130}, {100, 400, 130}}, false},
      {"no normal", {{100, 100, 100}, {200, 100, 100}, {300, 100, 100}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SlabContainsSlab(outer, PlanesFace(TEntityType::polygon, c.inner), 0.001f, tolD), c.contained)
        << c.name;
  }
}

TEST_F(SlabPlanesDrawing, PolylineOrientationAndLineCoordinates) {
  const TPathChain path = BuildPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  TEntityRecord polyline;
  polyline.type = TEntityType::polyline;
  polyline.firstVertex = path.head;
  polyline.lastVertex = path.tail;
  polyline.pclos = true;
  EXPECT_FALSE(PolylineIsClockwise(polyline));
  // The same four corners in the opposite order, so only the direction of travel can change the
  // answer.
  const TPathChain back = BuildPath({{0, 0}, {0, 10}, {10, 10}, {10, 0}});
  polyline.firstVertex = back.head;
  polyline.lastVertex = back.tail;
  EXPECT_TRUE(PolylineIsClockwise(polyline));
  polyline.pclos = false;  // an open polyline has no area
  EXPECT_FALSE(PolylineIsClockwise(polyline));

  // A coordinate of 1e12 in either end point, of either sign, gives code 12, while 1e9 passes with
  // 0. The circle has the same huge coordinate and still gives 0, because its type is not one that
  // is checked.
  const struct {
    TEntityType type;
    TVec3 p1, p2;
    int code;
  } lines[] = {
      {TEntityType::line, {0, 0, 0}, {1e12f, 0, 0}, 12},
      {TEntityType::line3, {0, 0, -1e12f}, {0, 0, 0}, 12},
      {TEntityType::auxline, {0, 1e12f, 0}, {0, 0, 0}, 12},
      {TEntityType::line, {0, 0, 0}, {1e9f, 1e9f, 1e9f}, 0},
      {TEntityType::circle, {1e12f, 0, 0}, {0, 0, 0}, 0},
  };
  for (const auto& c : lines) {
    TEntityRecord r;
    r.type = c.type;
    r.pt1 = c.p1;
    r.pt2 = c.p2;
    EXPECT_EQ(CheckLineCoordinates(r), c.code) << static_cast<int>(c.type);
  }
}

TEST_F(SlabPlanesDrawing, Box) {
  // The six faces of a box, each counter-clockwise seen from outside; set 3 gets them.
  const TVec3 v[8] = {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0},
                      {0, 0, 50}, {100, 0, 50}, {100, 100, 50}, {0, 100, 50}};
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  std::vector<TEntityRecord> stored;
  for (int f = 0; f < 6; ++f) {
    // The types alternate so that polygons and slabs have to match edges with one another.
    TEntityRecord r = PlanesFace(f % 2 ? TEntityType::slab3d : TEntityType::polygon,
                                 {v[faces[f][0]], v[faces[f][1]], v[faces[f][2]], v[faces[f][3]]});
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    ASSERT_TRUE(AddToSelectionSet(3, r));
    stored.push_back(r);
  }
  // A line in the set does not count.
  TEntityRecord line = TDrawingFixture::Line(5, 5);
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), d.layers[0]));
  ASSERT_TRUE(AddToSelectionSet(3, line));
  EXPECT_TRUE(IsClosedShell(3));

  // A repeated vertex makes a zero edge, which is left out.
  TEntityRecord top = stored[1];
  // The fifth vertex repeats the fourth, so the edge between them has no length and no partner;
  // counting it would make the shell look open.
  top.npnts = 5;
  top.poly[4] = top.poly[3];
  ASSERT_TRUE(UpdateEntity(top));
  EXPECT_TRUE(IsClosedShell(3));

  // Without this face, four edges of its neighbours lose their partner.
  ASSERT_TRUE(RemoveFromSelectionSet(3, stored[5]));
  EXPECT_FALSE(IsClosedShell(3));  // one face missing
  ASSERT_TRUE(AddToSelectionSet(3, stored[5]));
  // The same face twice: its edges have two partners each.
  TEntityRecord twice = stored[5];
  // The copy still carries the membership of the face it came from; it is cleared so that the new
  // entity joins set 3 through the call below.
  twice.ss = 0;
  ASSERT_TRUE(AddEntity(twice, CurrentEntityStyle(), d.layers[0]));
  ASSERT_TRUE(AddToSelectionSet(3, twice));
  EXPECT_FALSE(IsClosedShell(3));
  EXPECT_FALSE(IsClosedShell(4));  // empty

  // Marks of the members go, marks elsewhere stay.
  TEntityRecord outside = TDrawingFixture::Line(50, 50);
  ASSERT_TRUE(AddEntity(outside, CurrentEntityStyle(), d.layers[0]));
  // This line is in no set, so its mark must survive the clearing of set 3.
  SetEntityMark(outside, true);
  for (const TEntityRecord& r : stored) SetEntityMark(r, true);
  ClearMarksInSelectionSet(3);
  for (const TEntityRecord& r : stored) EXPECT_FALSE(IsEntityMarked(r));
  EXPECT_TRUE(IsEntityMarked(outside));
}

TEST_F(SlabPlanesDrawing, ShellEdgeLimit) {
  // Pairs of equal squares, one reversed: every edge has its one partner. 602 squares make 2408
  // edges, more than the table holds, and that is never a shell.
  for (int i = 0; i < 602; ++i) {
    // Squares i and i + 1 of a pair share one place, since i / 2 is equal for both. The next pair
    // starts 200 further on with squares of 100, so different pairs share no edge.
    const std::vector<TVec3> square = PlanesSquare(200.0f * (i / 2), 0, 100, 0);
    TEntityRecord r = PlanesFace(TEntityType::polygon, square);
    // The reversed square runs its edges the other way, which is what makes them partners of the
    // first square's edges.
    if (i % 2) std::reverse(r.poly, r.poly + 4);
    ASSERT_TRUE(AddEntity(r, CurrentEntityStyle(), d.layers[0]));
    ASSERT_TRUE(AddToSelectionSet(5, r));
    // Index 599 completes the 300th pair: 600 squares with 4 edges are 2400 edges, and no square
    // is without its partner.
    if (i == 599) {
      EXPECT_TRUE(IsClosedShell(5));  // 2400 edges: still examined
    }
  }
  EXPECT_FALSE(IsClosedShell(5));
}

TEST_P(SlabPlanesFaces, NonPlanarFaces) {
  struct Case {
    const char* what;
    std::vector<TVec3> points;
    bool nonPlanar;
  };
  // A face without a usable plane counts as non-planar too, whether it has too few vertices or no
  // normal. The tilted square passes because z = y / 2 holds at its four corners.
  const Case cases[] = {
      {"a level square", PlanesSquare(0, 0, 100, 5), false},
      {"a tilted square", {{0, 0, 0}, {100, 0, 0}, {100, 100, 50}, {0, 100, 50}}, false},
      {"a corner bent up", {{0, 0, 0}, {100, 0, 0}, {100, 100, 25}, {0, 100, 0}}, true},
      {"two vertices", {{0, 0, 0}, {100, 0, 0}}, true},
      {"three in a row: no normal", {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPolygonNonPlanar(PlanesFace(TEntityType::polygon, c.points)), c.nonPlanar) << c.what;
    EXPECT_EQ(IsPolygonNonPlanar(PlanesFace(TEntityType::slab3d, c.points)), c.nonPlanar) << c.what;
  }
  // A stored face is judged as the store holds it, not as the record handed in says.
  TEntityRecord stored = StoredFace(TEntityType::polygon, PlanesSquare(0, 0, 100), {}, 0);
  stored.poly[2].z = 40;
  EXPECT_FALSE(IsPolygonNonPlanar(stored));
}

}  // namespace
}  // namespace kv
