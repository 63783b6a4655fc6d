// The probe generators of the wall family: box corners and top-edge stations in the axis'
// coordinates, narrowed openings, junction surfaces, a wall's items, and the lines and recess
// items of wall dimensions.
#include <gtest/gtest.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/records/wall_dim_subs.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/vectorise.h"
#include "display/probe/probe_generators.h"
#include "display/probe/testing/probe_record.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/testing/geometry_printers.h"
#include "geometry/wall_axis.h"

namespace kv {
namespace {

using ::testing::ElementsAreArray;
using testing::VecNear;

// Checks the wall probes by building small records on a simple straight axis, sending them through
// ProbeEntity and comparing the recorded world points with coordinates worked out by hand.
// WallProbes owns the context and the record that the callback fills; WallDimensionProbes adds a
// fake layout that serves line distances and chain records from memory. NearAll compares in order
// and by count, so a missing, extra or reordered point fails.
auto NearAll(const std::vector<TVec3>& points) {
  std::vector<::testing::Matcher<TVec3>> matchers;
  for (const TVec3& p : points) matchers.push_back(VecNear(p, 1e-3f));
  return ElementsAreArray(matchers);
}

// A straight axis along +y with its normal +x: a local point (across, along, z) lies at
// (across, along, z). Width 2, from 0 to 10, 0 to 3 high.
TWallAxis AlongY(float back = 0, float front = 10, float base = 0, float hite = 3) {
  TWallAxis axis = InitAxis();
  axis.vecx = 1;
  axis.vecy = 0;
  axis.dis = 0;
  axis.width = 2;
  axis.back = back;
  axis.front = front;
  axis.base = base;
  axis.hite = hite;
  return axis;
}

// Bound and Surf get the same axis, so one helper serves the probes that read either. The nil
// links leave the record without items or owner until a test adds them.
TEntityRecord WallFamily(TEntityType type, const TWallAxis& axis) {
  TEntityRecord e;
  e.type = type;
  e.Bound = axis;
  e.Surf = axis;
  SetNilAddress(e.firstItem);
  SetNilAddress(e.lastItem);
  SetNilAddress(e.ownerWall);
  return e;
}

struct WallProbes : ::testing::Test {
  testing::FreshContext fresh;
  testing::TDrawingFixture d{1};
  testing::TProbeRecord record;
  TDisplayContext ctx;

  WallProbes() {
    RegisterProbeGenerators();
    // RecordProbePoint casts targetData back to a TProbeRecord, so it must point at this member
    // before the first probe.
    ctx.targetData = &record;
    // Keeps the top-edge stations out of the results unless a case asks for them.
    ctx.drawContents = 0;
  }
  std::vector<TVec3> Probe(const TEntityRecord& e) {
    // Emptied in place, so targetData stays valid and points from an earlier call do not mix in.
    record = {};
    ProbeEntity(ctx, e, 1, testing::RecordProbePoint, IdentityMatrix);
    for (const auto& p : record.points) EXPECT_GE(p.xformDepth, 1);
    return record.World();
  }
};

TEST_F(WallProbes, BoxesReportTheirCornersInAxisCoordinates) {
  // The depth of 0.5 has no effect on this first case, which keeps the full width of 2; only kind
  // 4 narrows the box.
  TEntityRecord opening = WallFamily(TEntityType::wallOpen, AlongY(2, 4, 0.5f, 2.5f));
  opening.Depth = 0.5f;
  TEntityRecord facing = opening;
  facing.Kind = 4;
  // Differs from the case before in the hinge bit alone, so the box moves from -1 .. -0.5 to 0.5
  // .. 1 across.
  TEntityRecord otherFace = facing;
  otherFace.Bound.hinge = 1;
  TEntityRecord junction = WallFamily(TEntityType::walljunc, AlongY());
  TEntityRecord through = junction;
  through.Kind = 4;
  struct TCase {
    const char* what;
    TEntityRecord entity;
    std::vector<TVec3> points;
  } const cases[] = {
      {"an opening's box", opening,
       {{-1, 2, 0.5f}, {1, 2, 0.5f}, {-1, 4, 0.5f}, {1, 4, 0.5f}, {-1, 2, 2.5f}, {1, 2, 2.5f}, {-1, 4, 2.5f},
        {1, 4, 2.5f}}},
      {"an opening of kind 4 lies as deep as it is against the face at dis - width / 2", facing,
       {{-1, 2, 0.5f}, {-0.5f, 2, 0.5f}, {-1, 4, 0.5f}, {-0.5f, 4, 0.5f}, {-1, 2, 2.5f}, {-0.5f, 2, 2.5f},
        {-1, 4, 2.5f}, {-0.5f, 4, 2.5f}}},
      {"with bit 0 of the flags against the other face", otherFace,
       {{0.5f, 2, 0.5f}, {1, 2, 0.5f}, {0.5f, 4, 0.5f}, {1, 4, 0.5f}, {0.5f, 2, 2.5f}, {1, 2, 2.5f}, {0.5f, 4, 2.5f},
        {1, 4, 2.5f}}},
      {"a roof cut's box", WallFamily(TEntityType::wallRoof, AlongY()),
       {{-1, 0, 0}, {1, 0, 0}, {-1, 10, 0}, {1, 10, 0}, {-1, 0, 3}, {1, 0, 3}, {-1, 10, 3}, {1, 10, 3}}},
      {"a junction's surface", junction, {{0, 0, 0}, {0, 10, 0}, {0, 0, 3}, {0, 10, 3}}},
      {"the through wall of a T also its axis", through,
       {{0, 0, 0}, {0, 10, 0}, {0, 0, 3}, {0, 10, 3}, {0, 5, 0}, {0, 5, 3}}},
  };
  for (const auto& c : cases) EXPECT_THAT(Probe(c.entity), NearAll(c.points)) << c.what;
}

TEST_F(WallProbes, WallsReportTopEdgeStationsCentresAndCorners) {
  TWallAxis arc = AlongY();
  arc.curved = 1;
  // On a curved axis these two are the centre, and the last case expects them back as (50, 60) at
  // heights 0 and 3.
  arc.vecx = 50;
  arc.vecy = 60;
  arc.dis = 20;
  struct TCase {
    const char* what;
    TWallAxis axis;
    std::uint8_t drawContents, markPoints, markCentres;
    std::int16_t curveSegs;
    std::vector<TVec3> points;
  } const cases[] = {
      {"the top edges at curveSegs + 1 stations", AlongY(), 1, 0, 0, 2,
       {{-1, 0, 3}, {1, 0, 3}, {-1, 5, 3}, {1, 5, 3}, {-1, 10, 3}, {1, 10, 3}}},
      {"no stations for a count of 1", AlongY(), 1, 0, 0, 1, {}},
      {"the corners and end middles", AlongY(), 0, 0, 1, 0,
       {{-1, 0, 0}, {1, 0, 0}, {-1, 10, 0}, {1, 10, 0}, {0, 0, 0}, {0, 10, 0}, {-1, 0, 3}, {1, 0, 3}, {-1, 10, 3},
        {1, 10, 3}}},
      {"a straight wall has no centre", AlongY(), 0, 1, 0, 0, {}},
      {"an arc wall's centre at both heights", arc, 0, 1, 0, 0, {{50, 60, 0}, {50, 60, 3}}},
  };
  for (const auto& c : cases) {
    // The context is shared by all cases, so each one sets all four switches and inherits nothing
    // from the one before.
    ctx.drawContents = c.drawContents;
    ctx.markPoints = c.markPoints;
    ctx.markCentres = c.markCentres;
    ctx.curveSegs = c.curveSegs;
    EXPECT_THAT(Probe(WallFamily(TEntityType::wall, c.axis)), NearAll(c.points)) << c.what;
  }
}

TEST_F(WallProbes, AWallProbesItsOpeningsAndJunctions) {
  TEntityRecord wall = WallFamily(TEntityType::wall, AlongY());
  // The wall goes into the drawing first, since its items are then linked to it.
  ASSERT_TRUE(AddEntity(wall, CurrentEntityStyle(), d.layers[0]));
  for (const TEntityType type : {TEntityType::wallOpen, TEntityType::walljunc, TEntityType::wallRoof}) {
    TEntityRecord item = WallFamily(type, AlongY(2, 4));
    ASSERT_TRUE(AddWallItem(item, wall));
  }
  // Eight box corners from the opening and four surface points from the junction; the wall itself
  // adds none, as no stations or marks are asked for.
  EXPECT_EQ(Probe(wall).size(), 8u + 4u);  // the roof link is no item of the probe
}

struct WallDimensionProbes : WallProbes {
  testing::TFakeWallDimLayout layout;

  // Gives each record number its own address in block 1, 32 apart: record 2 lies at 64.
  static TEntityAddress At(int n) { return TEntityAddress{1, static_cast<std::int16_t>(32 * n)}; }
  // Puts chain record n into the fake layout. A next of 0 becomes a nil link, which marks the
  // chain's last record, and `more` runs last so it can set the remaining fields.
  void Item(int n, int next, std::int16_t kind, std::int16_t flags, float edgeB, float edgeA,
            const std::function<void(TWallDimItem&)>& more = nullptr) {
    TWallDimItem item;
    item.next = next ? At(next) : NilAddress();
    item.kind = kind;
    item.flags = flags;
    item.edgeB = edgeB;
    item.edgeA = edgeA;
    if (more) more(item);
    layout.items[AddressKey(At(n))] = item;
  }
  // The side line of the dimensioned face lies at x = 1.
  static TEntityRecord Dimension(std::int16_t inner, std::int16_t parts, std::int16_t outer) {
    TEntityRecord e = WallFamily(TEntityType::wallDim, AlongY());
    e.InnerType = inner;
    e.PartsType = parts;
    e.OuterType = outer;
    // A positive x lets every line of an arc through; the arc test changes it to bring the filter
    // into play.
    e.Normal = {1, 0, 0};
    // The chain starts at record 1 even when a test has not made one; the fake then fails the read
    // and the walk ends without items.
    PartsChainHead(e) = At(1);
    return e;
  }
};

TEST_F(WallDimensionProbes, LinesAndRecessItemsButNeverTheChainsLastRecord) {
  // Counted from the side line at x = 1, the inner line comes to 6 and the outer to 10. The parts
  // line is switched off by type 0, so its 7 must not show up.
  layout.distances = {5, 7, 9};
  // Its ends at 2 and 4 lie on x = 1, and the offset of 3 moves them out to x = 4.
  Item(1, 2, 4, 1, 2, 4, [](TWallDimItem& i) {
    i.widthFlags = 1;
    i.markOffset = 3;
  });
  Item(2, 3, 4, 0, 0, 1, [](TWallDimItem& i) { i.widthFlags = 1; });  // flag word 0: skipped
  Item(3, 4, 2, 1, 0, 1, [](TWallDimItem& i) { i.widthFlags = 1; });  // an opening: no recess item
  // Only the depth flag is set, so no width points appear. From the end at 8 the start goes back
  // by the wall width to 6, the depth ends at 6.5, and the shift of 2 gives 8 and 8.5.
  Item(4, 5, 5, 1, 6, 8, [](TWallDimItem& i) {
    i.recessFlags = 1;
    i.recessDepth = 0.5f;
    i.recessTextX = 2;
  });
  // It would pass as a recess item by kind and flags; only its nil next keeps its points out.
  Item(5, 0, 4, 1, 0, 1, [](TWallDimItem& i) { i.widthFlags = 1; });  // the last record
  EXPECT_THAT(Probe(Dimension(1, 0, 2)),
              NearAll({{6, 0, 0}, {6, 10, 0}, {10, 0, 0}, {10, 10, 0},  // the inner and the outer line
                       {4, 2, 0}, {4, 4, 0},                            // item 1's own width, moved off the face
                       {1, 8, 0}, {1, 8.5f, 0}}));                      // item 4's recess depth, shifted along
}

TEST_F(WallDimensionProbes, LinesInsideAnArcAxisAreLeftOutUnlessTheyLieOutwards) {
  layout.distances = {5, 0, 12};
  TEntityRecord e = Dimension(1, 0, 1);
  e.Bound.curved = 1;
  e.Bound.vecx = e.Bound.vecy = 0;
  e.Bound.dis = 10;
  e.Normal.x = -1;
  // Against a dis of 10 the line at 5 stays and the one at 12 is dropped, which leaves the two
  // ends of one line.
  EXPECT_EQ(Probe(e).size(), 2u);
  e.Normal.x = 1;
  EXPECT_EQ(Probe(e).size(), 4u);
}

TEST_F(WallDimensionProbes, APartsChainThatComesRoundAgainEnds) {
  const auto recess = [](TWallDimItem& i) { i.widthFlags = 1; };
  // Records 1 and 2 point at each other, so no nil link ever ends the walk. Each visit reports two
  // points.
  Item(1, 2, 4, 1, 2, 4, recess);
  Item(2, 1, 4, 1, 6, 8, recess);
  const std::size_t points = Probe(Dimension(0, 0, 0)).size();
  // One round gives 4 points, so more than 4 shows that the walk did go round again.
  EXPECT_GT(points, 4u);
  // The dimension has no lines, so two points for each permitted step is the most it can report.
  EXPECT_LE(points, 2u * static_cast<std::size_t>(StoreWalkLimit(DrawingStore())));
}

}  // namespace
}  // namespace kv
