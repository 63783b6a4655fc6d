// The construction rubber bands drawn through the echo dispatcher: each figure is the temporary
// entity or the strokes its construction would give at the cursor, drawn twice it leaves nothing,
// and a figure that cannot be built draws nothing at all.
#include "commands2d/constructions/construction_echoes.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

#include "database/access/basic_vectoriser.h"
#include "database/drawing/drawing_settings.h"
#include "database/testing/drawing_fixture.h"
#include "engine/feedback/cursor.h"
#include "engine/testing/echo_draw_fake.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNear = 1e-4;

TVec3 V(float x, float y) { return MakeVec(x, y, 0); }

// The temporary entities the echoes hand to the vectoriser, with the kind of context they came
// with; circles, arcs and lines are vectorised as the basic vectoriser does, so strokes reach the
// screen as well.
class RecordingVectoriser final : public testing::TPortFake<TVectoriserPort> {
 public:
  void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) override {
    context = TDisplayContext();
    context.kind = kind;
  }
  void ProbeEntity(const TDisplayContext&, const TEntityRecord&, const TProbePointSink&) override {}
  void VectoriseEntity(const TDisplayContext& context, const TEntityRecord& record,
                       const TSegmentSink& segment) override {
    records.push_back(record);
    contexts.push_back(context.kind);
    if (record.type == TEntityType::ellipse) {
      // One stroke from the centre, so that the drawing shows on the screen fake.
      TMat4 identity;
      SetIdentity(identity);
      segment(record.cent, MakeVec(record.cent.x + record.rads.x, record.cent.y, 0), identity);
      return;
    }
    BasicVectoriseEntity(record, segment);
  }
  void DrawEntityInContext(const TDisplayContext&, const TEntityRecord&) override {}
  void DrawEntityUntransformed(const TEntityRecord&, int) override {}

  std::vector<TEntityRecord> records;
  std::vector<TDisplayContextKind> contexts;
};

class ConstructionEchoes : public ::testing::Test {
 protected:
  ConstructionEchoes() { RegisterConstructionEchoes(); }

  // The figure drawn once at the cursor: the strokes it leaves on the screen.
  std::vector<testing::FakeEchoDraw::TLine> DrawAt(const TVec3& cursor) {
    screen.xorLines.clear();
    vectoriser.records.clear();
    vectoriser.contexts.clear();
    DrawRubberBand(cursor, true);
    return screen.Shown();
  }
  // The one temporary entity drawn at the cursor.
  TEntityRecord EntityAt(const TVec3& cursor) {
    DrawAt(cursor);
    EXPECT_EQ(vectoriser.records.size(), 1u);
    for (TDisplayContextKind kind : vectoriser.contexts) EXPECT_EQ(kind, TDisplayContextKind::echo);
    return vectoriser.records.empty() ? TEntityRecord{} : vectoriser.records.front();
  }

  testing::TDrawingFixture drawing{1};
  testing::FakeEchoDraw screen;
  RecordingVectoriser vectoriser;
};

// The arc's angles, normalised, against the expected ones.
void ExpectArc(const TEntityRecord& arc, const TVec3& centre, double radius, double start, double end) {
  EXPECT_EQ(arc.type, TEntityType::arc);
  EXPECT_NEAR(arc.Center.x, centre.x, kNear);
  EXPECT_NEAR(arc.Center.y, centre.y, kNear);
  EXPECT_NEAR(arc.Radius, radius, kNear);
  EXPECT_NEAR(arc.Startang, start, kNear);
  EXPECT_NEAR(arc.Endang, end, kNear);
}

TArcEcho ArcEcho(const TVec3& p1, const TVec3& p2, bool ccw) {
  TArcEcho echo;
  echo.EchoP1 = p1;
  echo.EchoP2 = p2;
  echo.EchoCcw = ccw ? 1 : 0;
  echo.EchoFlag = 1;
  return echo;
}

struct TFigureCase {
  const char* name;
  std::function<void()> set;
  TVec3 cursor;
  std::int16_t kind;
};

TEST_F(ConstructionEchoes, EveryFigureShowsAndGoesAgain) {
  float angle = 0, distSq = 0;
  const std::vector<TFigureCase> cases = {
      {"ThreePointArc", [] { TArcEcho e = ArcEcho(V(10, 0), V(-10, 0), false); MakeArcEchoCurrent(e, 6, true); },
       V(0, 10), -6},
      {"CentreArc", [] { TArcEcho e = ArcEcho(V(10, 0), V(0, 0), true); MakeArcEchoCurrent(e, 7, true); }, V(3, 8),
       -7},
      {"EllipseBox", [] { TEllipseBoxEcho e; e.corner = V(1, 1); MakeEllipseBoxEchoCurrent(e); }, V(9, 5), 8},
      {"Polygon", [] { MakePolygonEchoCurrent(TPolygonEcho{V(0, 0)}); }, V(10, 3), 10},
      {"ArcAngles", [] { SetRubberBandArcAngles(V(0, 0), 0.5f, 2.5f); }, V(6, 6), 13},
      {"CircleAt", [] { SetRubberBandCircleAt(V(2, 2)); }, V(7, 2), 14},
      {"Parallel", [] { SetRubberBandParallel(V(0, 0), V(10, 0)); }, V(4, 3), 15},
      {"ArcSweep", [] { SetRubberBandArcSweep(V(0, 0), 0, 1.5f); }, V(-3, 4), 19},
      {"Ellipse", [&] { SetRubberBandEllipse(V(0, 0), 0.3f, 0, TwoPi, 10, 5, V(20, 9), angle, distSq); }, V(15, 7),
       55},
      {"CircleThrough", [] { SetRubberBandCircleThrough(V(0, 0), V(20, 0)); }, V(10, 6), 107},
  };
  DrawingSettings().SetPolygonSides(5);
  for (const TFigureCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    EXPECT_EQ(Sys().echoKind, c.kind);
    EXPECT_FALSE(DrawAt(c.cursor).empty()) << "the figure shows";
    DrawRubberBand(c.cursor, false);
    EXPECT_TRUE(screen.Shown().empty()) << "the second drawing takes it away";
  }
}

// Three points: chords of 15 degrees on the circle through P1, P2 and the cursor, on the cursor's
// side, from P1 to P2; points on one line give nothing.
TEST_F(ConstructionEchoes, ThreePointArcIsDrawnAsChords) {
  TArcEcho echo = ArcEcho(V(10, 0), V(-10, 0), false);
  MakeArcEchoCurrent(echo, kEchoThreePointArc, true);
  EXPECT_EQ(echo.EchoFlag, 0) << "cleared in the mode's record";
  const double chord = 2 * 10 * std::sin(kPi / 24);
  for (float side : {10.0f, -10.0f}) {
    SCOPED_TRACE(side);
    const auto lines = DrawAt(V(0, side));
    EXPECT_TRUE(vectoriser.records.empty()) << "strokes, not an entity";
    ASSERT_EQ(lines.size(), 12u) << "half a turn in 15-degree steps";
    for (const auto& [x1, y1, x2, y2] : lines) {
      EXPECT_NEAR(std::hypot(x1, y1), 10, kNear);
      EXPECT_NEAR(std::hypot(x2, y2), 10, kNear);
      EXPECT_NEAR(std::hypot(x2 - x1, y2 - y1), chord, kNear);
      EXPECT_GE((y1 + y2) * side, -kNear) << "on the cursor's side";
    }
  }
  // 100 degrees, off the 15-degree grid: six whole steps and a shorter last chord.
  MakeArcEchoCurrent(echo = ArcEcho(V(10, 0), V(-1.7364818f, 9.8480775f), false), kEchoThreePointArc, true);
  const auto lines = DrawAt(V(7.071068f, 7.071068f));
  EXPECT_EQ(lines.size(), 7u);
  MakeArcEchoCurrent(echo = ArcEcho(V(10, 0), V(-10, 0), false), kEchoThreePointArc, true);
  EXPECT_TRUE(DrawAt(V(30, 0)).empty()) << "collinear";
  EXPECT_TRUE(DrawAt(V(10, 0)).empty()) << "the cursor on P1";
}

// The centre arc: a true arc from the start point towards the cursor, either way round, and the
// radius line to the circle in the cursor's direction.
TEST_F(ConstructionEchoes, CentreArcIsATrueArcWithARadiusLine) {
  struct TCase {
    bool ccw;
    TVec3 cursor;
    double start, end;
    TVec3 radiusEnd;
  } cases[] = {
      {true, V(0, 20), 0, kPi / 2, V(0, 10)},
      {false, V(0, 20), kPi / 2, 2 * kPi, V(0, 10)},
      {true, V(-3, -3), 0, 5 * kPi / 4, V(-7.0710678f, -7.0710678f)},
      {false, V(-3, -3), 5 * kPi / 4, 2 * kPi, V(-7.0710678f, -7.0710678f)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ccw << " " << c.cursor.x << "," << c.cursor.y);
    TArcEcho echo = ArcEcho(V(10, 0), V(0, 0), c.ccw);
    MakeArcEchoCurrent(echo, kEchoCentreArc, true);
    ExpectArc(EntityAt(c.cursor), V(0, 0), 10, c.start, c.end);
    bool radiusLine = false;
    for (const auto& [x1, y1, x2, y2] : screen.Shown()) {
      const bool fromCentre = x1 == 0 && y1 == 0 && std::fabs(x2 - c.radiusEnd.x) < kNear &&
                              std::fabs(y2 - c.radiusEnd.y) < kNear;
      const bool toCentre = x2 == 0 && y2 == 0 && std::fabs(x1 - c.radiusEnd.x) < kNear &&
                            std::fabs(y1 - c.radiusEnd.y) < kNear;
      radiusLine = radiusLine || fromCentre || toCentre;
    }
    EXPECT_TRUE(radiusLine);
  }
}

TEST_F(ConstructionEchoes, EllipseBoxFollowsTheCursor) {
  DrawingSettings().SetDefaultBase(3);
  TEllipseBoxEcho echo;
  echo.corner = V(0, 0);
  MakeEllipseBoxEchoCurrent(echo);
  const TEntityRecord e = EntityAt(V(-10, 4));
  EXPECT_EQ(e.type, TEntityType::ellipse);
  EXPECT_FLOAT_EQ(e.cent.x, -5);
  EXPECT_FLOAT_EQ(e.cent.y, 2);
  EXPECT_FLOAT_EQ(e.rads.x, 5);
  EXPECT_FLOAT_EQ(e.rads.y, 2);
  EXPECT_FLOAT_EQ(e.ang2 - e.ang1, TwoPi);
  EXPECT_EQ(e.ang3, 0);
  EXPECT_EQ(e.base, 3);
  EXPECT_EQ(e.hite, 3);
  EXPECT_TRUE(DrawAt(V(0, 7)).empty()) << "a box of no width";
}

// The polygon of the drawing settings with the cursor as its second point.
TEST_F(ConstructionEchoes, PolygonEchoFollowsTheSettings) {
  TDrawingSettings& s = DrawingSettings();
  s.SetPolygonVertexDirection(true);
  s.SetPolygonCircumradius(true);
  s.SetPolygonDiameter(false);
  s.SetPolygonSides(4);
  MakePolygonEchoCurrent(TPolygonEcho{V(0, 0)});
  auto lines = DrawAt(V(10, 0));
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& [x1, y1, x2, y2] : lines) {
    EXPECT_NEAR(std::fabs(x1) + std::fabs(y1), 10, kNear) << "the square's vertices lie on the axes";
    EXPECT_NEAR(std::hypot(x2 - x1, y2 - y1), 10 * std::sqrt(2.0), kNear);
  }
  // Inradius: every side's middle at the cursor's distance.
  s.SetPolygonCircumradius(false);
  s.SetPolygonSides(6);
  lines = DrawAt(V(0, 8));
  ASSERT_EQ(lines.size(), 6u);
  for (const auto& [x1, y1, x2, y2] : lines) EXPECT_NEAR(std::hypot((x1 + x2) / 2, (y1 + y2) / 2), 8, kNear);
  for (std::int16_t sides : {2, 0, -4}) {
    s.SetPolygonSides(sides);
    EXPECT_TRUE(DrawAt(V(10, 0)).empty()) << sides;
  }
}

TEST_F(ConstructionEchoes, PolygonGeometryOfTheSwitches) {
  // Square, centre mode, circumradius, vertex direction: vertex 0 opposite P2, vertex 2 at P2.
  TRegularPolygon square = RegularPolygonFrom(V(1, 1), V(4, 5), 4, true, false, true);
  TVec3 v0 = RegularPolygonVertex(square, 0), v2 = RegularPolygonVertex(square, 2);
  EXPECT_NEAR(v2.x, 4, kNear);
  EXPECT_NEAR(v2.y, 5, kNear);
  EXPECT_NEAR(v0.x, -2, kNear);
  EXPECT_NEAR(v0.y, -3, kNear);
  // Diameter mode with an edge direction: the centre halfway, the edge middles at half the distance
  // over cos(step / 2) ... with circumradius off, exactly half the distance.
  TRegularPolygon hexagon = RegularPolygonFrom(V(0, 0), V(10, 0), 6, false, true, false);
  EXPECT_NEAR(hexagon.centre.x, 5, kNear);
  for (int k = 1; k <= 6; ++k) {
    const TVec3 a = RegularPolygonVertex(hexagon, k - 1), b = RegularPolygonVertex(hexagon, k);
    EXPECT_NEAR(std::hypot((a.x + b.x) / 2 - 5, (a.y + b.y) / 2), 5, kNear) << k;
  }
  const TVec3 last = RegularPolygonVertex(hexagon, 6), first = RegularPolygonVertex(hexagon, 0);
  EXPECT_NEAR(last.x, first.x, kNear);
  EXPECT_NEAR(last.y, first.y, kNear);
}

// Arcs and the circle about the anchor whose radius follows the cursor, in the colour the current
// style had when the setter ran.
TEST_F(ConstructionEchoes, ArcAndCircleAboutTheAnchor) {
  CurrentEntityStyle().color = 5;
  SetRubberBandArcAngles(V(1, 1), 0.5f, 2.5f);
  CurrentEntityStyle().color = 9;
  TEntityRecord arc = EntityAt(V(4, 5));
  ExpectArc(arc, V(1, 1), 5, 0.5, 2.5);
  EXPECT_EQ(arc.color, 5);
  // An end below the start runs on through zero.
  SetRubberBandArcAngles(V(0, 0), 5.0f, 1.0f);
  ExpectArc(EntityAt(V(0, 2)), V(0, 0), 2, 5.0, 1.0 + 2 * kPi);

  SetRubberBandCircleAt(V(2, 2));
  TEntityRecord circle = EntityAt(V(5, 6));
  EXPECT_EQ(circle.type, TEntityType::circle);
  EXPECT_NEAR(circle.Radius, 5, kNear);
  EXPECT_NEAR(circle.Center.x, 2, kNear);
  EXPECT_EQ(circle.color, 9);
  EXPECT_TRUE(DrawAt(V(2, 2)).empty()) << "no radius, no circle";
}

TEST_F(ConstructionEchoes, ParallelLineThroughTheCursor) {
  SetRubberBandParallel(V(0, 0), V(10, 10));
  struct TCase {
    TVec3 cursor, from, to;
  } cases[] = {
      {V(5, 5), V(0, 0), V(10, 10)},     // on AB: AB itself
      {V(20, 20), V(0, 0), V(10, 10)},   // on the line beyond B
      {V(0, 4), V(-2, 2), V(8, 12)},     // moved across by the cursor's offset
      {V(10, 0), V(5, -5), V(15, 5)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cursor.x << "," << c.cursor.y);
    const TEntityRecord line = EntityAt(c.cursor);
    EXPECT_EQ(line.type, TEntityType::line);
    EXPECT_NEAR(line.pt1.x, c.from.x, kNear);
    EXPECT_NEAR(line.pt1.y, c.from.y, kNear);
    EXPECT_NEAR(line.pt2.x, c.to.x, kNear);
    EXPECT_NEAR(line.pt2.y, c.to.y, kNear);
  }
}

// Of the two arcs between the stored directions the one the cursor's direction lies on; a cursor in
// one of the directions gets an arc that starts or ends there, never a full circle.
TEST_F(ConstructionEchoes, ArcSweepTakesTheCursorsSide) {
  struct TCase {
    float angle1, angle2;
    TVec3 cursor;
    double start, end;
  } cases[] = {
      {0, float(kPi / 2), V(3, 3), 0, kPi / 2},
      {0, float(kPi / 2), V(-3, -3), kPi / 2, 2 * kPi},
      {float(kPi / 2), 0, V(3, 3), 0, kPi / 2},
      {float(kPi / 2), 0, V(-3, 0), kPi / 2, 2 * kPi},
      {0, float(kPi / 2), V(4, 0), 0, kPi / 2},  // in the first direction
      {0, float(kPi / 2), V(0, 4), 0, kPi / 2},  // in the second
      {float(-kPi / 4), float(kPi / 4), V(5, 0), 7 * kPi / 4, 9 * kPi / 4},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle1 << " " << c.angle2 << " " << c.cursor.x << "," << c.cursor.y);
    SetRubberBandArcSweep(V(0, 0), c.angle1, c.angle2);
    const TEntityRecord arc = EntityAt(c.cursor);
    ExpectArc(arc, V(0, 0), std::hypot(c.cursor.x, c.cursor.y), c.start, c.end);
  }
}

// The scaled ellipse: the reference point where the line from the centre through Q meets the
// ellipse arc; the echo scales the ellipse so that the reference point follows the cursor.
TEST_F(ConstructionEchoes, EllipseScaledToTheCursor) {
  struct TCase {
    const char* name;
    float rotation;
    TVec3 q;
    double angle, distSq;
    TVec3 cursor;
    double k;
  } cases[] = {
      {"major axis", 0, V(20, 0), 0, 100, V(10, 0), 1},
      {"minor axis, on the ellipse", 0, V(0, 7), kPi / 2, 25, V(0, 5), 1},
      {"twice out, off the line", 0, V(20, 0), 0, 100, V(20, 3), 2},
      {"turned", float(kPi / 2), V(0, 20), kPi / 2, 100, V(-4, 5), 0.5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    float angle = -1, distSq = -1;
    SetRubberBandEllipse(V(0, 0), c.rotation, 0, TwoPi, 10, 5, c.q, angle, distSq);
    EXPECT_NEAR(angle, c.angle, kNear);
    EXPECT_NEAR(distSq, c.distSq, 1e-3);
    EXPECT_EQ(CurrentRubberBand().BandAngle, angle);
    EXPECT_EQ(CurrentRubberBand().BandDistSq, distSq);
    const TEntityRecord e = EntityAt(c.cursor);
    EXPECT_EQ(e.type, TEntityType::ellipse);
    EXPECT_NEAR(e.rads.x, 10 * c.k, kNear);
    EXPECT_NEAR(e.rads.y, 5 * c.k, kNear);
    EXPECT_FLOAT_EQ(e.ang3, c.rotation);
    EXPECT_EQ(e.base, 0);
    EXPECT_EQ(e.hite, 0);
  }
  // The reference point of an arc, and the ellipse at its given size there.
  float angle = 0, distSq = 0;
  SetRubberBandEllipse(V(3, 4), 0, 0, float(kPi / 2), 10, 5, V(13, 14), angle, distSq);
  TVec3 reference = V(0, 0);
  AddPolar(V(3, 4), std::sqrt(distSq), angle, reference.x, reference.y);
  const TEntityRecord e = EntityAt(reference);
  EXPECT_NEAR(e.rads.x, 10, kNear);
  EXPECT_NEAR(e.rads.y, 5, kNear);
  EXPECT_FLOAT_EQ(e.ang1, 0);
  EXPECT_FLOAT_EQ(e.ang2, float(kPi / 2));
}

// No reference point: zero angle and distance, and nothing drawn (rather than a division by zero).
TEST_F(ConstructionEchoes, EllipseWithoutReferencePointDrawsNothing) {
  struct TCase {
    const char* name;
    float start, end, a, b;
    TVec3 q;
  } cases[] = {
      {"the line misses the arc", 0, float(kPi / 2), 10, 5, V(20, -20)},
      {"a is 0", 0, TwoPi, 0, 5, V(20, 0)},
      {"b is 0", 0, TwoPi, 10, 0, V(20, 0)},
      {"Q is the centre", 0, TwoPi, 10, 5, V(0, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    float angle = -1, distSq = -1;
    SetRubberBandEllipse(V(0, 0), 0, c.start, c.end, c.a, c.b, c.q, angle, distSq);
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(distSq, 0);
    EXPECT_EQ(Sys().echoKind, kEchoScaledEllipse);
    EXPECT_TRUE(DrawAt(V(7, 3)).empty());
    EXPECT_TRUE(vectoriser.records.empty());
  }
}

}  // namespace
}  // namespace kv
