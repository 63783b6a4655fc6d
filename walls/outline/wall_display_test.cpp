// Walls on the screen: four walls joined at their corners, with a door and two windows, repaint to
// a golden picture through the walls' draw generator, and a click on a side picks its wall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/wall_items.h"
#include "display/pipeline/device_mapping.h"
#include "display/testing/device_image.h"
#include "display/pipeline/redraw.h"
#include "engine/feedback/object_snap.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "display/testing/display_harness.h"
#include "walls/core/wall_joins.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

std::string Picture() { return testing::DevicePicture(kWidth, kHeight); }

// With and without the display list: a repaint through the list gives the same picture.
struct WallDisplay : ::testing::TestWithParam<bool> {
  testing::TDisplayHarness h{kWidth, kHeight, 2, GetParam()};
  std::vector<TEntityRecord> walls;

  // A wall 4 wide and 30 high from one plan point to the other, stored on the first layer.
  TEntityRecord AddWall(const TVec3& from, TVec3 to) {
    to.z = 30;
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = InitAxis();
    MakeLineAxis(wall.Bound, from, to);
    wall.Bound.width = 4;
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[0]));
    return wall;
  }

  WallDisplay() {
    InstallWallServices();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    const TVec3 corners[] = {{4, 4, 0}, {56, 4, 0}, {56, 40, 0}, {4, 40, 0}};
    for (int i = 0; i < 4; ++i) walls.push_back(AddWall(corners[i], corners[(i + 1) % 4]));
    // A door in the first wall, a window in the second and one in the third, colour 5.
    const struct {
      int wall;
      std::int16_t kind;
      float back;
    } openings[] = {{0, 1, 20}, {1, 3, 14}, {2, 3, -40}};
    for (const auto& o : openings) {
      TEntityRecord opening = testing::TWallFixture::Opening(walls[o.wall], o.kind, o.back, 12);
      opening.color = 5;
      EXPECT_TRUE(AddWallItem(opening, walls[o.wall]));
      EXPECT_TRUE(StoreEntity(walls[o.wall], false, false, true));
    }
    for (int i = 0; i < 4; ++i) {
      walls[i] = testing::Fresh(walls[i]);
      walls[(i + 1) % 4] = testing::Fresh(walls[(i + 1) % 4]);
      EXPECT_TRUE(JoinWallsAtCorner(walls[i], walls[(i + 1) % 4], corners[(i + 1) % 4], false, false)) << i;
    }
  }
};

// Rows from the top: the walls in colour 1 broken at each opening with its jambs, the mitre faces
// of the corner junctions in their colour 9, the door's box, leaf and swing and the windows' box
// and centre line in colour 5. A changed picture is printed by the failing test, row by row, to be
// checked and pasted here.
constexpr const char* kGolden =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "..111111111111111111111111111555555555551111111111111111111.....\n"
    "..19........................1...........1................91.....\n"
    "..1.9.......................1555555555551...............9.1.....\n"
    "..1..9......................1...........1..............9..1.....\n"
    "..1...1111111111111111111111155555555555111111111111111...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................11111.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1.............5555..............................5.5.5.....\n"
    "..1...1.............5...55............................5.5.5.....\n"
    "..1...1.............5.....55..........................5.5.5.....\n"
    "..1...1.............5.......5.........................5.5.5.....\n"
    "..1...1.............5.......5.........................11111.....\n"
    "..1...1.............5........55.......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5...........5.....................1...1.....\n"
    "..1...1.............5...........5.....................1...1.....\n"
    "..1...1.............5...........5.....................1...1.....\n"
    "..1...1111111111111115555555555511111111111111111111111...1.....\n"
    "..1..9..............1...........1......................9..1.....\n"
    "..1.9...............1...........1.......................9.1.....\n"
    "..19................1...........1........................91.....\n"
    "..111111111111111111155555555555111111111111111111111111111.....\n"
    "................................................................\n"
    "................................................................\n";

TEST_P(WallDisplay, FourJoinedWallsWithADoorAndTwoWindowsRepaintToTheGoldenPicture) {
  RepaintDrawing(1);
  const std::string picture = Picture();
  EXPECT_EQ(picture, kGolden) << picture;
}

TEST_P(WallDisplay, AClickOnASideLinePicksItsWall) {
  RepaintDrawing(1);
  DrawingSettings().SetShort(kPickApertureAt, 2);
  TEntityFilter filter;
  InitEntityFilter(filter);
  // On the outer side of the second wall, and on the inner side of the third beside its window.
  const struct {
    TVec3 point;
    int wall;
  } cases[] = {{{58, 20, 0}, 1}, {{20, 38, 0}, 2}};
  for (const auto& c : cases) {
    TEntityRecord picked;
    ASSERT_TRUE(PickNearestEntity(picked, c.point, filter, false)) << c.wall;
    EXPECT_EQ(AddressKey(picked.addr), AddressKey(walls[c.wall].addr)) << c.wall;
  }
}

// In a view the sides run on past the openings (their tops and verticals lie over the plan lines
// here: the repaint starts every view at the identity).
constexpr const char* kParallelGolden =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "..111111111111111111111111111111111111111111111111111111111.....\n"
    "..1.........................5...........5.................1.....\n"
    "..1.........................5555555555555.................1.....\n"
    "..1.........................5...........5.................1.....\n"
    "..1...1111111111111111111111111111111111111111111111111...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................15551.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1.............5555..............................1.5.1.....\n"
    "..1...1.............5...55............................1.5.1.....\n"
    "..1...1.............5.....55..........................1.5.1.....\n"
    "..1...1.............5.......5.........................1.5.1.....\n"
    "..1...1.............5.......5.........................15551.....\n"
    "..1...1.............5........55.......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5...........5.....................1...1.....\n"
    "..1...1.............5...........5.....................1...1.....\n"
    "..1...1.............5...........5.....................1...1.....\n"
    "..1...1111111111111111111111111111111111111111111111111...1.....\n"
    "..1.................5...........5.........................1.....\n"
    "..1.................5...........5.........................1.....\n"
    "..1.................5...........5.........................1.....\n"
    "..111111111111111111111111111111111111111111111111111111111.....\n"
    "................................................................\n"
    "................................................................\n";

TEST_P(WallDisplay, AParallelViewDrawsTheSidesThroughTheOpenings) {
  ViewState().SetViewKind(1);
  RepaintDrawing(1);
  const std::string picture = Picture();
  EXPECT_EQ(picture, kParallelGolden) << picture;
}

TEST_P(WallDisplay, AWallDrawnAndErasedLeavesThePictureAsItWas) {
  RepaintDrawing(1);
  const std::string before = Picture();
  const TEntityRecord wall = AddWall({14, 22, 0}, {44, 22, 0});
  DrawEntity(wall, 1, true);
  EXPECT_NE(Picture(), before);
  DrawEntity(wall, 0, true);
  EXPECT_EQ(Picture(), before);
}

// Through the engine: the interactive pick (1136) takes the wall whose outer side is clicked, and
// the end-point snap near the outer corner of the first two walls lands on it.
TEST_P(WallDisplay, TheEnginesPickAndSnapFindTheWallsSidesAndCorners) {
  RepaintDrawing(1);
  RegisterSelectionModes();
  DrawingSettings().SetShort(kPickApertureAt, 2);
  DrawingSettings().SetSelectionKind(1);
  TEntityFilter filter;
  TSelectionPolygon buffer{};
  TSelectionRequest block;
  block.prompt = TShortString(" k posunutí");
  block.filter = &filter;
  block.polygon = &buffer;
  h.Key(FunctionKeyCode(1));
  h.Point(58, 20);
  h.Run(kPickSelectionMode, &block);
  ASSERT_EQ(block.resultKind, kSelectionMade);
  TEntityRecord picked;
  ASSERT_TRUE(ReadEntity(picked, FirstFilteredEntity(filter)));
  EXPECT_EQ(AddressKey(picked.addr), AddressKey(walls[1].addr));

  DrawingSettings().SetShort(snap_at::kAperture, 3);
  DrawingSettings().SetWord(snap_at::kKinds, static_cast<std::uint16_t>(1u << kSnapEndPoint));
  TVec3 p{57, 3, 0};  // the outer corner lies at (58, 2)
  ASSERT_TRUE(ObjectSnap(p));
  EXPECT_NEAR(p.x, 58, 1e-3);
  EXPECT_NEAR(p.y, 2, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheDisplayList, WallDisplay, ::testing::Bool());

}  // namespace
}  // namespace kv
