// Openings and junctions as the plan shows them: door leaves and their swing, the window's centre
// line, recesses, the junction face, and what the walls' port gives in outline mode and for
// library symbols and profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "display/generators/testing/generator_record.h"
#include "display/generators/testing/wall_segments.h"
#include "display/generators/wall_generators.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/walls.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "geometry/constants.h"

namespace kv {
namespace {

using testing::TWallSegment;

// The wall the openings stand in: along x from 0 to 100, 20 wide (across -10 .. 10 is -y). The
// opening names no wall until it is added to one.
TEntityRecord OpeningIn(std::int16_t kind, float back, float front, std::uint16_t hinge = 0, float depth = 0) {
  TEntityRecord o;
  SetNilAddress(o.ownerWall);
  o.type = TEntityType::wallOpen;
  o.Kind = kind;
  o.Bound = testing::StraightWallAxis(0, 100, 20);
  o.Bound.back = back;
  o.Bound.front = front;
  o.Bound.hinge = hinge;
  o.Depth = depth;
  return o;
}

// The plan box of an opening over back .. front between the across values lo and hi.
std::vector<TWallSegment> PlanBox(float lo, float hi, float back, float front) {
  return {{{lo, back, 0}, {hi, back, 0}},
          {{lo, back, 0}, {lo, front, 0}},
          {{hi, back, 0}, {hi, front, 0}},
          {{lo, front, 0}, {hi, front, 0}}};
}

// A leaf from the hinge h of the length, swung from the angle `open` by eight steps of pi / 16
// (signed) to the closed position.
void AddSwing(std::vector<TWallSegment>& golden, const TVec3& h, float length, double open, double step) {
  auto tip = [&](int i) {
    const double a = open + i * step;
    return TVec3{static_cast<float>(h.x + length * std::cos(a)), static_cast<float>(h.y + length * std::sin(a)), 0};
  };
  golden.push_back({h, tip(0)});
  for (int i = 1; i <= 8; ++i) golden.push_back({tip(i - 1), tip(i)});
}

// A generator for lines that hands its two points on, so that records routed through the
// vectoriser show in the record.
void HandOnLine(TDisplayContext& ctx, const TEntityRecord& e, std::int16_t mode, TMarkerCallback, TSegmentCallback segment,
                const TMat4& matrix) {
  segment(ctx, e.pt1, e.pt2, mode, TDrawAttributes{}, matrix);
}

TEntityRecord LineRecord(const TVec3& a, const TVec3& b) {
  TEntityRecord e;
  e.type = TEntityType::line;
  e.pt1 = a;
  e.pt2 = b;
  return e;
}

// The walls' side of the display: an outline of two lines for any opening, a symbol that is a
// line, and a triangular profile with two marked edges.
class FakeWallDisplay final : public testing::TPortFake<TWallDisplayPort> {
 public:
  bool outline = true, symbol = true, profile = true;
  TEntityAddress wallSeen{}, openingSeen{};
  std::uint16_t flagsSeen = 0;
  int given = 0;

  bool BeginWallOutline(const TEntityRecord&, std::uint16_t, TWallOutlineWalk&) override { return false; }
  bool BeginOpeningOutline(const TEntityRecord& wall, TEntityAddress opening, std::uint16_t wallFlags,
                           TWallOutlineWalk&) override {
    wallSeen = wall.addr;
    openingSeen = opening;
    flagsSeen = wallFlags;
    given = 0;
    return outline;
  }
  bool NextWallOutlineSegment(const TEntityRecord&, TWallOutlineWalk&, TEntityRecord& record) override {
    if (given == 2) return false;
    record = LineRecord({0, float(given), 0}, {5, float(given), 0});
    ++given;
    return true;
  }
  bool OpeningPlanSymbol(const TEntityRecord&, TEntityRecord& insert) override {
    insert = LineRecord({1, 2, 3}, {4, 5, 6});
    return symbol;
  }
  bool OpeningProfile(const TEntityRecord&, TEntityRecord& polygon) override {
    polygon = TEntityRecord{};
    polygon.type = TEntityType::polygon;
    polygon.npnts = 3;
    polygon.poly[0] = {0, 30, 0};
    polygon.poly[1] = {0, 70, 0};
    polygon.poly[2] = {0, 50, 100};
    polygon.isln[0] = polygon.isln[2] = true;
    return profile;
  }
};

struct WallOpenings : ::testing::Test {
  testing::FreshContext fresh;
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);

  WallOpenings() {
    ctx.curveSegs = 16;
    RegisterDrawGenerator(TEntityType::line, HandOnLine);
  }
  void Draw(const TEntityRecord& opening) {
    VectoriseWallOpening(ctx, opening, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);
  }
};

TEST_F(WallOpenings, DoorIsItsBoxALeafAndAQuarterSwing) {
  Draw(OpeningIn(1, 20, 80));
  std::vector<TWallSegment> golden = PlanBox(-10, 10, 20, 80);
  // Hinged at the minimum face's start, opening outwards (to -across) and swinging back.
  AddSwing(golden, {-10, 20, 0}, 60, Pi, -Pi / 16);
  testing::ExpectWallSegments(record, golden);
  EXPECT_EQ(record.segments.back().xformDepth, 1);
  EXPECT_EQ(ctx.xformDepth, 0);
}

TEST_F(WallOpenings, DoorHingeBitsChooseTheFaceAndTheEnd) {
  Draw(OpeningIn(1, 20, 80, 3));
  std::vector<TWallSegment> golden = PlanBox(-10, 10, 20, 80);
  AddSwing(golden, {10, 80, 0}, 60, 0, -Pi / 16);
  testing::ExpectWallSegments(record, golden);
}

TEST_F(WallOpenings, DoubleDoorHasTwoHalfLeavesMeetingInTheMiddle) {
  Draw(OpeningIn(2, 20, 80));
  std::vector<TWallSegment> golden = PlanBox(-10, 10, 20, 80);
  AddSwing(golden, {-10, 20, 0}, 30, Pi, -Pi / 16);
  AddSwing(golden, {-10, 80, 0}, 30, Pi, Pi / 16);
  testing::ExpectWallSegments(record, golden);
}

TEST_F(WallOpenings, WindowRecessesAndOtherKinds) {
  auto with = [](std::vector<TWallSegment> box, std::vector<TWallSegment> more) {
    box.insert(box.end(), more.begin(), more.end());
    return box;
  };
  const struct {
    const char* name;
    TEntityRecord opening;
    std::vector<TWallSegment> golden;
  } cases[] = {
      {"window: centre line", OpeningIn(3, 20, 80), with(PlanBox(-10, 10, 20, 80), {{{0, 20, 0}, {0, 80, 0}}})},
      {"recess on the maximum face", OpeningIn(4, 20, 80, 1, 8), PlanBox(2, 10, 20, 80)},
      {"crossed recess: one diagonal", OpeningIn(5, 20, 80, 0, 8),
       with(PlanBox(-10, -2, 20, 80), {{{-10, 20, 0}, {-2, 80, 0}}})},
      {"through the wall: both diagonals", OpeningIn(6, 20, 80, 0, 20.5f),
       with(PlanBox(-10, 10.5f, 20, 80), {{{-10, 20, 0}, {10.5f, 80, 0}}, {{10.5f, 20, 0}, {-10, 80, 0}}})},
      {"unknown kind: the box", OpeningIn(9, 20, 80), PlanBox(-10, 10, 20, 80)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    record.segments.clear();
    Draw(c.opening);
    testing::ExpectWallSegments(record, c.golden);
  }
}

TEST_F(WallOpenings, CurvedOpeningMeetsTheWallsStations) {
  TEntityRecord opening;
  opening.type = TEntityType::wallOpen;
  opening.Kind = 9;
  opening.Bound = testing::QuarterWallAxis();
  opening.Bound.back = 100;
  opening.Bound.front = 200;
  Draw(opening);
  ASSERT_EQ(record.segments.size(), 6u);
  // The minimum side's first piece ends at the station at pi / 4, as the wall's does.
  EXPECT_NEAR(record.segments[1].to.x, 130.81475f, 1e-4);
  EXPECT_NEAR(record.segments[1].to.y, 130.81475f, 1e-4);
  EXPECT_NEAR(record.segments[2].to.x, 152.02796f, 1e-4);
}

TEST_F(WallOpenings, JunctionIsTheLineOfItsSurfaceWithoutEnds) {
  TEntityRecord junction;
  junction.type = TEntityType::walljunc;
  junction.Kind = 1;
  junction.Bound = testing::StraightWallAxis(0, 100, 20);
  junction.Surf = InitAxis();
  MakeLineAxis(junction.Surf, {50, -10, 0}, {50, 10, 250});
  for (const std::int16_t projKind : {kProjectionPlan, std::int16_t{1}}) {
    record.segments.clear();
    ctx.projKind = projKind;
    VectoriseWallJunction(ctx, junction, 1, testing::RecordMarker, testing::RecordSegment, IdentityMatrix);
    std::vector<TWallSegment> golden = {{{50, -10, 0}, {50, 10, 0}}};
    if (projKind != kProjectionPlan) golden.push_back({{50, -10, 250}, {50, 10, 250}});
    testing::ExpectWallSegments(record, golden);
  }
}

struct WallOpeningOutline : WallOpenings {
  testing::TDrawingFixture drawing{1};
  TEntityRecord opening = OpeningIn(1, 20, 80);

  WallOpeningOutline() {
    RegisterDrawGenerator(TEntityType::line, HandOnLine);  // the drawing's fresh context forgot it
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = testing::StraightWallAxis(0, 100, 20);
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), drawing.layers[0]));
    EXPECT_TRUE(AddWallItem(opening, wall));
    ctx.wallFlags = kWallFlagOutlineMode;
  }
};

TEST_F(WallOpeningOutline, OutlineComesFromTheWallsWalk) {
  FakeWallDisplay walls;
  Draw(opening);
  EXPECT_EQ(AddressKey(walls.wallSeen), AddressKey(opening.ownerWall));
  EXPECT_EQ(AddressKey(walls.openingSeen), AddressKey(opening.addr));
  testing::ExpectWallSegments(record, {{{0, 0, 0}, {5, 0, 0}}, {{0, 1, 0}, {5, 1, 0}}});
}

TEST_F(WallOpeningOutline, WithoutAnOutlineThePlainFormIsDrawn) {
  Draw(opening);  // the default port has none
  EXPECT_EQ(record.segments.size(), 13u);
  record.segments.clear();
  FakeWallDisplay walls;
  walls.outline = false;
  Draw(opening);
  EXPECT_EQ(record.segments.size(), 13u);
}

TEST_F(WallOpeningOutline, UnreadableWallDrawsNothing) {
  FakeWallDisplay walls;
  SetNilAddress(opening.ownerWall);
  Draw(opening);
  EXPECT_TRUE(record.segments.empty());
}

TEST_F(WallOpenings, LibrarySymbolAndProfileReplaceTheLeaf) {
  FakeWallDisplay walls;
  ctx.wallFlags = kWallFlagOpeningSymbols;
  Draw(OpeningIn(1, 20, 80));
  // The symbol, then each marked profile edge on both faces and across the wall at its start.
  testing::ExpectWallSegments(record, {{{1, 2, 3}, {4, 5, 6}},
                                       {{-10, 30, 0}, {-10, 70, 0}},
                                       {{10, 30, 0}, {10, 70, 0}},
                                       {{-10, 30, 0}, {10, 30, 0}},
                                       {{-10, 50, 100}, {-10, 30, 0}},
                                       {{10, 50, 100}, {10, 30, 0}},
                                       {{-10, 50, 100}, {10, 50, 100}}});

  // Without a profile the leaf follows the symbol; without the switch the port is not asked.
  walls.profile = false;
  record.segments.clear();
  Draw(OpeningIn(1, 20, 80));
  EXPECT_EQ(record.segments.size(), 14u);
  ctx.wallFlags = 0;
  record.segments.clear();
  Draw(OpeningIn(1, 20, 80));
  EXPECT_EQ(record.segments.size(), 13u);
}

// Out of outline mode, in plan, a door or window is what the walls' walk gives for it alone (the
// wall's sweep draws the jambs), without the view's outline options and layer lines; in a view, or
// when the walls give no walk, it is its box with the leaf.
TEST_F(WallOpeningOutline, InPlanADoorOrWindowIsTheWalksLinesWithoutItsBox) {
  FakeWallDisplay walls;
  for (const std::int16_t kind : {std::int16_t{1}, std::int16_t{2}, std::int16_t{3}}) {
    SCOPED_TRACE(kind);
    record.segments.clear();
    opening.Kind = kind;
    ctx.projKind = kProjectionPlan;
    ctx.wallFlags = kWallFlagIteratorMask | kWallFlagWallLayers;
    Draw(opening);
    EXPECT_EQ(AddressKey(walls.openingSeen), AddressKey(opening.addr));
    EXPECT_EQ(walls.flagsSeen, 0);
    testing::ExpectWallSegments(record, {{{0, 0, 0}, {5, 0, 0}}, {{0, 1, 0}, {5, 1, 0}}});
  }
  opening.Kind = 1;
  ctx.wallFlags = 0;
  const struct {
    const char* what;
    std::int16_t projKind;
    bool outline;
  } plain[] = {{"a parallel view", 1, true}, {"no walk", kProjectionPlan, false}};
  for (const auto& c : plain) {
    SCOPED_TRACE(c.what);
    record.segments.clear();
    ctx.projKind = c.projKind;
    walls.outline = c.outline;
    Draw(opening);
    // The box's edges (in a view its tops and verticals as well), the leaf and its eight chords.
    EXPECT_EQ(record.segments.size(), c.projKind == kProjectionPlan ? 13u : 21u);
  }
}

}  // namespace
}  // namespace kv
