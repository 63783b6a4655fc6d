// The round generators: chords by size on screen, the built-in patterns laid along plan arcs,
// the file patterns' chords, fences in space, ellipses, 3D arcs and cylinders.
#include "display/generators/arc_generators.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "display/generators/emitters.h"
#include "display/generators/testing/generator_record.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// A new fixture is built for each test, so settings made in ctx end with the test, but within one
// test they carry over from case to case. The member order matters: ctx is built from record, so
// record has to be declared, and thus initialised, before it.
struct ArcGenerators : ::testing::Test {
  testing::FreshContext fresh;
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);
  // With two file types loaded, line types 5 and 6 exist and 7 does not: CircleLineKind compares 7
  // - 4 = 3 with the count of 2 and falls back to solid.
  testing::TLoadedLineTypes fileTypes{2};

  static TEntityRecord Circle(float radius, float start = 0, float end = TwoPi) {
    return testing::ArcRecord(radius, start, end);
  }
  // Picks the generator by the record's type, falling back to the circle and arc generator, and
  // returns the number of segments put out. The record is emptied first, so the count and
  // Markers() speak of this drawing alone.
  int Draw(const TEntityRecord& e, const TMat4& matrix = IdentityMatrix) {
    record = {};
    const auto generator = e.type == TEntityType::ellipse   ? VectoriseEllipse
                           : e.type == TEntityType::arc3d   ? VectoriseArc3D
                           : e.type == TEntityType::cylin3d ? VectoriseCylinder
                                                            : VectoriseCircleArc;
    generator(ctx, e, 1, testing::RecordMarker, testing::RecordSegment, matrix);
    return static_cast<int>(record.segments.size());
  }
  int Markers() const { return static_cast<int>(record.markers.size()); }
};

TEST_F(ArcGenerators, PlanCirclesTakeTheirChordsFromTheirSizeOnScreen) {
  // The centre mark goes out before the generator returns for too small a radius, an undrawable
  // sweep or too fine a step, so even the cases with 0 segments expect one marker.
  ctx.drawingFlagH = 1;
  // A radius of 1 is not above the least radius of one pixel and draws nothing; nested at scale 2
  // the least radius is 0.5, so the same circle is drawn as if it were 2 pixels. A density of 1e30
  // makes the step so small that adding it to TwoPi changes nothing, which ends the drawing before
  // any chord.
  struct TCase {
    const char* what;
    TEntityRecord circle;
    float density;
    std::int16_t nestDepth;
    TMat4 matrix;
    int segments;
  } const cases[] = {
      {"100 pixels", Circle(100), 0, 0, IdentityMatrix, 22},
      {"twice as dense", Circle(100), 2, 0, IdentityMatrix, 43},
      {"10 pixels", Circle(10), 0, 0, IdentityMatrix, 10},
      {"1000 pixels", Circle(1000), 0, 0, IdentityMatrix, 49},
      {"50 pixels twice as large in a symbol", Circle(50), 0, 1, MakeScale(2, 2, 2), 22},
      {"a pixel", Circle(1), 0, 0, IdentityMatrix, 0},
      {"a pixel twice as large in a symbol", Circle(1), 0, 1, MakeScale(2, 2, 2), 6},
      {"a density no step can follow", Circle(100), 1e30f, 0, IdentityMatrix, 0},
      {"a huge density", Circle(100), 1e6f, 0, IdentityMatrix, 10000},
      {"an arc to 1e30", Circle(100, 0, 1e30f), 0, 0, IdentityMatrix, 22},
      {"an arc from -1e30", Circle(100, -1e30f, 1), 0, 0, IdentityMatrix, 22},
      {"an arc to NaN", Circle(100, 0, std::numeric_limits<float>::quiet_NaN()), 0, 0, IdentityMatrix, 0},
  };
  for (const TCase& c : cases) {
    // Both are set for each case because ctx is shared; a density of 0 leaves the step undivided.
    ctx.curveDensity = c.density;
    ctx.nestDepth = c.nestDepth;
    EXPECT_EQ(Draw(c.circle, c.matrix), c.segments) << c.what;
    EXPECT_EQ(Markers(), 1) << c.what;  // its centre, drawn or not
  }
}

// Dots, dashes and dash-dots of one pattern length each along the arc (9.5 to the turn here);
// a pattern under three pixels, a type not loaded or a pattern finer than 100,000 repetitions to
// the arc draws solid, and the file's types get a chord per pattern length.
TEST_F(ArcGenerators, PatternsAreLaidAlongTheArc) {
  ctx.lineTypes = 1;
  // The circumference of about 628.3 divided by 9.5 gives a pattern of about 66.1, or 0.66 radians
  // a period. Dots start at periods 0 to 9, which makes 10. Nine whole dashes and one cut off at
  // the end take two chords each, which makes 20. Dash-dot has nine periods of two chords and a
  // dot, then a last half period that ends within its dash: 27 + 2.
  const auto nineAndAHalf = static_cast<float>(2 * 3.14159265358979 * 100 / 9.5);
  struct TCase {
    const char* what;
    TEntityRecord circle;
    std::int16_t lineType;
    float pattern;
    int segments;
  } const cases[] = {
      {"dotted", Circle(100), 2, nineAndAHalf, 10},
      {"dashed", Circle(100), 3, nineAndAHalf, 10 * 2},
      {"dash-dot", Circle(100), 4, nineAndAHalf, 9 * 3 + 2},
      {"under three pixels", Circle(100), 3, 2.9f, 22},
      {"not loaded", Circle(100), 7, nineAndAHalf, 22},
      {"no line type", Circle(100), 0, nineAndAHalf, 22},
      {"not a number", Circle(100), 3, std::numeric_limits<float>::quiet_NaN(), 22},
      {"a file type, a quarter shorter than its pattern", Circle(100, 0, HalfPi), 5, 1000, 5},
      {"a file type, a turn", Circle(100), 6, 1000, 20},
      {"a file type, short", Circle(100), 5, 3, 209},
      {"a file type, very short", Circle(10000), 5, 3, 1000},
  };
  // For file types the chord count is the sweep over the pattern's chord angle: 6.2832 / 0.0300
  // rounds to 209 for radius 100 and pattern 3, and radius 10000 runs into the limit of 1000. A
  // pattern of 1000 is longer than the circle is wide, so the floor of 20 chords a turn decides:
  // 20 for the circle, 5 for the quarter.
  for (const TCase& c : cases) {
    TEntityRecord circle = c.circle;
    circle.linetype = c.lineType;
    circle.factor = c.pattern;
    EXPECT_EQ(Draw(circle), c.segments) << c.what;
  }
  // About 6.28 million units of arc over a pattern of 3 is some 2.09 million periods, far above
  // the limit of 100,000, so the three built-in kinds have to match the solid count taken with
  // line types off.
  TEntityRecord fine = Circle(1e6f);
  fine.factor = 3;
  ctx.lineTypes = 0;
  const int solid = Draw(fine);
  ctx.lineTypes = 1;
  for (std::int16_t kind : {2, 3, 4}) {
    fine.linetype = kind;
    EXPECT_EQ(Draw(fine), solid) << kind;
  }
}

TEST_F(ArcGenerators, CirclesInSpaceAreFlatOrFences) {
  // In space the chord count comes from curveSegs, while the plan drawing below ignores it and
  // goes by the size on screen.
  ctx.curveSegs = 16;
  ctx.drawingFlagH = 1;
  TEntityRecord circle = Circle(100);
  circle.base = 2;
  circle.hite = 5;
  EXPECT_EQ(Draw(circle), 22);  // plan: flat whatever its heights
  EXPECT_EQ(Markers(), 1);
  ctx.projKind = kProjectionPerspective;
  // The height is 5 - 2 = 3: two rings of 16 chords, and 17 uprights because the closing vertex
  // gets its own.
  EXPECT_EQ(Draw(circle), 3 * 16 + 1);  // both circles and an upright at each vertex
  EXPECT_EQ(Markers(), 4);              // the ends at both heights
  EXPECT_FLOAT_EQ(record.segments[0].matrix.m[14], 2);
  // With hite equal to base the height is 0, so the circle goes through the flat path, with a
  // centre mark in place of the end marks.
  circle.hite = 2;
  EXPECT_EQ(Draw(circle), 16);
  EXPECT_EQ(Markers(), 1);
}

TEST_F(ArcGenerators, WidthCopiesAreTakenBeforeAPlotDrawsThemThin) {
  // A width of 2 gives three passes over the 22 chords. The generator reads the number of copies
  // before plotTarget sets the width to 1, so a plot keeps all 66 segments and changes just their
  // width; the other order would lose the copies.
  ctx.widthCopies = 1;
  TEntityRecord circle = Circle(100);
  circle.width = 2;
  circle.ovrshut = 5;
  EXPECT_EQ(Draw(circle), 3 * 22);
  EXPECT_EQ(record.segments[0].attributes.width, 2);
  EXPECT_EQ(record.segments[0].attributes.ovrshut, 0);  // an arc has no ends to extend
  ctx.plotTarget = 1;
  EXPECT_EQ(Draw(circle), 3 * 22);
  EXPECT_EQ(record.segments[0].attributes.width, 1);
}

TEST_F(ArcGenerators, EllipsesAreSqueezedCircles) {
  TEntityRecord e;
  e.type = TEntityType::ellipse;
  e.cent = {10, 20, 0};
  e.ang2 = TwoPi;
  e.ang3 = HalfPi;
  e.linetype = 1;
  // A plan ellipse of line type 1 gets chords by its larger radius on screen. Any other line type,
  // or a view in space, switches to the fixed 32 a turn, and a height turns that into 2 * 32
  // chords and 33 uprights. A zero radius returns before anything is put out.
  struct TCase {
    const char* what;
    float rx, ry, hite;
    std::int16_t projKind, lineType;
    int segments;
  } const cases[] = {
      {"wide", 100, 50, 0, kProjectionPlan, 1, 22},
      {"tall", 50, 100, 0, kProjectionPlan, 1, 22},
      {"no width", 0, 100, 0, kProjectionPlan, 1, 0},
      {"in space", 100, 50, 0, kProjectionPerspective, 1, 32},
      {"with a height", 100, 50, 3, kProjectionPerspective, 1, 3 * 32 + 1},
      {"dashed", 100, 50, 0, kProjectionPlan, 3, 32},
  };
  for (const TCase& c : cases) {
    e.rads = {c.rx, c.ry, 0};
    e.hite = c.hite;
    e.linetype = c.lineType;
    ctx.projKind = c.projKind;
    EXPECT_EQ(Draw(e), c.segments) << c.what;
  }
  // Its frame: the larger radius along x, turned by ang3 about the centre.
  ctx.projKind = kProjectionPlan;
  e.rads = {100, 50, 0};
  e.linetype = 1;
  Draw(e);
  // The walk starts at (100, 0) in the ellipse's own frame; the quarter turn takes it to (0, 100)
  // and the centre to (10, 120).
  EXPECT_NEAR(record.segments[0].from.x, 10, 1e-3);
  EXPECT_NEAR(record.segments[0].from.y, 120, 1e-3);
  for (const auto& s : record.segments) {
    // Undoes the move, the quarter turn and the squeeze, so a point on the ellipse has to land on
    // the unit circle.
    const double x = (s.to.y - 20) / 100, y = (s.to.x - 10) / -50;
    ASSERT_NEAR(x * x + y * y, 1, 1e-4);
  }
}

TEST_F(ArcGenerators, ThreeDArcsAndCylindersTakeTheirCountsAndMarks) {
  TEntityRecord arc;
  arc.type = TEntityType::arc3d;
  arc.modmat = IdentityMatrix;
  arc.rad = 10;
  arc.eang = TwoPi;
  arc.division = 8;
  TEntityRecord cylinder = arc;
  cylinder.type = TEntityType::cylin3d;
  cylinder.cylLen = 4;
  TEntityRecord tilted = cylinder;
  // The tilt takes the cylinder out of the plan, so it shows both rings and the uprights, 3 * 8 +
  // 1, where the upright one shows a single outline of 8.
  tilted.modmat = MakeRotation(0, 0.3f);
  struct TCase {
    const char* what;
    TEntityRecord e;
    bool closed;
    std::uint8_t fixed, bodies, marks;
    int segments, markers;
  } const cases[] = {
      {"arc", arc, false, 0, 1, 0, 8, 0},
      {"closed arc, marked", arc, true, 0, 1, 1, 9, 3},
      {"arc, the view's count", arc, false, 1, 1, 0, 12, 0},
      {"arc without bodies", arc, true, 0, 0, 1, 0, 3},
      {"upright cylinder", cylinder, false, 0, 1, 0, 8, 0},
      {"closed upright cylinder, marked", cylinder, true, 0, 1, 1, 9, 7},
      {"tilted cylinder", tilted, false, 0, 1, 0, 3 * 8 + 1, 0},
      {"closed tilted cylinder", tilted, true, 0, 1, 0, 3 * 8 + 3, 0},
  };
  // Differs from the division of 8, so the count tells whether fixedSegments made the generator
  // take the view's number or the record's own.
  ctx.curveSegs = 12;
  for (const TCase& c : cases) {
    TEntityRecord e = c.e;
    e.clos = c.closed;
    // Closing adds one segment to the arc and to the upright outline, but two to the tilted
    // cylinder. With curveBodies off the arc loses its closing chord as well, yet keeps its three
    // marks: the centre and both ends.
    ctx.fixedSegments = c.fixed;
    ctx.curveBodies = c.bodies;
    ctx.markPoints = ctx.markCentres = c.marks;
    EXPECT_EQ(Draw(e), c.segments) << c.what;
    EXPECT_EQ(Markers(), c.markers) << c.what;
  }
}

}  // namespace
}  // namespace kv
