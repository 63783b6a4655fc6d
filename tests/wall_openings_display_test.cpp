// Walls and openings entered through their commands on the screen: four walls drawn as one chain, a door and
// two windows picked with the pointer, repaint to a golden picture through the walls' generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "commands2d/change/stretch_entities.h"
#include "commands2d/change/stretch_mode.h"
#include "commands2d/change/stretch_settings.h"
#include "commands2d/constructions/rectangle.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/zone_layers.h"
#include "database/records/wall_items.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/redraw.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/text/length_format.h"
#include "walls/openings/openings_mode.h"
#include "walls/openings/opening_parameters.h"
#include "walls/wall_services.h"

namespace kv {
namespace {

constexpr std::int16_t kWallsCommandMode = 1105;
constexpr int kScreenWidth = 64;
constexpr int kScreenHeight = 48;

struct WallOpeningsDisplay : ::testing::Test {
  WallOpeningsDisplay() {
    InstallWallServices();
    RegisterWallOpeningsMode();
    InitUndoJournals();
    ClearUndoJournals();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    TDrawingSettings& d = DrawingSettings();
    d.SetDoubleLineSpacing(4);
    d.SetDefaultBase(0);
    d.SetDefaultHeight(3000);
  }
  ~WallOpeningsDisplay() override { CloseUndoJournals(); }

  testing::TDisplayHarness h{kScreenWidth, kScreenHeight};
};

// The walls' axes run round (4, 4) .. (56, 40), their inner faces 2 inside. Rows from the top: the
// walls in colour 1 broken at each opening, the windows' faces and middle line in the top and the
// right wall in colour 3, the door's leaf and swing opening inward from the bottom wall in colour
// 5 with nothing along its gap, the corner junctions' mitres in their colour 9. A changed picture
// is printed by the failing test, to be looked at and pasted here.
constexpr const char* kGolden =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "..111111111111111111111111111111133333333333111111111111111.....\n"
    "..19............................1...........1............91.....\n"
    "..1.9...........................1333333333331...........9.1.....\n"
    "..1..9..........................1...........1..........9..1.....\n"
    "..1...1111111111111111111111111113333333333311111111111...1.....\n"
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
    "..1...1...............................................3.3.3.....\n"
    "..1...1...............................................3.3.3.....\n"
    "..1...1...............................................3.3.3.....\n"
    "..1...1...............................................3.3.3.....\n"
    "..1...1...............................................3.3.3.....\n"
    "..1...1...............................................3.3.3.....\n"
    "..1...1...............................................3.3.3.....\n"
    "..1...1...............................................3.3.3.....\n"
    "..1...1...............................................3.3.3.....\n"
    "..1...1.............555...............................3.3.3.....\n"
    "..1...1.............5..55.............................3.3.3.....\n"
    "..1...1.............5....55...........................11111.....\n"
    "..1...1.............5......5..........................1...1.....\n"
    "..1...1.............5.......55........................1...1.....\n"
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

TEST_F(WallOpeningsDisplay, FourWallsADoorAndTwoWindowsEnteredByTheCommandsRepaintToTheGoldenPicture) {
  // The walls drawn as one chain round the rectangle, back to its start, on a zone's construction
  // layer, the chain's ends joined to each other.
  RegisterWallModes();
  ASSERT_TRUE(CreateZoneLayer("A", "CON", 0, 3000));
  ASSERT_TRUE(ActivateZoneConstructionLayer("A"));
  DrawingSettings().SetAutoJoinWalls(1);
  h.Command(kWallsCommandMode);
  for (const auto& [x, y] : {std::pair{4, 4}, {56, 4}, {56, 40}, {4, 40}, {4, 4}}) h.Point(x, y);
  h.Key(kBackKey);
  h.Key(kBackKey);
  h.Run();
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  // The groups' colours, so that the picture tells the door (5) and the windows (3) from the walls.
  TOpeningParameters p = ReadOpeningParameters();
  p.doorColour = 5;
  p.windowColour = 3;
  ASSERT_TRUE(WriteOpeningParameters(p));
  h.Command(kWallOpeningsMode);
  // The door in the bottom wall, facing inward.
  h.Point(20, 6);
  h.Point(32, 6);
  h.Point(26, 20);
  // A window in the right wall and one in the top wall.
  h.Key(FunctionKeyCode(2));
  h.Point(54, 16);
  h.Point(54, 28);
  h.Point(40, 20);
  h.Point(44, 38);
  h.Point(32, 38);
  h.Point(38, 20);
  h.Key(kBackKey);
  h.Run();
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  RepaintDrawing(1);
  const std::string picture = testing::DevicePicture(kScreenWidth, kScreenHeight);
  EXPECT_EQ(picture, kGolden) << picture;
}

// The placement cursor shows its arrows in the highlight colour while the offsets are typed, the
// second one moving with them, and takes them off the screen when the placement is left.
TEST_F(WallOpeningsDisplay, ThePlacementCursorsArrowsComeAndGo) {
  static constexpr char kHighlight = 'C';
  Dev().hiliteColor = 12;
  DrawingSettings().SetLengthUnitSystem(kUnitsMillimetres);
  ASSERT_TRUE(AddRectangleWalls({4, 4, 0}, {56, 40, 0}));
  RepaintDrawing(1);
  const auto arrowPixels = [] {
    const std::string picture = testing::DevicePicture(kScreenWidth, kScreenHeight);
    return static_cast<int>(std::count(picture.begin(), picture.end(), kHighlight));
  };
  h.Command(kWallOpeningsMode);
  h.Key(FunctionKeyCode(19));
  h.Point(8, 6);   // the reference: the inner corner of the bottom wall
  h.Point(30, 6);  // the bottom wall
  h.Run();
  const int shown = arrowPixels();
  EXPECT_GT(shown, 0);
  const std::string before = testing::DevicePicture(kScreenWidth, kScreenHeight);
  h.Text("10");
  h.Run();
  EXPECT_NE(testing::DevicePicture(kScreenWidth, kScreenHeight), before);
  h.Key(kBackKey);
  h.Run();
  EXPECT_EQ(arrowPixels(), 0);
}

// The rectangle of walls round (4, 4) .. (56, 40) after the stretch of the test below.
constexpr const char* kStretchedGolden =
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "................................................................\n"
    "..1111111111111111111111111111111111111111111111111111111111111.\n"
    "..19.........................................................91.\n"
    "..1.9.......................................................9.1.\n"
    "..1..9.....................................................9..1.\n"
    "..1...11111111111111111111111111111111111111111111111111111...1.\n"
    "..1...1...................................................1...1.\n"
    "..1...1...................................................1..1..\n"
    "..1...1...................................................1..1..\n"
    "..1...1...................................................1..1..\n"
    "..1...1..................................................1...1..\n"
    "..1...1..................................................1...1..\n"
    "..1...1..................................................1...1..\n"
    "..1...1..................................................1...1..\n"
    "..1...1..................................................1...1..\n"
    "..1...1..................................................1...1..\n"
    "..1...1..................................................1...1..\n"
    "..1...1..................................................1..1...\n"
    "..1...1.................................................1...1...\n"
    "..1...1.................................................1...1...\n"
    "..1...1.................................................1...1...\n"
    "..1...1.................................................1...1...\n"
    "..1...1.................................................1...1...\n"
    "..1...1.................................................1...1...\n"
    "..1...1.................................................1...1...\n"
    "..1...1.................................................1...1...\n"
    "..1...1................................................1....1...\n"
    "..1...1................................................1...1....\n"
    "..1...1................................................1...1....\n"
    "..1...1................................................1...1....\n"
    "..1...1................................................1...1....\n"
    "..1...1................................................1...1....\n"
    "..1...1................................................1...1....\n"
    "..1...1................................................1...1....\n"
    "..1...1...............................................1....1....\n"
    "..1...1...............................................1....1....\n"
    "..1...1...............................................1....1....\n"
    "..1...1111111111111111111111111111111111111111111111111...1.....\n"
    "..1..9.................................................9..1.....\n"
    "..1.9...................................................9.1.....\n"
    "..19.....................................................91.....\n"
    "..111111111111111111111111111111111111111111111111111111111.....\n"
    "................................................................\n"
    "................................................................\n";

// The stretch (563) with a window round the rectangle's top right corner and a vector of 4 to the
// right: the top and right walls end at the moved corner, the right wall leans out to it, the
// other corners stay; the moved corner's mitre moved with it.
TEST_F(WallOpeningsDisplay, AStretchedCornerOfFourWallsRepaints) {
  RegisterStretchMode();
  SetStretchAreaKind(kStretchAreaWindow);
  ASSERT_TRUE(AddRectangleWalls({4, 4, 0}, {56, 40, 0}));
  h.Command(kStretchMode);
  for (const auto& [x, y] : {std::pair{10, 20}, {14, 20}, {48, 32}, {62, 46}}) h.Point(x, y);
  h.Key(kBackKey);
  h.Run();
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  RepaintDrawing(1);
  const std::string picture = testing::DevicePicture(kScreenWidth, kScreenHeight);
  EXPECT_EQ(picture, kStretchedGolden) << picture;
}

}  // namespace
}  // namespace kv
