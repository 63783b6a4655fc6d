// What a command showed while it asked gives way to what it stored: a polyline typed point by point
// (closed, as the curves menu offers it) leaves the headless drawing window as a full redraw paints
// it, with a line of the drawing crossing the polyline's sides.
#include <cstdint>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "commands2d/polylines/curves_menu.h"
#include "commands2d/polylines/outline_input.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/feedback/cursor.h"
#include "engine/ports/display.h"
#include "foundation/modes/function_keys.h"

namespace kv {
namespace {

constexpr int kEchoWidth = 160;
constexpr int kEchoHeight = 120;

class StoredEchoOnTheDevice : public ::testing::Test {
 protected:
  StoredEchoOnTheDevice() {
    InitUndoJournals();
    ClearUndoJournals();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    ScreenLayoutPort().SelectScreenArea(1);
    UpdateViewWindow();
    RegisterCurvesMenuModes();
    RegisterOutlineInputModes();
    DrawingSettings().SetDefaultBase(0);
    DrawingSettings().SetDefaultHeight(0);
    // A line across the polyline's sides, drawn before it.
    TEntityRecord line = testing::TDrawingFixture::Line(5, 60);
    line.pt2 = {150, 70, 0};
    EXPECT_TRUE(AddEntity(line, CurrentEntityStyle(), h.layers[0]));
    RepaintDrawing(1);
  }
  ~StoredEchoOnTheDevice() override { CloseUndoJournals(); }

  // The window without the cursor and its rubber band, which are the input's, not the drawing's.
  static std::vector<std::uint8_t> Shown() {
    HideCursorAtPointer();
    std::vector<std::uint8_t> image = testing::DeviceImage(kEchoWidth, kEchoHeight);
    ShowCursorAtPointer();
    return image;
  }
  // A full redraw on a cleared window, as Esc does.
  static std::vector<std::uint8_t> Redrawn() {
    HideCursorAtPointer();
    RepaintDrawing(0);
    RepaintDrawing(1);
    std::vector<std::uint8_t> image = testing::DeviceImage(kEchoWidth, kEchoHeight);
    ShowCursorAtPointer();
    return image;
  }

  testing::TDisplayHarness h{kEchoWidth, kEchoHeight};
};

// The points clicked, and typed as distance and angle from the last point while the pointer rests
// elsewhere, the closed chain's rubber lines still shown from the first and the last point to it.
TEST_F(StoredEchoOnTheDevice, AClosedPolylineTypedPointByPointLeavesNoTrace) {
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "clicked");
    h.Run(kCurvesMenuMode);
    h.Key(FunctionKeyCode(16));
    if (typed) {
      h.Point(80, 50);
      for (const auto& [distance, angle] : {std::pair{"28.28427", "45"}, {"100", "0"}, {"80", "90"}, {"90", "180"}}) {
        h.Key(' ');
        h.Text(distance);
        h.Text(angle);
      }
    } else {
      for (const auto& [x, y] : {std::pair{20, 20}, {120, 20}, {120, 100}, {30, 100}}) h.Point(x, y);
    }
    h.Key(kBackKey);
    h.Run();
    ASSERT_EQ(h.Chain(h.layers[0]).size(), 2U);
    std::vector<std::uint8_t> shown = Shown();
    std::vector<std::uint8_t> fresh = Redrawn();
    EXPECT_TRUE(shown == fresh) << "stored\n" << testing::BitsPicture(shown, kEchoWidth, kEchoHeight) << "\nredrawn\n"
                                << testing::BitsPicture(fresh, kEchoWidth, kEchoHeight);
    h.Key(kBackKey);
    h.Key(kBackKey);
    h.Run();
    ASSERT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
    // The next case on the line alone, drawn afresh.
    Undo();
    Redrawn();
  }
}

}  // namespace
}  // namespace kv
