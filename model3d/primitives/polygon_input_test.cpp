#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "geometry/matrices.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/testing/primitive_fixture.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace polygon_input_test {

using testing::ExpectNear;
using testing::F;

constexpr float kBase = 100, kTop = 3072;
constexpr std::int16_t kShiftF10 = kBackKey;
constexpr std::int16_t kCtrlC = 3;

class PolygonInputTest : public testing::TPrimitiveFixture {
 protected:
  void Start(std::int16_t kind) {
    ViewState().SetPlaneKind(kind);
    ViewState().SetPlaneHeightMode(0);
    h().Command(kPolygonInputMode);
  }
  // The polygons and slabs in the drawing.
  std::vector<TEntityRecord> Faces() {
    std::vector<TEntityRecord> out;
    for (const TEntityRecord& r : Entities())
      if (r.type == TEntityType::polygon || r.type == TEntityType::slab3d) out.push_back(r);
    return out;
  }
  int EmptyFaces() {
    int n = 0;
    for (const TEntityRecord& r : Faces()) n += r.npnts == 0;
    return n;
  }
  bool UndoLabelled() {
    return LastUndoHint().find("{" + std::to_string(kPolygonInputLabel) + "}") != std::string::npos;
  }
};

TEST_F(PolygonInputTest, ClosedOnTheFirstPointAsTheThirdGivesTwoVertices) {
  Start(1);
  Points({{0, 0, 0}, {1000, 0, 0}, {0, 0, 0}});
  h().Run();
  EXPECT_TRUE(InfoShown(Msg(5338)));
  const std::vector<TEntityRecord> faces = Faces();
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].npnts, 2);
  ExpectNear(faces[0].poly[1], {1000, 0, kBase}, "second vertex");
  EXPECT_TRUE(faces[0].isln[0] && faces[0].isln[1]);
  EXPECT_TRUE(UndoLabelled());
  // The command waits for the next polygon without a carrier in the drawing.
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kPolygonInputMode, 3}));
  EXPECT_EQ(EmptyFaces(), 0);
}

TEST_F(PolygonInputTest, RepeatedPointsAndCrossingEdgesAreRefused) {
  Start(1);
  Points({{0, 0, 0}, {0, 0, 0}});  // the second on the first
  h().Run();
  EXPECT_EQ(Shown(Msg(5042)), 1);
  Points({{1000, 0, 0}, {1000, 1000, 0}});
  Points({{500, -500, 0}});  // its edge from point 3 crosses edge 1-2
  h().Run();
  EXPECT_EQ(Shown(Msg(5039)), 1);
  Points({{0, 0, 0}});  // point 1 again as the fourth
  h().Run();
  EXPECT_EQ(Shown(Msg(5042)), 2);
  ASSERT_EQ(Faces().size(), 1u);
  EXPECT_EQ(Faces()[0].npnts, 3);
  // The carrier shows the open outline: its closing edge hidden.
  EXPECT_TRUE(Faces()[0].isln[0]);
  EXPECT_FALSE(Faces()[0].isln[2]);
  Points({{0, 1000, 0}});  // touching nothing but its neighbour edge
  h().Key(kShiftF10);
  h().Run();
  const std::vector<TEntityRecord> faces = Faces();
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].npnts, 4);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(faces[0].isln[i]) << i;
  EXPECT_TRUE(UndoLabelled());
}

TEST_F(PolygonInputTest, TheThirtySixthPointClosesByItself) {
  Start(1);
  for (int i = 0; i < 36; ++i) {
    const double a = 2 * std::numbers::pi * i / 36;
    h().Point(static_cast<float>(1000 * std::cos(a)), static_cast<float>(1000 * std::sin(a)));
  }
  h().Run();
  EXPECT_TRUE(InfoShown(Msg(5043)));
  ASSERT_EQ(Faces().size(), 1u);
  EXPECT_EQ(Faces()[0].npnts, 36);
  EXPECT_TRUE(Faces()[0].isln[35]);
}

TEST_F(PolygonInputTest, ShiftF10ClosesThreePointsAndEachPolygonIsOneUndoStep) {
  Start(1);
  Points({{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}});
  h().Key(kShiftF10);
  Points({{2000, 0, 0}, {3000, 0, 0}, {2000, 1000, 0}});
  h().Key(kShiftF10);
  h().Run();
  ASSERT_EQ(Faces().size(), 2u);
  EXPECT_TRUE(Faces()[0].last);
  EXPECT_TRUE(UndoLabelled());
  EXPECT_TRUE(InfoShown(Msg(5742)));
  Undo();
  ASSERT_EQ(Faces().size(), 1u);
  ExpectNear(Faces()[0].poly[0], {0, 0, kBase}, "the first polygon stays");
}

TEST_F(PolygonInputTest, AProjectedViewMapsVerticesAndThickness) {
  TurnedView(0.5f);
  ViewState().SetSolidHeightMode(3);
  Start(2);
  const TVec3 picks[3] = {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}};
  for (const TVec3& p : picks) h().Point(p.x, p.y);
  h().Key(kShiftF10);
  h().Run();
  const std::vector<TEntityRecord> faces = Faces();
  ASSERT_EQ(faces.size(), 1u);
  const TEntityRecord& r = faces[0];
  EXPECT_EQ(r.type, TEntityType::slab3d);
  EXPECT_TRUE(r.slab);
  for (int i = 0; i < 3; ++i)
    ExpectNear(r.poly[i], TransformPoint(MakeVec(picks[i].x, picks[i].y, kBase), Inverse()), "vertex", 1e-4 * 3072);
  ExpectNear(r.thick, TransformPoint(MakeVec(0, 0, kTop), Inverse()), "thick", 1e-4 * 3072);
}

TEST_F(PolygonInputTest, SlabHeightModes) {
  const struct {
    std::int16_t mode;
    float thickness, z, thickZ;
  } cases[] = {{1, -40, kBase, kBase - 40}, {2, 25, kTop, kTop + 25}, {3, 999, kBase, kTop}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    FreshDrawing();
    ViewState().SetSolidHeightMode(c.mode);
    ViewState().SetSolidThickness(c.thickness);
    Start(2);
    Points({{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}});
    h().Key(kShiftF10);
    h().Run();
    ASSERT_EQ(Faces().size(), 1u);
    EXPECT_NEAR(Faces()[0].poly[2].z, c.z, 1e-3);
    EXPECT_NEAR(Faces()[0].thick.z, c.thickZ, 1e-3);
  }
}

// Backing out and cancelling take the unfinished polygon away.
TEST_F(PolygonInputTest, LeavingAndCancellingLeaveNoCarrier) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    FreshDrawing();
    Start(1);
    Points({{0, 0, 0}, {1000, 0, 0}});
    h().Run();
    ASSERT_EQ(Faces().size(), 1u);
    if (cancel) {
      h().Key(kCtrlC);
    } else {
      h().Key(F(18));  // Shift+F8 discards the two points, Shift+F10 then leaves
      h().Key(kShiftF10);
    }
    h().Run();
    EXPECT_TRUE(Faces().empty());
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }
}

// On a layer that may not be edited no carrier can be stored: each refusal is reported, and a
// polygon closed by its third point, whose own store is refused, ends the command.
TEST_F(PolygonInputTest, ARefusedCarrierIsReportedAndARefusedFinishEndsTheCommand) {
  TLayerRecord layer;
  ASSERT_TRUE(ReadLayer(DrawingSettings().CurrentLayer(), layer));
  ASSERT_TRUE(ClaimLayer(layer));
  Start(1);
  Points({{0, 0, 0}, {1000, 0, 0}});
  h().Run();
  EXPECT_GE(Shown(Msg(5041)), 2);
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0, kPolygonInputMode, 3}));
  h().Point(0, 0);
  h().Run();
  EXPECT_TRUE(Faces().empty());
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(PolygonInputTest, TheHeightKeysAndThePrompt) {
  ViewState().SetWorkHeight1(400);
  Start(1);
  h().Key(F(2));
  h().Point(0, 0);
  h().Run();
  EXPECT_EQ(ViewState().PlaneHeightMode(), 1);
  EXPECT_TRUE(InfoShown(Msg(5592)));
  ASSERT_EQ(Faces().size(), 1u);
  EXPECT_NEAR(Faces()[0].poly[0].z, 400, 1e-3);
  // The prompt numbers the point asked for and names the face.
  ASSERT_FALSE(h().InputLines().empty());
  EXPECT_EQ(h().InputLines().back(), "{5047}2{5050}{5089}{5291}");
}

}  // namespace polygon_input_test
}  // namespace
}  // namespace kv
