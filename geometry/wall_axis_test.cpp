/*
 * Checks how a wall axis is built, converted, related, intersected, offset and transformed, with
 * expected values worked out by hand or by going there and back. A test builds its axes through
 * two small helpers, calls the geometry functions and compares the records either exactly or
 * within a tolerance. Functions that can fail still return a value and leave a code in a shared
 * error word, so table-driven tests clear the word before a row and take it afterwards. Expected
 * records are written as aggregates, which ties them to the field order curved, vecx, vecy, dis,
 * width, back, front, base, hite, hinge.
 */
#include "geometry/wall_axis.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "foundation/testing/fresh_context.h"
#include "foundation/testing/test_values.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/testing/geometry_printers.h"

namespace kv {

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// TWallAxis and outside the unnamed one. Without it a failing matcher could not show the fields by
// name.
void PrintTo(const TWallAxis& a, std::ostream* os) {
  *os << "{curved " << int{a.curved} << ", vec (" << a.vecx << ", " << a.vecy << "), dis " << a.dis
      << ", width " << a.width << ", range " << a.back << " .. " << a.front << ", heights "
      << a.base << " .. " << a.hite << ", hinge " << a.hinge << "}";
}

namespace {

using kv::testing::VecNear;

using testing::kNaN;

class WallAxis : public ::testing::Test {
 protected:
  // GoogleTest constructs a new fixture object for each test, so the context is made before a test
  // body and destroyed after it.
  kv::testing::FreshContext context;
};

// Width goes in before MakeLineAxis, which leaves width and hinge as it finds them. The z of p
// becomes base and the z of q becomes hite, so points of equal height give a wall with no height.
TWallAxis Line(TVec3 p, TVec3 q, float width = 0) {
  TWallAxis a = InitAxis();
  a.width = width;
  MakeLineAxis(a, p, q);
  return a;
}

// The order of the angles sets the sense: from > to gives a clockwise arc with a negative dis.
// Both heights come from centre.z, so a test that needs a body has to raise hite itself.
TWallAxis Arc(TVec3 centre, float radius, float from, float to, float width = 0) {
  TWallAxis a = InitAxis();
  a.width = width;
  MakeArcAxis(a, centre, radius, from, to);
  return a;
}

// Compares without tolerance, for results that must be untouched or come from exact arithmetic. A
// NaN in a float field makes a record unequal even to itself.
bool Equal(const TWallAxis& a, const TWallAxis& b) {
  return a.curved == b.curved && a.vecx == b.vecx && a.vecy == b.vecy && a.dis == b.dis &&
         a.width == b.width && a.back == b.back && a.front == b.front && a.base == b.base &&
         a.hite == b.hite && a.hinge == b.hinge;
}

// One tolerance serves the eight float fields, while curved and hinge have to match exactly
// because a near value of a flag means nothing.
MATCHER_P2(AxisNear, expected, tol, "") {
  const TWallAxis& e = expected;
  const float fields[][2] = {{arg.vecx, e.vecx},   {arg.vecy, e.vecy}, {arg.dis, e.dis},
                             {arg.width, e.width}, {arg.back, e.back}, {arg.front, e.front},
                             {arg.base, e.base},   {arg.hite, e.hite}};
  // The test is written as not (difference <= tol) so that a NaN on either side fails the match;
  // difference > tol would let it through.
  for (const auto& f : fields)
    if (!(std::fabs(f[0] - f[1]) <= tol)) return false;
  return arg.curved == e.curved && arg.hinge == e.hinge;
}

TEST_F(WallAxis, ErrorWordKeepsTheLastCodeUntilTaken) {
  EXPECT_EQ(TakeAxisError(), kAxisOk);
  SetAxisError(kAxisChordTooLong);
  SetAxisError(kAxisParallel);
  // AxisError only reads the word and TakeAxisError reads and resets it, so the code is still
  // there for the take on the next line and gone after it.
  EXPECT_EQ(AxisError(), kAxisParallel);
  EXPECT_EQ(TakeAxisError(), kAxisParallel);
  EXPECT_EQ(AxisError(), kAxisOk);
  SetAxisError(kAxisNegativeRoot);
  ClearAxisError();
  EXPECT_EQ(TakeAxisError(), kAxisOk);
  // SignLike carries the sign of its second argument over to the first: 3 and -2 give -3. A second
  // argument of 0 or NaN has no sign and gives 0.
  EXPECT_EQ(SignLike(3, 2), 3);
  EXPECT_EQ(SignLike(3, -2), -3);
  EXPECT_EQ(SignLike(3, 0), 0);
  EXPECT_EQ(SignLike(3, kNaN), 0);
}

// --- Building ---

TEST_F(WallAxis, Building) {
  const TWallAxis init = InitAxis();
  EXPECT_TRUE(Equal(init, TWallAxis{0, 1, 0, 1, 0, 0, 1, 0, 1, 0}));

  // A clockwise arc: the radius turns negative and the range runs over negative arc lengths.
  TWallAxis cw = Arc({0, 0, 5}, 10, HalfPi, 0);
  // With radius 10 running from HalfPi to 0, dis is -10 and the ends are angle * dis: back = -5 Pi
  // and front = 0. Back therefore stays below front on a clockwise arc too.
  EXPECT_THAT(cw, AxisNear(TWallAxis{1, 0, 0, -10, 0, -5 * Pi, 0, 5, 5, 0}, 2e-6f));
  TVec3 centre;
  float radius, from, to;
  bool ccw = true;
  GetArcAxisParams(cw, centre, radius, from, to, ccw);
  EXPECT_EQ(centre, (TVec3{0, 0, 5}));
  // The radius comes back positive, with the sense reported in ccw. The angles are the ends
  // divided by the signed dis, here -5 Pi / -10 = HalfPi.
  EXPECT_EQ(radius, 10);
  EXPECT_FLOAT_EQ(from, HalfPi);
  EXPECT_EQ(to, 0);
  EXPECT_FALSE(ccw);
  EXPECT_EQ(TakeAxisError(), kAxisOk);

  const TWallAxis counter = Arc({1, 2, 3}, 4, 0.5f, 2);
  // Here the ends are 0.5 * 4 = 2 and 2 * 4 = 8, and both heights are the centre's z of 3.
  EXPECT_THAT(counter, AxisNear(TWallAxis{1, 1, 2, 4, 0, 2, 8, 3, 3, 0}, 1e-6f));
  GetArcAxisParams(counter, centre, radius, from, to, ccw);
  EXPECT_EQ(radius, 4);
  EXPECT_FLOAT_EQ(from, 0.5f);
  EXPECT_FLOAT_EQ(to, 2);
  EXPECT_TRUE(ccw);

  // A radius within Epsilon has no parameters.
  TWallAxis flat = counter;
  flat.dis = 5e-7f;
  // The outputs still hold the values of the counterclockwise arc, so the checks below also show
  // that a failing call overwrites them instead of leaving them alone.
  GetArcAxisParams(flat, centre, radius, from, to, ccw);
  EXPECT_EQ(TakeAxisError(), kAxisZeroRadius);
  EXPECT_EQ(centre, ZeroVec);
  EXPECT_EQ(radius + from + to, 0);
  EXPECT_FALSE(ccw);

  // A direction too short to turn gives the default normal; other fields stay.
  TWallAxis a = counter;
  SetAxisDirection(a, {1e-7f, 0, 0});
  // Curved goes from 1 to 0 as well, because vecx and vecy now hold a normal instead of a centre.
  // The values of dis, the range and the heights are kept as plain numbers.
  EXPECT_TRUE(Equal(a, TWallAxis{0, 1, 0, 4, 0, 2, 8, 3, 3, 0}));
  SetAxisDirection(a, {0, -2, 0});  // running down: the normal points to -x
  EXPECT_EQ(a.vecx, -1);
  EXPECT_EQ(a.vecy, 0);

  SetAxisLength(a, -6);
  // The length reads back without its sign, so a negative length is accepted by the setter.
  EXPECT_EQ(GetAxisLength(a), 6);
  SetAxisStart(a, 1);
  SetAxisEnd(a, 4);
  SetAxisBottom(a, -1);
  SetAxisTop(a, 2);
  SetAxisWidth(a, 0.5f);
  EXPECT_TRUE(Equal(a, TWallAxis{0, -1, 0, 4, 0.5f, 1, 4, -1, 2, 0}));
}

// The end points and the line through them are each other's inverse; width and flags survive.
TEST_F(WallAxis, LineAxisRoundTrip) {
  const struct {
    TVec3 p, q;
  } cases[] = {
      {{0, 0, 0}, {10, 0, 3}},
      {{3, 4, 1}, {-2, 9, 1}},
      {{1250, -380, 0}, {1250, 220, 280}},
      {{-7.5f, 2.25f, -10}, {-100, -40, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << ", " << c.p.y);
    TWallAxis a = InitAxis();
    a.width = 30;
    a.hinge = 2;
    MakeLineAxis(a, c.p, c.q);
    EXPECT_EQ(a.width, 30);
    EXPECT_EQ(a.hinge, 2);
    EXPECT_LT(a.back, a.front);
    TVec3 s, e;
    GetAxisEndPoints(a, s, e);
    // The spacing of Singles grows with their size, so a fixed tolerance would be too strict far
    // out. For p.x = 1250 and q.y = 220 this allows about 0.0147.
    const float tol = 1e-5f * (1 + std::fabs(c.p.x) + std::fabs(c.q.y));
    EXPECT_THAT(s, VecNear(c.p, tol));
    EXPECT_THAT(e, VecNear(c.q, tol));
    // The copy carries width and hinge along, so the comparison covers what MakeLineAxis
    // recomputes from the points as well as what it must keep.
    TWallAxis b = a;
    MakeLineAxis(b, s, e);
    EXPECT_THAT(b, AxisNear(a, tol));
  }
}

// --- Conversion ---

TEST_F(WallAxis, WorldLocalRoundTrips) {
  const TWallAxis axes[] = {
      Line({0, 0, 0}, {10, 0, 0}),
      Line({3, 4, 0}, {-2, 9, 0}),
      Arc({100, -50, 0}, 40, 0.25f, 2.5f),
      Arc({-3, 8, 0}, 12, 5, 1),  // clockwise
  };
  const TVec3 points[] = {{0, 0, 0}, {5, 1, 2}, {-30, 20, -1}, {130, -40, 7}};
  for (const TWallAxis& a : axes) {
    for (const TVec3& p : points) {
      const TVec3 local = AxisWorldToLocal(a, p);
      // Height takes no part in the conversion, so it is compared exactly; x and y pass through a
      // rotation or an angle and need a tolerance.
      EXPECT_EQ(local.z, p.z);
      EXPECT_THAT(AxisLocalToWorld(a, local), VecNear(p, 5e-5f));
    }
  }
  // A point on an arc has across = r, with r's sign, and along = angle * r.
  const TWallAxis cw = Arc({0, 0, 0}, 10, Pi, 0);
  // The point lies at angle HalfPi, so along is HalfPi * -10, about -15.7. That falls inside the
  // range of -31.4 to 0, which the two comparisons below confirm.
  const TVec3 local = AxisWorldToLocal(cw, {0, 10, 0});
  EXPECT_THAT(local, VecNear(TVec3{-10, -10 * HalfPi, 0}, 1e-5f));
  EXPECT_LT(cw.back, local.y);
  EXPECT_LT(local.y, cw.front);
}

// The angle of a point on an arc is taken in the turn centred on the middle of the range.
TEST_F(WallAxis, ArcAlongIsTakenAroundTheMiddleOfTheRange) {
  const float r = 10;
  const struct {
    float from, to;     // the arc's angles
    float angle;        // the point's direction from the centre
    // Worked example: for 0 .. Pi the middle is HalfPi, so angles are taken from -HalfPi to 3
    // HalfPi. A direction of -HalfPi - 0.01 falls just below that and gains a full turn. For -3 ..
    // -1 the middle is -2, and 3 loses a turn to become about -3.28.
    float alongAngle;   // the expected along / r
  } cases[] = {
      {0, Pi, -HalfPi + 0.01f, -HalfPi + 0.01f},
      {0, Pi, -HalfPi - 0.01f, 3 * HalfPi - 0.01f},  // nearer the end: past it
      {3 * HalfPi, 5 * HalfPi, 0.1f, TwoPi + 0.1f},  // a range across 2pi
      {-3, -1, 3, 3 - TwoPi},
      {Pi, 0, 0.5f, 0.5f},                     // clockwise
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " .. " << c.to << " at " << c.angle);
    const TWallAxis a = Arc({2, 3, 0}, r, c.from, c.to);
    const TVec3 p{2 + r * std::cos(c.angle), 3 + r * std::sin(c.angle), 0};
    // Multiplying by the signed dis, not by r, lets the same table serve the clockwise row, where
    // along is negative.
    EXPECT_NEAR(AxisWorldToLocal(a, p).y, c.alongAngle * a.dis, 2e-5f);
  }
  // Half a turn from the middle: the angle on the near side of -pi/2 is taken.
  EXPECT_NEAR(AxisWorldToLocal(Arc({0, 0, 0}, r, 0, Pi), {0, -r, 0}).y, -HalfPi * r, 2e-5f);
  // An exact tie (a full turn, the point at angle 0, half a turn from the middle either way)
  // rounds to the even count 0: along is the start when the range begins at 0 and the end when
  // it ends there.
  TWallAxis full = Arc({2, 3, 0}, 4, 0, TwoPi);
  // The middle is at Pi, so the number of turns to add is (Pi - 0) / TwoPi = 0.5. Rounding half up
  // would give 1 and place the point at the far end, a whole circumference away.
  EXPECT_EQ(AxisWorldToLocal(full, {6, 3, 0}).y, 0);
  full = Arc({2, 3, 0}, 4, -TwoPi, 0);
  EXPECT_EQ(AxisWorldToLocal(full, {6, 3, 0}).y, 0);
}

// A record read from a file may hold an arc of radius 0: the conversions give defined values.
TEST_F(WallAxis, ArcOfRadiusZeroGivesDefinedValues) {
  TWallAxis a = Arc({4, 5, 0}, 10, 0, 1);
  // The front stays 10 from the arc built above, so back = 0 gives a middle of 5 / 0 and back =
  // -10 gives 0 / 0.
  for (float back : {0.0f, -10.0f}) {  // the middle of the range is infinite or NaN
    a.dis = 0;
    a.back = back;
    EXPECT_EQ(AxisWorldToLocal(a, {7, 9, 2}), (TVec3{0, 0, 2}));
    // With no radius there is no direction to turn through, so the local x and y are ignored and
    // the centre is returned; z still passes through.
    EXPECT_EQ(AxisLocalToWorld(a, {1, 2, 3}), (TVec3{4, 5, 3}));
    EXPECT_EQ(ArcLengthToChord(a, 2), 0);
    EXPECT_EQ(ChordToArcLength(a, 0), 0);
    EXPECT_EQ(ChordToArcLength(a, 2), 0);
  }
  a.dis = kNaN;
  EXPECT_EQ(AxisWorldToLocal(a, {7, 9, 2}), (TVec3{0, 0, 2}));
  // Huge points on a sound arc end too.
  a.dis = 1e-30f;
  a.back = 1;
  a.front = 2;
  // The middle of this range is at 1.5 / 1e-30 = 1.5e30 radians and the square of the point's
  // distance is beyond a Single. Neither may leak an infinity or a NaN into along.
  const TVec3 local = AxisWorldToLocal(a, {1e38f, -1e38f, 0});
  EXPECT_TRUE(std::isfinite(local.y));
}

TEST_F(WallAxis, NormalisedAndFlaggedPositions) {
  TWallAxis a = Line({0, 0, 10}, {20, 0, 40}, 4);  // dis 0, range 0 .. 20, heights 10 .. 40
  const struct {
    std::uint16_t hinge;
    float u, v, w;
    // Normalised values count from the middle in half widths and half lengths: u = 0.5 gives 0.5 *
    // 2 = 1, v = 2 gives 10 + 2 * 10 = 30. Flagged values are distances from a face and an end
    // chosen by hinge. Value 1 picks the face at +2 and value 2 picks the far end, both measured
    // inward: hinge 2 with (1, 2) gives -2 + 1 = -1 and 20 - 2 = 18.
    TVec3 normalised, flagged;
  } cases[] = {
      {0, -1, -1, 0, {-2, 0, 10}, {-3, -1, 10}},
      {0, 1, 1, 1, {2, 20, 40}, {-1, 1, 40}},
      {0, 0.5f, 0, 0.5f, {1, 10, 25}, {-1.5f, 0, 25}},
      {1, 1, 2, 0, {2, 30, 10}, {1, 2, 10}},
      {2, 1, 2, 0, {2, 30, 10}, {-1, 18, 10}},
      {3, 0, 5, 1, {0, 60, 40}, {2, 15, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hinge << ": " << c.u << ", " << c.v << ", " << c.w);
    a.hinge = c.hinge;
    EXPECT_THAT(AxisNormalisedToLocal(a, c.u, c.v, c.w), VecNear(c.normalised, 1e-6f));
    EXPECT_THAT(AxisFlaggedToLocal(a, c.u, c.v, c.w), VecNear(c.flagged, 1e-6f));
    // This inverts the along part of the normalised mapping and does not clamp: 30 on the range 0
    // .. 20 gives back 2, beyond the end.
    EXPECT_NEAR(AxisAlongToNormalised(a, c.normalised), c.v, 1e-6f);
  }
  a.front = a.back + 5e-7f;
  // A range this short cannot be divided by, so even a point 100 away is reported as the middle.
  EXPECT_EQ(AxisAlongToNormalised(a, {0, 100, 0}), 0);

  a = Line({0, 0, 0}, {20, 0, 0}, 4);
  // The point is in axis coordinates, not world ones: across 0.1 is above dis and sets 1, along
  // 10.1 is past the middle at 10 and sets 2. Both comparisons are strict.
  SetAxisFlagsFromPoint(a, {0.1f, 10.1f, 0});
  EXPECT_EQ(a.hinge, 3);
  SetAxisFlagsFromPoint(a, {0, 10, 0});  // on the axis, in the middle: no flag
  EXPECT_EQ(a.hinge, 0);
  SetAxisFlagsFromPoint(a, {-1, 15, 0});
  EXPECT_EQ(a.hinge, 2);
  // The offset is taken without its sign and has to be greater than the limit; one equal to it
  // does not count.
  EXPECT_TRUE(AxisOffsetExceeds(a, {-1.5f, 0, 0}, 1));
  EXPECT_FALSE(AxisOffsetExceeds(a, {-1, 0, 0}, 1));
}

TEST_F(WallAxis, ChordsAndArcLengths) {
  const TWallAxis arc = Arc({0, 0, 0}, 10, 0, 1);
  const TWallAxis cw = Arc({0, 0, 0}, 10, 1, 0);
  const TWallAxis line = Line({0, 0, 0}, {1, 0, 0});
  // These lengths stay below the half circle of 10 Pi, about 31.4. Up to there the chord grows
  // with the arc length, so converting back gives one answer; beyond it the same chord belongs to
  // two lengths.
  for (float s : {0.0f, 1.0f, 7.5f, 20.0f, 25.0f}) {
    const float chord = ArcLengthToChord(arc, s);
    EXPECT_NEAR(chord, 20 * std::sin(s / 20), 1e-5f);
    EXPECT_FLOAT_EQ(ArcLengthToChord(cw, s), chord);
    EXPECT_NEAR(ChordToArcLength(arc, chord), s, 1e-4f);
    EXPECT_NEAR(ChordToArcLength(cw, chord), s, 1e-4f);
  }
  // On a straight axis chord and length are the same thing, and a negative value passes through
  // with its sign.
  EXPECT_EQ(ArcLengthToChord(line, -3), -3);
  EXPECT_EQ(ChordToArcLength(line, -3), -3);
  EXPECT_EQ(TakeAxisError(), kAxisOk);
  // Longer than the diameter: the half circle. On a clockwise arc too it keeps the chord's
  // sign, as every shorter chord does.
  EXPECT_NEAR(ChordToArcLength(arc, 25), 10 * Pi, 1e-5f);
  EXPECT_EQ(TakeAxisError(), kAxisChordTooLong);
  EXPECT_NEAR(ChordToArcLength(cw, 25), 10 * Pi, 1e-5f);
  EXPECT_EQ(TakeAxisError(), kAxisChordTooLong);
  EXPECT_NEAR(ChordToArcLength(arc, -25), -10 * Pi, 1e-5f);
}

// --- Relations between axes ---

TEST_F(WallAxis, Relations) {
  const TWallAxis x = Line({0, 0, 0}, {10, 0, 0});
  const TWallAxis xBack = Line({10, 0, 0}, {0, 0, 0});
  const TWallAxis y = Line({0, 0, 0}, {0, 10, 0});
  TWallAxis xTilted = x;  // |na x nb| = 2e-7: parallel for one test, crossing for the other
  xTilted.vecx = 2e-7f;
  const TWallAxis c5 = Arc({0, 0, 0}, 5, 0, 1);
  const TWallAxis c5cw = Arc({0, 0, 0}, 5, 1, 0);
  const TWallAxis c3 = Arc({6, 0, 0}, 3, 0, 1);
  const TWallAxis c2inside = Arc({1, 0, 0}, 2, 0, 1);
  const TWallAxis c1touching = Arc({6, 0, 0}, 1, 0, 1);
  const TWallAxis tangentLine = Line({-5, 5, 0}, {5, 5, 0});
  const struct {
    const char* name;
    TWallAxis a, b;
    // Touching counts as not crossing: radii 5 and 1 with centres 6 apart, or a line at distance 5
    // from a circle of radius 5. Sense is shared when two normals agree or two arcs turn the same
    // way; the line and arc pairs here give false.
    bool doNotCross, concentricOrParallel, sameSense;
  } cases[] = {
      {"crossing lines", x, y, false, false, false},
      {"opposite lines", x, xBack, true, true, false},
      {"nearly parallel", x, xTilted, false, true, true},
      {"crossing circles", c5, c3, false, false, true},
      {"one inside the other", c5, c2inside, true, false, true},
      {"touching circles", c5, c1touching, true, false, true},
      {"concentric", c5, c5cw, true, true, false},
      {"line through a circle", c5, x, false, false, false},
      {"tangent line", tangentLine, c5, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AxesDoNotCross(c.a, c.b), c.doNotCross);
    EXPECT_EQ(AxesConcentricOrParallel(c.a, c.b), c.concentricOrParallel);
    EXPECT_EQ(AxesSameSense(c.a, c.b), c.sameSense);
  }
  // Coincidence and identity.
  EXPECT_TRUE(AxesCoincide(x, xBack, 1e-7f));
  // Running direction does not matter to SameAxis, but the stretch covered does. A reversed axis
  // negates its range, so it has to be compared with the mirrored one.
  EXPECT_TRUE(SameAxis(x, ReverseAxis(x)));
  EXPECT_TRUE(SameAxis(x, xBack));
  EXPECT_FALSE(SameAxis(x, Line({10, 0, 0}, {1, 0, 0})));  // not the mirrored range
  EXPECT_TRUE(SameAxis(c5cw, ReverseAxis(c5cw)));
  EXPECT_TRUE(SameAxis(c5, c5));
  EXPECT_FALSE(SameAxis(c5, ShiftAxisRange(c5, 1e-5f)));
  EXPECT_FALSE(AxesCoincide(c5, OffsetAxis(c5, 1e-5f), 1e-7f));
  // AxesCoincide compares the carriers under the caller's tolerance, so the same offset of 1e-5
  // passes at 1e-4 and fails at 1e-7. SameAxis takes no tolerance and rejects a range shift of
  // 1e-5.
  EXPECT_TRUE(AxesCoincide(c5, OffsetAxis(c5, 1e-5f), 1e-4f));
  EXPECT_FALSE(AxesCoincide(x, c5, 1));
}

// --- Intersection ---

TEST_F(WallAxis, IntersectAxes) {
  const TWallAxis x = Line({0, 0, 0}, {10, 0, 0});         // y = 0, running +x
  const TWallAxis up = Line({3, 0, 0}, {3, 10, 0});        // x = 3, running +y
  const TWallAxis x2 = Line({0, 2, 0}, {10, 2, 0});        // y = 2
  const TWallAxis circle = Arc({0, 0, 7}, 5, 0, 1);
  const TWallAxis cwCircle = Arc({0, 0, 0}, 5, 1, 0);
  const TWallAxis tangent = Line({-5, 5, 0}, {5, 5, 0});
  const TWallAxis miss = Line({-5, 6, 0}, {5, 6, 0});
  const TWallAxis other = Arc({6, 0, 0}, 5, 0, 1);
  const TWallAxis concentric = Arc({0, 0, 0}, 3, 0, 1);
  const struct {
    const char* name;
    TWallAxis a, b;
    // The side picks the crossing where the direction of a crossed with the direction of b has
    // that sign. At (-5, 0) the counterclockwise circle runs down, (0, -1), and the line runs (1,
    // 0), which gives +1. Swapping the axes or reversing one of them negates it.
    float side;
    // A point is expected for the failing rows too. For the missing line it is the line's nearest
    // point to the centre, and lines met against their sense still give their crossing. The z is 0
    // even though circle has its base at 7.
    TVec3 point;
    std::uint16_t error;
  } cases[] = {
      {"lines", x, up, 1, {3, 0, 0}, kAxisOk},  // x cross up > 0
      {"lines against the sense", x, up, -1, {3, 0, 0}, kAxisSideAmbiguous},
      {"lines with side 0", x, up, 0, {3, 0, 0}, kAxisSideAmbiguous},
      {"parallel lines", x2, x, 1, {0, 2, 0}, kAxisNoIntersection},
      {"arc and line, side +", circle, x, 1, {-5, 0, 0}, kAxisOk},
      {"arc and line, side -", circle, x, -1, {5, 0, 0}, kAxisOk},
      {"clockwise arc swaps the sides", cwCircle, x, 1, {5, 0, 0}, kAxisOk},
      {"line and arc: the side negated", x, circle, -1, {-5, 0, 0}, kAxisOk},
      {"tangent line", circle, tangent, 1, {0, 5, 0}, kAxisOk},
      {"missing line", circle, miss, 1, {0, 6, 0}, kAxisNoIntersection},
      {"two circles, side +", circle, other, 1, {3, 4, 0}, kAxisOk},
      {"two circles, side -", circle, other, -1, {3, -4, 0}, kAxisOk},
      {"concentric circles", circle, concentric, 1, {0, -5, 0}, kAxisNoIntersection},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first keeps a code left by a failed row from being counted against the next one.
    ClearAxisError();
    EXPECT_THAT(IntersectAxes(c.a, c.b, c.side), VecNear(c.point, 2e-6f));
    EXPECT_EQ(TakeAxisError(), c.error);
  }
  // Both crossings of two circles lie on both.
  for (float side : {1.0f, -1.0f}) {
    const TVec3 p = IntersectAxes(circle, other, side);
    // On a counterclockwise arc across is the distance from the centre, so 5 on both axes means
    // that the point is on both circles.
    EXPECT_NEAR(AxisWorldToLocal(circle, p).x, 5, 1e-5f);
    EXPECT_NEAR(AxisWorldToLocal(other, p).x, 5, 1e-5f);
  }
}

TEST_F(WallAxis, RadicalAxisFollowsTheSenseOfTheSecondArc) {
  const TWallAxis a = Arc({0, 0, 0}, 5, 0, 1);
  const TWallAxis b = Arc({6, 0, 0}, 5, 0, 1);
  TWallAxis line = RadicalAxis(a, b);
  EXPECT_EQ(line.curved, 0);
  // Equal radii put the radical line halfway between the centres, at x = 3. Normal (-1, 0) with
  // dis -3 is that line running down; reversing the second arc gives (1, 0) with 3, the same line
  // running up.
  EXPECT_THAT((TVec3{line.vecx, line.vecy, line.dis}), VecNear(TVec3{-1, 0, -3}, 1e-6f));
  EXPECT_EQ(line.width + line.back + line.front + line.base + line.hite + line.hinge, 0);
  line = RadicalAxis(a, ReverseAxis(b));
  EXPECT_THAT((TVec3{line.vecx, line.vecy, line.dis}), VecNear(TVec3{1, 0, 3}, 1e-6f));
  EXPECT_EQ(TakeAxisError(), kAxisOk);
  line = RadicalAxis(a, Arc({0, 0, 0}, 2, 0, 1));
  EXPECT_EQ(TakeAxisError(), kAxisNoIntersection);
  // Concentric arcs have no radical line, so the result is the line x = 0 with normal (1, 0), and
  // the error code is what tells it from a real answer.
  EXPECT_EQ((TVec3{line.vecx, line.vecy, line.dis}), (TVec3{1, 0, 0}));
}

TEST_F(WallAxis, CrossingSineAndNormals) {
  const TWallAxis x = Line({0, 0, 0}, {10, 0, 0});
  const TWallAxis diagonal = Line({0, 0, 0}, {1, 1, 0});
  const TWallAxis circle = Arc({0, 0, 0}, 5, 0, 1);
  const TWallAxis cw = Arc({0, 0, 0}, 5, 1, 0);
  const TWallAxis other = Arc({6, 0, 0}, 5, 0, 1);
  TWallAxis zero = circle;
  zero.dis = 5e-7f;
  const struct {
    const char* name;
    TWallAxis a, b;
    TVec3 p;
    // Only two lines give a true sine. With one arc the value is scaled by the point's distance
    // from the centre: at (2, 3) the direction (1, 0) crossed with (-3, 2) gives 2. For two arcs
    // it is the cross product over the distance of the centres, 24 / 6 = 4. Callers can rely on
    // the sign and on zero, not on a range of -1 .. 1.
    float value;
    std::uint16_t error;
  } cases[] = {
      {"lines", x, diagonal, {0, 0, 0}, std::sqrt(0.5f), kAxisOk},
      {"parallel lines", x, x, {0, 0, 0}, 0, kAxisParallel},
      {"arc and line", circle, x, {5, 0, 0}, -5, kAxisOk},
      {"clockwise arc and line", cw, x, {5, 0, 0}, 5, kAxisOk},
      {"line and arc", x, circle, {5, 0, 0}, 5, kAxisOk},
      {"line and arc off the axis", x, circle, {2, 3, 0}, 2, kAxisOk},
      {"arc of no radius", zero, x, {5, 0, 0}, -5, kAxisNoTurningSense},
      {"two arcs", circle, other, {3, 4, 0}, 4, kAxisOk},
      {"two arcs of opposite sense", circle, ReverseAxis(other), {3, 4, 0}, -4, kAxisOk},
      {"concentric arcs", circle, cw, {3, 4, 0}, 0, kAxisParallel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearAxisError();
    EXPECT_NEAR(AxisCrossingSine(c.a, c.b, c.p), c.value, 1e-6f);
    EXPECT_EQ(TakeAxisError(), c.error);
  }

  // A straight axis has one normal, so the point has no influence on it.
  EXPECT_EQ(GetAxisNormal(diagonal, {100, 0, 0}), (TVec3{diagonal.vecx, diagonal.vecy, 0}));
  EXPECT_THAT(GetAxisNormal(circle, {0, 10, 3}), VecNear(TVec3{0, 1, 0}, 0));
  // The normal follows the sign of dis: outward on a counterclockwise arc and inward on a
  // clockwise one. The z of the point is dropped.
  EXPECT_THAT(GetAxisNormal(cw, {0, 10, 3}), VecNear(TVec3{0, -1, 0}, 0));
  EXPECT_THAT(GetAxisTangent(circle, {0, 10, 3}), VecNear(TVec3{-1, 0, 0}, 0));
  EXPECT_EQ(TakeAxisError(), kAxisOk);
  EXPECT_EQ(GetAxisNormal(zero, {0, 2, 0}), (TVec3{0, 1, 0}));
  EXPECT_EQ(TakeAxisError(), kAxisNoTurningSense);
  // This close to the centre there is no direction to normalise, so the raw offset comes back. The
  // result is then not a unit vector, and the error code is the sign of that.
  EXPECT_EQ(GetAxisNormal(circle, {5e-7f, 0, 0}), (TVec3{5e-7f, 0, 0}));
  EXPECT_EQ(TakeAxisError(), kAxisPointAtCentre);
}

// --- Box and mitres ---

TEST_F(WallAxis, BoxAndMitres) {
  const TWallAxis line = Line({0, 0, 0}, {20, 0, 30}, 4);
  const TAxisBox box = GetAxisBox(line);
  EXPECT_EQ(box.acrossMin, -2);
  EXPECT_EQ(box.acrossMax, 2);
  EXPECT_EQ(box.bottom, 0);
  EXPECT_EQ(box.top, 30);
  EXPECT_EQ(box.startMin, 0);
  EXPECT_EQ(box.startMax, 0);
  EXPECT_EQ(box.endMin, 20);
  EXPECT_EQ(box.endMax, 20);
  for (std::uint8_t face : box.faces) EXPECT_EQ(face, 1);

  // Straight: u tan(asin m). On an arc the cut line through the axis end meets the face
  // circle of radius |u + r|; the shift is the arc length, on the axis, to that point.
  const TWallAxis arc = Arc({0, 0, 0}, 10, 0, 1, 4);
  const struct {
    TWallAxis axis;
    // m is the sine of the mitre angle, so 0.6 on a straight wall gives 2 * 0.6 / 0.8 = 1.5. With
    // m = 1 the cosine is replaced by 0.001, hence 2000. On the arc the cut line passes the centre
    // at 10 * 0.6 = 6: a face of radius 11 is met at asin(6 / 11) - asin(0.6), about -0.0666,
    // times 10, while a face of radius 0.5 is never reached.
    float u, m, shift;
    std::uint16_t error;
  } cases[] = {
      {line, 2, 0.6f, 1.5f, kAxisOk},
      {line, -2, 0.6f, -1.5f, kAxisOk},
      {line, 2, 0, 0, kAxisOk},
      {line, 2, 1, 2000, kAxisNegativeRoot},  // sqrt(Epsilon) in place of 0
      {arc, 1, 0.6f, -0.6656967f, kAxisOk},
      {arc, 1, 0, 0, kAxisOk},
      {arc, -10, 0, 0, kAxisOk},  // the face through the centre
      {arc, -9.5f, 0.6f, 10 * HalfPi, kAxisNegativeRoot},  // misses the face
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.axis.curved << ": " << c.u << ", " << c.m);
    ClearAxisError();
    // The tolerance grows with the shift because the expected values range from 0 to 2000.
    EXPECT_NEAR(MitreShift(c.axis, c.u, c.m), c.shift, 1e-5f * (1 + std::fabs(c.shift)));
    EXPECT_EQ(TakeAxisError(), c.error);
  }
  // The arc's shifted point lies on the cut line through the axis end (10, 0).
  const float angle = MitreShift(arc, 1, 0.6f) / 10;
  const TVec3 p = AxisLocalToWorld(arc, {11, angle * 10, 0});
  // The slope from the axis end to the shifted point is -tan(asin 0.6) = -0.6 / 0.8, which checks
  // the shift against the cut line itself rather than against a stored number.
  EXPECT_NEAR((p.y - 0) / (p.x - 10), -0.75f, 1e-5f);

  const TAxisBox mitred = GetMitredAxisBox(line, 0.6f, -0.6f);
  EXPECT_FLOAT_EQ(mitred.startMin, -1.5f);
  EXPECT_FLOAT_EQ(mitred.startMax, 1.5f);
  // The suffixes Min and Max name the face, not the smaller value: endMin belongs to the face at
  // -2 and is 21.5, beyond the 18.5 of the face at +2.
  EXPECT_FLOAT_EQ(mitred.endMin, 21.5f);
  EXPECT_FLOAT_EQ(mitred.endMax, 18.5f);
  EXPECT_EQ(mitred.acrossMin, -2);
  EXPECT_EQ(mitred.top, 30);
}

// --- Offset and transform ---

TEST_F(WallAxis, OffsetShiftTranslateReverse) {
  const TWallAxis arc = Arc({0, 0, 0}, 5, 1, 2, 3);
  const TWallAxis line = Line({0, 1, 0}, {10, 1, 0}, 3);
  const struct {
    TWallAxis axis;
    float d;
    // An arc keeps its angles when offset, so its range scales with the radius: 5 to 7 turns 5 ..
    // 10 into 7 .. 14. An offset that brings the radius to 0 or past it is refused and the arc is
    // returned as it was.
    float dis, back, front;
    std::uint16_t error;
  } cases[] = {
      {line, 2, -1 + 2, 0, 10, kAxisOk},
      {arc, 2, 7, 7, 14, kAxisOk},
      {arc, -4, 1, 1, 2, kAxisOk},  // radius 1, range scaled by 0.2
      {arc, -5, 5, 5, 10, kAxisOffsetFlipsArc},
      {arc, -7, 5, 5, 10, kAxisOffsetFlipsArc},
      {ReverseAxis(arc), 4, -1, -2, -1, kAxisOk},
      {ReverseAxis(arc), 5, -5, -10, -5, kAxisOffsetFlipsArc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.axis.dis << " by " << c.d);
    ClearAxisError();
    const TWallAxis out = OffsetAxis(c.axis, c.d);
    EXPECT_NEAR(out.dis, c.dis, 1e-6f);
    EXPECT_NEAR(out.back, c.back, 1e-6f);
    EXPECT_NEAR(out.front, c.front, 1e-6f);
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(TakeAxisError(), c.error);
  }
  TWallAxis tiny = arc;
  tiny.dis = 1e-6f;
  // An arc with almost no radius has no usable scale factor for its range; it is returned
  // unchanged and, unlike a refused offset, without an error.
  EXPECT_TRUE(Equal(OffsetAxis(tiny, 1), tiny));
  EXPECT_EQ(TakeAxisError(), kAxisOk);

  const TWallAxis shifted = ShiftAxisRange(line, 2.5f);
  EXPECT_EQ(shifted.back, 2.5f);
  EXPECT_EQ(shifted.front, 12.5f);

  TWallAxis flagged = arc;
  flagged.hinge = 1;
  for (const TWallAxis& a : {line, flagged, Arc({1, 2, 3}, 4, 2, -1)}) {
    EXPECT_TRUE(Equal(ReverseAxis(ReverseAxis(a)), a));
    // Reversing swaps both the faces and the ends, so both hinge bits flip and distances measured
    // from a flagged face and end still refer to the same corner.
    EXPECT_EQ(ReverseAxis(a).hinge, a.hinge ^ 3);
    // The same carrier run the other way: a point's axis coordinates change sign.
    const TVec3 local = AxisNormalisedToLocal(a, 0.5f, 0.25f, 0);
    const TVec3 p = AxisLocalToWorld(a, local);
    EXPECT_THAT(AxisLocalToWorld(ReverseAxis(a), {-local.x, -local.y, local.z}),
                VecNear(p, 1e-5f));
  }

  for (const TWallAxis& a : {line, arc}) {
    const TVec3 d{3, -4, 2};
    const TWallAxis moved = TranslateAxis(a, d);
    const TVec3 p = AxisLocalToWorld(a, AxisNormalisedToLocal(a, 0.5f, 0.3f, 0.2f));
    // The position is taken from moved itself: its dis and, on a line, its range change with the
    // translation, so the local coordinates of a would not fit it.
    const TVec3 q = AxisLocalToWorld(moved, AxisNormalisedToLocal(moved, 0.5f, 0.3f, 0.2f));
    EXPECT_THAT(q, VecNear(AddVec(p, d), 1e-5f));
    EXPECT_EQ(moved.width, a.width);
  }
}

TEST_F(WallAxis, TransformScalesArcsAboutTheirCentre) {
  const TWallAxis arc = Arc({3, 4, 1}, 10, 0.5f, 2, 2);
  // Scaling about the arc's own centre leaves vecx and vecy alone and doubles dis, width and
  // range. The angles, being range over dis, do not change.
  const TWallAxis out = TransformAxis(arc, MakeScaleAbout({3, 4, 1}, 2, 2, 2));
  EXPECT_EQ(out.vecx, 3);
  EXPECT_EQ(out.vecy, 4);
  EXPECT_NEAR(out.dis, 20, 1e-5f);
  EXPECT_NEAR(out.width, 4, 1e-6f);
  EXPECT_NEAR(out.back, 2 * arc.back, 1e-5f);
  EXPECT_NEAR(out.front, 2 * arc.front, 1e-5f);
  TVec3 centre;
  float radius, from, to;
  bool ccw;
  GetArcAxisParams(out, centre, radius, from, to, ccw);
  EXPECT_NEAR(from, 0.5f, 1e-6f);
  EXPECT_NEAR(to, 2, 1e-6f);
  EXPECT_EQ(out.hinge, arc.hinge);
}

// Random rotations about z, translations and uniform x-y scales carry every point of the wall
// body with the axis: the same normalised position on the transformed axis is the transformed
// point.
TEST_F(WallAxis, TransformCarriesTheBody) {
  // A fixed seed makes a failure repeatable with the same library and compiler. The drawn values
  // may differ elsewhere, since the standard fixes neither the distribution's algorithm nor the
  // order in which function arguments are evaluated.
  std::mt19937 random(20240611);
  auto uniform = [&random](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  for (int i = 0; i < 400; ++i) {
    TWallAxis a;
    if (i % 2 == 0) {
      a = Line({uniform(-2000, 2000), uniform(-2000, 2000), uniform(-50, 50)},
               {uniform(-2000, 2000), uniform(-2000, 2000), uniform(100, 400)}, uniform(0, 60));
    } else {
      a = Arc({uniform(-2000, 2000), uniform(-2000, 2000), uniform(-50, 50)}, uniform(50, 800),
              uniform(-7, 7), uniform(-7, 7), uniform(0, 60));
      // An arc is built with equal heights; without this w would have no effect and the z scale
      // would go untested on arcs.
      a.hite = a.base + uniform(0, 300);
    }
    // Lines take the even values 0 and 2 and arcs the odd ones 1 and 3, because the parity of i
    // also picks the kind of axis.
    a.hinge = static_cast<std::uint16_t>(i % 4);
    const float scale = uniform(0.2f, 5);
    // Using one scale for x and y keeps circles circular, as an arc record has a single radius.
    // The z scale is independent because it affects only the heights.
    TMat4 m = MakeScale(scale, scale, uniform(0.5f, 2));
    RotateMatrix(m, 2, uniform(-7, 7));
    TranslateMatrix(m, uniform(-3000, 3000), uniform(-3000, 3000), uniform(-100, 100));

    const TWallAxis b = TransformAxis(a, m);
    EXPECT_EQ(b.hinge, a.hinge);
    EXPECT_EQ(b.curved, a.curved);
    for (int j = 0; j < 4; ++j) {
      const float u = uniform(-1, 1), v = uniform(-1, 1), w = uniform(0, 1);
      const TVec3 expected =
          TransformPoint(AxisLocalToWorld(a, AxisNormalisedToLocal(a, u, v, w)), m);
      const TVec3 got = AxisLocalToWorld(b, AxisNormalisedToLocal(b, u, v, w));
      const float tol = 1e-5f * (1 + VecLength(expected));
      ASSERT_THAT(got, VecNear(expected, tol))
          << "case " << i << ", axis " << ::testing::PrintToString(a);
    }
  }
}

// A mirror turns the along direction: the transformed point is found at -v, and hinge bit 1
// flips so that positions measured from an end stay at their end.
TEST_F(WallAxis, TransformMirrors) {
  const TWallAxis axes[] = {
      Line({10, 20, 0}, {110, 70, 300}, 24),
      Arc({-40, 15, 0}, 90, 0.3f, 2.2f, 30),
      Arc({-40, 15, 0}, 90, 2.2f, 0.3f, 30),  // clockwise
  };
  // Turning by -0.6 brings the mirror line onto the x axis, the scale flips y there, and turning
  // by 0.6 puts it back; the order of the three steps matters.
  TMat4 slanted = MakeRotation(2, -0.6f);  // a mirror about the line at angle 0.6 ...
  ScaleMatrix(slanted, 1, -1, 1);
  RotateMatrix(slanted, 2, 0.6f);
  TMat4 scaledAndMoved = MakeScale(-2.5f, 2.5f, 1);  // ... scaled, turned and moved
  RotateMatrix(scaledAndMoved, 2, 1.1f);
  TranslateMatrix(scaledAndMoved, 500, -300, 20);
  const struct {
    const char* name;
    TMat4 m;
  } mirrors[] = {
      {"about y", MakeScale(-1, 1, 1)},
      {"about x", MakeScale(1, -1, 1)},
      {"about a slanted line", slanted},
      {"scaled, turned and moved", scaledAndMoved},
  };
  for (const auto& mirror : mirrors) {
    for (const TWallAxis& original : axes) {
      SCOPED_TRACE(::testing::Message()
                   << mirror.name << ", " << ::testing::PrintToString(original));
      TWallAxis a = original;
      a.hinge = 1;
      const TWallAxis b = TransformAxis(a, mirror.m);
      EXPECT_EQ(b.hinge, 3);
      EXPECT_EQ(b.curved, a.curved);
      EXPECT_LT(b.back, b.front);
      for (const float v : {-1.0f, -0.3f, 0.5f, 1.0f}) {
        const TVec3 expected = TransformPoint(
            AxisLocalToWorld(a, AxisNormalisedToLocal(a, 0.7f, v, 0.5f)), mirror.m);
        const float tol = 1e-5f * (1 + VecLength(expected));
        // Only v changes sign: the normal is carried along by the mirror, so u = 0.7 still lies on
        // the same face, while back stays below front by swapping the ends.
        EXPECT_THAT(AxisLocalToWorld(b, AxisNormalisedToLocal(b, 0.7f, -v, 0.5f)),
                    VecNear(expected, tol));
        // The same point by distances from the flagged face and end, scaled with the wall.
        const float scale = std::sqrt(std::fabs(Determinant4(mirror.m)));
        const float distance = (v + 1) / 2 * GetAxisLength(a);
        const TVec3 flagged = TransformPoint(
            AxisLocalToWorld(a, AxisFlaggedToLocal(a, 3, distance, 0.5f)), mirror.m);
        // Hinge 1 on a measures from its start and hinge 3 on b from its end, which is the same
        // physical end after the mirror, so the scaled distances need no change of sign.
        EXPECT_THAT(AxisLocalToWorld(b, AxisFlaggedToLocal(b, 3 * scale, distance * scale, 0.5f)),
                    VecNear(flagged, tol));
      }
    }
  }
}

// Where the original would have trapped a Single overflow, the axis stays as it was.
TEST_F(WallAxis, TransformBeyondTheSingleRangeKeepsTheAxis) {
  const TWallAxis line = Line({1e30f, 0, 0}, {2e30f, 1e30f, 0}, 10);
  const TWallAxis arc = Arc({1e30f, 0, 0}, 1e30f, 0, 1, 10);
  const TMat4 huge = MakeScale(1e20f, 1e20f, 1);
  // The product of 1e30 and 1e20 is far above the largest Single, about 3.4e38. The whole record
  // has to come back, with no field already scaled.
  EXPECT_TRUE(Equal(TransformAxis(line, huge), line));
  EXPECT_TRUE(Equal(TransformAxis(arc, huge), arc));
  TMat4 broken = IdentityMatrix;
  // A single NaN in the matrix is treated in the same way as an overflow, so it cannot spread into
  // the axis.
  broken.m[5] = kNaN;
  EXPECT_TRUE(Equal(TransformAxis(arc, broken), arc));
}

}  // namespace
}  // namespace kv
