// The 3D stretch through the engine: the vector, the three fence kinds (the polygon through the
// real fence input 1058) and what a run does to points, polygons, walls and their openings.
#include "model3d/commands/stretch_3d.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_dump.h"
#include "database/testing/fake_ports.h"
#include "database/undo/undo_journal.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fake_ports.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"
#include "geometry/wall_axis.h"
#include "model3d/commands/transform_modes.h"
#include "model3d/inputs/polygon_fence.h"
#include "model3d/testing/primitive_fixture.h"

namespace kv {
namespace {
namespace stretch_3d_test {

using testing::ExpectNear;
using testing::F;

constexpr std::int16_t S(int n) { return F(10 + n); }

class Stretch3DTest : public testing::TPrimitiveFixture {
 protected:
  Stretch3DTest() { Start(); }

  void Start() {
    FreshDrawing();
    RegisterTransform3DModes();
    RegisterPolygonFenceMode();
    CloseAllLayerGroups();
    GeometryState().WorldPixelSize = 1;
  }

  TEntityRecord Line3(TVec3 a, TVec3 b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line3);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r);
  }
  TEntityRecord Slab(std::initializer_list<TVec3> points, float thickness) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::slab3d);
    int i = 0;
    for (const TVec3& p : points) {
      r.poly[i] = p;
      r.isln[i] = true;
      ++i;
    }
    r.npnts = static_cast<std::int16_t>(i);
    r.slab = 1;
    r.thick = AddVec(r.poly[0], MakeVec(0, 0, thickness));
    return Add(r);
  }
  TEntityRecord Wall(TVec3 from, TVec3 to, float top) {
    TEntityRecord w;
    InitEntityRecord(w, TEntityType::wall);
    MakeLineAxis(w.Bound, from, to);
    SetAxisWidth(w.Bound, 20);
    SetAxisTop(w.Bound, top);
    return Add(w);
  }
  void AddOpening(TEntityRecord& wall, float start, float end, float sill, float head) {
    TEntityRecord o;
    InitEntityRecord(o, TEntityType::wallOpen);
    o.Bound = wall.Bound;
    SetAxisStart(o.Bound, start);
    SetAxisEnd(o.Bound, end);
    SetAxisBottom(o.Bound, sill);
    SetAxisTop(o.Bound, head);
    wall = Reread(wall);
    ASSERT_TRUE(AddWallItem(o, wall));
    ASSERT_TRUE(UpdateEntity(wall));
  }
  TEntityRecord Opening(const TEntityRecord& wall) {
    std::vector<TEntityRecord> items = WallItemsOf(Reread(wall), TEntityType::wallOpen);
    EXPECT_EQ(items.size(), 1u);
    return items.empty() ? TEntityRecord{} : items.front();
  }
  // A front elevation of kind 1: the screen's x is the model's x, its y the model's z.
  void FrontView() {
    TurnedView(0);
    TViewMatrices m;
    ViewDisplayPort().GetViewMatrices(m);
    m.effective = TMat4{{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}};
    m.parallel = m.effective;
    ASSERT_TRUE(InvertMatrix(m.effective, m.inverse));
    ViewDisplayPort().SetViewMatrices(m);
  }
  void Kind(std::int16_t kind) { ViewState().SetStretchFenceKind(kind); }
  std::string LastInfo() { return h().InfoTexts().empty() ? "" : h().InfoTexts().back(); }
};

TEST_F(Stretch3DTest, FencesMovePointsInsideThemOnly) {
  struct TCase {
    const char* name;
    std::int16_t kind;
    std::vector<TVec3> fence;  // after the vector (10, 0)
    bool firstMoves, secondMoves;
  };
  // The first line starts at (100, 100), the second at (101.5, 100): one world pixel apart and a half.
  const TCase cases[] = {
      {"pick box on the first", 0, {{100.2f, 100.2f, 0}}, true, false},
      {"pick box between", 0, {{100.75f, 100, 0}}, true, true},
      {"window over both", 1, {{90, 90, 0}, {110, 110, 0}}, true, true},
      {"window touching the first on its edge", 1, {{100, 90, 0}, {110, 110, 0}}, false, true},
      {"polygon fence", 2, {{95, 95, 0}, {101, 95, 0}, {101, 105, 0}, {95, 105, 0}}, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    const TEntityRecord a = Line3({100, 100, 0}, {0, 0, 0});
    const TEntityRecord b = Line3({101.5f, 100, 5}, {0, 50, 0});
    Kind(c.kind);
    h().Command(kStretch3DMode);
    Points({{0, 0, 0}, {10, 0, 0}});
    for (const TVec3& p : c.fence) h().Point(p.x, p.y);
    if (c.kind == 2) h().Key(S(10));  // closes the fence
    h().Run();
    EXPECT_NEAR(Reread(a).pt1.x, c.firstMoves ? 110 : 100, 1e-4);
    EXPECT_NEAR(Reread(b).pt1.x, c.secondMoves ? 111.5 : 101.5, 1e-4);
    EXPECT_NEAR(Reread(a).pt2.x, 0, 1e-6) << "the far end stays";
    EXPECT_NE(LastUndoHint().find("{3276}"), std::string::npos);
  }
}

TEST_F(Stretch3DTest, ATwoPointFenceEnclosesNothingAndTheNextFenceStartsEmpty) {
  const TEntityRecord a = Line3({100, 100, 0}, {0, 0, 0});
  Kind(2);
  h().Command(kStretch3DMode);
  Points({{0, 0, 0}, {10, 0, 0}});
  // The third point repeats the first: the fence closes on two points.
  Points({{90, 90, 0}, {110, 110, 0}, {90, 90, 0}});
  h().Run();
  EXPECT_NEAR(Reread(a).pt1.x, 100, 1e-6);
  EXPECT_EQ(LastInfo(), "0{5149}");
  // A real fence after it starts from no points.
  Points({{95, 95, 0}, {105, 95, 0}, {105, 105, 0}, {95, 105, 0}});
  h().Key(S(10));
  h().Run();
  EXPECT_NEAR(Reread(a).pt1.x, 110, 1e-4);
  EXPECT_EQ(LastInfo().rfind("{5589}", 0), 0u) << LastInfo();
}

// The fence keys: F6 switches the all-layers switch (5251 on, 5252 off), F9 reverses the vector
// (5457), F3 chooses the window, which the view state keeps for the next use.
TEST_F(Stretch3DTest, TheFenceKeysSwitchLayersReverseTheVectorAndKeepTheKind) {
  const TEntityRecord a = Line3({100, 100, 0}, {0, 0, 0});
  const bool allLayers = DrawingSettings().CommandsOnAllLayers();
  Kind(0);
  h().Command(kStretch3DMode);
  Points({{0, 0, 0}, {10, 0, 0}});
  h().Key(F(6));
  h().Key(F(9));
  h().Key(F(3));
  Points({{90, 90, 0}, {110, 110, 0}});
  h().Run();
  EXPECT_NE(DrawingSettings().CommandsOnAllLayers(), allLayers);
  EXPECT_GT(Shown(allLayers ? Msg(5252) : Msg(5251)), 0);
  EXPECT_GT(Shown(Msg(5457)), 0);
  EXPECT_NEAR(Reread(a).pt1.x, 90, 1e-4);
  ExpectNear(DrawingSettings().Last3DVector(), {-10, 0, 0}, "last vector");
  EXPECT_EQ(ViewState().StretchFenceKind(), 1);
}

// A window over the top corners of a wall in a front elevation raises its top only; a window over
// an opening's corners moves the opening along its wall and up, and stores the wall with it.
TEST_F(Stretch3DTest, WallsChangeTheirHeightsAndOpeningsSlideAlong) {
  FrontView();
  TEntityRecord wall = Wall({0, 0, 0}, {100, 0, 0}, 300);
  AddOpening(wall, 40, 60, 100, 200);
  Kind(1);
  h().Command(kStretch3DMode);
  Points({{0, 0, 0}, {0, 50, 0}});  // up the screen: up in the model
  Points({{-10, 290, 0}, {110, 310, 0}});
  h().Run();
  TEntityRecord w = Reread(wall);
  EXPECT_NEAR(w.Bound.hite, 350, 1e-3);
  EXPECT_NEAR(w.Bound.base, 0, 1e-3);
  EXPECT_NEAR(GetAxisLength(w.Bound), 100, 1e-3);
  EXPECT_NEAR(w.Bound.width, 20, 1e-3);
  TEntityRecord o = Opening(wall);
  EXPECT_NEAR(o.Bound.base, 100, 1e-3) << "the opening lay outside";
  // Now only the opening's corners.
  h().Key(F(8));
  Points({{0, 0, 0}, {5, 10, 0}});
  const std::size_t drawsBefore = DrawCalls().size();
  Points({{35, 90, 0}, {65, 210, 0}});
  h().Run();
  w = Reread(wall);
  o = Opening(wall);
  EXPECT_NEAR(w.Bound.hite, 350, 1e-3);
  EXPECT_NEAR(o.Bound.front - o.Bound.back, 20, 1e-3);
  EXPECT_NEAR(o.Bound.base, 110, 1e-3);
  EXPECT_NEAR(o.Bound.hite, 210, 1e-3);
  EXPECT_NEAR(AxisLocalToWorld(o.Bound, AxisNormalisedToLocal(o.Bound, 0, -1, 0)).x, 45, 1e-3);
  EXPECT_NEAR(o.Bound.width, w.Bound.width, 1e-6);
  bool wallDrawn = false;
  for (std::size_t i = drawsBefore; i < DrawCalls().size(); ++i) wallDrawn |= DrawCalls()[i].rfind("draw 32", 0) == 0;
  EXPECT_TRUE(wallDrawn);
  EXPECT_EQ(LastInfo().rfind("{5589}", 0), 0u) << LastInfo();
}

// Solids move whole only when they lie wholly in the window (as the window test of the engine,
// here a stand-in, judges them); the window is handed over in view coordinates.
TEST_F(Stretch3DTest, ASolidHalfInsideStaysAndWhollyInsideMoves) {
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole" : "half");
    Start();
    testing::FakeEntityWindows windows;
    TEntityRecord c;
    InitEntityRecord(c, TEntityType::cylin3d);
    c.modmat = MakeTranslation(100, 100, 0);
    c.rad = 10;
    c.cylLen = 20;
    c.bang = 0;
    c.eang = 6.2831853f;
    c.division = 24;
    c = Add(c);
    if (whole) windows.inside[testing::FakeEntityWindows::Key(c.addr)] = true;
    Kind(1);
    h().Command(kStretch3DMode);
    Points({{0, 0, 0}, {10, 0, 0}});
    if (whole) {
      Points({{80, 80, 0}, {120, 120, 0}});
    } else {
      Points({{100, 80, 0}, {120, 120, 0}});
    }
    h().Run();
    EXPECT_NEAR(TransformPoint(MakeVec(0, 0, 0), Reread(c).modmat).x, whole ? 110 : 100, 1e-3);
    ASSERT_FALSE(windows.boxes.empty());
    EXPECT_NEAR(windows.boxes.back().first.x, whole ? 80 : 100, 1e-4);
    EXPECT_NEAR(windows.boxes.back().first.y, 80, 1e-4);
    EXPECT_EQ(windows.calls.front().find("crossing"), std::string::npos) << "inside only";
  }
}

// Shift+F2 makes the vector vertical, Shift+F1 types its height.
TEST_F(Stretch3DTest, AVerticalVectorWithATypedHeight) {
  const TEntityRecord a = Line3({100, 100, 7}, {0, 0, 0});
  Kind(0);
  h().Command(kStretch3DMode);
  h().Key(S(2));
  h().Key(S(1));
  h().Text("2");
  h().Point(100, 100);
  h().Run();
  EXPECT_GT(Shown(Msg(5591)), 0);
  const TVec3 d = DrawingSettings().Last3DVector();
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.y, 0);
  EXPECT_GT(d.z, 0);
  ExpectNear(Reread(a).pt1, {100, 100, 7 + d.z}, "moved", 1e-4);
}

// In a projected view the vector runs along the screen: points move parallel to it.
TEST_F(Stretch3DTest, AScreenVectorInAParallelViewMovesAlongTheScreen) {
  TurnedView(3.14159265f / 2);
  const TEntityRecord a = Line3({3, 5, 2}, {1000, 1000, 0});
  const TVec3 onScreen = TransformPoint(MakeVec(3, 5, 2), ViewMatrix());
  Kind(0);
  h().Command(kStretch3DMode);
  Points({{0, 0, 0}, {100, 0, 0}});
  h().Point(onScreen.x, onScreen.y);
  h().Run();
  const TVec3 now = TransformPoint(Reread(a).pt1, ViewMatrix());
  ExpectNear(now, AddVec(onScreen, MakeVec(100, 0, 0)), "on the screen", 1e-2);
  EXPECT_NE(Reread(a).pt1.y, 5.0f) << "not along the drawing's x";
}

// A slab whose corner is pulled up no longer lies in a plane: counted and reported with 6398.
// The run is one undo step, and a break keeps what the walk did before it.
TEST_F(Stretch3DTest, WarpedSlabsAreReportedEachRunUndoesInOneStepAndABreakKeepsTheDone) {
  const TEntityRecord s = Slab({{0, 0, 0}, {100, 0, 0}, {80, 100, 0}, {0, 100, 0}}, 20);
  std::vector<TEntityRecord> lines;
  for (int i = 0; i < 4; ++i) lines.push_back(Line3({500.0f + i, 500, 0}, {0, 0, 0}));
  const std::string before = testing::DumpDrawing();
  FrontView();
  Kind(1);
  h().Command(kStretch3DMode);
  Points({{0, 0, 0}, {0, 30, 0}});
  // Seen from the front: the corner at x 100 alone.
  Points({{90, -5, 0}, {110, 5, 0}});
  h().Run();
  EXPECT_GT(Shown(Msg(6398)), 0);
  EXPECT_NEAR(Reread(s).poly[1].z, 30, 1e-4);
  EXPECT_NEAR(Reread(s).poly[0].z, 0, 1e-4);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
  // A break after the second entity of the walk: the slab and the first line stay changed.
  testing::FakeBreak breaks;
  breaks.breaks = {kBreakNone, 1};
  Points({{-10, -5, 0}, {600, 5, 0}});
  h().Run();
  int moved = 0;
  for (const TEntityRecord& l : lines) moved += Reread(l).pt1.z == 30;
  EXPECT_EQ(moved, 1);
  EXPECT_NEAR(Reread(s).poly[0].z, 30, 1e-4);
  Undo();
  EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
}

}  // namespace stretch_3d_test
}  // namespace
}  // namespace kv
