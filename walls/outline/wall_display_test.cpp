// Walls on the screen: four walls joined at their corners, with a door and two windows, repaint to
// a golden picture through the walls' draw generator, and a click on a side picks its wall.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/holes.h"
#include "database/records/wall_items.h"
#include "display/generators/wall_generators.h"
#include "display/pipeline/device_mapping.h"
#include "display/testing/device_image.h"
#include "display/pipeline/redraw.h"
#include "engine/feedback/object_snap.h"
#include "engine/selection/selection_modes.h"
#include "foundation/modes/function_keys.h"
#include "geometry/matrices.h"
#include "display/testing/display_harness.h"
#include "walls/core/wall_joins.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

// The picture is large enough for the walls' outer faces, which run from 2 to 58 across and from 2
// to 42 up, with a blank margin round them in which a stray line would show.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The string has one row of 64 characters and a line break per pixel row, from the top down, so
// row r shows y = 47 - r: the lowest outer face, at y = 2, is row 45 of the goldens, counted from
// 0.
std::string Picture() { return testing::DevicePicture(kWidth, kHeight); }

// With and without the display list: a repaint through the list gives the same picture.
struct WallDisplay : ::testing::TestWithParam<bool> {
  // Declared first, so that the screen and the drawing's layers are there before the constructor's
  // body stores walls in them. The parameter decides whether the repaint goes through the display
  // list.
  testing::TDisplayHarness h{kWidth, kHeight, 2, GetParam()};
  // The order is that of building: bottom, right, top, left. The tests rely on the index and on
  // each record's address, which stays the same while the stored contents change.
  std::vector<TEntityRecord> walls;

  // A wall 4 wide and 30 high from one plan point to the other, stored on the first layer.
  TEntityRecord AddWall(const TVec3& from, TVec3 to) {
    // The height travels as the z of the far end point, which is why this parameter is taken by
    // value.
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

  // The order matters. The walls are stored first, then the openings are hung on them, and the
  // corners are joined last, from records read anew. The repainting is left to the tests, after
  // they have set the view they need.
  WallDisplay() {
    InstallWallServices();
    // One unit to the pixel makes the goldens readable as coordinates: the left wall's axis is at
    // x = 4 and half its width is 2, so its faces stand in columns 2 and 6.
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    const TVec3 corners[] = {{4, 4, 0}, {56, 4, 0}, {56, 40, 0}, {4, 40, 0}};
    // The corners run anticlockwise, so each wall starts where the one before ends, and the last
    // closes the ring at (4, 4).
    for (int i = 0; i < 4; ++i) walls.push_back(AddWall(corners[i], corners[(i + 1) % 4]));
    // A door in the first wall, a window in the second and one in the third, colour 5.
    const struct {
      int wall;
      std::int16_t kind;
      // Measured along the wall's direction from the foot of the perpendicular from the origin,
      // not from the wall's start. The first wall runs towards plus x, so 20 is x = 20 and the
      // jambs stand in columns 20 and 32. The third runs towards minus x, so -40 is x = 40 and its
      // other jamb, at -40 + 12 = -28, is x = 28.
      float back;
    } openings[] = {{0, 1, 20}, {1, 3, 14}, {2, 3, -40}};
    for (const auto& o : openings) {
      TEntityRecord opening = testing::TWallFixture::Opening(walls[o.wall], o.kind, o.back, 12);
      opening.color = 5;
      EXPECT_TRUE(AddWallItem(opening, walls[o.wall]));
      // The wall is stored after the item has been added to it, because the joins below read the
      // walls from the store and would otherwise work on a wall without its opening.
      EXPECT_TRUE(StoreEntity(walls[o.wall], false, false, true));
    }
    for (int i = 0; i < 4; ++i) {
      // Each wall meets two corners, and a join changes both of its walls. Wall 0 is joined at i =
      // 0 and once more at i = 3, so both records are read again before each join.
      walls[i] = testing::Fresh(walls[i]);
      walls[(i + 1) % 4] = testing::Fresh(walls[(i + 1) % 4]);
      EXPECT_TRUE(JoinWallsAtCorner(walls[i], walls[(i + 1) % 4], corners[(i + 1) % 4], false, false)) << i;
    }
  }
};

// Rows from the top: the walls in colour 1 broken at each opening with its jambs, the mitre faces
// of the corner junctions in their colour 9, in colour 5 the door's leaf and swing between its
// jambs (no line along the gap) and the windows' lines on both faces and in the middle. A changed
// picture is printed by the failing test, row by row, to be checked and pasted here.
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
    "..1...1.............555...............................5.5.5.....\n"
    "..1...1.............5..55.............................5.5.5.....\n"
    "..1...1.............5....55...........................5.5.5.....\n"
    "..1...1.............5......5..........................5.5.5.....\n"
    "..1...1.............5.......55........................11111.....\n"
    "..1...1.............5.........5.......................1...1.....\n"
    "..1...1.............5.........5.......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5...........5.....................1...1.....\n"
    "..1...111111111111111...........11111111111111111111111...1.....\n"
    "..1..9..............1...........1......................9..1.....\n"
    "..1.9...............1...........1.......................9.1.....\n"
    "..19................1...........1........................91.....\n"
    "..1111111111111111111...........111111111111111111111111111.....\n"
    "................................................................\n"
    "................................................................\n";

// In the golden the door's leaf stands in column 20 and reaches from the inner face at y = 6 up to
// y = 18 (row 29), the opening's width of 12. From there the swing falls to the inner face at x =
// 32.
TEST_P(WallDisplay, FourJoinedWallsWithADoorAndTwoWindowsRepaintToTheGoldenPicture) {
  RepaintDrawing(1);
  const std::string picture = Picture();
  EXPECT_EQ(picture, kGolden) << picture;
}

TEST_P(WallDisplay, AClickOnASideLinePicksItsWall) {
  RepaintDrawing(1);
  // Both clicks lie exactly on a face, and the two faces of a wall are 4 apart, so an aperture of
  // 2 does not reach the opposite one.
  DrawingSettings().SetShort(kPickApertureAt, 2);
  TEntityFilter filter;
  InitEntityFilter(filter);
  // On the outer side of the second wall, and on the inner side of the third beside its window.
  const struct {
    TVec3 point;
    int wall;
  } cases[] = {{{58, 20, 0}, 1}, {{20, 38, 0}, 2}};
  // The first click, at y = 20, is between the jambs of the second wall's window (14 to 26), where
  // the picture shows colour 5, and the wall is still the answer. The second, at x = 20, is clear
  // of the third wall's window, which takes up 28 to 40.
  for (const auto& c : cases) {
    TEntityRecord picked;
    ASSERT_TRUE(PickNearestEntity(picked, c.point, filter, false)) << c.wall;
    // Compared by address: the kept copies may be older than the stored walls, whose corners were
    // joined after some of them were read.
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

// Set against the plan, the faces run unbroken past the three openings, the jambs take the
// openings' colour 5, and the colour 9 faces at the corners are gone. The view kind has to be set
// before the repaint that is to show it.
TEST_P(WallDisplay, AParallelViewDrawsTheSidesThroughTheOpenings) {
  ViewState().SetViewKind(1);
  RepaintDrawing(1);
  const std::string picture = Picture();
  EXPECT_EQ(picture, kParallelGolden) << picture;
}

// Inside the walls: a slab with a triangular hole, a skew box and a cone, each by its own generator.
struct WallsAndSolidsDisplay : WallDisplay {
  // The base constructor has already stored and joined the four walls when this body runs, so the
  // solids are added to a finished room. They stay clear of the inner faces (x 6 to 54, y 6 to 38)
  // and of the door's swing, so their lines can be told apart in the pictures.
  WallsAndSolidsDisplay() {
    TEntityRecord slab;
    slab.type = TEntityType::slab3d;
    slab.slab = true;
    slab.npnts = 4;
    const TVec3 corners[] = {{10, 28, 0}, {24, 28, 0}, {24, 36, 0}, {10, 36, 0}};
    for (int i = 0; i < 4; ++i) {
      slab.poly[i] = corners[i];
      slab.isln[i] = true;
    }
    // Given as a point, the first corner (10, 28) raised to z = 6, and not as a bare height.
    slab.thick = {10, 28, 6};
    // The chain of holes starts empty, and AddHoleRecord fills it below, once the slab is stored.
    SetNilAddress(slab.firstHole);
    SetNilAddress(slab.lastHole);
    EXPECT_TRUE(AddEntity(slab, CurrentEntityStyle(), h.layers[0]));
    TEntityRecord hole;
    hole.npnts = 3;
    // A right triangle with legs of 6 and 4 inside the slab; in the picture it takes up columns 13
    // to 19 in the rows of y = 30 to 34.
    hole.poly[0] = {13, 30, 0};
    hole.poly[1] = {19, 30, 0};
    hole.poly[2] = {13, 34, 0};
    hole.isln[0] = hole.isln[1] = hole.isln[2] = true;
    EXPECT_TRUE(AddHoleRecord(slab, hole));
    TEntityRecord box;
    box.type = TEntityType::skewbox;
    // A corner and its three neighbours define the box, and the rest follows from them. The base's
    // fourth corner is (40, 28) + (32, 36) - (30, 28) = (42, 36), which is where the golden's
    // upper edge ends.
    box.spnt1 = {30, 28, 0};
    box.spnt2 = {40, 28, 0};
    box.spnt3 = {32, 36, 0};
    box.spnt4 = {30, 28, 8};
    EXPECT_TRUE(AddEntity(box, CurrentEntityStyle(), h.layers[0]));
    TEntityRecord cone;
    cone.type = TEntityType::cone3d;
    // The cone is given in its own coordinates round the origin and the matrix moves it to (38,
    // 16); the apex, at z = 10 above the centre, therefore falls on the middle of the base in
    // plan.
    cone.modmat = MakeTranslation(38, 16, 0);
    // Four steps over the full turn with radius 5 put the base corners at (43, 16), (38, 21), (33,
    // 16) and (38, 11): a square standing on its point, as drawn.
    cone.division = 4;
    cone.rad = 5;
    cone.cent = {0, 0, 10};
    cone.bang = 0;
    cone.eang = 6.2831853f;
    EXPECT_TRUE(AddEntity(cone, CurrentEntityStyle(), h.layers[0]));
  }
};

// The walls as above; inside them, in colour 1, the slab with its triangular hole, the skew box's
// base and the cone's base, a square of four steps, with its lines to the apex.
constexpr const char* kSolidsGolden =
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
    "..1...1...111111111111111.......11111111111...........1...1.....\n"
    "..1...1...1.............1.......1.........1...........1...1.....\n"
    "..1...1...1..1..........1......1..........1...........1...1.....\n"
    "..1...1...1..111........1......1.........1............1...1.....\n"
    "..1...1...1..1..1.......1......1.........1............1...1.....\n"
    "..1...1...1..1...11.....1......1.........1............1...1.....\n"
    "..1...1...1..1111111....1.....1..........1............1...1.....\n"
    "..1...1...1.............1.....1.........1.............1...1.....\n"
    "..1...1...111111111111111.....11111111111.............1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................11111.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................................5.5.5.....\n"
    "..1...1...............................1...............5.5.5.....\n"
    "..1...1..............................111..............5.5.5.....\n"
    "..1...1.............................1.1.1.............5.5.5.....\n"
    "..1...1.............555............1..1..1............5.5.5.....\n"
    "..1...1.............5..55.........1...1...1...........5.5.5.....\n"
    "..1...1.............5....55......11111111111..........5.5.5.....\n"
    "..1...1.............5......5......1...1...1...........5.5.5.....\n"
    "..1...1.............5.......55.....1..1..1............11111.....\n"
    "..1...1.............5.........5.....1.1.1.............1...1.....\n"
    "..1...1.............5.........5......111..............1...1.....\n"
    "..1...1.............5..........5......1...............1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5...........5.....................1...1.....\n"
    "..1...111111111111111...........11111111111111111111111...1.....\n"
    "..1..9..............1...........1......................9..1.....\n"
    "..1.9...............1...........1.......................9.1.....\n"
    "..19................1...........1........................91.....\n"
    "..1111111111111111111...........111111111111111111111111111.....\n"
    "................................................................\n"
    "................................................................\n";

// The same in a parallel view, painted over the plan (a repaint does not clear first, so the plan's
// door swing and corner mitres still show): the walls' sides run on behind the openings.
constexpr const char* kSolidsParallelGolden =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "..111111111111111111111111111111111111111111111111111111111.....\n"
    "..19........................5...........5................91.....\n"
    "..1.9.......................5555555555555...............9.1.....\n"
    "..1..9......................5...........5..............9..1.....\n"
    "..1...1111111111111111111111111111111111111111111111111...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...111111111111111.......11111111111...........1...1.....\n"
    "..1...1...1.............1.......1.........1...........1...1.....\n"
    "..1...1...1..1..........1......1..........1...........1...1.....\n"
    "..1...1...1..111........1......1.........1............1...1.....\n"
    "..1...1...1..1..1.......1......1.........1............1...1.....\n"
    "..1...1...1..1...11.....1......1.........1............1...1.....\n"
    "..1...1...1..1111111....1.....1..........1............1...1.....\n"
    "..1...1...1.............1.....1.........1.............1...1.....\n"
    "..1...1...111111111111111.....11111111111.............1...1.....\n"
    "..1...1...............................................1...1.....\n"
    "..1...1...............................................15551.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................................1.5.1.....\n"
    "..1...1...............................1...............1.5.1.....\n"
    "..1...1..............................111..............1.5.1.....\n"
    "..1...1.............................1.1.1.............1.5.1.....\n"
    "..1...1.............5555...........1..1..1............1.5.1.....\n"
    "..1...1.............5..555........1...1...1...........1.5.1.....\n"
    "..1...1.............5....555.....11111111111..........1.5.1.....\n"
    "..1...1.............5......55.....1...1...1...........1.5.1.....\n"
    "..1...1.............5.......55.....1..1..1............15551.....\n"
    "..1...1.............5........55.....1.1.1.............1...1.....\n"
    "..1...1.............5.........55.....111..............1...1.....\n"
    "..1...1.............5..........5......1...............1...1.....\n"
    "..1...1.............5..........5......................1...1.....\n"
    "..1...1.............5..........55.....................1...1.....\n"
    "..1...1.............5..........55.....................1...1.....\n"
    "..1...1.............5...........5.....................1...1.....\n"
    "..1...1111111111111111111111111111111111111111111111111...1.....\n"
    "..1..9..............5...........5......................9..1.....\n"
    "..1.9...............5...........5.......................9.1.....\n"
    "..19................5...........5........................91.....\n"
    "..111111111111111111111111111111111111111111111111111111111.....\n"
    "................................................................\n"
    "................................................................\n";

TEST_P(WallsAndSolidsDisplay, RepaintToTheGoldenPicturesInPlanAndInAView) {
  RepaintDrawing(1);
  const std::string plan = Picture();
  EXPECT_EQ(plan, kSolidsGolden) << plan;
  ViewState().SetViewKind(1);
  // This repaint goes over the plan, so the second golden is both pictures laid together. In the
  // row of y = 17 the plan's swing has columns 23 and 24 and the view's has 24 and 25, and the
  // golden shows 23 to 25.
  RepaintDrawing(1);
  const std::string view = Picture();
  EXPECT_EQ(view, kSolidsParallelGolden) << view;
}

// A derived fixture needs its own instantiation: the one for WallDisplay at the end runs the tests
// declared with that fixture and none declared with this one.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheDisplayList, WallsAndSolidsDisplay, ::testing::Bool());

// One free wall along y = 20, 8 wide (its faces on the rows of y = 16 and y = 24), in colour 1, with
// a door over x 10 .. 26 and a window over x 36 .. 52 in colour 5.
struct OpeningGapDisplay : ::testing::TestWithParam<bool> {
  // A drawing of its own, without the four joined walls, so that nothing but the two openings
  // breaks the lines looked at.
  testing::TDisplayHarness h{kWidth, kHeight, 2, GetParam()};

  OpeningGapDisplay() {
    InstallWallServices();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    TEntityRecord wall;
    wall.type = TEntityType::wall;
    wall.Bound = InitAxis();
    MakeLineAxis(wall.Bound, {4, 20, 0}, {60, 20, 30});
    wall.Bound.width = 8;
    wall.color = 1;
    SetNilAddress(wall.firstItem);
    SetNilAddress(wall.lastItem);
    EXPECT_TRUE(AddEntity(wall, CurrentEntityStyle(), h.layers[0]));
    // The wall runs towards plus x, so the back positions are plain x values: 10 + 16 = 26 and 36
    // + 16 = 52. The same wall record goes through both passes, so the window is added to the
    // chain the door began.
    for (const auto& [kind, back] : {std::pair<std::int16_t, float>{1, 10}, {3, 36}}) {
      TEntityRecord opening = testing::TWallFixture::Opening(wall, kind, back, 16);
      opening.color = 5;
      EXPECT_TRUE(AddWallItem(opening, wall));
      EXPECT_TRUE(StoreEntity(wall, false, false, true));
    }
  }
};

// In plan the wall's lines stop at each opening's jambs, which cross the wall, in the plain form and
// in the wall work mode alike: nothing runs along the door's gap, and the window's own lines (not
// the wall's) stand on its faces.
TEST_P(OpeningGapDisplay, TheWallsLinesStopAtTheJambsOfEachOpening) {
  // Both forms are checked on one drawing, and the second repaint goes over the first, so a line
  // that the work mode drew along the door's gap would show.
  for (const std::uint16_t flags : {std::uint16_t{0}, kWallFlagOutlineMode}) {
    SCOPED_TRACE(flags);
    // Set before the repaint, since a walk takes its switches from the view's wall word when it
    // begins.
    ViewState().SetWallDisplayFlags(flags);
    RepaintDrawing(1);
    const std::string picture = Picture();
    // The plus 1 allows for the line break at the end of each row. at(10, 16) looks in row 47 - 16
    // = 31, at index 31 × 65 + 10 = 2025.
    auto at = [&](int x, float y) { return picture[(kHeight - 1 - static_cast<int>(y)) * (kWidth + 1) + x]; };
    const struct {
      const char* what;
      int back, front;
      char gap;  // what each face shows between the jambs
    } openings[] = {{"door", 10, 26, '.'}, {"window", 36, 52, '5'}};
    for (const auto& o : openings) {
      SCOPED_TRACE(o.what);
      for (const float face : {16.0f, 24.0f}) {
        // The pixel just outside each jamb, columns 9 and 27 for the door, must still be the
        // wall's line, so the face has to reach right up to the jamb.
        EXPECT_EQ(at(o.back - 1, face), '1') << picture;
        EXPECT_EQ(at(o.front + 1, face), '1') << picture;
        // The jambs' own columns are left out, since they are in the wall's colour: for the door x
        // goes from 11 to 25.
        for (int x = o.back + 1; x < o.front; ++x) EXPECT_EQ(at(x, face), o.gap) << x << "\n" << picture;
      }
      for (float y = 16; y <= 24; ++y) {
        EXPECT_EQ(at(o.back, y), '1') << y << "\n" << picture;
        EXPECT_EQ(at(o.front, y), '1') << y << "\n" << picture;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheDisplayList, OpeningGapDisplay, ::testing::Bool());

TEST_P(WallDisplay, AWallDrawnAndErasedLeavesThePictureAsItWas) {
  RepaintDrawing(1);
  const std::string before = Picture();
  // Its faces, at y = 20 and 24, lie in an empty part of the room: the door's leaf ends at y = 18
  // and the side walls' inner faces are at x = 6 and 54. Erasing it has nothing underneath to
  // bring back.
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
  // The request holds pointers to the filter and the polygon, so both must live until the result
  // has been read.
  TEntityFilter filter;
  TSelectionPolygon buffer{};
  TSelectionRequest block;
  block.prompt = TShortString(" k posunutí");
  block.filter = &filter;
  block.polygon = &buffer;
  // The key and the click are put in before the mode starts; Run then takes them in that order.
  h.Key(FunctionKeyCode(1));
  h.Point(58, 20);
  h.Run(kPickSelectionMode, &block);
  ASSERT_EQ(block.resultKind, kSelectionMade);
  TEntityRecord picked;
  // The pick comes back through the filter, which is why the entity is read from the filter's
  // first one and not from the request.
  ASSERT_TRUE(ReadEntity(picked, FirstFilteredEntity(filter)));
  EXPECT_EQ(AddressKey(picked.addr), AddressKey(walls[1].addr));

  DrawingSettings().SetShort(snap_at::kAperture, 3);
  // There is one bit per snap kind; with the end point's alone set, another kind cannot win over
  // the corner.
  DrawingSettings().SetWord(snap_at::kKinds, static_cast<std::uint16_t>(1u << kSnapEndPoint));
  // The axes meet at (56, 4) and half the width is 2 on both walls, which gives the corner. The
  // start is 1 off in x and in y, about 1.4 away and within the aperture of 3; ObjectSnap then
  // replaces p by the point found.
  TVec3 p{57, 3, 0};  // the outer corner lies at (58, 2)
  ASSERT_TRUE(ObjectSnap(p));
  EXPECT_NEAR(p.x, 58, 1e-3);
  EXPECT_NEAR(p.y, 2, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheDisplayList, WallDisplay, ::testing::Bool());

}  // namespace
}  // namespace kv
