// The wall generator's segments in world coordinates, piece by piece: the sides broken at openings,
// recesses and base-level roof cuts, the corners and caps of the junction pass, the chords a curved
// wall shares with its openings, the reference line, the view's verticals and tops, and outline
// mode through the walls' port.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "display/generators/basic_generators.h"
#include "display/generators/testing/generator_record.h"
#include "display/generators/wall_generators.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/symbols.h"
#include "display/ports/walls.h"
#include "foundation/testing/port_fake.h"
#include "geometry/junction_box.h"
#include "geometry/matrices.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace wallgen_test {

// One drawn segment in world coordinates with its line type.
struct TWorldSegment {
  float x1, y1, z1, x2, y2, z2;
  std::int16_t lineType;
};

std::vector<TWorldSegment> WorldSegments(const testing::TGeneratorRecord& record) {
  std::vector<TWorldSegment> out;
  for (const auto& s : record.segments) {
    const TVec3 a = TransformPoint(s.from, s.matrix), b = TransformPoint(s.to, s.matrix);
    out.push_back({a.x, a.y, a.z, b.x, b.y, b.z, s.attributes.linetype});
  }
  return out;
}

// The segments drawn in one colour: the wall's own apart from its openings' and
// junctions' (their own colours).
std::vector<TWorldSegment> InColour(const testing::TGeneratorRecord& record, std::int16_t colour) {
  testing::TGeneratorRecord part;
  for (const auto& s : record.segments) {
    if (s.attributes.color == colour) part.segments.push_back(s);
  }
  return WorldSegments(part);
}

std::string Dump(const std::vector<TWorldSegment>& segments) {
  std::string text;
  char line[160];
  for (const auto& s : segments) {
    std::snprintf(line, sizeof line, "      {%.4f, %.4f, %.4f, %.4f, %.4f, %.4f, %d},\n", s.x1, s.y1, s.z1, s.x2, s.y2,
                  s.z2, s.lineType);
    text += line;
  }
  return text;
}

bool Near(float a, float b) { return std::fabs(double{a} - b) <= 1e-4 * std::max(1.0, std::fabs(double{b})); }

void ExpectSegments(const std::vector<TWorldSegment>& got, const std::vector<TWorldSegment>& want) {
  bool same = got.size() == want.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) {
    const auto& g = got[i];
    const auto& w = want[i];
    same = Near(g.x1, w.x1) && Near(g.y1, w.y1) && Near(g.z1, w.z1) && Near(g.x2, w.x2) && Near(g.y2, w.y2) &&
           Near(g.z2, w.z2) && g.lineType == w.lineType;
  }
  EXPECT_TRUE(same) << "drawn:\n" << Dump(got);
}

// A straight wall along x from (0, 0) to (400, 0), 30 thick, 0 .. 250 high: across runs to -y, so
// its minimum side lies at y = 15 and its maximum side at y = -15.
constexpr std::int16_t kItemColour = 5;

struct WallGenerators : ::testing::Test {
  testing::TDrawingFixture drawing{1};
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);
  TMat4 identity{};

  WallGenerators() {
    SetIdentity(identity);
    RegisterBasicGenerators();
    RegisterWallGenerators();
    ctx.pixelSize = 0.01f;
    ctx.curveSegs = 24;
  }

  TEntityRecord Wall(const TWallAxis& axis) {
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = axis;
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), drawing.layers[0]));
    return wall;
  }
  TEntityRecord StraightWall() {
    TWallAxis axis = InitAxis();
    MakeLineAxis(axis, {0, 0, 0}, {400, 0, 250});
    axis.width = 30;
    return Wall(axis);
  }
  TEntityRecord Item(TEntityRecord& wall, TEntityType type, std::int16_t kind, float back, float front,
                     std::uint16_t hinge = 0, float depth = -1) {
    TEntityRecord item;
    item.type = type;
    item.Kind = kind;
    item.Bound = wall.Bound;
    item.Bound.back = back;
    item.Bound.front = front;
    item.Bound.hinge = hinge;
    item.Depth = depth < 0 ? wall.Bound.width : depth;
    item.color = kItemColour;
    EXPECT_TRUE(AddWallItem(item, wall));
    EXPECT_TRUE(StoreEntity(wall, false, false, true));
    return item;
  }
  std::vector<TWorldSegment> Draw(const TEntityRecord& wall) {
    record.segments.clear();
    VectoriseWall(ctx, wall, 1, testing::RecordMarker, testing::RecordSegment, identity);
    return WorldSegments(record);
  }
  std::vector<TWorldSegment> DrawOwn(const TEntityRecord& wall) {
    Draw(wall);
    return InColour(record, wall.color);
  }
};

TEST_F(WallGenerators, APlanDoorBreaksBothSidesWithItsJambsLeafAndSwing) {
  TEntityRecord wall = StraightWall();
  Item(wall, TEntityType::wallOpen, 1, 100, 190);
  ExpectSegments(DrawOwn(wall), {
      {0, 15, 0, 0, -15, 0, 1},  // the caps the junction pass leaves
      {400, 15, 0, 400, -15, 0, 1},
      {0, 15, 0, 100, 15, 0, 1},  // both sides up to the door
      {0, -15, 0, 100, -15, 0, 1},
      {100, 15, 0, 100, -15, 0, 1},  // its jambs
      {190, 15, 0, 190, -15, 0, 1},
      {190, 15, 0, 400, 15, 0, 1},  // both sides after it
      {190, -15, 0, 400, -15, 0, 1},
  });
  // The door itself: its box, the leaf standing from the hinge out of the minimum face, 8 chords
  // back to the closed tip.
  const auto door = InColour(record, kItemColour);
  ASSERT_EQ(door.size(), 4u + 1 + 8);
  ExpectSegments({door[4]}, {{100, 15, 0, 100, 105, 0, 0}});
  for (int k = 1; k <= 8; ++k) {
    const double a = M_PI / 2 - k * M_PI / 16;
    const float x = float(100 + 90 * std::cos(a)), y = float(15 + 90 * std::sin(a));
    EXPECT_TRUE(Near(door[4 + k].x2, x) && Near(door[4 + k].y2, y)) << k << ": " << Dump({door[4 + k]});
  }
}

TEST_F(WallGenerators, ARecessNotchesOnlyTheSideItsHingeNames) {
  for (std::uint16_t hinge : {0, 1}) {
    SCOPED_TRACE(hinge);
    TEntityRecord wall = StraightWall();
    Item(wall, TEntityType::wallOpen, 4, 100, 190, hinge, 10);
    // The notched side: y = 15 - 10 for the minimum side, -15 + 10 for the maximum one.
    const float face = hinge ? -15 : 15, notch = hinge ? -5 : 5;
    ExpectSegments(DrawOwn(wall), {
        {0, 15, 0, 0, -15, 0, 1},
        {400, 15, 0, 400, -15, 0, 1},
        {0, face, 0, 100, face, 0, 1},
        {100, hinge ? notch : face, 0, 100, hinge ? face : notch, 0, 1},
        {100, notch, 0, 190, notch, 0, 1},
        {190, hinge ? notch : face, 0, 190, hinge ? face : notch, 0, 1},
        {hinge ? 0.f : 190.f, 15, 0, 400, 15, 0, 1},
        {hinge ? 190.f : 0.f, -15, 0, 400, -15, 0, 1},
    });
  }
}

TEST_F(WallGenerators, ABaseLevelRoofCutDrawsItsStretchDottedJambsIncluded) {
  TEntityRecord wall = StraightWall();
  TEntityRecord cut;
  cut.type = TEntityType::wallRoof;
  cut.Bound = wall.Bound;
  cut.Bound.back = 50;
  cut.Bound.front = 250;
  cut.plane1 = 0, cut.plane2 = 0, cut.plane3 = 1, cut.plane4 = 0;  // z = 0, the wall's base
  ASSERT_TRUE(AddWallItem(cut, wall));
  ASSERT_TRUE(StoreEntity(wall, false, false, true));
  Item(wall, TEntityType::wallOpen, 3, 100, 190);
  ExpectSegments(DrawOwn(wall), {
      {0, 15, 0, 0, -15, 0, 1},
      {400, 15, 0, 400, -15, 0, 1},
      {0, 15, 0, 50, 15, 0, 1},
      {0, -15, 0, 50, -15, 0, 1},
      {50, 15, 0, 100, 15, 0, 2},
      {50, -15, 0, 100, -15, 0, 2},
      {100, 15, 0, 100, -15, 0, 2},
      {190, 15, 0, 190, -15, 0, 2},
      {190, 15, 0, 250, 15, 0, 2},
      {250, 15, 0, 400, 15, 0, 1},
      {190, -15, 0, 250, -15, 0, 2},
      {250, -15, 0, 400, -15, 0, 1},
  });
}

TEST_F(WallGenerators, EachJunctionKindDrawsItsCornerAndTheCapsThePassLeaves) {
  // A junction over the first 20 of the wall, at its start, on its minimum side; its surface runs
  // across the wall at x = 0.
  const TWorldSegment endCap{400, 15, 0, 400, -15, 0, 1}, startCap{0, 15, 0, 0, -15, 0, 1};
  const TWorldSegment minSideFrom20{20, 15, 0, 400, 15, 0, 1}, maxSide{0, -15, 0, 400, -15, 0, 1};
  const TWorldSegment mitreMin{20, 15, 0, 20, 15, 250, 1}, mitreMax{0, -15, 0, 0, -15, 250, 1};
  const std::vector<TWorldSegment> golden[] = {
      {mitreMin, mitreMax, endCap, minSideFrom20, maxSide},  // 1: both corners, no start cap
      {{10, 15, 0, 0, 30, 0, 1}, {0, -30, 0, 10, -15, 0, 1}, endCap, {0, 15, 0, 400, 15, 0, 1}, maxSide},  // 2
      {mitreMin, mitreMax, endCap, minSideFrom20, maxSide},  // 3: as 1
      {startCap, endCap, minSideFrom20, maxSide},            // 4: the side opens where the tee lands
      {mitreMin, endCap, minSideFrom20, maxSide},            // 5: the one corner
      {mitreMin, endCap, minSideFrom20, maxSide},            // 6
  };
  for (std::int16_t kind = 1; kind <= 6; ++kind) {
    SCOPED_TRACE(kind);
    TEntityRecord wall = StraightWall();
    TEntityRecord junction;
    junction.type = TEntityType::walljunc;
    junction.Kind = kind;
    junction.Bound = wall.Bound;
    junction.Bound.back = 0;
    junction.Bound.front = 20;
    junction.Bound.hinge = 0;
    junction.color = kItemColour;
    junction.Surf = wall.Bound;
    MakeLineAxis(junction.Surf, {0, 30, 0}, {0, -30, 250});
    ASSERT_TRUE(AddWallItem(junction, wall));
    ASSERT_TRUE(StoreEntity(wall, false, false, true));
    ExpectSegments(DrawOwn(wall), golden[kind - 1]);
  }
}

TEST_F(WallGenerators, ACurvedWallAndItsOpeningShareTheChordStations) {
  TWallAxis axis = InitAxis();
  MakeArcAxis(axis, {0, 0, 0}, 500, 0, 1.5f);
  axis.width = 30;
  axis.hite = 250;
  TEntityRecord wall = Wall(axis);
  // A window over two of the 24 stations a turn (one every 130.9 along at radius 500).
  const TEntityRecord window = Item(wall, TEntityType::wallOpen, 3, 150, 420);
  std::set<std::pair<long, long>> wallVertices;
  for (const auto& s : Draw(wall)) {
    wallVertices.insert({std::lround(s.x1 * 100), std::lround(s.y1 * 100)});
    wallVertices.insert({std::lround(s.x2 * 100), std::lround(s.y2 * 100)});
  }
  record.segments.clear();
  VectoriseWallOpening(ctx, window, 1, testing::RecordMarker, testing::RecordSegment, identity);
  // The window's points on the faces (radius 485 and 515 less the chords' sag; its centre line
  // lies between) are all corners of the wall's own side polygons.
  int onFaces = 0;
  for (const auto& s : WorldSegments(record)) {
    for (const auto& [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
      const double r = std::hypot(double{x}, double{y});
      if (!((r > 480 && r < 486) || (r > 510 && r < 516))) continue;
      ++onFaces;
      EXPECT_TRUE(wallVertices.count({std::lround(x * 100), std::lround(y * 100)})) << x << ", " << y;
    }
  }
  EXPECT_GE(onFaces, 8);  // both ends and two stations on each face
}

TEST_F(WallGenerators, TheReferenceLineRunsPastAHighlightedWallsEnds) {
  TEntityRecord wall = StraightWall();
  wall.ExCenter = 5;
  ctx.highlight = 1;
  auto got = Draw(wall);
  ASSERT_FALSE(got.empty());
  ExpectSegments({got.back()}, {{-125.984f, 5, 0, 462.992f, 5, 0, 1}});
  ctx.highlight = 0;
  ctx.probeFlag = 1;
  got = Draw(wall);
  ASSERT_FALSE(got.empty());
  ExpectSegments({got.back()}, {{0, 5, 0, 400, 5, 0, 1}});
}

TEST_F(WallGenerators, AParallelViewShowsTheVerticalsAndTops) {
  TEntityRecord wall = StraightWall();
  Item(wall, TEntityType::wallOpen, 1, 100, 190);
  ctx.projKind = 1;
  const auto got = DrawOwn(wall);
  // The start cap's verticals at both corners and the tops of both sides, beside the door too.
  const auto drawn = [&](TWorldSegment want) {
    for (const auto& g : got) {
      const bool forward = Near(g.x1, want.x1) && Near(g.y1, want.y1) && Near(g.z1, want.z1) &&
                           Near(g.x2, want.x2) && Near(g.y2, want.y2) && Near(g.z2, want.z2);
      const bool backward = Near(g.x1, want.x2) && Near(g.y1, want.y2) && Near(g.z1, want.z2) &&
                            Near(g.x2, want.x1) && Near(g.y2, want.y1) && Near(g.z2, want.z1);
      if (forward || backward) return true;
    }
    return false;
  };
  for (const TWorldSegment& want : std::vector<TWorldSegment>{{0, 15, 0, 0, 15, 250, 1},
                                                              {0, -15, 0, 0, -15, 250, 1},
                                                              {400, 15, 0, 400, 15, 250, 1},
                                                              {0, 15, 250, 0, -15, 250, 1},
                                                              {0, 15, 250, 400, 15, 250, 1},
                                                              {0, -15, 250, 400, -15, 250, 1}}) {
    EXPECT_TRUE(drawn(want)) << Dump({want}) << "drawn:\n" << Dump(got);
  }
}

// The walls' outline walk as the port gives it: two lines, then the end.
class TFakeWallOutline final : public testing::TPortFake<TWallDisplayPort> {
 public:
  bool answers = true;
  int begun = 0;
  bool BeginWallOutline(const TEntityRecord&, std::uint16_t, TWallOutlineWalk& walk) override {
    ++begun;
    walk.bytes[0] = 0;
    return answers;
  }
  bool BeginOpeningOutline(const TEntityRecord&, TEntityAddress, std::uint16_t, TWallOutlineWalk&) override {
    return false;
  }
  bool NextWallOutlineSegment(const TEntityRecord&, TWallOutlineWalk& walk, TEntityRecord& record) override {
    if (walk.bytes[0] >= 2) return false;
    record = TEntityRecord{};
    record.type = TEntityType::line;
    record.pt1 = {0, float(walk.bytes[0]), 0};
    record.pt2 = {7, float(walk.bytes[0]), 0};
    ++walk.bytes[0];
    return true;
  }
  bool OpeningPlanSymbol(const TEntityRecord&, TEntityRecord&) override { return false; }
  bool OpeningProfile(const TEntityRecord&, TEntityRecord&) override { return false; }
};

class TCountingHatch final : public testing::TPortFake<THatchPort> {
 public:
  int hatched = 0;
  std::size_t segmentsBefore = 0;
  bool ReadHatchHeader(const TEntityRecord&, bool& outlineVisible) override {
    outlineVisible = true;
    return true;
  }
  void HatchEntity(TDisplayContext& ctx, const TEntityRecord&, std::int16_t, TMarkerCallback, TSegmentCallback,
                   const TMat4&, bool) override {
    ++hatched;
    segmentsBefore = testing::RecordOf(ctx).segments.size();
  }
};

TEST_F(WallGenerators, OutlineModeDrawsThePortsWalkOrThePlainFormWithoutOne) {
  TFakeWallOutline outline;
  TEntityRecord wall = StraightWall();
  ctx.wallFlags = kWallFlagOutlineMode;
  ExpectSegments(Draw(wall), {{0, 0, 0, 7, 0, 0, 0}, {0, 1, 0, 7, 1, 0, 0}});
  outline.answers = false;
  const auto plain = Draw(wall);
  ctx.wallFlags = 0;
  ExpectSegments(plain, Draw(wall));
  EXPECT_EQ(outline.begun, 2);
}

TEST_F(WallGenerators, AHatchedWallInOutlineModeIsHatchedOnceBeforeItsOutline) {
  TFakeWallOutline outline;
  TCountingHatch hatch;
  TEntityRecord wall = StraightWall();
  wall.hatched = true;
  ctx.hatching = 1;
  ctx.wallFlags = kWallFlagOutlineMode;
  VectoriseEntity(ctx, wall, 1, testing::RecordMarker, testing::RecordSegment, identity, false);
  EXPECT_EQ(hatch.hatched, 1);
  EXPECT_EQ(hatch.segmentsBefore, 0u);
  EXPECT_EQ(record.segments.size(), 2u);
}

}  // namespace wallgen_test
}  // namespace kv
