// The corner constructions on a drawing of the engine harness, the display recorded: the corner of
// two lines and their fillet, the fillet of two arcs or circles, and of a line and an arc or circle
// in each of its cases.
#include "commands2d/corners/corner_geometry.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/corners/corner_settings.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/testing/fake_ports.h"

namespace kv {
namespace {
namespace corner_geometry_test {

// Runs tables of cases through three fillet functions and compares the geometry they leave in the
// database. For each row a test prepares the drawing again, sets the fillet radius, adds A and B,
// and makes one fillet call. It then checks the result code, reads A and B back by address, and
// looks for a new entity as the third in the drawing. The row's name goes into the trace, so a
// failure shows which case broke. Expected values are worked out by hand from tangency, not taken
// from the code under test.
constexpr float kPi = 3.14159265f;
constexpr float kNear = 0.02f;

// Builds the input entities and reads back what the fillets did to them. Its static Fresh(record)
// would hide the base class's Fresh(), which the using declaration at the end brings back into
// scope; both are called by the tests.
class CornerGeometryTest : public testing::TConstructionFixture {
 protected:
  CornerGeometryTest() { Fresh(); }

  // Stores the record on the first layer in the current style, then gives it an entity number and
  // writes it again so that the stored copy has the number too. The returned copy carries the
  // address by which Fresh(record) later finds the entity.
  TEntityRecord Add(TEntityRecord r) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(r);
    UpdateEntity(r);
    return r;
  }
  TEntityRecord Line(TVec3 a, TVec3 b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r);
  }
  // The default angles make a whole turn, so a circle needs only a centre and radius; an arc has
  // to pass its own end angle.
  TEntityRecord Curve(TEntityType type, TVec3 c, float radius, float start = 0, float end = 2 * kPi) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.Center = c;
    r.Radius = radius;
    r.Startang = start;
    r.Endang = end;
    return Add(r);
  }
  // Reads the stored state by address. The records passed to a fillet are const and keep their old
  // coordinates, so a moved end shows only in a new read.
  static TEntityRecord Fresh(const TEntityRecord& r) {
    TEntityRecord f;
    EXPECT_TRUE(ReadEntity(f, r.addr));
    return f;
  }
  // Counts exact matches of the number in braces, so 451 is not also found inside a longer text.
  int Infos(std::int16_t message) {
    const std::vector<std::string> texts = h().InfoTexts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), "{" + std::to_string(message) + "}"));
  }
  using testing::TConstructionFixture::Fresh;
};

void ExpectPoint(const TVec3& p, float x, float y, const char* what) {
  EXPECT_NEAR(p.x, x, kNear) << what;
  EXPECT_NEAR(p.y, y, kNear) << what;
}

TVec3 OnArc(const TEntityRecord& arc, float angle) {
  return MakeVec(arc.Center.x + arc.Radius * std::cos(angle), arc.Center.y + arc.Radius * std::sin(angle), 0);
}

float Dist(const TVec3& p, const TVec3& q) { return std::hypot(p.x - q.x, p.y - q.y); }

// ---- Two lines ---------------------------------------------------------------------------------

TEST_F(CornerGeometryTest, TheFilletOfTwoLinesMovesTheEndsOnThePickedSidesToTheTangentPoints) {
  // One pair of lines with their picks, and the four end points expected afterwards. The centre is
  // read only when arc is true.
  struct TLineCase {
    const char* name;
    TVec3 a1, a2, b1, b2, pickA, pickB;
    float radius;
    bool trim;
    int result;
    TVec3 wantA1, wantA2, wantB1, wantB2;
    bool arc;
    TVec3 centre;
    int noCornerMessages;
  };
  // In the first row the lines meet at (120, 0). A is picked at x 50, on its first point's side,
  // so its second point moves from 100 to 120; B lies wholly above the corner and its nearer,
  // first point drops to it.
  const TLineCase cases[] = {
      {"radius 0 ends both lines at the corner", {0, 0, 0}, {100, 0, 0}, {120, 20, 0}, {120, 200, 0}, {50, 0, 0},
       {120, 100, 0}, 0, true, kFilletDone, {0, 0, 0}, {120, 0, 0}, {120, 0, 0}, {120, 200, 0}, false, {}, 0},
      {"picked on the second point's side the first point moves", {0, 0, 0}, {200, 0, 0}, {100, -100, 0},
       {100, 100, 0}, {150, 0, 0}, {100, -50, 0}, 0, true, kFilletDone, {100, 0, 0}, {200, 0, 0}, {100, -100, 0},
       {100, 0, 0}, false, {}, 0},
      {"picked beyond the first point the second point moves", {0, 0, 0}, {100, 0, 0}, {150, -50, 0}, {150, 50, 0},
       {-20, 0, 0}, {150, 30, 0}, 0, true, kFilletDone, {0, 0, 0}, {150, 0, 0}, {150, 0, 0}, {150, 50, 0}, false, {},
       0},
      {"lines of one unit change nothing silently", {0, 0, 0}, {1, 0, 0}, {0, 5, 0}, {0, 6, 0}, {0.5f, 0, 0},
       {0, 5.5f, 0}, 20, true, kFilletNone, {0, 0, 0}, {1, 0, 0}, {0, 5, 0}, {0, 6, 0}, false, {}, 0},
      {"parallel lines make no corner", {0, 0, 0}, {100, 0, 0}, {0, 50, 0}, {100, 50, 0}, {50, 0, 0}, {50, 50, 0},
       20, true, kFilletNone, {0, 0, 0}, {100, 0, 0}, {0, 50, 0}, {100, 50, 0}, false, {}, 1},
      {"trimming off adds the arc and keeps the lines", {0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 100, 0},
       {50, 0, 0}, {100, 50, 0}, 20, false, kFilletDone, {0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 100, 0}, true,
       {80, 20, 0}, 0},
      {"trimming on ends the lines at the arc", {0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 100, 0}, {50, 0, 0},
       {100, 50, 0}, 20, true, kFilletDone, {0, 0, 0}, {80, 0, 0}, {100, 20, 0}, {100, 100, 0}, true, {80, 20, 0}, 0},
  };
  for (const TLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Made anew for each row, so drawing calls from an earlier row are not counted.
    testing::FakeEditDisplay display;
    SetFilletRadius(c.radius);
    SetTrimAfterFillet(c.trim);
    const TEntityRecord A = Line(c.a1, c.a2), B = Line(c.b1, c.b2);
    EXPECT_EQ(FilletLineLine(A, B, c.pickA, 0, false, c.pickB), c.result);
    const TEntityRecord a = Fresh(A), b = Fresh(B);
    ExpectPoint(a.pt1, c.wantA1.x, c.wantA1.y, "A first");
    ExpectPoint(a.pt2, c.wantA2.x, c.wantA2.y, "A second");
    ExpectPoint(b.pt1, c.wantB1.x, c.wantB1.y, "B first");
    ExpectPoint(b.pt2, c.wantB2.x, c.wantB2.y, "B second");
    EXPECT_EQ(Infos(Msg(451)), c.noCornerMessages);
    const std::vector<TEntityRecord> all = Entities();
    // Has to be fatal: all[2] below would read past the end if no arc had been stored.
    ASSERT_EQ(all.size(), c.arc ? 3u : 2u);
    EXPECT_EQ(display.Count("draw 4/"), c.arc ? 1 : 0);
    if (!c.arc) continue;
    const TEntityRecord& arc = all[2];
    EXPECT_EQ(arc.type, TEntityType::arc);
    ExpectPoint(arc.Center, c.centre.x, c.centre.y, "centre");
    EXPECT_NEAR(arc.Radius, c.radius, kNear);
    // The arc runs from one tangent point to the other, on the corner's side.
    const TVec3 ends[] = {OnArc(arc, arc.Startang), OnArc(arc, arc.Endang)};
    // Valid only for the rows that make an arc, whose lines are y = 0 and x = 100. Centre (80, 20)
    // gives tangent points (80, 0) and (100, 20).
    const TVec3 tangents[] = {MakeVec(c.centre.x, 0, 0), MakeVec(100, c.centre.y, 0)};
    // Either end may be the start, so the nearer one is taken. The tangent points are about 28
    // apart, so one end cannot satisfy both checks.
    EXPECT_NEAR(std::min(Dist(ends[0], tangents[0]), Dist(ends[1], tangents[0])), 0, kNear);
    EXPECT_NEAR(std::min(Dist(ends[0], tangents[1]), Dist(ends[1], tangents[1])), 0, kNear);
    // The wanted arc is a quarter turn; the long way round, from 0 to 3pi/2, would give 4.71 and
    // fail.
    EXPECT_LT(arc.Endang - arc.Startang, kPi);
  }
}

// ---- Two arcs or circles -----------------------------------------------------------------------

TEST_F(CornerGeometryTest, TheFilletOfTwoCirclesTouchesBothNearerThePick) {
  struct TCurveCase {
    const char* name;
    TVec3 cB;
    float rB, radius;
    TVec3 pick;
    bool made;
    float centreY;
  };
  // The fillet centre is 50 + 100 = 150 from both circle centres and midway between them at x 100,
  // so its height is about 111.8. This local hides the fixture's h() for the rest of the test.
  const float h = std::sqrt(150.0f * 150 - 100 * 100);
  // In the second row the centres are 400 apart, but the fillet can span at most 50 + 50 + 2 * 100
  // = 300.
  const TCurveCase cases[] = {
      {"concentric circles", {0, 0, 0}, 80, 100, {100, 300, 0}, false, 0},
      {"circles farther apart than both radii and twice the fillet", {400, 0, 0}, 50, 100, {200, 100, 0}, false, 0},
      {"the pick above chooses the upper circle", {200, 0, 0}, 50, 100, {100, 300, 0}, true, h},
      {"the pick below chooses the lower circle", {200, 0, 0}, 50, 100, {100, -300, 0}, true, -h},
      {"a tie goes counter-clockwise of the centres' line", {200, 0, 0}, 50, 100, {100, 0, 0}, true, h},
  };
  for (const TCurveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetFilletRadius(c.radius);
    const TEntityRecord A = Curve(TEntityType::circle, {0, 0, 0}, 50);
    const TEntityRecord B = Curve(TEntityType::circle, c.cB, c.rB);
    EXPECT_EQ(FilletArcArc(A, B, c.pick), c.made ? kFilletDone : kFilletNone);
    EXPECT_EQ(Infos(Msg(451)), c.made ? 0 : 1);
    const std::vector<TEntityRecord> all = Entities();
    ASSERT_EQ(all.size(), c.made ? 3u : 2u);
    if (!c.made) continue;
    const TEntityRecord& arc = all[2];
    ExpectPoint(arc.Center, 100, c.centreY, "centre");
    EXPECT_NEAR(arc.Radius, c.radius, kNear);
    // Its ends lie one on each circle.
    const TVec3 s = OnArc(arc, arc.Startang), e = OnArc(arc, arc.Endang);
    // The order of the ends is left open: whichever circle the start touches, the end must touch
    // the other. For the upper centre the tangent point on A is about (33.3, 37.3), some 171 from
    // B's centre, so the two cannot be confused.
    const bool startOnA = std::fabs(Dist(s, A.Center) - 50) < kNear;
    EXPECT_NEAR(Dist(s, startOnA ? A.Center : B.Center), 50, kNear);
    EXPECT_NEAR(Dist(e, startOnA ? B.Center : A.Center), 50, kNear);
    EXPECT_NEAR(Fresh(A).Radius, 50, 0);
  }
}

// ---- A line and an arc or circle ---------------------------------------------------------------

TEST_F(CornerGeometryTest, TheFilletOfALineAndAnArcInEachCase) {
  // One line at height lineY with a curve of radius 50 about the origin, and the state expected
  // afterwards. Trimming shows in wantX1 and wantX2 for the line and in wantStart and wantEnd for
  // the curve.
  struct TArcCase {
    const char* name;
    float lineY, radius;
    bool makeCircle;
    TEntityType curve;
    TVec3 pickA, pickB;
    int result;
    TEntityType made;  // none: nothing new
    TVec3 centre;
    float madeRadius;
    float wantX1, wantX2;      // the line's ends after
    float wantStart, wantEnd;  // the curve's angles after
    float gap;
  };
  // Half-chords for the fillet centre's x. At line height 30 and radius 10, a centre above the
  // line is at y 40 and 60 from the origin, giving sqrt(3600 - 1600); below it, inside the circle,
  // y 20 and distance 40 give sqrt(1600 - 400). For the line at 80 with radius 20, y 60 and
  // distance 70 give sqrt(1300).
  const float far = std::sqrt(2000.0f), between = std::sqrt(1200.0f), apart = std::sqrt(1300.0f);
  const TEntityType none = TEntityType::none, arc = TEntityType::arc, circle = TEntityType::circle;
  // The line at 30 crosses the circle at x -40 and 40. In the first row the curve's new start is
  // atan2(40, 44.72) = 0.72973. In the gap row the space is 200 - 50 = 150, so the circle gets
  // radius 75 and centre height 125.
  const TArcCase cases[] = {
      {"beyond the far crossing", 30, 10, false, arc, {100, 30, 0}, {0, 50, 0}, kFilletDone, arc, {far, 40, 0}, 10,
       far, 200, 0.72973f, kPi, 0},
      {"beyond the near crossing", 30, 10, false, arc, {-100, 30, 0}, {0, 50, 0}, kFilletDone, arc, {-far, 40, 0}, 10,
       -200, -far, 0, 2.41186f, 0},
      {"between the crossings, inside the circle", 30, 10, false, arc, {0, 30, 0}, {0, -20, 0}, kFilletDone, arc,
       {between, 20, 0}, 10, -200, between, 0, 0.52360f, 0},
      {"apart", 80, 20, false, arc, {100, 80, 0}, {0, 40, 0}, kFilletDone, arc, {apart, 60, 0}, 20, apart, 200, 0,
       1.02970f, 0},
      {"apart by more than twice the radius", 80, 10, false, arc, {100, 80, 0}, {0, 40, 0}, kFilletNone, none, {}, 0,
       -200, 200, 0, kPi, 0},
      {"apart with a circle asked for fills the gap", 200, 10, true, arc, {100, 200, 0}, {0, 40, 0}, kFilletDone,
       circle, {0, 125, 0}, 75, -200, 200, 0, kPi, 75},
      {"picked on a crossing makes nothing", 30, 10, false, arc, {40, 30, 0}, {0, 50, 0}, kFilletDone, none,
       {}, 0, -200, 200, 0, kPi, 0},
      {"a full circle stays whole", 30, 10, false, circle, {100, 30, 0}, {0, 50, 0}, kFilletDone, arc, {far, 40, 0},
       10, far, 200, 0, 2 * kPi, 0},
      {"a circle asked for trims nothing", 30, 10, true, arc, {100, 30, 0}, {0, 50, 0}, kFilletDone, circle,
       {far, 40, 0}, 10, -200, 200, 0, kPi, 0},
      {"a negative radius turns to the other side", 30, -10, false, arc, {100, 30, 0}, {0, 50, 0}, kFilletDone, arc,
       {std::sqrt(3200.0f), 20, 0}, 10, std::sqrt(3200.0f), 200, 0, 0.33984f, 0},
      {"a radius above 1e8", 30, 2e8f, false, arc, {100, 30, 0}, {0, 50, 0}, kFilletRadiusTooLarge, none, {}, 0, -200,
       200, 0, kPi, 0},
  };
  for (const TArcCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    SetFilletRadius(c.radius);
    SetTrimAfterFillet(true);
    const TEntityRecord A = Line({-200, c.lineY, 0}, {200, c.lineY, 0});
    // The half circle covers the upper side, so both crossings with a line at height 30 lie on it.
    const TEntityRecord B = Curve(c.curve, {0, 0, 0}, 50, 0, c.curve == circle ? 2 * kPi : kPi);
    float gap = 0;
    EXPECT_EQ(FilletLineArc(A, B, c.pickA, c.pickB, 1, c.makeCircle, gap, false, 0), c.result);
    EXPECT_NEAR(gap, c.gap, kNear);
    const TEntityRecord a = Fresh(A), b = Fresh(B);
    ExpectPoint(a.pt1, c.wantX1, c.lineY, "line first");
    ExpectPoint(a.pt2, c.wantX2, c.lineY, "line second");
    EXPECT_EQ(b.type, c.curve);
    // Angles are compared for arcs only; a full circle is checked by its type staying the same.
    if (c.curve == arc) {
      EXPECT_NEAR(b.Startang, c.wantStart, 1e-3f);
      EXPECT_NEAR(b.Endang, c.wantEnd, 1e-3f);
    }
    const std::vector<TEntityRecord> all = Entities();
    ASSERT_EQ(all.size(), c.made == none ? 2u : 3u);
    if (c.made == none) continue;
    const TEntityRecord& r = all[2];
    EXPECT_EQ(r.type, c.made);
    ExpectPoint(r.Center, c.centre.x, c.centre.y, "centre");
    EXPECT_NEAR(r.Radius, c.madeRadius, kNear);
    // Tangent to both: its centre lies its radius from the line and touches the circle.
    EXPECT_NEAR(std::fabs(r.Center.y - c.lineY), r.Radius, kNear);
    // The sum fits a fillet outside the circle, as 60 = 50 + 10; the difference fits one inside,
    // as 40 = 50 - 10.
    const float d = Dist(r.Center, B.Center);
    EXPECT_TRUE(std::fabs(d - (50 + r.Radius)) < kNear || std::fabs(d - (50 - r.Radius)) < kNear) << d;
  }
}

}  // namespace corner_geometry_test
}  // namespace
}  // namespace kv
