// The main window's 3D items on the real 3D menus: an item's keys go through the root menu and the
// 3D command menu's pages to the mode they end in, and that mode, not the menu, decides whether the
// item is offered.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/input/key_conversion.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/testing/leaving_mode.h"
#include "model3d/menus/menu_modes.h"
#include "shell/window/menu_commands.h"

namespace kv {
namespace {
namespace menu_3d_items_test {

class NoWarnings final : public TMainMenuHost {
 public:
  void ShowWarning(int) override { ADD_FAILURE() << "no guard refuses a 3D item"; }
};

class Menu3DItems : public ::testing::Test {
 protected:
  Menu3DItems() {
    Register3DMenuModes();
    // The shape commands as far as this program has them: the 3D arc, skew box, slab and truncated
    // cone, and the terrain model.
    for (std::int16_t mode : {1013, 1014, 1015, 1019, 3014}) (void)RegisterMode(mode, testing::LeavingMode());
    Sys().element3DOutputState = 1;
    SetDefaultKeyTables(tables);
    h.UseRealRootMenu();
  }

  testing::TEngineHarness h;
  NoWarnings host;
  TKeyConversionTables tables;
};

TEST_F(Menu3DItems, TheSlabItemPushesItsKeysAndEndsInTheSlabMenu) {
  const TMenuCommand* slab = FindMenuCommandByItem("MnuZeichnenPlatte");
  ASSERT_NE(slab, nullptr);
  EXPECT_EQ(slab->path[1], "3D elementy");
  EXPECT_EQ(MenuCommandMode(*slab, tables), kSlabMenuMode);
  h.Raw().Call([this, slab] { RunMenuCommand(slab->message, h.Gate(), host); }).Then();
  h.Run();
  const std::vector<std::int16_t> frames = h.Frames();
  ASSERT_GE(frames.size(), 3U);
  EXPECT_EQ(frames[1], kCommandMenu3DMode);
  EXPECT_EQ(frames[2], kSlabMenuMode);
  EXPECT_TRUE(h.Waiting());
}

TEST_F(Menu3DItems, AnItemIsOfferedWhenTheModeItsKeysEndInIsThere) {
  const struct {
    int message;
    std::int16_t mode;
    bool offered;
  } cases[] = {
      {24, 1009, false},  // the 3D line
      {25, 1013, true},   // the 3D arc
      {26, 1066, true},   // the surface menu
      {27, 1067, true},   // the slab menu
      {28, 1014, true},   // the skew box
      {33, 1019, true},   // the truncated cone
      {38, 1064, false},  // the 3D point marker
      {51, 1026, false},  // the 3D erase
      {59, 1032, false},  // the 3D explode
      {103, 3014, true},  // the terrain model, through the surface menu
      {85, 1001, false},  // the 3D view definition
      {91, 1024, false},  // the 3D settings
  };
  for (const auto& c : cases) {
    const TMenuCommand* item = FindMenuCommand(c.message);
    ASSERT_NE(item, nullptr) << c.message;
    EXPECT_EQ(MenuCommandMode(*item, tables), c.mode) << c.message;
    EXPECT_EQ(MenuCommandAvailable(*item, tables), c.offered) << c.message;
  }
}

}  // namespace menu_3d_items_test
}  // namespace
}  // namespace kv
