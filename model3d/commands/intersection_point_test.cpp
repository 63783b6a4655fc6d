#include "model3d/commands/intersection_mode.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "commands2d/testing/undo_labels.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/settings_repair.h"
#include "database/objects/integrity_check.h"
#include "database/testing/symbol_fixture.h"
#include "database/undo/undo_journal.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/planes.h"
#include "geometry/testing/pixel_size.h"
#include "model3d/inputs/edge_plane_input.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/testing/primitive_fixture.h"
#include "shell/tool_windows/coord_window_state.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace intersection_point_test {

using testing::ExpectNear;
using testing::F;

constexpr float kBase = 100, kTop = 3072;

class IntersectionPointTest : public testing::TPrimitiveFixture {
 protected:
  IntersectionPointTest() { Fresh(); }
  void Fresh() {
    FreshDrawing();
    RegisterEdgePlaneInputModes();
    RegisterIntersectionPointMode();
    // Typed coordinates are taken as they stand: absolute, in drawing units of 1.
    DrawingSettings().SetReal(coord_at::kRelativeOrigin, 0);
    ViewState().SetShort(coord_at::kInputMode, 1);
    DrawingSettings().SetShort(kPickApertureAt, 10);
    double unit = 0;
    ASSERT_TRUE(ParseLength("1", unit));
    u = static_cast<float>(unit);
  }
  // Types the three coordinates of a point into the coordinate input (mode 1043).
  void Type(float x, float y, float z) {
    h().Key(' ');
    for (float c : {x, y, z}) h().Text(std::to_string(c));
  }
  TEntityRecord Line3(TVec3 a, TVec3 b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line3);
    r.pt1 = a;
    r.pt2 = b;
    return Add(r);
  }
  TEntityRecord Outline(TEntityType type, std::vector<TVec3> points) {
    TEntityRecord r;
    InitEntityRecord(r, type);
    r.npnts = static_cast<std::int16_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) r.poly[i] = points[i];
    return Add(r);
  }
  static TVec3 First(const TEdgeInputRequest& b) { return MakeVec(b.first[0], b.first[1], b.first[2]); }
  static TVec3 Second(const TEdgeInputRequest& b) { return MakeVec(b.second[0], b.second[1], b.second[2]); }
  std::vector<TVec3> Points3D() {
    std::vector<TVec3> out;
    for (const TEntityRecord& r : Stored(TEntityType::pt)) out.push_back(r.mrkpnt);
    return out;
  }

  float u = 1;
  testing::TPixelSizeScope pixel_{1.0f};
};

// ---- The line input --------------------------------------------------------------------------------

// Two typed points; coincident ones are refused and the first point is asked again.
TEST_F(IntersectionPointTest, LineOfTwoTypedPoints) {
  ViewState().SetEdgeInputMethod(0);
  TEdgeInputRequest block;
  std::int16_t result = 0;
  RequestEdgeInput(1, 624, block, result);
  ASSERT_EQ(result, kEdgeInputMode);
  h().Command(result, &block);
  Type(10, 20, 30);
  Type(10, 20, 30);
  Type(1, 2, 3);
  Type(40, 50, 60);
  h().Run();
  EXPECT_EQ(Shown(Msg(5615)), 1);
  EXPECT_EQ(block.resultKind, kEdgePlaneGiven);
  EXPECT_EQ(block.key, 0);
  EXPECT_EQ(block.restart, 1);
  EXPECT_EQ(block.rememberedStep, 2);
  ExpectNear(First(block), {1 * u, 2 * u, 3 * u}, "first", 0.01 * u);
  ExpectNear(Second(block), {40 * u, 50 * u, 60 * u}, "second", 0.01 * u);
}

// Shift+F10 hands back 349 and a start over; another function key its code, and the next request
// with the restart flag clear resumes at the step the user left, its first point kept.
TEST_F(IntersectionPointTest, KeysLeaveTheLineInputAndARequestResumes) {
  ViewState().SetEdgeInputMethod(0);
  TEdgeInputRequest block;
  std::int16_t result = 0;
  RequestEdgeInput(1, 624, block, result);
  h().Command(result, &block);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(block.resultKind, kEdgePlaneKey);
  EXPECT_EQ(block.key, kBackKey);
  EXPECT_EQ(block.restart, 1);

  h().Command(kEdgeInputMode, &block);
  Type(5, 6, 7);
  h().Key(F(9));
  h().Run();
  EXPECT_EQ(block.resultKind, kEdgePlaneKey);
  EXPECT_EQ(block.key, F(9));
  EXPECT_EQ(block.restart, 0);
  EXPECT_EQ(block.rememberedStep, 2);
  ExpectNear(First(block), {5 * u, 6 * u, 7 * u}, "kept first", 0.01 * u);

  // As a requester asks again between two runs: a request made here would aim the engine's
  // pending input at the block.
  block.restart = 0;
  h().Command(kEdgeInputMode, &block);
  Type(8, 6, 7);
  h().Run();
  EXPECT_EQ(block.resultKind, kEdgePlaneGiven);
  ExpectNear(First(block), {5 * u, 6 * u, 7 * u}, "first", 0.01 * u);
  ExpectNear(Second(block), {8 * u, 6 * u, 7 * u}, "second", 0.01 * u);
}

// F2 and F3 switch the method and go to its first step.
TEST_F(IntersectionPointTest, MethodKeysSwitchAndPickEdgesAndLines) {
  Line({0, 0, 0}, {1000, 0, 0});
  Line({0, 500, 0}, {1000, 500, 0});
  Line3({2000, 0, 50}, {2000, 1000, 250});
  // A symbol whose line lies at 1000..1100 in x once its insert is moved by (1000, 1000).
  const TEntityAddress def = testing::TSymbolFixture::Define("mark");
  TEntityRecord member;
  InitEntityRecord(member, TEntityType::line);
  member.pt1 = {0, 0, 0};
  member.pt2 = {100, 0, 0};
  testing::TSymbolFixture::AddMember(def, member);
  TEntityRecord insert = testing::TSymbolFixture::Insert("mark");
  TranslateMatrix(insert.modmat, 1000, 1000, 0);
  Add(insert);

  const struct {
    std::int16_t key;
    TVec3 pick;
    TVec3 from, to;
  } cases[] = {
      {F(2), {500, 4, 0}, {0, 0, 0}, {1000, 0, 0}},
      {F(2), {300, 497, 0}, {0, 500, 0}, {1000, 500, 0}},
      {F(2), {1050, 1003, 0}, {1000, 1000, 0}, {1100, 1000, 0}},
      {F(3), {2004, 600, 0}, {2000, 0, 50}, {2000, 1000, 250}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pick.x);
    ViewState().SetEdgeInputMethod(0);
    TEdgeInputRequest block;
    block.restart = 1;
    block.promptWord = 623;
    h().Command(kEdgeInputMode, &block);
    h().Key(c.key);
    if (c.key == F(2)) h().Point(700, 250);  // no edge within the aperture
    h().Point(c.pick.x, c.pick.y);
    h().Run();
    EXPECT_EQ(ViewState().EdgeInputMethod(), c.key == F(2) ? 1 : 2);
    EXPECT_EQ(block.resultKind, kEdgePlaneGiven);
    EXPECT_EQ(block.rememberedStep, c.key == F(2) ? 3 : 4);
    ExpectNear(First(block), c.from, "from");
    ExpectNear(Second(block), c.to, "to");
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  }
  EXPECT_EQ(Shown(Msg(5130)), 3);
  // No 3D line in the drawing: the pick is refused and asked again.
  Fresh();
  Line({0, 0, 0}, {1000, 0, 0});
  ViewState().SetEdgeInputMethod(2);
  TEdgeInputRequest block;
  block.restart = 1;
  h().Command(kEdgeInputMode, &block);
  h().Point(500, 0);
  h().Key(kBackKey);
  h().Run();
  EXPECT_EQ(Shown(Msg(5130)), 1);
  EXPECT_EQ(block.resultKind, kEdgePlaneKey);
  EXPECT_EQ(block.rememberedStep, 4);
}

// The nearest edge is measured in pixels of the view: the same pick is out of reach when a pixel
// is small.
TEST_F(IntersectionPointTest, NearestEdgeWithinTheAperture) {
  Line({0, 0, 0}, {1000, 0, 0});
  TVec3 a{}, b{};
  EXPECT_TRUE(FindNearestEdge({500, 9, 0}, a, b));
  EXPECT_FALSE(FindNearestEdge({500, 11, 0}, a, b));
  testing::TPixelSizeScope fine(0.5f);
  EXPECT_FALSE(FindNearestEdge({500, 9, 0}, a, b));
  EXPECT_TRUE(FindNearestEdge({500, 4, 0}, a, b));
}

// ---- The plane input -------------------------------------------------------------------------------

TEST_F(IntersectionPointTest, PlaneOfThreePointsRefusesCollinearOnes) {
  ViewState().SetPlaneInputMethod(0);
  TPlaneInputRequest block;
  std::int16_t result = 0;
  RequestPlaneInput(1, 622, block, result);
  ASSERT_EQ(result, kPlaneInputMode);
  h().Command(result, &block);
  Type(0, 0, 0);
  Type(1, 1, 1);
  Type(3, 3, 3);
  Type(0, 0, 5);
  Type(10, 0, 5);
  Type(0, 10, 5);
  h().Run();
  EXPECT_EQ(Shown(Msg(5614)), 1);
  EXPECT_EQ(block.resultKind, kEdgePlaneGiven);
  const TPlane want = PlaneThroughPoints({0, 0, 5 * u}, {10 * u, 0, 5 * u}, {0, 10 * u, 5 * u});
  EXPECT_NEAR(block.plane[2], want.c, 1e-3 * std::abs(want.c));
  EXPECT_NEAR(block.plane[3], want.d, 1e-3 * std::abs(want.d));
}

// The plane of a polygon face and of a slab is their outline's, for a tilted quad and a concave
// hexagon alike.
TEST_F(IntersectionPointTest, PlaneOfAPolygonOrSlab) {
  const std::vector<TVec3> outlines[] = {
      {{0, 0, 0}, {400, 0, 200}, {400, 300, 200}, {0, 300, 0}},
      {{0, 0, 10}, {600, 0, 10}, {600, 400, 10}, {400, 400, 10}, {300, 100, 10}, {200, 400, 10}},
  };
  for (const TEntityType type : {TEntityType::polygon, TEntityType::slab3d}) {
    for (const std::vector<TVec3>& o : outlines) {
      Fresh();
      Outline(type, o);
      ViewState().SetPlaneInputMethod(0);
      TPlaneInputRequest block;
      std::int16_t result = 0;
      RequestPlaneInput(1, 622, block, result);
      h().Command(result, &block);
      h().Key(type == TEntityType::polygon ? F(2) : F(3));
      h().Point(o[1].x - 3, o[1].y + 50);
      h().Run();
      ASSERT_EQ(block.resultKind, kEdgePlaneGiven);
      const TPlane want = OutlinePlane(o.data(), static_cast<int>(o.size()));
      EXPECT_NEAR(block.plane[0], want.a, 1e-4);
      EXPECT_NEAR(block.plane[1], want.b, 1e-4);
      EXPECT_NEAR(block.plane[2], want.c, 1e-4);
      EXPECT_NEAR(block.plane[3], want.d, 1e-4 * std::max(1.0f, std::abs(want.d)));
      EXPECT_EQ(ViewState().PlaneInputMethod(), type == TEntityType::polygon ? 1 : 2);
    }
  }
}

// The methods and the point's height are kept with the drawing, and the load keeps them in range.
TEST_F(IntersectionPointTest, MethodsSurviveSavingAndReopening) {
  ViewState().SetEdgeInputMethod(2);
  ViewState().SetPlaneInputMethod(1);
  ViewState().SetPointHeightMode(2);
  ASSERT_TRUE(WriteDrawingHeader());
  ASSERT_EQ(h().Reopen(), kOpenStoreOk);
  std::int16_t version = 0;
  ASSERT_TRUE(ReadDrawingHeader(version));
  EXPECT_EQ(ViewState().EdgeInputMethod(), 2);
  EXPECT_EQ(ViewState().PlaneInputMethod(), 1);
  EXPECT_EQ(ViewState().PointHeightMode(), 2);
  ViewState().SetEdgeInputMethod(7);
  ViewState().SetPlaneInputMethod(-1);
  ViewState().SetPointHeightMode(-1);
  ValidateViewState();
  EXPECT_EQ(ViewState().EdgeInputMethod(), 2);
  EXPECT_EQ(ViewState().PlaneInputMethod(), 0);
  EXPECT_EQ(ViewState().PointHeightMode(), 0);
}

// ---- The 3D point marker ---------------------------------------------------------------------------

TEST_F(IntersectionPointTest, PointMarkerHeights) {
  for (std::int16_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    Fresh();
    ViewState().SetPointHeightMode(mode == 0 ? 1 : 0);
    h().Command(kPointMarkerMode);
    h().Key(F(1 + mode));
    if (mode == 2) {
      Type(10, 20, 30);
    } else {
      h().Point(10, 20);
    }
    h().Key(kBackKey);
    h().Run();
    const std::vector<TVec3> points = Points3D();
    ASSERT_EQ(points.size(), 1u);
    const float z = mode == 0 ? kBase : mode == 1 ? kTop : 30 * u;
    const float scale = mode == 2 ? u : 1;
    ExpectNear(points[0], {10 * scale, 20 * scale, z}, "point", 0.01 * scale);
    EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kPointMarkerLabel));
    EXPECT_EQ(Shown(mode == 0 ? Msg(5304) : mode == 1 ? Msg(5305) : Msg(5202)), 1);
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    Undo();
    EXPECT_TRUE(Points3D().empty());
  }
}

// In a projected view the base and the top height are mapped into the model; typed points are not.
TEST_F(IntersectionPointTest, PointMarkerInAProjectedView) {
  for (std::int16_t mode = 0; mode < 3; ++mode) {
    SCOPED_TRACE(mode);
    Fresh();
    TurnedView(0.5f);
    ViewState().SetPointHeightMode(mode);
    h().Command(kPointMarkerMode);
    if (mode == 2) {
      Type(10, 20, 30);
    } else {
      h().Point(10, 20);
    }
    h().Key(kBackKey);
    h().Run();
    const std::vector<TVec3> points = Points3D();
    ASSERT_EQ(points.size(), 1u);
    const TVec3 want = mode == 2 ? MakeVec(10 * u, 20 * u, 30 * u)
                                 : TransformPoint(MakeVec(10, 20, mode == 0 ? kBase : kTop), Inverse());
    ExpectNear(points[0], want, "point", 0.01 * u);
  }
}

// ---- The intersection point ------------------------------------------------------------------------

// A plane through three points, then lines against it until Shift+F10: a line whose segment ends
// short of the plane meets it on its extension, a parallel one gives 5616 and nothing. Each point
// is an undo step of its own that Undo takes away.
TEST_F(IntersectionPointTest, LinesAgainstAPlane) {
  ViewState().SetPlaneInputMethod(0);
  ViewState().SetEdgeInputMethod(0);
  Line({5000, 5000, 0}, {5100, 5000, 0});  // an entity the user keeps, an undo step before
  h().Command(kIntersectionPointMode);
  h().Key(F(1));
  Type(0, 0, 50);
  Type(10, 0, 50);
  Type(0, 10, 50);
  Type(1, 1, 0);  // ends short of z 50
  Type(1, 1, 10);
  Type(0, 0, 10);  // parallel to the plane
  Type(5, 5, 10);
  Type(2, 3, 100);
  Type(2, 3, 60);
  h().Keys({kBackKey, kBackKey, kBackKey});
  h().Run();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(Shown(kNoIntersectionMessage), 1);
  std::vector<TVec3> points = Points3D();
  ASSERT_EQ(points.size(), 2u);
  ExpectNear(points[0], {1 * u, 1 * u, 50 * u}, "on the extension", 0.01 * u);
  ExpectNear(points[1], {2 * u, 3 * u, 50 * u}, "second line", 0.01 * u);
  EXPECT_EQ(testing::LastUndoLabel(), testing::UndoLabelOf(kIntersectionPointLabel));
  Undo();
  points = Points3D();
  ASSERT_EQ(points.size(), 1u);
  ExpectNear(points[0], {1 * u, 1 * u, 50 * u}, "the first point stays", 0.01 * u);
  Undo();
  EXPECT_TRUE(Points3D().empty());
  EXPECT_EQ(Stored(TEntityType::line).size(), 1u) << "the line drawn before stays";
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

// Two lines cross in plan at z 0; the first line stays for further second lines; parallel lines
// give 5616. In a projected view the point is mapped into the model.
TEST_F(IntersectionPointTest, TwoLinesCrossInPlan) {
  for (const bool projected : {false, true}) {
    SCOPED_TRACE(projected);
    Fresh();
    if (projected) TurnedView(0.5f);
    ViewState().SetEdgeInputMethod(0);
    h().Command(kIntersectionPointMode);
    h().Key(F(2));
    Type(0, 0, 10);
    Type(100, 0, 20);
    Type(50, -50, 5);
    Type(50, 50, 7);
    Type(0, 10, 0);  // parallel to the first line
    Type(100, 10, 0);
    Type(20, -5, 0);
    Type(20, 5, 0);
    h().Keys({kBackKey, kBackKey, kBackKey});
    h().Run();
    EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
    EXPECT_EQ(Shown(kNoIntersectionMessage), 1);
    const std::vector<TVec3> points = Points3D();
    ASSERT_EQ(points.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const TVec3 plan = MakeVec((i == 0 ? 50 : 20) * u, 0, 0);
      ExpectNear(points[i], projected ? TransformPoint(plan, Inverse()) : plan, "crossing", 0.01 * u);
    }
    Undo();
    EXPECT_EQ(Points3D().size(), 1u);
  }
}

}  // namespace intersection_point_test
}  // namespace
}  // namespace kv
