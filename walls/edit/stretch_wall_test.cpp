// The stretch of walls through the walls' own service: the axis end in the area moves, the openings
// follow by their corners or keep their distance from the end that stayed, an arc keeps its sweep,
// and the junctions of a corner are renewed.
#include "walls/edit/stretch_wall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands2d/change/stretch_entities.h"
#include "commands2d/testing/construction_fixture.h"
#include "database/access/entity_access.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "geometry/wall_axis.h"
#include "walls/openings/opening_parameters.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

constexpr float kStretchWallPi = 3.14159265f;

// Walls go straight into the store and the stretch runs through StretchEntities. The records that
// the helpers hand back are copies from the time of making, so after a stretch the tests read the
// drawing again through Stored.
class StretchWallTest : public testing::TConstructionFixture {
 protected:
  StretchWallTest() {
    Fresh();
    InstallWallServices();
  }

  TEntityRecord Wall(const TWallAxis& axis) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    w.Bound = axis;
    EXPECT_TRUE(AddEntity(w, CurrentEntityStyle(), h().layers[0]));
    EnsureEntityNumber(w);
    return w;
  }
  // A straight wall 20 wide from (0, 0) to (100, 0), 250 high.
  TEntityRecord StraightWall() {
    TWallAxis a = InitAxis();
    MakeLineAxis(a, MakeVec(0, 0, 0), MakeVec(100, 0, 250));
    a.width = 20;
    return Wall(a);
  }
  // An opening of the kind over back .. front on the wall's carrier.
  static TEntityRecord Opening(TEntityRecord& wall, float back, float front, std::int16_t kind = kOpeningDoor) {
    TEntityRecord o;
    InitEntityRecord(o, TEntityType::wallOpen);
    o.Kind = kind;
    // The opening starts as a copy of the wall's axis and then gets a range of its own, so both
    // measure along the same carrier and their back and front can be compared directly.
    o.Bound = wall.Bound;
    o.Bound.back = back;
    o.Bound.front = front;
    // One wall can take several openings in turn, so it is read again before each is linked and
    // written afterwards; the caller's record then keeps up with the store.
    EXPECT_TRUE(ReadEntity(wall, wall.addr));
    EXPECT_TRUE(AddWallItem(o, wall));
    UpdateEntity(wall);
    return o;
  }
  static void Stretch(TVec3 low, TVec3 high, TVec3 vector) {
    TStretchRun run;
    run.vector = vector;
    SetStretchWindow(run, low, high);
    StretchEntities(run);
  }
  static TEntityRecord Stored(const TEntityRecord& r) {
    TEntityRecord f;
    EXPECT_TRUE(ReadEntity(f, r.addr));
    return f;
  }
  // Ranges are lengths along the axis. For the straight wall, which starts at x = 0, they equal x
  // coordinates and can be read against the window.
  static void ExpectRange(const TEntityRecord& item, float back, float front, const char* what) {
    const TEntityRecord f = Stored(item);
    EXPECT_NEAR(f.Bound.back, back, 1e-3) << what;
    EXPECT_NEAR(f.Bound.front, front, 1e-3) << what;
  }
};

TEST_F(StretchWallTest, TheEndInTheWindowMovesAndTheOpeningsFollowByTheirCorners) {
  TEntityRecord wall = StraightWall();
  const TEntityRecord far = Opening(wall, 10, 30);
  const TEntityRecord inside = Opening(wall, 92, 98);
  const TEntityRecord across = Opening(wall, 80, 95);
  const std::string before = testing::DumpDrawing();
  // The window spans x 90 .. 110: it holds the wall's end at 100 and the opening corners at 92, 98
  // and 95, while the corners at 10, 30 and 80 and the start at 0 lie outside.
  Stretch(MakeVec(90, -20, 0), MakeVec(110, 20, 0), MakeVec(50, 0, 0));
  TVec3 start, end;
  GetAxisEndPoints(Stored(wall).Bound, start, end);
  EXPECT_NEAR(start.x, 0, 1e-3);
  EXPECT_NEAR(end.x, 150, 1e-3);
  EXPECT_NEAR(end.z, 250, 1e-3) << "the heights stay";
  EXPECT_NEAR(Stored(wall).Bound.width, 20, 1e-6);
  ExpectRange(far, 10, 30, "an opening near the end that stayed");
  ExpectRange(inside, 142, 148, "an opening wholly in the window");
  // The corner at 80 stays and 95 + 50 gives 145, so this opening grows from 15 to 65.
  ExpectRange(across, 80, 145, "an opening with one end in the window");
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(StretchWallTest, WithItsStartMovedAnOpeningKeepsItsDistanceFromTheEnd) {
  TEntityRecord wall = StraightWall();
  const TEntityRecord opening = Opening(wall, 10, 30);
  // The start moves across the wall: the axis turns.
  Stretch(MakeVec(-5, -5, 0), MakeVec(5, 5, 0), MakeVec(0, 30, 0));
  const TEntityRecord w = Stored(wall), o = Stored(opening);
  TVec3 start, end;
  GetAxisEndPoints(w.Bound, start, end);
  EXPECT_NEAR(start.y, 30, 1e-3);
  EXPECT_NEAR(end.x, 100, 1e-3);
  EXPECT_NEAR(end.y, 0, 1e-3);
  // The wall grows from 100 to about 104.4. The distance 100 - 10 = 90 is kept from the end, so
  // the opening's back lies about 14.4 from the moved start instead of 10.
  EXPECT_NEAR(w.Bound.front - o.Bound.back, 90, 1e-3) << "the distance from the end";
  EXPECT_NEAR(o.Bound.front - o.Bound.back, 20, 1e-3) << "the length";
  EXPECT_NEAR(o.Bound.vecx, w.Bound.vecx, 1e-6) << "on the new carrier";
  EXPECT_NEAR(o.Bound.dis, w.Bound.dis, 1e-3) << "on the new carrier";
}

TEST_F(StretchWallTest, AnOpeningTheCatalogueFixesKeepsItsLength) {
  testing::FakeCatalogue catalogue;
  catalogue.drawingText = "{5908}";
  TEntityRecord wall = StraightWall();
  const TEntityRecord fixed = Opening(wall, 80, 95, kOpeningWindow);
  // The test rests on this: an opening without the fixed field stretches to 80 .. 145 under the
  // same window and vector, as the first test shows.
  EXPECT_TRUE(ElementInfoHasField(Stored(fixed)));
  Stretch(MakeVec(90, -20, 0), MakeVec(110, 20, 0), MakeVec(50, 0, 0));
  ExpectRange(fixed, 80, 95, "a window of the catalogue");
}

TEST_F(StretchWallTest, ACurvedWallKeepsItsSweep) {
  TWallAxis a = InitAxis();
  MakeArcAxis(a, MakeVec(0, 0, 0), 100, 0, kStretchWallPi / 2);
  a.width = 20;
  a.hite = 250;
  const TEntityRecord wall = Wall(a);
  // The arc runs from (100, 0) to (0, 100) about the origin, so the window holds its second end
  // alone.
  Stretch(MakeVec(-20, 80, 0), MakeVec(20, 120, 0), MakeVec(0, 30, 0));
  const TWallAxis b = Stored(wall).Bound;
  TVec3 centre;
  float radius = 0, s = 0, e = 0;
  bool ccw = false;
  GetArcAxisParams(b, centre, radius, s, e, ccw);
  EXPECT_TRUE(ccw);
  // The chord grows from about 141.4 to 164. With the quarter turn kept, the radius goes from 100
  // to about 116 and the centre moves too.
  EXPECT_NEAR(e - s, kStretchWallPi / 2, 1e-4) << "the sweep";
  TVec3 start, end;
  GetAxisEndPoints(b, start, end);
  EXPECT_NEAR(start.x, 100, 1e-2);
  EXPECT_NEAR(start.y, 0, 1e-2);
  EXPECT_NEAR(end.x, 0, 1e-2);
  EXPECT_NEAR(end.y, 130, 1e-2);
  EXPECT_NEAR(b.hite, 250, 1e-4) << "the heights stay";
}

TEST_F(StretchWallTest, AWallWhoseEndsWouldMeetStaysAsItWas) {
  const TEntityRecord wall = StraightWall();
  const std::string before = testing::DumpDrawing();
  TStretchRun run;
  // The end at x = 100 moves by -100 onto the start at 0. The run is built here because its count
  // is read below.
  run.vector = MakeVec(-100, 0, 0);
  SetStretchWindow(run, MakeVec(90, -20, 0), MakeVec(110, 20, 0));
  StretchEntities(run);
  EXPECT_EQ(run.stretchedCount, 0);
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

TEST_F(StretchWallTest, TheJunctionsOfACornerAreRenewed) {
  TEntityRecord a = StraightWall();
  TWallAxis up = InitAxis();
  MakeLineAxis(up, MakeVec(100, 0, 0), MakeVec(100, 100, 250));
  up.width = 20;
  TEntityRecord b = Wall(up);
  ASSERT_TRUE(ReadEntity(a, a.addr));
  ASSERT_TRUE(WallServicesPort().JoinWallsAtCorner(a, b, MakeVec(100, 0, 0), 0, 0));
  ASSERT_EQ(WallItemsOf(Stored(a), TEntityType::walljunc).size(), 1u);
  // The join may shift the ends, so they are noted after it and the stretch is measured from there
  // rather than from x = 100.
  TVec3 start, aEnd, bStart, end;
  GetAxisEndPoints(Stored(a).Bound, start, aEnd);
  GetAxisEndPoints(Stored(b).Bound, bStart, end);
  // The corner moves: both walls' ends (as the join fitted them) are in the window.
  Stretch(MakeVec(80, -30, 0), MakeVec(120, 30, 0), MakeVec(30, 0, 0));
  GetAxisEndPoints(Stored(a).Bound, start, end);
  EXPECT_NEAR(end.x, aEnd.x + 30, 1e-3);
  GetAxisEndPoints(Stored(b).Bound, start, end);
  EXPECT_NEAR(start.x, bStart.x + 30, 1e-3);
  EXPECT_NEAR(end.x, 100, 1e-3) << "the far end stays";
  for (const TEntityRecord* w : {&a, &b}) {
    const std::vector<TEntityRecord> junctions = WallItemsOf(Stored(*w), TEntityType::walljunc);
    // A single junction in each wall shows that the renewal left no second one beside the old, and
    // the partner lookup shows that the halves still find each other.
    ASSERT_EQ(junctions.size(), 1u);
    TEntityRecord partner, back;
    EXPECT_TRUE(WallServicesPort().FindJunctionPartner(junctions[0], partner, back));
  }
}

}  // namespace
}  // namespace kv
