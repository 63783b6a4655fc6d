// The polygon and slab vertex editor (mode 1052) through the engine: picks by the view, the slab's
// top point kept over its first vertex, the refusals, edge visibility and the perspective left for
// the parallel view before a point is laid into the plane.
#include "model3d/commands/vertex_editor.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "commands2d/testing/selection_stand_in.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_dump.h"
#include "database/undo/undo_journal.h"
#include "display/ports/render.h"
#include "foundation/testing/port_fake.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"
#include "model3d/commands/transform_modes.h"
#include "model3d/testing/primitive_fixture.h"
#include "model3d/testing/slab_outline_vectoriser.h"

namespace kv {
namespace {
namespace vertex_editor_test {

using testing::ExpectNear;
using testing::F;

// A switch of the view kind takes the parallel matrix as the one in use.
class ViewKindSwitch final : public testing::TPortFake<TRenderDisplayPort> {
 public:
  void ClearImageSlots() override {}
  void DrawImageSlots() override {}
  // Keeps the view kind and the matrix in use in step, as the perspective test needs: points
  // picked after the switch go through the parallel matrix.
  void SwitchViewKind(std::int16_t kind) override {
    ViewState().SetViewKind(kind);
    TViewMatrices m;
    ViewDisplayPort().GetViewMatrices(m);
    m.effective = m.parallel;
    // Renewed together with the matrix, so that going from the view back to the model matches the
    // new view.
    InvertMatrix(m.effective, m.inverse);
    ViewDisplayPort().SetViewMatrices(m);
    switched.push_back(kind);
  }
  std::int32_t LoadOutputModule(std::string_view) override { return 0; }
  void InitOutputModule(std::int32_t) override {}
  std::uint16_t OutputOptionWord() override { return 0; }
  bool AcceptPlacement() override { return true; }
  bool ShadingAvailable() override { return false; }
  bool ShadingCommand(std::int16_t) override { return false; }
  void ReleaseOutputDriver() override {}
  std::vector<std::int16_t> switched;
};

class VertexEditTest : public testing::TPrimitiveFixture {
 protected:
  VertexEditTest() { Start(); }
  // Takes the fakes down in the reverse of the order in which Start puts them up.
  ~VertexEditTest() override {
    kinds.reset();
    outlines.reset();
  }
  // The table tests call this again for each case, so that no entity of the case before is left in
  // the drawing. The fakes are dropped before the drawing is made anew and set up after it.
  void Start() {
    kinds.reset();
    outlines.reset();
    FreshDrawing();
    outlines.emplace();
    kinds.emplace();
    RegisterTransform3DModes();
    selection = testing::TSelectionStandIn{};
    testing::RegisterSelectionStandIn(selection);
    // Aperture and pixel size together give a pick reach of 5 x 1 = 5 units, so a pick at (1, 1)
    // is close enough to the corner at the origin.
    DrawingSettings().SetShort(kPickApertureAt, 5);
    GeometryState().WorldPixelSize = 1;
  }
  // Adds an outline with its edges all visible. A slab gets its top point lift above the first
  // corner, (0, 0, 200) for the square; a plain polygon has it at zero.
  TEntityRecord Face(TEntityType type, std::vector<TVec3> corners, float lift = 200) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.npnts = static_cast<std::int16_t>(corners.size());
    for (std::size_t i = 0; i < corners.size(); ++i) {
      r.poly[i] = corners[i];
      r.isln[i] = true;
    }
    r.slab = type == TEntityType::slab3d;
    r.thick = r.slab ? AddVec(corners[0], MakeVec(0, 0, lift)) : MakeVec(0, 0, 0);
    return Add(r);
  }
  static std::vector<TVec3> Square() { return {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}; }
  // Prompts appear in the input lines as their message number in braces, so the number is enough
  // to recognise one.
  int Prompted(std::int16_t message) {
    const std::string text = "{" + std::to_string(message) + "}";
    int n = 0;
    for (const std::string& line : h().InputLines()) n += line.find(text) != std::string::npos;
    return n;
  }

  std::optional<testing::SlabOutlineVectoriser> outlines;
  std::optional<ViewKindSwitch> kinds;
  testing::TSelectionStandIn selection;
};

// Both cases pick vertex 1 with the point (1, 1). The move carries the top point along to (-20,
// -10, 200). The delete makes the old second vertex the first, so the top point goes to (100, 0,
// 200) and three vertices remain.
TEST_F(VertexEditTest, TheSlabsTopPointFollowsItsFirstVertex) {
  struct TCase {
    const char* name;
    int key;  // F2 delete, F3 move
    std::vector<TVec3> points;
    TVec3 first, thick;
    int count;
  };
  const TCase cases[] = {
      {"move", 3, {{1, 1, 0}, {-20, -10, 0}}, {-20, -10, 0}, {-20, -10, 200}, 4},
      {"delete", 2, {{1, 1, 0}}, {100, 0, 0}, {100, 0, 200}, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    const TEntityRecord s = Face(TEntityType::slab3d, Square());
    h().Command(kVertexEditMode);
    h().Key(F(c.key));
    for (const TVec3& p : c.points) h().Point(p.x, p.y);
    h().Run();
    const TEntityRecord now = Reread(s);
    EXPECT_EQ(now.npnts, c.count);
    ExpectNear(now.poly[0], c.first, "first vertex", 1e-3);
    ExpectNear(now.thick, c.thick, "top point", 1e-3);
    // The undo step must bear the label of the function that was used, 4537 for the move and 4536
    // for the delete.
    EXPECT_NE(LastUndoHint().find(c.key == 3 ? "{4537}" : "{4536}"), std::string::npos);
  }
}

TEST_F(VertexEditTest, RefusedChangesLeaveTheRecordAsItWas) {
  struct TCase {
    const char* name;
    std::vector<TVec3> corners;
    int key;
    std::vector<TVec3> points;
    std::int16_t message;  // 0 none
  };
  // Corners on a circle of radius 100, as many as an outline takes, so the insert is refused as
  // soon as an edge is picked.
  std::vector<TVec3> full;
  for (int i = 0; i < 36; ++i) {
    const double a = 2 * 3.14159265358979 * i / 36;
    full.push_back(MakeVec(static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a)), 0));
  }
  // Stands in the plane y = 0, so the plan sees it as a line.
  const std::vector<TVec3> upright = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};
  // The last two cases are refused without a message. Moving vertex 1 to (50, 150) makes its edge
  // to (100, 0) cut the side y = 100 near x = 67; deleting from a triangle would leave two
  // vertices.
  const TCase cases[] = {
      {"insert into 36 vertices", full, 1, {{100, 0.5f, 0}}, Msg(5455)},
      {"insert seen edge-on", upright, 1, {{50, 0, 0}}, Msg(2423)},
      {"move seen edge-on", upright, 3, {{100, 0, 0}}, Msg(2423)},
      {"move across the outline", Square(), 3, {{1, 1, 0}, {50, 150, 0}}, 0},
      {"delete from a triangle", {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, 2, {{1, 1, 0}}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    Face(TEntityType::polygon, c.corners);
    const std::string before = testing::DumpDrawing();
    h().Command(kVertexEditMode);
    h().Key(F(c.key));
    for (const TVec3& p : c.points) h().Point(p.x, p.y);
    h().Run();
    // Comparing dumps of the whole drawing catches a change to any field, not just to the outline.
    EXPECT_EQ(testing::DumpDifferences(before, testing::DumpDrawing()), "");
    if (c.message != 0) EXPECT_GT(Shown(c.message), 0);
    EXPECT_TRUE(h().Waiting()) << "the step is asked again";
  }
}

// Uses a polygon with four corners and a slab with three, so that both types and different counts
// go through the loop over a selection.
TEST_F(VertexEditTest, EdgesAreShownAndHiddenOneByOneOrOverASelection) {
  const TEntityRecord a = Face(TEntityType::polygon, Square());
  const TEntityRecord b = Face(TEntityType::slab3d, {{200, 0, 0}, {300, 0, 0}, {300, 100, 0}});
  h().Command(kVertexEditMode);
  h().Key(F(5));
  // One unit from the side y = 0, which is edge 1, so flag 0 alone should change.
  h().Point(50, 1);
  h().Run();
  EXPECT_FALSE(Reread(a).isln[0]);
  EXPECT_TRUE(Reread(a).isln[1]);
  EXPECT_NE(LastUndoHint().find("{4542}"), std::string::npos);
  h().Key(F(20));  // back to the menu
  selection.picks = {a.addr, b.addr};
  h().Key(F(7));
  h().Point(1, 1);
  h().Run();
  for (const TEntityRecord& r : {Reread(a), Reread(b)})
    for (int i = 0; i < r.npnts; ++i) EXPECT_FALSE(r.isln[i]);
  EXPECT_NE(LastUndoHint().find("{4611}"), std::string::npos);
  // The mode asks for another selection after a change, so the back key has to come before the
  // next menu key.
  h().Key(F(20));
  h().Key(F(6));
  h().Point(1, 1);
  h().Run();
  for (const TEntityRecord& r : {Reread(a), Reread(b)})
    for (int i = 0; i < r.npnts; ++i) EXPECT_TRUE(r.isln[i]);
  EXPECT_NE(LastUndoHint().find("{4610}"), std::string::npos);
}

// The insert leaves a perspective for the last parallel kind before the point is taken, so the new
// vertex lies under the cursor of the view it was picked in.
TEST_F(VertexEditTest, AnInsertPickedInThePerspectiveLandsUnderTheCursor) {
  const TEntityRecord p = Face(TEntityType::polygon, Square());
  TViewMatrices m;
  ViewDisplayPort().GetViewMatrices(m);
  SetIdentity(m.parallel);
  // A shift in depth alone: x and y of a pick are the same in the model, which keeps the expected
  // vertex easy to read.
  TranslateMatrix(m.parallel, 0, 0, -500);
  m.effective = MakeRotation(0, 0.7f);  // what the perspective uses: another view altogether
  ASSERT_TRUE(InvertMatrix(m.effective, m.inverse));
  ViewDisplayPort().SetViewMatrices(m);
  ViewState().SetShort(324, 1);  // the last parallel kind
  ViewState().SetViewKind(2);
  h().Command(kVertexEditMode);
  h().Key(F(1));
  // Run before any point is given, to show that the view is switched by the time the edge is asked
  // for.
  h().Run();
  EXPECT_EQ(ViewState().ViewKind(), 1);
  h().Point(50, 1);
  // Below edge 1, the side from (0, 0) to (100, 0), so the new vertex is expected at index 1.
  h().Point(50, -20);
  h().Run();
  const TEntityRecord now = Reread(p);
  ASSERT_EQ(now.npnts, 5);
  ExpectNear(now.poly[1], {50, -20, 0}, "new vertex", 1e-3);
  EXPECT_NE(LastUndoHint().find("{4535}"), std::string::npos);
  EXPECT_GT(Prompted(Msg(5414)), 0);
}

// The pick at (100, 50) lies on edge 2, from (100, 0) to (100, 100). The new vertex therefore
// takes index 2 and the old third one moves to index 3.
TEST_F(VertexEditTest, AnInsertInPlanTakesTheNewVertexIntoThePickedEdge) {
  const TEntityRecord s = Face(TEntityType::slab3d, Square());
  h().Command(kVertexEditMode);
  h().Key(F(1));
  h().Point(100, 50);
  h().Point(120, 50);
  h().Run();
  const TEntityRecord now = Reread(s);
  ASSERT_EQ(now.npnts, 5);
  ExpectNear(now.poly[2], {120, 50, 0}, "new vertex", 1e-3);
  EXPECT_TRUE(now.isln[2]);
  ExpectNear(now.poly[3], {100, 100, 0}, "the next one", 1e-3);
}

TEST_F(VertexEditTest, Mode1051LeavesAtOnce) {
  h().Run(kEmptyMode1051);
  // Frame 0 alone remains, so nothing of the mode is still open.
  EXPECT_EQ(h().Frames(), std::vector<std::int16_t>{0});
}

}  // namespace vertex_editor_test
}  // namespace
}  // namespace kv
