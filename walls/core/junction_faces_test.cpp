/*
 * Exercises the junction builders on small walls whose corners can be worked out by hand in plan.
 * Most tests loop over a table of cases: build the walls, call one builder, then compare its face,
 * flag bits and ranges with the expected corner. Where a builder must refuse, the result is
 * pre-filled with a marker that has to survive. The mitre and tee tests also trim the wall's box
 * by the junction, which ties the own axis to the face. The builders share an axis error word, so
 * some tests clear or set it before the call.
 */
#include "walls/core/junction_faces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/junction_box.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {
namespace {

using kv::testing::VecNear;

// GoogleTest builds a new fixture object for each TEST_F, so every test gets its own context, but
// the cases looped over inside one test share it.
class JunctionFaces : public ::testing::Test {
 protected:
  kv::testing::FreshContext context;
};

// Only x and y of p and q count. MakeLineAxis takes the base from the first point's z and the top
// from the second's, so the heights go in there. With the default heights a wall spans 0 to 250.
TWallAxis Wall(TVec3 p, TVec3 q, float width, float base = 0, float hite = 250) {
  TWallAxis a = InitAxis();
  MakeLineAxis(a, {p.x, p.y, base}, {q.x, q.y, hite});
  a.width = width;
  return a;
}

// Angles are in radians, and the wall runs from the first to the second, so a smaller second angle
// gives a clockwise arc. Along an arc, back and front are arc lengths: at radius 100, 0.15 radians
// are 15 units.
TWallAxis ArcWall(TVec3 centre, float radius, float from, float to, float width) {
  TWallAxis a = InitAxis();
  MakeArcAxis(a, centre, radius, from, to);
  a.width = width;
  a.base = 0;
  a.hite = 250;
  return a;
}

// An axis' start point carries its base and its end point its top, so z is dropped before points
// are compared in plan.
TVec3 Flat(TVec3 v) { return {v.x, v.y, 0}; }
TVec3 Start(const TWallAxis& a) {
  TVec3 s{}, e{};
  GetAxisEndPoints(a, s, e);
  return Flat(s);
}
TVec3 End(const TWallAxis& a) {
  TVec3 s{}, e{};
  GetAxisEndPoints(a, s, e);
  return Flat(e);
}

// A result no construction gives, to see that a failure writes nothing.
TJunctionFaces Untouched() {
  TJunctionFaces f{};
  // The builders assign the whole result in one step at their end, so this width survives exactly
  // when they return early.
  f.ownA.width = 777;
  return f;
}

// The wall's box cut by the junction has its minus corner at the face's start and its plus corner
// at the face's end: the face is the cap the outline draws, and the flags name the right corner.
void ExpectCutAlongFace(const TWallAxis& wall, std::int16_t kind, const TWallAxis& own,
                        const TWallAxis& face) {
  TAxisBox box = GetAxisBox(wall);
  // The trimmed box keeps one along value per side at each end, so it can hold a slanted cut. For
  // a wall along x mitred from (90, 10) to (110, -10), the minus side ends at 90 and the plus side
  // at 110.
  TrimBoxByJunction(box, kind, own);
  const bool atEnd = (own.hinge & 2) != 0;
  const TVec3 minus = AxisLocalToWorld(wall, {box.acrossMin, atEnd ? box.endMin : box.startMin, 0});
  const TVec3 plus = AxisLocalToWorld(wall, {box.acrossMax, atEnd ? box.endMax : box.startMax, 0});
  EXPECT_THAT(Flat(minus), VecNear(Start(face), 0.01f));
  EXPECT_THAT(Flat(plus), VecNear(End(face), 0.01f));
}

TEST_F(JunctionFaces, ContinuationCutsBothEndsAtTheMiddleAcrossTheOverlapOnly) {
  const float q = Pi / 2;
  // Facing along a wall, its minus side is on the left. In the narrower case A covers y -10 to 10
  // and B -13 to -3, so the face keeps only the overlap and runs from -3 down to -10. In the gap
  // case the ends at 90 and 110 meet at 100.
  const struct {
    const char* name;
    TWallAxis a, b;
    TVec3 p;
    // Refused cases list nothing after this field. The rest is zero and is not read, because the
    // loop moves on first.
    bool ok;
    TVec3 faceStart, faceEnd, joint;
    // Bit 1 marks the wall's end and bit 0 its plus side. Reversing a wall swaps both ends and
    // sides, so both bits flip: A gives 2 when it ends at the joint and 1 when it starts there, B
    // gives 0 or 3.
    std::uint16_t hingeA, hingeB;
  } cases[] = {
      {"collinear, B wider", Wall({0, 0}, {100, 0}, 20), Wall({100, 0}, {200, 0}, 30), {100, 0}, true,
       {100, 10}, {100, -10}, {100, 0}, 2, 0},
      {"B narrower and off the axis", Wall({0, 0}, {100, 0}, 20), Wall({100, -8}, {200, -8}, 10), {100, 0},
       true, {100, -3}, {100, -10}, {100, 0}, 2, 0},
      {"a gap, B running back", Wall({0, 0}, {90, 0}, 20), Wall({200, 0}, {110, 0}, 20), {100, 0}, true,
       {100, 10}, {100, -10}, {100, 0}, 2, 3},
      {"joint at A's start", Wall({100, 0}, {0, 0}, 20), Wall({100, 0}, {200, 0}, 20), {100, 0}, true,
       {100, -10}, {100, 10}, {100, 0}, 1, 0},
      {"offset parallel walls", Wall({0, 0}, {100, 0}, 20), Wall({100, 40}, {200, 40}, 20), {100, 0}, false},
      {"heights apart", Wall({0, 0}, {100, 0}, 20), Wall({100, 0}, {200, 0}, 20, 300, 500), {100, 0}, false},
      {"arc going on tangentially", Wall({-100, 0}, {0, 0}, 20), ArcWall({0, 100}, 100, -q, 0, 20), {0, 0},
       true, {0, 10}, {0, -10}, {0, 0}, 2, 0},
      {"arc within the tangent tolerance", Wall({-100, 0.5f}, {0, 0}, 20), ArcWall({0, 100}, 100, -q, 0, 20),
       {0, 0}, true, {0, 10}, {0, -10}, {0, 0}, 2, 0},
      {"arc at a sharper angle", Wall({-100, 20}, {0, 0}, 20), ArcWall({0, 100}, 100, -q, 0, 20), {0, 0},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJunctionFaces f = Untouched();
    ASSERT_EQ(ContinuationFaces(c.a, c.b, c.p, f), c.ok);
    if (!c.ok) {
      EXPECT_EQ(f.ownA.width, 777);
      continue;
    }
    EXPECT_TRUE(SameAxis(f.faceA, f.faceB));
    // The tolerance leaves room for the nearly tangent case: A drops 0.5 in 100, and the face is
    // square to A, so its ends shift by about 10 * 0.005 = 0.05. The refused arc case drops 20 in
    // 100, a sine of about 0.196 against the limit of 0.01.
    EXPECT_THAT(Start(f.faceA), VecNear(c.faceStart, 0.1f));
    EXPECT_THAT(End(f.faceA), VecNear(c.faceEnd, 0.1f));
    EXPECT_EQ(f.faceA.base, 0);
    EXPECT_EQ(f.faceA.hite, 250);
    EXPECT_EQ(f.ownA.hinge & 3, c.hingeA);
    EXPECT_EQ(f.ownB.hinge & 3, c.hingeB);
    // Each wall's joined end moved to the joint, and its junction lies there, no wider than the
    // face's slant across the wall.
    const bool aAtEnd = (c.hingeA & 2) != 0, bAtEnd = (c.hingeB & 2) != 0;
    const float aEnd = aAtEnd ? f.a.front : f.a.back, bEnd = bAtEnd ? f.b.front : f.b.back;
    EXPECT_NEAR(aEnd, AxisWorldToLocal(f.a, c.joint).y, 0.01);
    EXPECT_NEAR(bEnd, AxisWorldToLocal(f.b, c.joint).y, 0.01);
    // Back and front of an own axis differ only by the face's slant, at most about 20 * 0.005 =
    // 0.1 here.
    for (const float own : {f.ownA.back, f.ownA.front}) EXPECT_NEAR(own, aEnd, 0.15);
    for (const float own : {f.ownB.back, f.ownB.front}) EXPECT_NEAR(own, bEnd, 0.15);
    // The other ends stay.
    EXPECT_THAT(aAtEnd ? Start(f.a) : End(f.a), VecNear(aAtEnd ? Start(c.a) : End(c.a), 0.01f));
  }
}

TEST_F(JunctionFaces, MitreRunsFromTheMinusSidesCrossingToThePlusSidesCrossing) {
  // A along x to (100, 0), B up from there; either may run the other way. The minus sides of the
  // walls as they meet (A ending, B starting) cross inside the corner.
  const TVec3 inner{90, 10}, outer{110, -10};
  const struct {
    const char* name;
    TWallAxis a, b;
    std::uint16_t hingeA, hingeB;
  } cases[] = {
      {"A ends, B starts", Wall({0, 0}, {100, 0}, 20), Wall({100, 0}, {100, 100}, 20, 50, 300), 2, 0},
      {"A starts, B starts", Wall({100, 0}, {0, 0}, 20), Wall({100, 0}, {100, 100}, 20, 50, 300), 1, 0},
      {"A ends, B ends", Wall({0, 0}, {100, 0}, 20), Wall({100, 100}, {100, 0}, 20, 50, 300), 2, 3},
      {"A starts, B ends", Wall({100, 0}, {0, 0}, 20), Wall({100, 100}, {100, 0}, 20, 50, 300), 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJunctionFaces f = Untouched();
    ASSERT_TRUE(MitreFaces(c.a, c.b, {100, 0, 0}, f));
    EXPECT_TRUE(SameAxis(f.faceA, f.faceB));
    // The face is built with A turned to end at the joint and then turned back with A, so a wall
    // that starts at the joint has its face running from the outer corner to the inner one.
    const bool aForward = (c.hingeA & 2) != 0;
    EXPECT_THAT(Start(f.faceA), VecNear(aForward ? inner : outer, 0.01f));
    EXPECT_THAT(End(f.faceA), VecNear(aForward ? outer : inner, 0.01f));
    EXPECT_EQ(f.ownA.hinge & 3, c.hingeA);
    EXPECT_EQ(f.ownB.hinge & 3, c.hingeB);
    ExpectCutAlongFace(c.a, kMitreCorner, f.ownA, f.faceA);
    ExpectCutAlongFace(c.b, kMitreCorner, f.ownB, f.faceB);
    // From the higher base to the lower top.
    EXPECT_EQ(f.ownA.base, 50);
    EXPECT_EQ(f.ownA.hite, 250);
    EXPECT_EQ(f.ownB.base, 50);
    EXPECT_EQ(f.ownB.hite, 250);
    // A mitre leaves the stored range alone; the wall's end moves later, when the junction is
    // added.
    EXPECT_EQ(f.a.front, c.a.front);
  }
}

// The same two walls are refused as a continuation for their sharp angle. The arc's side lines
// have radii 90 and 110, and instead of listed corners the test checks that face and trimmed box
// agree.
TEST_F(JunctionFaces, MitreOfAnArcMeetingALineAtAnAngle) {
  const TWallAxis a = Wall({-100, 20}, {0, 0}, 20), b = ArcWall({0, 100}, 100, -Pi / 2, 0, 20);
  TJunctionFaces f{};
  ASSERT_TRUE(MitreFaces(a, b, {0, 0, 0}, f));
  EXPECT_TRUE(SameAxis(f.faceA, f.faceB));
  ExpectCutAlongFace(a, kMitreCorner, f.ownA, f.faceA);
  ExpectCutAlongFace(b, kMitreCorner, f.ownB, f.faceB);
}

// Parallel carriers are refused before anything is built, while separate heights show only once
// the face is made: its base would be 300 and its top 250.
TEST_F(JunctionFaces, MitreIsRefusedWithoutACrossingOrACommonHeight) {
  const struct {
    const char* name;
    TWallAxis b;
  } cases[] = {
      {"heights apart", Wall({100, 0}, {100, 100}, 20, 300, 500)},
      {"parallel", Wall({100, 0}, {200, 0}, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJunctionFaces f = Untouched();
    EXPECT_FALSE(MitreFaces(Wall({0, 0}, {100, 0}, 20), c.b, {100, 0, 0}, f));
    EXPECT_EQ(f.ownA.width, 777);
  }
}

// A's centre line is at y = -7.5 where x = 95, and its side lines lie 11.18 above and below it
// there, so the face spans y from about -18.68 to 3.68.
TEST_F(JunctionFaces, TeeCutsTheEndAlongTheNearSideOfTheThroughWall) {
  // A slants onto B, whose carrier is x = 110 and whose side facing A is x = 95.
  const TWallAxis up = Wall({110, -100}, {110, 100}, 30), down = Wall({110, 100}, {110, -100}, 30);
  const TWallAxis ending = Wall({10, -50}, {110, 0}, 20), starting = Wall({110, 0}, {10, -50}, 20);
  const struct {
    const char* name;
    TWallAxis a, b;
    bool aEnds;
    std::uint16_t sideB;  // bit 0 of B's own axis: the side A lands on
  } cases[] = {
      {"A ends, B up", ending, up, true, 0},
      {"A ends, B down", ending, down, true, 1},
      {"A starts, B up", starting, up, false, 0},
      {"A starts, B down", starting, down, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJunctionFaces f = Untouched();
    // TeeFaces does not clear the error word itself, unlike MitreFaces and ContinuationFaces, so
    // an error left from an earlier call would make it fail.
    ClearAxisError();
    ASSERT_TRUE(TeeFaces(c.a, c.b, {110, 0, 0}, f));
    EXPECT_TRUE(SameAxis(f.faceA, f.faceB));
    EXPECT_NEAR(Start(f.faceA).x, 95, 0.01);
    EXPECT_NEAR(End(f.faceA).x, 95, 0.01);
    ExpectCutAlongFace(c.a, kTeeEnd, f.ownA, f.faceA);
    // Only bit 1 is compared here; the trimmed box above already shows that bit 0 names the right
    // corner.
    EXPECT_EQ((f.ownA.hinge & 2) != 0, c.aEnds);
    // B's own axis covers just the landing, on A's side.
    EXPECT_EQ(f.ownB.hinge & 1, c.sideB);
    const float ys = Start(f.faceB).y, ye = End(f.faceB).y;
    const float reach = c.b.vecx > 0 ? 1.0f : -1.0f;  // B's along is y going up, -y going down
    // Reversing B negates its along values: the landing is about -18.68 to 3.68 on the upward wall
    // and -3.68 to 18.68 on the downward one, with back still the smaller.
    EXPECT_NEAR(f.ownB.back, std::fmin(ys * reach, ye * reach), 0.01);
    EXPECT_NEAR(f.ownB.front, std::fmax(ys * reach, ye * reach), 0.01);
    EXPECT_EQ(f.b.back, c.b.back);
    EXPECT_EQ(f.b.front, c.b.front);
  }
}

TEST_F(JunctionFaces, TeeIsRefusedWithoutACrossingACommonHeightOrOnAPendingError) {
  const TWallAxis b = Wall({110, -100}, {110, 100}, 30);
  const struct {
    const char* name;
    TWallAxis a, b;
    std::uint16_t pending;
  } cases[] = {
      {"parallel", Wall({110, -200}, {110, -150}, 20), b, kAxisOk},
      {"heights apart", Wall({0, 0}, {110, 0}, 20), Wall({110, -100, 300}, {110, 100, 500}, 30, 300, 500),
       kAxisOk},
      {"an error pending", Wall({0, 0}, {110, 0}, 20), b, kAxisZeroRadius},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TJunctionFaces f = Untouched();
    ClearAxisError();
    // The walls of the last case would make a good tee, so the error set here is the sole reason
    // for its refusal.
    SetAxisError(c.pending);
    EXPECT_FALSE(TeeFaces(c.a, c.b, {110, 0, 0}, f));
    EXPECT_EQ(f.ownA.width, 777);
  }
}

TEST_F(JunctionFaces, ThreeWallEndIsCutAgainstBothWallsMeetingAtTheJointsCorner) {
  // Kind 5: C tees onto B from above and A lands beside it, leaning away from C.
  const TWallAxis b5 = Wall({-100, 0}, {200, 0}, 20), c5 = Wall({100, 100}, {100, 0}, 20);
  // A's side lines cross B's upper side at x of about 73.8 and 96.2. The corner (90, 10) lies
  // between them, so B cuts A from 73.8 to 90, and C's side x = 90 cuts it from there up to y of
  // about 22.4.
  const TWallAxis a5 = Wall({40, 100}, {90, 0}, 20);
  TJunctionFaces tee{};
  ClearAxisError();
  ASSERT_TRUE(TeeFaces(c5, b5, {100, 0, 0}, tee));
  // Kind 6: B and C make a mitred corner and A comes at it from B's other side.
  const TWallAxis b6 = Wall({0, 0}, {100, 0}, 20), c6 = Wall({100, 0}, {100, 100}, 20);
  // A comes from below B while C rises above it. Opposite sides of B mean the second order, and
  // the end of the mitre face nearer A's middle is the outer corner (110, -10).
  const TWallAxis a6 = Wall({150, -100}, {100, 0}, 20);
  TJunctionFaces mitre{};
  ASSERT_TRUE(MitreFaces(b6, c6, {100, 0, 0}, mitre));

  const struct {
    const char* name;
    TWallAxis a, b, c;
    std::int16_t kindOfJ;
    TWallAxis faceOfJ;
    TVec3 p, corner;
    std::int16_t kind;
    std::uint16_t hingeAB, hingeAC;
  } cases[] = {
      {"same side", a5, b5, c5, kTeeSide, tee.faceB, {90, 0}, {90, 10}, kThreeWallFirst, 3, 2},
      {"opposite sides", a6, b6, c6, kMitreCorner, mitre.faceA, {100, 0}, {110, -10}, kThreeWallSecond, 2, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TThreeWallFaces f{};
    ASSERT_TRUE(ThreeWallFaces(c.a, c.b, c.c, c.kindOfJ, c.faceOfJ, c.p, f));
    EXPECT_EQ(f.kindA, c.kind);
    EXPECT_TRUE(SameAxis(f.faceAB, f.faceB));
    EXPECT_TRUE(SameAxis(f.faceAC, f.faceC));
    EXPECT_EQ(f.ownAB.hinge & 3, c.hingeAB);
    EXPECT_EQ(f.ownAC.hinge & 3, c.hingeAC);
    for (const TWallAxis* own : {&f.ownAB, &f.ownAC}) {
      // The order of a three-wall end is also stored in its range: back and front are swapped in
      // the second order.
      if (c.kind == kThreeWallSecond) {
        EXPECT_GE(own->back, own->front);
      } else {
        EXPECT_LE(own->back, own->front);
      }
    }
    // The two faces go from A's minus side over the corner to its plus side.
    const bool bOnPlus = (c.hingeAB & 1) != 0;
    const TWallAxis& minusFace = bOnPlus ? f.faceAC : f.faceAB;
    const TWallAxis& plusFace = bOnPlus ? f.faceAB : f.faceAC;
    EXPECT_THAT(End(minusFace), VecNear(c.corner, 0.01f));
    EXPECT_THAT(Start(plusFace), VecNear(c.corner, 0.01f));
    const float half = c.a.width / 2;
    // Away from the shared corner, each face must reach a side line of A, or part of its end would
    // stay uncut.
    EXPECT_NEAR(AxisWorldToLocal(c.a, Start(minusFace)).x, c.a.dis - half, 0.01);
    EXPECT_NEAR(AxisWorldToLocal(c.a, End(plusFace)).x, c.a.dis + half, 0.01);
    // B and C mark the part of their sides that A covers.
    EXPECT_NEAR(std::fabs(f.ownB.front - f.ownB.back), GetAxisLength(f.faceB), 0.01);
    EXPECT_NEAR(std::fabs(f.ownC.front - f.ownC.back), GetAxisLength(f.faceC), 0.01);
  }
}

TEST_F(JunctionFaces, ThreeWallJoinFailsWhenATeeFails) {
  // A runs beside C: it cannot be cut against it.
  const TWallAxis b = Wall({0, 0}, {100, 0}, 20), c = Wall({100, 0}, {100, 100}, 20);
  TJunctionFaces mitre{};
  ASSERT_TRUE(MitreFaces(b, c, {100, 0, 0}, mitre));
  TThreeWallFaces f{};
  // The result is filled only after both tees have succeeded, so this marker must remain even if
  // just one of them fails.
  f.kindA = 99;
  EXPECT_FALSE(ThreeWallFaces(Wall({105, -100}, {105, 0}, 20), b, c, kMitreCorner, mitre.faceA, {105, 0, 0}, f));
  EXPECT_EQ(f.kindA, 99);
}

TEST_F(JunctionFaces, ThreeWallOrderIsUndecidedForAWallAlongTheThroughWall) {
  // Starts as true to show that an undecided order is reset to the first one. A lies on B's own
  // line, so its distance from it is 0, below the limit of 1.
  bool second = true;
  EXPECT_FALSE(ThreeWallOrder(Wall({-50, 0}, {0, 0}, 20), Wall({0, 0}, {100, 0}, 20),
                              Wall({100, 0}, {100, 100}, 20), second));
  EXPECT_FALSE(second);
}

TEST_F(JunctionFaces, ClosingMakesACurvedWallExactlyOneTurnWithinItsWidth) {
  const float turn = TwoPi;
  // A full turn at radius 100 is about 628.3 long. An angle off by 0.15 misses it by 15, within
  // the width of 20, while 0.3 misses it by 30. The straight wall is about as long but has no turn
  // to close.
  const struct {
    const char* name;
    TWallAxis wall;
    bool ok;
  } cases[] = {
      {"short by less than the width", ArcWall({0, 0}, 100, 0, turn - 0.15f, 20), true},
      {"over by less than the width", ArcWall({0, 0}, 100, 0.5f, 0.5f + turn + 0.15f, 20), true},
      {"clockwise", ArcWall({0, 0}, 100, 0, -(turn - 0.15f), 20), true},
      {"short by more than the width", ArcWall({0, 0}, 100, 0, turn - 0.3f, 20), false},
      {"straight", Wall({0, 0}, {628, 0}, 20), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWallAxis closed{}, ownEnd{}, ownStart{}, face{};
    closed.width = 777;
    ASSERT_EQ(ClosingFaces(c.wall, closed, ownEnd, ownStart, face), c.ok);
    if (!c.ok) {
      EXPECT_EQ(closed.width, 777);
      continue;
    }
    // The start stays fixed and only the end moves, so the closed length is one turn whether the
    // arc was short or over.
    EXPECT_EQ(closed.back, c.wall.back);
    EXPECT_NEAR(closed.front - closed.back, TwoPi * 100, 0.001);
    // The face runs across the end from the minus to the plus side, the full height.
    const TVec3 minus = AxisLocalToWorld(closed, {closed.dis - 10, closed.front, 0});
    const TVec3 plus = AxisLocalToWorld(closed, {closed.dis + 10, closed.front, 0});
    EXPECT_THAT(Start(face), VecNear(Flat(minus), 0.01f));
    EXPECT_THAT(End(face), VecNear(Flat(plus), 0.01f));
    EXPECT_EQ(face.base, 0);
    EXPECT_EQ(face.hite, 250);
    EXPECT_EQ(ownEnd.hinge & 3, 2);
    EXPECT_EQ(ownStart.hinge & 3, 0);
    // Both junctions share one face, yet their along values lie a whole turn apart, about 628.3.
    // Each own axis is first collapsed to its flagged end, so the face is read in the turn around
    // that end.
    EXPECT_NEAR(ownEnd.back, closed.front, 0.01);
    EXPECT_NEAR(ownEnd.front, closed.front, 0.01);
    EXPECT_NEAR(ownStart.back, closed.back, 0.01);
    EXPECT_NEAR(ownStart.front, closed.back, 0.01);
  }
}

}  // namespace
}  // namespace kv
