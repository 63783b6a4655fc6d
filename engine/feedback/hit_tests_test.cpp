// The window, crossing, polygon and circle tests judged in the view, the nearest drawn segment and
// vertex, the ends of elliptic arcs, and the element search's comparisons and steps.
#include "engine/feedback/hit_tests.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/engine.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "engine/selection/element_search.h"
#include "engine/feedback/highlight.h"
#include "engine/ports/selection.h"
#include "engine/testing/view_fakes.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/text/length_parse.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/polygon_orientation.h"

namespace kv {
namespace {

// The record is not stored in the drawing; a test that needs it there must add it itself.
TEntityRecord LineFrom(TVec3 a, TVec3 b) {
  TEntityRecord r;
  r.type = TEntityType::line;
  r.pt1 = a;
  r.pt2 = b;
  return r;
}

// An L: the square 0..10 without its upper right quarter, so that two of its edges lie inside
// its box.
class HitTests : public ::testing::Test {
 protected:
  void SetUp() override {
    polygon = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, 5, 0}, {5, 10, 0}, {0, 10, 0}};
    // Works on the vertices in place and fills the box, so both have to come from this call before
    // a polygon test uses them.
    NormalisePolygon(polygon.data(), static_cast<int>(polygon.size()), boxMin, boxMax);
  }
  // The polygon functions take a 16-bit count.
  std::int16_t Count() const { return static_cast<std::int16_t>(polygon.size()); }

  testing::FreshContext fresh;
  testing::TDrawingFixture drawing{1};
  testing::FakeViewVectoriser vectoriser;
  testing::FakeViewEcho view;
  std::vector<TVec3> polygon;
  TVec3 boxMin{}, boxMax{};
};

// The outer edges of the L lie on its box, where outside is the expected answer. Only the two
// edges of the cut-out, which run inside the box, can give kPointOnEdge.
TEST_F(HitTests, PointInPolygonOnTheBoxTheEdgesAndAlongAnEdge) {
  struct TCase {
    TVec3 point;
    int answer;
  } const cases[] = {
      {{0, 5, 0}, kPointOutside},   // on the box's edge, though on the polygon's too
      {{10, 2, 0}, kPointOutside},  // the same on the right
      {{7, 5, 0}, kPointOnEdge},    // an edge inside the box
      {{5, 7, 0}, kPointOnEdge},
      {{2, 5, 0}, kPointInside},    // the ray runs along the edge (10, 5)-(5, 5) and through a vertex
      {{7, 2.5f, 0}, kPointInside},
      {{7, 7, 0}, kPointOutside},   // the cut-out quarter
      {{-1, 5, 0}, kPointOutside},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PointInPolygon(c.point, polygon.data(), Count(), boxMin, boxMax), c.answer)
        << c.point.x << ", " << c.point.y;
  }
}

TEST_F(HitTests, WindowCrossingPolygonAndCircleOnOneFixture) {
  struct TCase {
    const char* name;
    TEntityRecord entity;
    // In the order of the four calls below: window without and with crossing, then polygon without
    // and with crossing. The window knows nothing of the cut-out, so a line within that quarter is
    // in the window but not in the polygon. The line along the border gets four noes: it has no
    // point strictly inside, and running along an edge is not taken as crossing it.
    bool inWindow, crossesWindow, inPolygon, crossesPolygon;
  } const cases[] = {
      {"inside both", LineFrom({2, 2, 0}, {3, 3, 0}), true, true, true, true},
      {"across the borders", LineFrom({2, 2, 0}, {15, 2, 0}), false, true, false, true},
      {"into the cut-out only", LineFrom({7, 7, 0}, {8, 8, 0}), true, true, false, false},
      {"through the cut-out's corner", LineFrom({4, 4, 0}, {8, 8, 0}), true, true, false, true},
      {"outside", LineFrom({20, 20, 0}, {30, 30, 0}), false, false, false, false},
      {"all points on the border", LineFrom({2, 0, 0}, {8, 0, 0}), false, false, false, false},
  };
  const TVec3 c1{10, 10, 0}, c2{0, 0, 0};  // out of order on purpose
  for (const TCase& c : cases) {
    EXPECT_EQ(IsEntityInsideBox(c.entity, c1, c2, false, false), c.inWindow) << c.name;
    EXPECT_EQ(IsEntityInsideBox(c.entity, c1, c2, true, false), c.crossesWindow) << c.name;
    EXPECT_EQ(IsEntityInPolygon(c.entity, polygon.data(), Count(), boxMin, boxMax, false), c.inPolygon) << c.name;
    EXPECT_EQ(IsEntityInPolygon(c.entity, polygon.data(), Count(), boxMin, boxMax, true), c.crossesPolygon) << c.name;
  }
  const TEntityRecord near = LineFrom({2, 2, 0}, {3, 3, 0});
  // The squared distance of each end is 0.5, which is under 0.75 squared (0.5625) but over 0.7
  // squared (0.49).
  EXPECT_TRUE(IsEntityNearPoint(near, {2.5f, 2.5f, 0}, 0.75f));
  EXPECT_FALSE(IsEntityNearPoint(near, {2.5f, 2.5f, 0}, 0.7f));  // each end is 0.707 away
  TEntityRecord nothing;
  nothing.type = TEntityType::property;  // drawn with no point
  // Even a radius of 100 must not accept an entity without points, as no point has shown it to be
  // near.
  EXPECT_FALSE(IsEntityNearPoint(nothing, {0, 0, 0}, 100));
  EXPECT_FALSE(IsEntityInsideBox(nothing, c1, c2, true, false));
}

// The entity filter's window goes through the installed port, which judges in the rotated view;
// the plan's default would not find the line there.
TEST_F(HitTests, FilterWindowThroughTheInstalledPortInARotatedView) {
  ViewState().SetShort(2, 1);
  TViewMatrices matrices;
  matrices.effective = MakeRotation(2, HalfPi);
  // The inverse has to belong to the effective matrix, since both are handed over as one set.
  InvertMatrix(matrices.effective, matrices.inverse);
  ViewDisplayPort().SetViewMatrices(matrices);
  TEntityRecord line = LineFrom({1, 2, 0}, {3, 4, 0});
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), drawing.layers[0]));
  const TVec3 a = TransformPoint(line.pt1, matrices.effective), b = TransformPoint(line.pt2, matrices.effective);
  // Built around the ends as the turned view shows them. The margin of 1 is needed because the
  // window test is strict and would refuse ends on the border.
  const TVec3 lo{std::fmin(a.x, b.x) - 1, std::fmin(a.y, b.y) - 1, 0}, hi{std::fmax(a.x, b.x) + 1,
                                                                         std::fmax(a.y, b.y) + 1, 0};
  const auto found = [&] {
    // Made anew for each count, since the walk moves the filter along.
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterWindow(filter, lo, hi);
    TEntityRecord r;
    int n = 0;
    for (TEntityAddress at = FirstFilteredEntity(filter); ReadEntity(r, at); at = NextFilteredEntity(r, filter)) ++n;
    return n;
  };
  // The port installed so far does not find the line, so the 1 further down is owed to the view's
  // own test.
  EXPECT_EQ(found(), 0);
  TEntityWindowPort* before = InstallPort<TEntityWindowPort>(&ViewEntityWindow());
  EXPECT_EQ(found(), 1);
  // Puts the earlier port back for the tests that follow. The checks before it are EXPECTs, which
  // do not leave the test, so a failed count does not skip this.
  InstallPort(before);
}

TEST_F(HitTests, NearestSegmentPassesOverShortOnesAndKeepsTheBest) {
  TDisplayContext context;
  // Set before the context is initialised, because the context takes its pixel size from here. The
  // limit of three pixels is then 3 units.
  vectoriser.pixelSize = 1;
  vectoriser.InitDisplayContext(context, TDisplayContextKind::pick);
  TEntityRecord square;
  square.type = TEntityType::polygon;
  square.npnts = 4;
  square.poly[0] = {0, 0, 0};
  square.poly[1] = {10, 0, 0};
  square.poly[2] = {10, 10, 0};
  square.poly[3] = {0, 10, 0};
  for (bool& e : square.isln) e = true;
  SetNilAddress(square.firstHole);
  bool first = true;
  float best = 0;
  TVec3 a{}, b{};
  // The point is 1 from the right edge, 5 from the lower and upper ones and 9 from the left. The
  // starting best of 0 does not stand in the way because first is set.
  NearestEntitySegment(context, square, {9, 5, 0}, best, a, b, first);
  ASSERT_FALSE(first);
  EXPECT_FLOAT_EQ(best, 1);
  // Both ends have x 10; the sum leaves open which way the edge is drawn.
  EXPECT_EQ(a.x + b.x, 20);  // the right edge
  // A short line right at the point (three pixels) is passed over; a farther best stays.
  NearestEntitySegment(context, LineFrom({9, 5, 0}, {9, 8, 0}), {9, 5, 0}, best, a, b, first);
  EXPECT_FLOAT_EQ(best, 1);
  // This line is 4 long, so it counts; it is 0.5 from the point, and 0.25 beats the 1 kept so far.
  NearestEntitySegment(context, LineFrom({9, 4, 0}, {9, 8, 0}), {9.5f, 5, 0}, best, a, b, first);
  EXPECT_FLOAT_EQ(best, 0.25f);
  EXPECT_EQ(a.y, 4);
}

TEST_F(HitTests, NearestVertexWithinTheApertureFirstOnTies) {
  TDisplayContext context;
  vectoriser.InitDisplayContext(context, TDisplayContextKind::plain);
  TNearestVertex v;
  // The aperture is given squared: both ends are 2 from the cursor, which makes 4.
  NearestEntityVertex(context, LineFrom({0, 0, 0}, {4, 0, 0}), {2, 0, 0}, 4, v);
  ASSERT_TRUE(v.found);  // both ends exactly at the aperture: the first
  EXPECT_EQ(v.world.x, 0);
  // A fresh result is needed, because the search keeps a best found earlier.
  TNearestVertex none;
  NearestEntityVertex(context, LineFrom({0, 0, 0}, {4, 0, 0}), {2, 0, 0}, 3.9f, none);
  EXPECT_FALSE(none.found);
}

TEST(EllipseArcEnds, FullVanishingAndRotatedArcs) {
  TEntityRecord e;
  e.type = TEntityType::ellipse;
  e.cent = {10, 20, 3};
  e.rads = {4, 2, 0};
  e.ang1 = 0;
  // Together with ang1 at 0 this is the full ellipse, which has no ends. The angle is a float, so
  // the function compares it within a tolerance.
  e.ang2 = TwoPi;
  TVec3 a, b;
  EXPECT_FALSE(EllipseArcEnds(e, a, b));
  e.ang2 = HalfPi;
  e.ang3 = HalfPi;  // turned a quarter: the major axis upright
  // The start, at parameter 0, is 4 along the major axis, which now points up: (10, 24). The end,
  // a quarter further on, is 2 along the minor axis, which now points left: (8, 20).
  ASSERT_TRUE(EllipseArcEnds(e, a, b));
  EXPECT_NEAR(a.x, 10, 1e-5);
  EXPECT_NEAR(a.y, 24, 1e-5);
  EXPECT_NEAR(b.x, 8, 1e-5);
  EXPECT_NEAR(b.y, 20, 1e-5);
  EXPECT_EQ(a.z, 3);
  // The angles still describe a proper arc, so the refusal comes from the radius alone.
  e.rads.y = 0;
  EXPECT_FALSE(EllipseArcEnds(e, a, b));
}

// ---- The element search --------------------------------------------------------------------------

TEST(ElementSearch, OperatorsAndTolerance) {
  // The operator must start at the first character: a leading blank gives none, while text after
  // the operator does no harm.
  struct TParse {
    const char* text;
    std::uint8_t op;
  } const parses[] = {{"<", kCompareLess},         {"<=", kCompareLessEqual}, {"<>", kCompareNotEqual},
                      {"=", kCompareEqual},        {">", kCompareGreater},    {">=x", kCompareGreaterEqual},
                      {" =", kCompareNone},        {"", kCompareNone}};
  for (const TParse& p : parses) EXPECT_EQ(ParseCompareOperator(p.text), p.op) << p.text;
  // A case passes when value stands in the relation op to reference, with a tolerance of a
  // ten-thousandth of the sum of their sizes. Around 100 that is about 0.02, so 99.99 still equals
  // 100 and is not less, while 99.97 is less. Against 0 the tolerance shrinks with the value, and
  // 0.0001 is already different.
  struct TCompare {
    std::uint8_t op;
    double reference, value;
    bool passes;
  } const compares[] = {
      {kCompareEqual, 100, 100.009, true},      {kCompareEqual, 0, 0.0001, false},
      {kCompareNotEqual, 100, 100.009, false},  {kCompareNotEqual, 0, 0.0001, true},
      {kCompareLess, 100, 99.99, false},        {kCompareLess, 100, 99.97, true},
      {kCompareLessEqual, 100, 100.019, true},  {kCompareGreater, 100, 100.019, false},
      {kCompareGreaterEqual, 100, 99.99, true}, {kCompareNone, 1, 1, false},
  };
  for (const TCompare& c : compares) {
    // The operator is a std::uint8_t, which a stream would print as a character, hence the cast to
    // int in the message.
    EXPECT_EQ(CompareElementValue(c.op, c.reference, c.value), c.passes)
        << int(c.op) << " " << c.reference << " " << c.value;
  }
}

class FakeElementSheet final : public testing::TPortFake<TElementSheetPort> {
 public:
  // An item that was not filled in reads as empty text. The count check keeps the lookup from
  // adding an entry to the map.
  void DataSheetItemValue(int item, TShortString& text) override { text = TShortString(items.count(item) ? items[item] : std::string()); }
  bool DataSheetBlock(int, TElementAttributeBlock&) override { return false; }
  std::map<int, std::string> items;
};

class ElementSearchSteps : public HitTests {
 protected:
  // Row 4 of a polyline is its base; its rise (top - base) names it.
  TEntityAddress AddPolyline(std::int16_t id, double base, std::int16_t kind = 3) {
    // The rise is the id itself, so Members can tell the elements apart whatever their base is.
    // The four nil addresses give a polyline without vertices or voids.
    TEntityRecord r;
    r.type = TEntityType::polyline;
    r.Typ = kind;
    r.base = static_cast<float>(base);
    r.hite = r.base + id;
    SetNilAddress(r.firstVertex);
    SetNilAddress(r.lastVertex);
    SetNilAddress(r.firstVoid);
    SetNilAddress(r.lastVoid);
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), drawing.layers[0]));
    return r.addr;
  }
  std::vector<int> Members(int set) {
    std::vector<int> ids;
    TSelectionCursor cursor;
    TEntityRecord r;
    for (TEntityAddress a = FirstSelectionMember(set, cursor); ReadEntity(r, a); a = NextSelectionMember(cursor)) {
      // base and hite are floats, so their difference can be slightly off a whole number; rounding
      // brings the id back.
      ids.push_back(static_cast<int>(std::lround(r.hite - r.base)));
    }
    return ids;
  }
  void Start() {
    // The sheet's "100" in the drawing's unit system; the second lies within the tolerance of
    // (|r| + |v|) / 10000, the third beyond it.
    double v = 0;
    // In a helper an ASSERT leaves only the helper; the calling test would go on.
    ASSERT_TRUE(ParseLengthInput("100", CurrentLengthUnitSystem(), v));
    reference = AddPolyline(1, v);
    AddPolyline(2, v * 1.00009);
    AddPolyline(3, v * 1.0003);
    // Its base equals the reference's, so only its kind can keep it out of the result.
    AddPolyline(4, v, 7);  // another contour kind
    TEntityRecord r;
    ASSERT_TRUE(ReadEntity(r, reference));
    // Set 8 starts with the reference alone. The record is read back first, since AddPolyline
    // returns only its address.
    ASSERT_TRUE(AddToSelectionSet(8, r));
    // A row's operator comes just before its value: row 4 uses items 9 and 10, row 5 uses items 11
    // and 12.
    sheet.items = {{9, "="}, {10, "100"}};  // row 4
  }
  void Search() {
    // The operators are parsed at each search, so a test may still change the sheet after Start.
    TCompareOperators operators;
    ParseCompareOperators(operators);
    SelectByElementData(operators, 8);
  }

  FakeElementSheet sheet;
  testing::FakeBreak breaks;
  TEntityAddress reference;
};

TEST_F(ElementSearchSteps, AValueRowKeepsTheMatchingElementsOfTheReferencesKindHighlighted) {
  Start();
  Search();
  // Element 3 is 0.0003 of the value away, beyond a tolerance of about 0.0002, and element 4 is of
  // another kind. The reference stays in its own result.
  EXPECT_EQ(Members(8), (std::vector<int>{1, 2}));
  EXPECT_EQ(Members(kHighlightSelectionSet), (std::vector<int>{1, 2}));
  EXPECT_EQ(CountSelection(8), 2);
  // The matches are highlighted within a single drawing pass, not one for each element.
  EXPECT_EQ(view.begins, 1);
  EXPECT_EQ(view.ends, 1);
}

TEST_F(ElementSearchSteps, ABreakWhileTakingOutEmptiesTheSet) {
  // Row 4 stays as Start filled it and lets elements 1 and 2 through, which gives row 5 something
  // to take out.
  Start();
  sheet.items[11] = ">";  // row 5: a rise over 100.005 takes them all out
  sheet.items[12] = "100.005";
  // Set after Start, so that the set-up runs without a break.
  breaks.breaks = {kBreakStop};
  Search();
  EXPECT_EQ(Members(8), std::vector<int>{});
  // The highlight must go along with the selection, or elements would stay marked that set 8 no
  // longer holds.
  EXPECT_EQ(Members(kHighlightSelectionSet), std::vector<int>{});
}

}  // namespace
}  // namespace kv
