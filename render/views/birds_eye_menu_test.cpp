// Mode 1091, the bird's-eye window's relay: the key index of a code, the messages when the window
// cannot come, and a click in the inset that zooms the drawing window to a window around it.
#include "render/views/birds_eye_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/display_harness.h"
#include "engine/input/screen_elements.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "platform/testing/temp_folder.h"
#include "render/render_services.h"
#include "shell/birds_eye/birds_eye_placement.h"

namespace kv {
namespace {
namespace birds_eye_menu_test {

// Both ranges are tried at their first and last codes and one step outside each end, where the
// index must be 0.
TEST(KeyIndexOfCode, FunctionKeysCountFromOneShiftedOnesFromEleven) {
  const struct {
    std::int16_t code;
    std::int32_t index;
  } cases[] = {{kKeyF1, 1},          {kKeyF1 + 8, 9},  {kKeyF1 + 9, 0},      {kKeyShiftF1, 11}, {kKeyShiftF1 + 9, 20},
               {kKeyShiftF1 + 10, 0}, {kKeyF1 - 1, 0}, {kKeyShiftF1 - 1, 0}, {13, 0},           {257, 0}};
  for (const auto& c : cases) EXPECT_EQ(KeyIndexOfCode(c.code), c.index) << c.code;
}

constexpr int kWidth = 640, kHeight = 480;
// The inset's edges in window pixels: 200 wide and 160 high, in the upper right part of the 640 x
// 480 window.
constexpr std::int16_t kLeft = 420, kBottom = 300, kRight = 620, kTop = 460;

// Members are built in the order declared, so the folder and the three environment variables are
// in place before the harness starts, and they outlast it when the test ends.
struct BirdsEyeMenu : ::testing::Test {
  testing::TTempFolder temp{"kv_birds_eye_menu"};
  const testing::TScopedEnv configHome{"XDG_CONFIG_HOME", temp.Path("config")};
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  const testing::TScopedEnv stateHome{"XDG_STATE_HOME", temp.Path("state")};
  testing::TDisplayHarness h{kWidth, kHeight, 2, true};

  BirdsEyeMenu() {
    InitConfigFileNames();
    std::filesystem::create_directories(HomeDirectory());
    RegisterRenderModes();
    DefaultZoomTable(ZoomTable());
    SetDefaultPalette(ColourPalette());
    LoadPaletteIntoDevice();
    // Four lines that close a 400 x 300 rectangle, so the drawing has something to show in both
    // views.
    const float points[][4] = {{0, 0, 400, 0}, {400, 0, 400, 300}, {400, 300, 0, 300}, {0, 300, 0, 0}};
    for (const auto& p : points) {
      TEntityRecord r;
      r.type = TEntityType::line;
      r.pt1 = {p[0], p[1], 0};
      r.pt2 = {p[2], p[3], 0};
      EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), h.layers[0]));
    }
    // At 1.2 pixels per unit the rectangle covers 480 x 360 pixels, starting 60 and 50 units in
    // from the left and lower edges.
    ZoomTable().SetCurrentFactor(1.2f);
    ZoomTable().SetOrigin(-60, -50);
    RepaintDrawing(1);
  }
  // Runs while the harness still exists, and removes the services before the record is freed.
  ~BirdsEyeMenu() override {
    RemoveBirdsEyeServices();
    FreeBirdEye();
  }
  static double ViewMiddleX() { return (ViewWindow().xmin + ViewWindow().xmax) / 2; }
};

// No record is allocated here, so BirdOpen fails and Enter leaves before the relay message: 2055
// is the only text.
TEST_F(BirdsEyeMenu, WithoutAWindowToOpenTheModeSaysSoAndEnds) {
  h.Run(kBirdsEyeMenuMode);
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2055}"});
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
}

TEST_F(BirdsEyeMenu, AClickInTheWindowZoomsToAWindowAroundIt) {
  ASSERT_TRUE(AllocBirdEye());
  InstallBirdsEyeServices();
  PlaceBirdEye(kLeft, kBottom, kRight, kTop);
  ASSERT_TRUE(BirdOpen());
  const double width = ViewWindow().xmax - ViewWindow().xmin;
  const double before = ViewMiddleX();
  // The click that posted key 257, to the right of the inset's middle.
  ScreenElementState().pointerX = (kLeft + kRight) / 2 + 40;
  // The click lands at (560, 380), 40 pixels right of the inset's middle (520, 380) and still
  // inside it.
  ScreenElementState().pointerY = (kBottom + kTop) / 2;
  h.Run(kBirdsEyeMenuMode);
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{2052}"});
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  // The view must move right by more than 10 units while its width stays within 2 percent, so the
  // click shifts the view rather than magnifying it.
  EXPECT_GT(ViewMiddleX(), before + 10);
  EXPECT_NEAR(ViewWindow().xmax - ViewWindow().xmin, width, width * 0.02);
  // The zoom hides the inset on its way, so these two checks show that it came back.
  EXPECT_TRUE(BirdEyeRecord()->shown);
  EXPECT_TRUE(BirdsEyeInsetShown());

  // A click beside it asks for nothing: the mode ends as it came.
  const double after = ViewMiddleX();
  // At x = 400 the pointer is 20 pixels left of the inset; its height is unchanged.
  ScreenElementState().pointerX = kLeft - 20;
  h.ClearShown();
  h.Run(kBirdsEyeMenuMode);
  EXPECT_EQ(h.Frames(), std::vector<std::int16_t>{0});
  EXPECT_DOUBLE_EQ(ViewMiddleX(), after);
}

TEST_F(BirdsEyeMenu, TheOperationsDoNothingWithoutTheRecord) {
  // Starts at 1 so that the 0 below proves BirdHide writes its argument even when it returns
  // false.
  std::uint8_t shown = 1;
  EXPECT_FALSE(BirdOpen());
  EXPECT_FALSE(BirdShow());
  EXPECT_FALSE(BirdHide(shown));
  EXPECT_EQ(shown, 0);
  TBirdEventExchange event;
  event.click = true;
  EXPECT_FALSE(BirdNextEvent(event));
  BirdClose();
}

}  // namespace birds_eye_menu_test
}  // namespace
}  // namespace kv
