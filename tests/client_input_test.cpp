// The input a client asks the user for, reached as the client's application object reaches it: the
// program key codes it posts (8132, 8135, 579) go through the global commands into the numbered
// commands and the identify mode, and the client hears the result. On the display's raster device
// the arrow being placed follows the cursor in exclusive-or.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "automation/automation_modes.h"
#include "automation/automation_services.h"
#include "automation/modes/selection_mode.h"
#include "automation/modes/view_direc_input.h"
#include "automation/server/cad_id.h"
#include "automation/server/object_table.h"
#include "automation/testing/client_sink.h"
#include "building/identify/identify_modes.h"
#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/commands/global_commands.h"
#include "engine/feedback/cursor.h"
#include "engine/ports/display.h"
#include "engine/selection/selection_criteria.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "links/commands/numbered_commands.h"

namespace kv {
namespace {
namespace client_input_test {

constexpr std::int16_t kShiftF8 = FunctionKeyCode(18);
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// One pixel a unit, the world origin at pixel (100, 100).
class ClientInput : public ::testing::Test {
 protected:
  ClientInput() {
    InstallAutomationServices();
    RegisterSelectionModes();
    RegisterAutomationModes();
    RegisterNumberedCommandMode();
    RegisterIdentifyModes();
    ZoomTable().SetOrigin(-100, -100);
    ZoomTable().SetCurrentFactor(1);
    ScreenLayoutPort().SelectScreenArea(1);
    UpdateViewWindow();
    SetWindowShape(kWindowShapeRectangle);
    DrawingSettings().SetSelectionKind(2);
    DrawingSettings().SetShort(kPickApertureAt, 3);
    sink = testing::ConnectClientSink();
  }
  ~ClientInput() override { ClearAutomationObjects(); }

  // What the application object does: the code goes to the global commands.
  void Post(std::int16_t code) {
    words.push_back(code);
    h.Run(kGlobalCommandMode, &words.back());
  }
  bool Left() const { return h.Frames() == std::vector<std::int16_t>{kRootMode}; }
  TEntityRecord AddLine(TVec3 a, TVec3 b) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    r.pt1 = a;
    r.pt2 = b;
    EXPECT_TRUE(AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer()));
    EnsureEntityNumber(r);
    return r;
  }

  testing::TDisplayHarness h{kWidth, kHeight, 2};
  std::shared_ptr<testing::TClientSink> sink;
  std::deque<std::int16_t> words;
};

TEST_F(ClientInput, PostedCodesReachTheSelectionTheViewDirectionAndTheIdentifyModes) {
  // Off the cursor's start: the identify picks at the cursor first.
  const TEntityRecord line = AddLine({200, 100, 0}, {300, 150, 0});
  sink->heard.clear();
  h.Point(250, 125);
  Post(579);
  ASSERT_EQ(sink->Names(), std::vector<std::string>{"OnEntityClicked"});
  EXPECT_EQ(sink->heard[0].Text(0), CadIdFromEntity(line));
  h.Key(kBackKey);
  h.Run();
  EXPECT_TRUE(Left());
  ASSERT_EQ(sink->Names(), (std::vector<std::string>{"OnEntityClicked", "OnEntityClicked"}));
  EXPECT_EQ(sink->heard[1].Text(0), "CANCELLED");

  sink->heard.clear();
  ComConnInfo().SelectWithContinue = true;
  h.Point(190, 90);
  h.Point(310, 160);
  h.Key(kShiftF8);
  Post(8132);
  EXPECT_TRUE(Left());
  ASSERT_EQ(sink->Names(), std::vector<std::string>{"OnSelectionFinished"});
  EXPECT_EQ(std::get<std::int16_t>(sink->heard[0].args[0]), kClientSelectionSet);

  sink->heard.clear();
  ComConnInfo().ViewDirecInputMode = 1;
  ComConnInfo().ViewDirecColour = 2;
  h.Point(0, 0);
  h.Point(0, 300);
  h.Key(' ');
  h.Key(' ');
  Post(8135);
  EXPECT_TRUE(Left());
  ASSERT_EQ(sink->Names(), (std::vector<std::string>{"OnEntityCreated", "OnViewDirecDefined"}));
  EXPECT_EQ(sink->heard[1].Real(4), 300);
}

// While the arrow is placed (input mode 2, after the second point) it follows the cursor: drawn at
// one place and taken away again the screen is as before, and at another place it is drawn there.
TEST_F(ClientInput, DraggedArrowFollowsTheCursorInExclusiveOr) {
  ComConnInfo().ViewDirecInputMode = 2;
  h.Point(0, 0);
  h.Point(200, 0);
  Post(8135);
  ASSERT_EQ(Sys().echoKind, kEchoDraggedSet);
  const std::vector<std::uint8_t> plain = testing::DeviceImage(kWidth, kHeight);
  const auto drawnAt = [&](float x, float y) {
    DrawRubberBand(MakeVec(x, y, 0), true);
    const std::vector<std::uint8_t> shown = testing::DeviceImage(kWidth, kHeight);
    DrawRubberBand(MakeVec(x, y, 0), false);
    EXPECT_EQ(testing::DeviceImage(kWidth, kHeight), plain);
    return shown;
  };
  const std::vector<std::uint8_t> here = drawnAt(100, 100);
  const std::vector<std::uint8_t> there = drawnAt(100, 250);
  EXPECT_NE(here, plain);
  EXPECT_NE(there, plain);
  EXPECT_NE(here, there);
}

}  // namespace client_input_test
}  // namespace
}  // namespace kv
