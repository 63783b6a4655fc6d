// The architecture menu's quantity-link key: dimmed and reported while the settings mode is not
// there, a command like the others once the catalogue has registered its modes.
#include <gtest/gtest.h>

#include <vector>

#include "catalogue/catalogue_services.h"
#include "catalogue/selection/quantity_link_mode.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "walls/menus/architecture_menu.h"

namespace kv {
namespace quantity_link_menu_test {

constexpr std::int16_t kShiftF9 = 348;
constexpr std::int16_t kShiftF10 = 349;

TEST(QuantityLinkMenu, ShiftF9OfTheArchitectureMenuOpensTheSettingsOnceRegistered) {
  testing::TEngineHarness h;
  RegisterArchitectureMenuMode();
  UnregisterMode(kQuantityLinkMode);
  h.Run(kArchitectureMenuMode);
  // The key window dims a key whose command is not there.
  EXPECT_EQ(GetKey(19)->mode, kQuantityLinkMode);
  EXPECT_FALSE(IsModeAvailable(kQuantityLinkMode));
  h.ClearShown();
  h.Key(kShiftF9);
  h.Run();
  EXPECT_EQ(h.InfoTexts(), std::vector<std::string>{"{1366}1142"});

  RegisterCatalogueModes();
  h.Key(kShiftF10);
  h.Run();
  h.ClearShown();
  h.Run(kArchitectureMenuMode);
  EXPECT_EQ(GetKey(19)->mode, kQuantityLinkMode);
  EXPECT_TRUE(IsModeAvailable(kQuantityLinkMode));
  h.Key(kShiftF9);
  h.Run();
  EXPECT_TRUE(h.InfoTexts().empty());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kArchitectureMenuMode, kQuantityLinkMode, 11, 3}));
  EXPECT_EQ(KeyMenuState().title.View(), "{6447}");
  h.Key(kShiftF10);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode, kArchitectureMenuMode, 11, 3}));
  h.Key(kShiftF10);
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{kRootMode}));
}

}  // namespace quantity_link_menu_test
}  // namespace kv
