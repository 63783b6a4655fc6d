// The context icon bar and the navigation window as the user meets them: the command core switches
// the shipped icon set of the running command onto the bar, the set's buttons press the command's
// keys, and the navigation's zoom button zooms the view. The engine runs on the headless display
// with the real root menu; the bar and the navigation post through the engine's own gate.
#include <QtTest/QTest>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "display/testing/display_harness.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/source_dir.h"
#include "platform/testing/qt_environment.h"
#include "shell/tool_windows/icon_bar_qt.h"
#include "shell/tool_windows/icon_bars_state.h"
#include "shell/tool_windows/nav_window_state.h"

namespace kv {
namespace {

class IconContext : public ::testing::Test {
 protected:
  IconContext() {
    const auto below = Hooks().messageText;
    Hooks().messageText = [below](int n) -> std::string {
      if (n == kIconMenuFileMessage) return "KVIKONY.DAT";
      return below ? below(n) : "{" + std::to_string(n) + "}";
    };
    SetConfiguredPath(kIconMenuPathSlot, testing::SourceDir() + "/data/LOGO/");
    context.State().SetFolder(GetPath(kIconMenuPathSlot));  // made before the path was set
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, kZoomSteps);
    bar.show();  // a shown bar is the context-icon option on
    h.UseRealRootMenu();
  }

  testing::TDisplayHarness h{640, 480};
  QToolBar bar;
  TGateIconActions actions{h.Gate()};
  TContextIconBar context{&bar, &actions};
};

TEST_F(IconContext, TheZoomCommandShowsItsSetWhoseButtonsAndTheNavigationZoom) {
  // Root page 2, then the zoom window: the dispatcher switches the bar to the zoom set.
  h.Key(FunctionKeyCode(20));
  h.Run();
  h.Key(FunctionKeyCode(18));
  h.Run();
  ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 512, 3}));  // the zoom window asks its first corner
  EXPECT_EQ(CurrentIconSetName(), "ZOOM");
  const auto& buttons = context.View().Buttons();
  ASSERT_FALSE(buttons.empty());
  // The set's first button is the extents key: a free scale that shows the drawing's line.
  TEntityRecord line;
  line.type = TEntityType::line;
  line.pt1 = {0, 0, 0};
  line.pt2 = {5000, 2000, 0};
  ASSERT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[0]));
  ZoomTable().SetStep(3);
  ZoomTable().SetCurrentFactor(ZoomTable().Factor(3));
  QTest::mouseClick(buttons.front().data(), Qt::LeftButton);
  h.Run();
  EXPECT_NE(ZoomTable().Step(), 3);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, 11, 3}));  // root page 2 waits again
  // The navigation's M+ zooms in by one level of the table.
  ZoomTable().SetStep(8);
  ZoomTable().SetCurrentFactor(ZoomTable().Factor(8));
  TNavState::Click(kNavZoomIn, h.Gate());
  h.Run();
  EXPECT_EQ(ZoomTable().Step(), 7);
}

}  // namespace
}  // namespace kv
