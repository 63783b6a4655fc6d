/*
 * Checks the hatch generator by its results: the segments it sends to a recording callback, or the
 * line entities and attributes it leaves in a drawing store. The first fixture fills a generator
 * state by hand and draws one family over a single entity or over a layer, creating nothing. The
 * second works at the level of stored hatches and hatch runs, with undo steps around some of them.
 * Both share one static recording, which has to be emptied before a run whose output is compared.
 * Wanted lists are compared in order, so they also fix the sequence in which lines and dashes come
 * out.
 */
#include "symbols/hatch/hatch_generate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/access/extents.h"
#include "database/records/holes.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "database/testing/undo_fixture.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "display/pipeline/vectorise.h"
#include "symbols/hatch/hatch_records.h"
#include "symbols/hatch/hatch_settings.h"
#include "symbols/symbol_services.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"

namespace kv {
namespace {

// A recorded segment in plan. The z values are dropped, so comparisons say nothing about height.
struct TSeg {
  float x1, y1, x2, y2;
};

// The callback is a plain function with no place for a caller's object, so the recording is a
// function static. It outlives each test, which is why the fixtures and Run clear it.
std::vector<TSeg>& Recorded() {
  static std::vector<TSeg> segments;
  return segments;
}

// Keeps the end points as the generator hands them over and does not apply the matrix. The tests
// pass the identity, so recorded and drawing coordinates are the same.
void Record(TDisplayContext&, const TVec3& from, const TVec3& to, std::int16_t, const TDrawAttributes&, const TMat4&) {
  Recorded().push_back({from.x, from.y, to.x, to.y});
}

::testing::AssertionResult SameSegments(const std::vector<TSeg>& got, const std::vector<TSeg>& want) {
  // The counts are compared first, because the loop below indexes both lists with one counter.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " segments, wanted " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    const TSeg &g = got[i], &w = want[i];
    // Each coordinate may differ by 1e-4. Direction counts too: (0, 0)-(7, 0) does not match (7,
    // 0)-(0, 0).
    if (std::fabs(g.x1 - w.x1) > 1e-4 || std::fabs(g.y1 - w.y1) > 1e-4 || std::fabs(g.x2 - w.x2) > 1e-4 ||
        std::fabs(g.y2 - w.y2) > 1e-4) {
      return ::testing::AssertionFailure() << "segment " << i << ": (" << g.x1 << ", " << g.y1 << ")-(" << g.x2 << ", "
                                           << g.y2 << "), wanted (" << w.x1 << ", " << w.y1 << ")-(" << w.x2 << ", "
                                           << w.y2 << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// A family: angle, origin, shift along, spacing, and dashes (negative: a gap).
THatchLine Family(float angle, float spacing, std::vector<float> dashes = {}, TVec3 origin = {}, float stagger = 0) {
  THatchLine line;
  line.angle = angle;
  line.origin = origin;
  line.offset = {stagger, spacing, 0};
  line.dashCount = static_cast<std::int16_t>(dashes.size());
  for (std::size_t i = 0; i < dashes.size(); ++i) {
    // The sign of a dash is split off: {10, -5} becomes the lengths 10 and 5 with the pens 1 and
    // 0. A zero counts as drawn.
    line.dashes[i] = std::fabs(dashes[i]);
    line.pen[i] = dashes[i] >= 0 ? 1 : 0;
  }
  return line;
}

// The hole chain is set nil at both ends, so the record starts without holes and one can be hung
// on it later.
TEntityRecord Polygon(std::vector<TVec3> points) {
  TEntityRecord r;
  r.type = TEntityType::polygon;
  r.npnts = static_cast<std::int16_t>(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) r.poly[i] = points[i];
  SetNilAddress(r.firstHole);
  SetNilAddress(r.lastHole);
  return r;
}

// The corners run counter-clockwise from the lower left when x0 < x1 and y0 < y1, all at z = 0.
TEntityRecord Rectangle(float x0, float y0, float x1, float y1) {
  return Polygon({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
}

// Draws families without creating entities. The boundary is either a record placed in the state,
// which need not be stored, or whatever the filter finds on layer 0.
class HatchGenerate : public ::testing::Test {
 protected:
  HatchGenerate() {
    Recorded().clear();
    InitEntityFilter(filter_);
    SetFilterLayer(filter_, d_.layers[0]);
    SetIdentity(identity_);
  }

  // The family drawn over one entity (draw only) with the style; the box is the entity's unless
  // given.
  std::vector<TSeg> OverEntity(const TEntityRecord& entity, const THatchLine& family, std::int16_t style = 4,
                               const TVec3* box = nullptr) {
    THatchState state = Base(family, style);
    state.useEntity = true;
    state.entity = entity;
    // The box decides which hatch lines are tried. It comes from the entity's extents, and a
    // caller's pair (minimum, then maximum) replaces it where the test wants to fix the box
    // itself.
    EntityExtents(entity, state.boxMin, state.boxMax);
    if (box != nullptr) state.boxMin = box[0], state.boxMax = box[1];
    return Run(state);
  }
  // The family over the entities of layer 0 within the box.
  std::vector<TSeg> OverLayer(const THatchLine& family, std::int16_t style, TVec3 lo, TVec3 hi) {
    THatchState state = Base(family, style);
    state.boxMin = lo;
    state.boxMax = hi;
    return Run(state);
  }
  // Header angle, scale and origin keep their defaults of 0, 1 and the zero point, so the family
  // is laid exactly as given. Only drawing is switched on; create stays false.
  static THatchState Base(const THatchLine& family, std::int16_t style) {
    THatchState state;
    state.family.line = family;
    state.style = style;
    state.draw = true;
    return state;
  }
  // Returns a copy of the recording, so a test can hold the result of one run while the next run
  // clears the list.
  std::vector<TSeg> Run(THatchState& state) {
    Recorded().clear();
    GenerateHatchFamily(filter_, state, ctx_, 1, identity_, Record, nullptr);
    return Recorded();
  }
  // Takes the record by value: the caller's own copy does not learn its address, and tests that
  // need it read the entity back from the layer's chain.
  TEntityAddress Store(TEntityRecord r) {
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), d_.layers[0]));
    return r.addr;
  }
  void StoreLine(TVec3 p, TVec3 q) {
    TEntityRecord r;
    r.type = TEntityType::line;
    r.pt1 = p;
    r.pt2 = q;
    Store(r);
  }

  testing::TDrawingFixture d_{1};
  TEntityFilter filter_;
  TDisplayContext ctx_;
  TMat4 identity_;
};

TEST_F(HatchGenerate, ASquareGetsOneLineEverySpacingTopEdgeIncluded) {
  // Lines at y = 0 .. 1000: the bottom edge lies on a line and counts nothing (the vertex rule),
  // the top edge's corners both count, so ten lines from the top down.
  std::vector<TSeg> want;
  for (int y = 1000; y >= 100; y -= 100) want.push_back({0, float(y), 1000, float(y)});
  EXPECT_TRUE(SameSegments(OverEntity(Rectangle(0, 0, 1000, 1000), Family(0, 100), 1), want));
}

TEST_F(HatchGenerate, ARotatedFamilyRunsAlongItsAngleFromTheReferenceCorner) {
  // At 90 degrees the lines run upwards; the lines of x = 0 .. 1000 step to the right of their
  // direction, so from the left edge on.
  std::vector<TSeg> got = OverEntity(Rectangle(0, 0, 1000, 500), Family(HalfPi, 250), 1);
  // The lines lie at x = 0, 250, 500 and 750. Turned by 90 degrees, the left edge plays the part
  // the top edge has at angle 0 and counts, while the right edge at 1000 drops out like the bottom
  // edge.
  ASSERT_EQ(got.size(), 4U);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x1, 250.0 * i, 1e-3);
    EXPECT_NEAR(got[i].x2, got[i].x1, 1e-3);
    EXPECT_NEAR(got[i].y1, 0, 1e-3);
    EXPECT_NEAR(got[i].y2, 500, 1e-3);
  }
}

TEST_F(HatchGenerate, APolygonWithAHoleIsHatchedOutsideTheHoleOnly) {
  TEntityRecord square = Rectangle(0, 0, 1000, 1000);
  Store(square);
  // Store worked on a copy, so the square is read back as the last entity of the layer to get its
  // address before a hole is added.
  ASSERT_TRUE(ReadEntity(square, d_.Chain(d_.layers[0]).back()));
  TEntityRecord hole = Rectangle(400, 400, 600, 600);
  hole.type = TEntityType::hole3d;
  ASSERT_TRUE(AddHoleRecord(square, hole));
  // Read once more so that the record given to the generator is the stored one, hole included.
  ASSERT_TRUE(ReadEntity(square, square.addr));
  // An origin at y = 50 puts the lines at 50, 150 .. 950, clear of the corners at 0, 400, 600 and
  // 1000, so the vertex rule plays no part here.
  const std::vector<TSeg> got = OverEntity(square, Family(0, 100, {}, {0, 50, 0}));
  std::vector<TSeg> want;
  for (int y = 950; y > 0; y -= 100) {
    // The lines at 550 and 450 cross at x = 0, 400, 600 and 1000 and give two spans each, left one
    // first. With the eight undivided lines that makes 12 segments.
    if (y > 400 && y < 600) {
      want.push_back({0, float(y), 400, float(y)});
      want.push_back({600, float(y), 1000, float(y)});
    } else {
      want.push_back({0, float(y), 1000, float(y)});
    }
  }
  EXPECT_TRUE(SameSegments(got, want));
}

TEST_F(HatchGenerate, VerticesOnAHatchLineFollowTheVertexRule) {
  // A diamond whose left and right corners lie on the line y = 0: one span between them. Its top
  // corner touches y = 100 from the positive side (two crossings at one point, a span of no
  // length), its bottom corner touches y = -100 from the other side (none).
  const TEntityRecord diamond = Polygon({{-100, 0, 0}, {0, -100, 0}, {100, 0, 0}, {0, 100, 0}});
  for (std::int16_t style : {1, 3, 4}) {
    SCOPED_TRACE(style);
    // Two crossings pair alike under these three styles, so one wanted list serves them all. The
    // span without length at y = 100 must not reach the callback.
    EXPECT_TRUE(SameSegments(OverEntity(diamond, Family(0, 100), style), {{-100, 0, 100, 0}}));
  }
}

TEST_F(HatchGenerate, ATangentCircleDrawsNothingWhereItTouches) {
  TEntityRecord circle;
  circle.type = TEntityType::circle;
  circle.Radius = 100;
  for (std::int16_t style : {1, 4}) {
    SCOPED_TRACE(style);
    // The box takes in y = 100, 0 and -100. The outer two touch the circle at one point each, and
    // the diameter is all that is left.
    EXPECT_TRUE(SameSegments(OverEntity(circle, Family(0, 100), style), {{-100, 0, 100, 0}}));
  }
}

TEST_F(HatchGenerate, DashesKeepThePhaseOfTheFamilysDashGrid) {
  // Dash 10 drawn, gap 5: the grid points lie at multiples of 15 along x.
  const struct {
    float from, to;
    std::vector<TSeg> want;
  } cases[] = {
      {0, 7, {{0, 0, 7, 0}}},                           // starts on the grid: inside the first dash
      {12, 40, {{15, 0, 25, 0}, {30, 0, 40, 0}}},       // starts in a gap: 3 skipped
      {-7, 9, {{-7, 0, -5, 0}, {0, 0, 9, 0}}},          // crosses the origin
      {3, 33, {{3, 0, 10, 0}, {15, 0, 25, 0}, {30, 0, 33, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    // The rectangle is 60 high and the spacing 100, so y = 0 is the one line inside. For the span
    // from -7 to 9, -7 lies 8 past the grid point -15: 2 of the dash remain, up to -5, then the
    // gap runs to 0 and the next dash is cut at 9.
    EXPECT_TRUE(SameSegments(OverEntity(Rectangle(c.from, -30, c.to, 30), Family(0, 100, {10, -5}), 1), c.want));
  }
}

TEST_F(HatchGenerate, StylesPairTheCrossingsOfALine) {
  const auto pos = [](int i) { return 10.0f * i; };
  const struct {
    int lines;
    std::int16_t style;
    std::vector<std::pair<int, int>> spans;
  } cases[] = {
      {6, 1, {{0, 1}, {2, 3}, {4, 5}}}, {6, 4, {{0, 1}, {2, 3}, {4, 5}}}, {5, 1, {{0, 1}, {2, 3}}},
      {6, 2, {{0, 1}, {4, 5}}},         {3, 2, {{0, 2}}},                 {2, 2, {{0, 1}}},
      {6, 3, {{0, 5}}},                 {1, 3, {}},
  };
  // The spans name crossings by index, crossing i lying at x = 10 * i. Five crossings in style 1
  // leave the last one unpaired; six in style 2 fill 0-1 and 4-5 but not the middle pair; style 3
  // joins first to last, and a single crossing gives nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lines << " crossings, style " << c.style);
    // Each case gets a layer of its own, since lines left from an earlier case would add
    // crossings. The filter is set up again because it still names the former layer.
    d_.layers[0] = d_.NewLayer("C" + std::to_string(c.lines) + "-" + std::to_string(c.style));
    InitEntityFilter(filter_);
    SetFilterLayer(filter_, d_.layers[0]);
    for (int i = 0; i < c.lines; ++i) StoreLine({pos(i), -30, 0}, {pos(i), 30, 0});
    std::vector<TSeg> want;
    for (auto [i, j] : c.spans) want.push_back({pos(i), 0, pos(j), 0});
    EXPECT_TRUE(SameSegments(OverLayer(Family(0, 100), c.style, {0, -30, 0}, {50, 30, 0}), want));
  }
}

TEST_F(HatchGenerate, AMovedBoundaryLeavesEveryDashWhereItWas) {
  // Staggered and turned: the dashes of a small square lie within the dashes of a large one on
  // the same lines; only the clipping differs.
  const THatchLine family = Family(0.3f, 7, {10, -5, 2, -3}, {1.5f, 2.5f, 0}, 3);
  const std::vector<TSeg> large = OverEntity(Rectangle(-100, -100, 400, 400), family);
  const std::vector<TSeg> small = OverEntity(Rectangle(123.4f, 55.5f, 223.4f, 155.5f), family);
  // Guards the loop below, which would pass without testing anything if the small square gave no
  // dashes.
  ASSERT_GT(small.size(), 50U);
  const double c = std::cos(0.3), s = std::sin(0.3);
  for (const TSeg& dash : small) {
    // Turns the points back by 0.3: "across" is the distance from the origin at right angles to
    // the lines, the same for all points of one hatch line, and a1 and a2 are positions along it.
    const double across = -dash.x1 * s + dash.y1 * c;
    const double a1 = dash.x1 * c + dash.y1 * s, a2 = dash.x2 * c + dash.y2 * s;
    bool inside = false;
    for (const TSeg& big : large) {
      // Dashes on other hatch lines are skipped. On the same line, a small dash has to lie within
      // one large dash, give or take 1e-3.
      if (std::fabs(-big.x1 * s + big.y1 * c - across) > 1e-3) continue;
      const double b1 = big.x1 * c + big.y1 * s, b2 = big.x2 * c + big.y2 * s;
      inside = inside || (a1 >= b1 - 1e-3 && a2 <= b2 + 1e-3);
    }
    EXPECT_TRUE(inside) << dash.x1 << ", " << dash.y1 << " - " << dash.x2 << ", " << dash.y2;
  }
}

TEST_F(HatchGenerate, EveryCrossingOfALineIsKeptHowManyThereAre) {
  // A comb of 150 teeth: 300 crossings on the line through the teeth, every tooth filled.
  std::vector<testing::TPathPoint> points{{0, -10}, {2990, -10}};
  // Tooth i fills x = 20i to 20i + 10, from tooth 149 (2980 to 2990) back to tooth 0. The outline
  // comes back along the top from right to left, dipping to y = 0 between teeth.
  for (int i = 149; i >= 0; --i) {
    points.push_back({20.0f * i + 10, 100});
    points.push_back({20.0f * i, 100});
    // Tooth 0 has no gap to its left: from (0, 100) the closing segment runs straight down to the
    // first point.
    if (i > 0) {
      points.push_back({20.0f * i, 0});
      points.push_back({20.0f * i - 10, 0});
    }
  }
  const testing::TPathChain path = testing::BuildPath(points);
  TEntityRecord comb;
  comb.type = TEntityType::polyline;
  comb.firstVertex = path.head;
  comb.lastVertex = path.tail;
  comb.pclos = true;
  comb.base = comb.hite = 0;
  // The box is set by hand. Lines lie at y = 50 plus multiples of 100, so in a box from -10 to 100
  // the line y = 50 is the only one.
  const std::vector<TSeg> got = [&] {
    THatchState state = Base(Family(0, 100, {}, {0, 50, 0}), 1);
    state.useEntity = true;
    state.entity = comb;
    state.boxMin = {0, -10, 0};
    state.boxMax = {2990, 100, 0};
    return Run(state);
  }();
  std::vector<TSeg> want;
  for (int i = 0; i < 150; ++i) want.push_back({20.0f * i, 50, 20.0f * i + 10, 50});
  EXPECT_TRUE(SameSegments(got, want));
}

TEST_F(HatchGenerate, APolylineCountsItsClosingSegmentOnlyWhenClosed) {
  // The closing segment is the left edge; an arc bulges out to the right.
  const testing::TPathChain path = testing::BuildPath({{0, 0}, {100, 0, 1}, {100, 100}, {0, 100}});
  TEntityRecord polyline;
  polyline.type = TEntityType::polyline;
  polyline.firstVertex = path.head;
  polyline.lastVertex = path.tail;
  THatchState state = Base(Family(0, 25, {}, {0, 0, 0}), 1);
  state.useEntity = true;
  state.boxMin = {0, 0, 0};
  state.boxMax = {150, 100, 0};
  state.entity = polyline;
  // Without the left edge, the lines at 25, 50 and 75 meet just the arc. One crossing each makes
  // no span.
  EXPECT_TRUE(Run(state).empty());
  state.entity.pclos = true;
  // The half circle about (100, 50) of radius 50 on the right; y = 0 and y = 100 touch it at its
  // ends, where its tangents lie on the line: the arc end rule counts neither, so those lines keep
  // a single crossing and draw nothing.
  std::vector<TSeg> want;
  for (float y : {75.0f, 50.0f, 25.0f}) {
    // Half the chord at height y. For y = 75 it is the root of 2500 - 625, about 43.3, so the span
    // ends at x = 143.3; for y = 50 it reaches 150.
    const float dx = std::sqrt(50.0f * 50.0f - (y - 50) * (y - 50));
    want.push_back({0, y, 100 + dx, y});
  }
  EXPECT_TRUE(SameSegments(Run(state), want));
}

TEST_F(HatchGenerate, AWallIsHatchedBesideItsDoorWithRevealLines) {
  // A wall along x from 0 to 1000, 200 thick about y = 0, with a door from 400 to 600.
  TWallAxis axis = InitAxis();
  axis.vecx = 0;
  axis.vecy = -1;
  axis.dis = 0;
  axis.width = 200;
  axis.back = 0;
  axis.front = 1000;
  axis.base = 0;
  axis.hite = 250;
  TEntityRecord wall;
  wall.type = TEntityType::wall;
  wall.Bound = axis;
  SetNilAddress(wall.firstItem);
  SetNilAddress(wall.lastItem);
  Store(wall);
  ASSERT_TRUE(ReadEntity(wall, d_.Chain(d_.layers[0]).back()));
  TEntityRecord door;
  door.type = TEntityType::wallOpen;
  door.Kind = 1;
  door.Bound = axis;
  door.Bound.back = 400;
  door.Bound.front = 600;
  door.Depth = 200;
  ASSERT_TRUE(AddWallItem(door, wall));
  ASSERT_TRUE(UpdateEntity(wall));
  const TVec3 box[2] = {{0, -100, 0}, {1000, 100, 0}};
  // Along the wall: the lines cross the end caps and both reveal lines.
  std::vector<TSeg> want;
  // Seven lines from 90 down to -90. The sides at 100 and -100 are no multiples of 30, so no line
  // runs along them, and each line crosses at 0, 400, 600 and 1000.
  for (float y = 90; y >= -90; y -= 30) {
    want.push_back({0, y, 400, y});
    want.push_back({600, y, 1000, y});
  }
  EXPECT_TRUE(SameSegments(OverEntity(wall, Family(0, 30), 1, box), want));
  // Across it: the lines cross both sides, except inside the opening.
  want.clear();
  // Ten lines from 50 to 950, of which 450 and 550 fall into the opening and give nothing; eight
  // spans remain.
  for (float x = 50; x < 1000; x += 100) {
    if (x < 400 || x > 600) want.push_back({x, -100, x, 100});
  }
  EXPECT_TRUE(SameSegments(OverEntity(wall, Family(HalfPi, 100, {}, {50, 0, 0}), 1, box), want));
}

TEST_F(HatchGenerate, FamiliesWithoutSpacingOrDashLengthDrawNothing) {
  const TEntityRecord square = Rectangle(0, 0, 100, 100);
  EXPECT_TRUE(OverEntity(square, Family(0, 0)).empty());
  EXPECT_TRUE(OverEntity(square, Family(0, 1e-7f)).empty());
  // All dash lengths are zero, so stepping through the pattern would not advance along the span.
  EXPECT_TRUE(OverEntity(square, Family(0, 10, {0, -0, 0})).empty());
  // A negative spacing draws only when both corners fall on one line index.
  EXPECT_TRUE(OverEntity(square, Family(0, -10)).empty());
  // This box reaches just 1 to either side of the line y = 0, a tenth of the spacing, whereas the
  // square above covers ten spacings.
  EXPECT_EQ(OverEntity(Rectangle(0, -1, 100, 1), Family(0, -10)).size(), 1U);
}

TEST_F(HatchGenerate, InsaneValuesDrawNothingAndEnd) {
  const TEntityRecord square = Rectangle(0, 0, 100, 100);
  const struct {
    const char* what;
    void (*spoil)(THatchState&);
  } cases[] = {
      {"NaN scale", [](THatchState& s) { s.headerScale = std::numeric_limits<float>::quiet_NaN(); }},
      {"infinite angle", [](THatchState& s) { s.headerAngle = std::numeric_limits<float>::infinity(); }},
      {"NaN origin", [](THatchState& s) { s.headerOrigin.x = std::numeric_limits<float>::quiet_NaN(); }},
      {"tiny spacing", [](THatchState& s) { s.family.line.offset.y = 2e-6f; }},
      {"huge box", [](THatchState& s) { s.boxMax = {3e38f, 3e38f, 0}, s.boxMin = {-3e38f, -3e38f, 0}; }},
      {"NaN dash", [](THatchState& s) { s.family.line.dashes[0] = std::numeric_limits<float>::quiet_NaN(); }},
      // Both corners on one line index too far out to count down from.
      {"far origin", [](THatchState& s) { s.headerOrigin.y = 4e37f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a state that would draw, so the one spoilt value is what keeps the
    // result empty.
    THatchState state = Base(Family(0, 10, {5, -5}), 4);
    state.useEntity = true;
    state.entity = square;
    state.boxMax = {100, 100, 0};
    // Spoiling comes last so that it overrides the box set above. The tiny spacing would mean 100
    // / 2e-6, or 50 million lines; the huge box is 6e38 high, which no longer fits a float.
    c.spoil(state);
    EXPECT_TRUE(Run(state).empty());
  }
  // Tiny dashes on a long span: refused per span, not looped over for ever.
  THatchState state = Base(Family(0, 10, {1e-6f, -1e-6f}), 4);
  state.useEntity = true;
  state.entity = Rectangle(0, 0, 1e6f, 20);
  state.boxMax = {1e6f, 20, 0};
  // A span of 1e6 with a dash and gap of 2e-6 together would hold 5e11 dashes.
  EXPECT_TRUE(Run(state).empty());
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

void NoMarker(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&, const TMat4&) {}

// Runs parallel to Recorded(): entry i is the colour of segment i, as long as RecordWithColour is
// the callback in use.
std::vector<std::int16_t>& RecordedColours() {
  static std::vector<std::int16_t> colours;
  return colours;
}

void RecordWithColour(TDisplayContext& ctx, const TVec3& from, const TVec3& to, std::int16_t mode,
                      const TDrawAttributes& attributes, const TMat4& matrix) {
  Record(ctx, from, to, mode, attributes, matrix);
  RecordedColours().push_back(attributes.color);
}

// Stored hatches and hatch runs on a drawing with undo journals.
class HatchRuns : public ::testing::Test {
 protected:
  // Layer 0 holds the boundaries and is what the filter sees. Created lines go to layer 1, so they
  // do not become boundaries of a later run.
  HatchRuns() {
    Recorded().clear();
    RecordedColours().clear();
    SetIdentity(identity_);
    InitEntityFilter(filter_);
    SetFilterLayer(filter_, u_.layers[0]);
  }

  TEntityRecord StoredSquare(float side, bool withHole) {
    TEntityRecord square = Rectangle(0, 0, side, side);
    EXPECT_TRUE(AddEntity(square, CurrentEntityStyle(), u_.layers[0]));
    if (withHole) {
      // The hole covers the middle fifth each way: for a side of 1000 it runs from 400 to 600.
      TEntityRecord hole = Rectangle(side * 0.4f, side * 0.4f, side * 0.6f, side * 0.6f);
      EXPECT_TRUE(AddHoleRecord(square, hole));
    }
    EXPECT_TRUE(ReadEntity(square, square.addr));
    return square;
  }
  // Header and families stored as the associative hatch stores them.
  static void StoreHatch(TEntityRecord& entity, const THatchHeader& header, const std::vector<THatchLine>& families) {
    TAttributeRecord attribute;
    // The header goes in first and the families follow it in pattern order, which is the order a
    // reader of the chain meets them in.
    WriteHatchHeaderAttribute(attribute, header, true);
    ASSERT_TRUE(AddAttribute(attribute, entity.attrHead, entity.attrTail));
    for (const THatchLine& family : families) {
      TAttributeRecord line;
      WriteHatchLineAttribute(line, family, true);
      ASSERT_TRUE(AddAttribute(line, entity.attrHead, entity.attrTail));
    }
    // The attribute calls worked on the chain ends in this record, so it is written back after the
    // last of them, together with the flag.
    entity.hatched = true;
    ASSERT_TRUE(UpdateEntity(entity));
  }
  // A run over the box of the 1000 square, with drawing off. The values 1 and 3 for attribute and
  // colour are there to be found again on the created lines, and the break word is the fixture's,
  // so a test can preset and read it.
  THatchRun Run(THatchFamily& family, std::int16_t style) {
    THatchRun run;
    run.attributes = CurrentEntityStyle();
    run.attributes.attr = 1;
    run.attributes.color = 3;
    run.filter = &filter_;
    run.family = &family;
    run.style = style;
    run.layer = u_.layers[1];
    run.boxMin = {0, 0, 0};
    run.boxMax = {1000, 1000, 0};
    run.breakWord = &breakWord_;
    run.draw = false;
    return run;
  }
  std::vector<TEntityRecord> Entities(TEntityAddress layer) {
    std::vector<TEntityRecord> out;
    for (TEntityAddress at : u_.Chain(layer)) {
      TEntityRecord r;
      EXPECT_TRUE(ReadEntity(r, at));
      out.push_back(r);
    }
    return out;
  }
  static int CountAttributes(const TEntityRecord& entity) {
    int n = 0;
    // The cap of 100 makes a chain that runs in a circle fail the count instead of hanging the
    // test.
    for (TEntityAddress at = entity.attrHead; !IsNilAddress(at) && n < 100; ++n) {
      TAttributeRecord a;
      if (!ReadAttribute(a, at)) break;
      at = NextAttribute(a);
    }
    return n;
  }

  testing::TUndoFixture u_{2};
  TEntityFilter filter_;
  TMat4 identity_;
  std::int16_t breakWord_ = 0;
};

TEST_F(HatchRuns, AStoredHatchIsDrawnEvenOddInItsColourFamilyAfterFamily) {
  TEntityRecord square = StoredSquare(1000, true);
  THatchHeader header;
  InitHatchHeader(header);
  header.style = 3;  // not used: an entity's hatch is drawn even-odd
  header.scale = 2;
  header.colour = 5;
  // The header's scale of 2 applies to spacing and origin alike: 50 and 25 become lines at y = 50,
  // 150 .. 950, and 100 and 50 become x = 100, 300 .. 900.
  StoreHatch(square, header, {Family(0, 50, {}, {0, 25, 0}), Family(HalfPi, 100, {}, {50, 0, 0})});
  TDisplayContext ctx;
  HatchEntity(ctx, square, 1, identity_, RecordWithColour, NoMarker);
  std::vector<TSeg> want;
  for (float y = 950; y > 0; y -= 100) {
    if (y > 400 && y < 600) {
      want.push_back({0, y, 400, y});
      want.push_back({600, y, 1000, y});
    } else {
      want.push_back({0, y, 1000, y});
    }
  }
  for (float x = 100; x < 1000; x += 200) {
    if (x > 400 && x < 600) {
      want.push_back({x, 0, x, 400});
      want.push_back({x, 600, x, 1000});
    } else {
      want.push_back({x, 0, x, 1000});
    }
  }
  EXPECT_TRUE(SameSegments(Recorded(), want));
  // Twelve horizontal and six vertical segments, each in the header's colour 5.
  EXPECT_EQ(RecordedColours(), std::vector<std::int16_t>(want.size(), 5));
  // Without a header nothing is drawn.
  Recorded().clear();
  HatchEntity(ctx, StoredSquare(100, false), 1, identity_, Record, NoMarker);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(HatchRuns, TheDisplayDrawsStoredHatchesWhileHatchesAreShown) {
  InstallSymbolServices();
  TEntityRecord square = StoredSquare(1000, false);
  THatchHeader header;
  InitHatchHeader(header);
  // With the outline off, the square's own edges stay out of the recording and it can be compared
  // with the hatch lines alone.
  header.outline = 0;
  StoreHatch(square, header, {Family(0, 100)});
  std::vector<TSeg> hatch;
  for (float y = 1000; y > 0; y -= 100) hatch.push_back({0, y, 1000, y});
  TDisplayContext ctx;
  for (std::uint8_t shown : {1, 0}) {
    SCOPED_TRACE(int(shown));
    ctx.hatching = shown;
    Recorded().clear();
    // The marker callback comes before the segment callback here, the other way round from
    // HatchEntity.
    VectoriseEntity(ctx, square, 1, NoMarker, Record, identity_, false);
    EXPECT_EQ(SameSegments(Recorded(), hatch), bool(shown));
  }
}

TEST_F(HatchRuns, AnExplodedHatchMakesJournalledLinesTheFirstCarryingTheHeader) {
  StoredSquare(1000, false);
  SetHatchPatternName("ANSI31");
  BeginUndoStep();
  THatchFamily first{Family(0, 100)}, second{Family(HalfPi, 250)};
  // Cleared by hand, so this family runs as a later one of the same pattern and writes no second
  // header.
  second.headerPending = false;
  for (THatchFamily* family : {&first, &second}) {
    THatchRun run = Run(*family, 1);
    HatchWithPatternLine(run);
    EXPECT_FALSE(family->headerPending);
  }
  EndUndoStep(Msg(3279));
  EXPECT_EQ(breakWord_, 0);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
  const std::vector<TEntityRecord> lines = Entities(u_.layers[1]);
  ASSERT_EQ(lines.size(), 14U);  // ten across, four upwards
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].type, TEntityType::line);
    EXPECT_EQ(lines[i].attr, 1);
    EXPECT_EQ(lines[i].color, 3);
    TAttributeRecord header;
    EXPECT_EQ(ReadHatchHeaderAttribute(lines[i], header), i == 0) << i;
    if (i == 0) {
      THatchHeader read;
      ReadHatchHeader(header, read);
      EXPECT_EQ(HatchHeaderName(read), "ANSI31");
      EXPECT_EQ(read.style, 1);
    }
  }
  EXPECT_NEAR(lines[0].pt1.y, 1000, 1e-4);
  // The upward lines lie at x = 0, 250, 500 and 750; the last one created is the one at 750.
  EXPECT_NEAR(lines[13].pt1.x, 750, 1e-4);
  // One undo takes every line back.
  Undo();
  // Both runs lay within one undo step, so a single undo empties the layer. The square was stored
  // before the step began and stays.
  EXPECT_TRUE(u_.Chain(u_.layers[1]).empty());
  EXPECT_EQ(u_.Chain(u_.layers[0]).size(), 1U);
}

TEST_F(HatchRuns, AFailedLineStopsTheRun) {
  StoredSquare(1000, false);
  THatchFamily family{Family(0, 100)};
  THatchRun run = Run(family, 1);
  // With no layer to go to, the first line cannot be stored, and the run reports that as 1 in the
  // break word.
  SetNilAddress(run.layer);
  HatchWithPatternLine(run);
  EXPECT_EQ(breakWord_, 1);
  EXPECT_FALSE(family.headerPending);
  // A run that starts broken makes nothing.
  breakWord_ = 2;
  // This run has a proper layer again, so it is the preset break word that keeps it from making
  // lines. The value 2 comes back unchanged.
  run = Run(family, 1);
  HatchWithPatternLine(run);
  EXPECT_EQ(breakWord_, 2);
  EXPECT_TRUE(u_.Chain(u_.layers[1]).empty());
}

TEST_F(HatchRuns, AnAssociativeHatchIsStoredOnEveryHatchableEntityReplacingItsOldOne) {
  TEntityRecord square = StoredSquare(1000, false);
  TEntityRecord line = Rectangle(0, 0, 1, 1);
  // A record of line type in the same layer: the filter yields it, but it must come out without a
  // hatch.
  line.type = TEntityType::line;
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), u_.layers[0]));
  const THatchLine dashed = Family(0.5f, 12.5f, {10, -5}, {1, 2, 0}, 3);
  // The pattern is applied twice. The second round has to replace the first, so three attributes
  // are expected, one header and two families, and not six.
  for (int pattern = 0; pattern < 2; ++pattern) {
    THatchFamily first{dashed}, second{Family(HalfPi, 7)};
    second.headerPending = false;
    for (THatchFamily* family : {&first, &second}) {
      THatchRun run = Run(*family, 4);
      run.scale = 20;  // the families are stored as the pattern gives them
      HatchWithPatternLine(run);
    }
  }
  EXPECT_EQ(breakWord_, 0);
  ASSERT_TRUE(ReadEntity(square, square.addr));
  EXPECT_TRUE(square.hatched);
  EXPECT_EQ(CountAttributes(square), 3);
  TAttributeRecord header, family;
  ASSERT_TRUE(ReadHatchHeaderAttribute(square, header));
  THatchHeader read;
  ReadHatchHeader(header, read);
  EXPECT_EQ(read.style, 4);
  EXPECT_EQ(read.scale, 20);
  ASSERT_TRUE(FindHatchLineAttribute(DrawingStore(), NextAttribute(header), family));
  THatchLine stored;
  ReadHatchLine(family, stored);
  // The spacing is stored as 12.5 and not as 250; the scale of 20 is kept in the header and
  // applied when the hatch is drawn.
  EXPECT_EQ(stored.offset.y, 12.5f);
  EXPECT_EQ(stored.dashes[0], 10);
  EXPECT_EQ(stored.pen[1], 0);
  ASSERT_TRUE(ReadEntity(line, line.addr));
  EXPECT_FALSE(line.hatched);
  EXPECT_EQ(CountAttributes(line), 0);
  EXPECT_TRUE(u_.Chain(u_.layers[1]).empty());
}

}  // namespace
}  // namespace kv
