// The section box of a view (mode 1042) through the display harness: corners picked in plan, the z
// range, refused corners, the switch with and without a redraw, the way back to the view the
// command started in, and the clipping the display does with the box.
#include "model3d/views/section_box_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/ports/display.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/counted_lines.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
// A namespace of its own: the folder's tests are compiled in unity batches.
namespace section_box_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t kBack = 349;  // Shift+F10
constexpr int kWidth = 400, kHeight = 300;

class SectionBoxTest : public ::testing::Test {
 protected:
  SectionBoxTest() : h(kWidth, kHeight) {
    RegisterSectionBoxMode();
    ZoomTable().SetCurrentFactor(1);
    ZoomTable().SetOrigin(-200, -150);
    UpdateViewWindow();
    // The plan's stored view, then the parallel view turned as the isometric view is.
    SaveCurrentView();
    ViewState().SetViewKind(1);
    TMat4 iso;
    SetIdentity(iso);
    RotateMatrix(iso, 2, 0.78539816f);
    RotateMatrix(iso, 0, -0.9553166f);
    TViewMatrices m;
    ViewDisplayPort().GetViewMatrices(m);
    m.parallel = m.effective = iso;
    EXPECT_TRUE(InvertMatrix(iso, m.inverse));
    ViewDisplayPort().SetViewMatrices(m);
    SaveCurrentView();
  }

  // The kind's stored box, as a switch and two corners.
  static void StoreBox(int kind, bool on, TVec3 min, TVec3 max) {
    TViewRecord v;
    InitViewRecord(v);
    ASSERT_TRUE(ReadView(v, ViewSlotAddress(kind)));
    v.boxOn = on;
    v.boxMin = min;
    v.boxMax = max;
    ASSERT_TRUE(WriteView(v));
    if (ViewState().ViewKind() == kind) {
      ViewState().SetSectionBoxOn(on);
      ViewState().SetSectionBoxMin(min);
      ViewState().SetSectionBoxMax(max);
    }
  }
  static TViewRecord Stored(int kind) {
    TViewRecord v;
    InitViewRecord(v);
    EXPECT_TRUE(ReadView(v, ViewSlotAddress(kind)));
    return v;
  }
  void Run() {
    h.Key(kBack);
    h.Run(kSectionBoxMode);
  }
  bool InfoShows(const std::string& text) const {
    for (const std::string& shown : h.InfoTexts())
      if (shown == text) return true;
    return false;
  }
  static std::size_t LitPixels() {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(kWidth) * kHeight);
    EXPECT_TRUE(DeviceGetBits(0, kHeight - 1, kWidth - 1, 0, bits));
    std::size_t lit = 0;
    for (const std::uint8_t b : bits) lit += b != 0 ? 1 : 0;
    return lit;
  }

  testing::TDisplayHarness h;
};

// Corners picked in plan give the box sorted component-wise, its z range the working corners'
// (the box the view had), whatever the picks' z; the parallel view comes back with its switch,
// the plan keeps its own box and switch.
TEST_F(SectionBoxTest, PickedCornersAreSortedAndKeepTheZRange) {
  StoreBox(1, true, {-50, -50, 2}, {50, 50, 7});
  StoreBox(0, true, {1, 1, 1}, {3, 3, 3});
  h.Key(F(2));
  h.Point(10, 10);
  h.Point(0, 0);
  h.Key(kBack);  // from the corners to the menu
  Run();
  EXPECT_EQ(ViewState().ViewKind(), 1);
  EXPECT_EQ(ViewState().SectionBoxMin(), (TVec3{0, 0, 2}));
  EXPECT_EQ(ViewState().SectionBoxMax(), (TVec3{10, 10, 7}));
  EXPECT_TRUE(ViewState().SectionBoxOn());
  const TViewRecord parallel = Stored(1);
  EXPECT_EQ(parallel.boxMin, (TVec3{0, 0, 2}));
  EXPECT_EQ(parallel.boxMax, (TVec3{10, 10, 7}));
  const TViewRecord plan = Stored(0);
  EXPECT_TRUE(plan.boxOn);
  EXPECT_EQ(plan.boxMin, (TVec3{1, 1, 1}));
  EXPECT_EQ(plan.boxMax, (TVec3{3, 3, 3}));
}

// Corners in one line of x or y are refused (5410), the box stays; typed heights set the z range.
TEST_F(SectionBoxTest, FlatCornersAreRefusedAndHeightsAreTyped) {
  StoreBox(1, false, {0, 0, 0}, {20, 20, 5});
  h.Key(F(2));
  h.Point(5, 5);
  h.Point(5, 40);
  h.Key(kBack);
  h.Key(F(4));
  h.Text("-3");
  h.Key(F(5));
  h.Text("9");
  Run();
  EXPECT_TRUE(InfoShows("{5410}"));
  // Typed in the drawing's length unit: only their ratio is the typed one.
  const TVec3 min = ViewState().SectionBoxMin(), max = ViewState().SectionBoxMax();
  EXPECT_EQ((TVec3{min.x, min.y, max.x}), (TVec3{0, 0, 20}));
  EXPECT_GT(max.z, 0);
  EXPECT_FLOAT_EQ(min.z, -max.z / 3);
  EXPECT_EQ(Stored(1).boxMax, max);
}

// F1 switches the view's box; with the redraw switch clear the drawing is not walked again, with
// it set (F7) it is. Either way the stored view keeps the switch.
TEST_F(SectionBoxTest, TheSwitchRedrawsOnlyWhenAsked) {
  StoreBox(1, false, {0, 0, 0}, {20, 20, 5});
  TEntityRecord line;
  line.type = TEntityType::line;
  line.pt2 = TVec3{30, 30, 0};
  ASSERT_TRUE(AddEntity(line, DrawingState().style, DrawingSettings().CurrentLayer()));
  testing::CountGeneratedLines();
  for (const bool redraw : {false, true}) {
    SCOPED_TRACE(redraw ? "redrawn" : "not redrawn");
    ViewState().SetSectionBoxRedraw(false);
    h.ClearShown();
    testing::GeneratedLines() = 0;
    if (redraw) h.Key(F(7));
    h.Key(F(1));
    Run();
    EXPECT_EQ(testing::GeneratedLines() > 0, redraw);
    EXPECT_EQ(ViewState().SectionBoxRedraw(), redraw);
    EXPECT_EQ(Stored(1).boxOn, ViewState().SectionBoxOn());
    EXPECT_TRUE(InfoShows(ViewState().SectionBoxOn() ? "{5163}" : "{5164}"));
  }
  EXPECT_FALSE(ViewState().SectionBoxOn());  // on, then off again
}

// A kind whose flag byte is set has no view to cut: 5710 and the command ends at once.
TEST_F(SectionBoxTest, AnUndefinedViewKindRefusesTheCommand) {
  ViewState().SetByte(view_at::kViewSlotFlags + 1, 1);
  h.Key(F(1));  // left for the root: the command never reads it
  h.Run(kSectionBoxMode);
  EXPECT_TRUE(InfoShows("{5710}"));
  EXPECT_FALSE(ViewState().SectionBoxOn());
  EXPECT_EQ(ViewState().ViewKind(), 1);
}

// Started in plan, the plan's box is switched off while corners are picked and on again after.
TEST_F(SectionBoxTest, StartedInPlanThePlansSwitchComesBack) {
  SwitchViewKind(0, false);
  StoreBox(0, true, {0, 0, 0}, {20, 20, 5});
  h.Key(F(2));
  h.Point(40, 30);
  h.Point(-10, -20);
  h.Key(kBack);
  Run();
  EXPECT_EQ(ViewState().ViewKind(), 0);
  EXPECT_TRUE(ViewState().SectionBoxOn());
  EXPECT_EQ(ViewState().SectionBoxMin(), (TVec3{-10, -20, 0}));
  EXPECT_EQ(ViewState().SectionBoxMax(), (TVec3{40, 30, 5}));
  EXPECT_TRUE(Stored(0).boxOn);
}

// Each kind keeps its own box: switching kinds gives each its stored box, and the stored views
// read back (as a saved drawing has them) hold them.
TEST_F(SectionBoxTest, EachKindKeepsItsOwnBox) {
  StoreBox(1, true, {-5, -5, 0}, {5, 5, 3});
  SwitchViewKind(0, false);
  StoreBox(0, false, {100, 100, 0}, {200, 200, 1});
  SwitchViewKind(1, false);
  EXPECT_TRUE(ViewState().SectionBoxOn());
  EXPECT_EQ(ViewState().SectionBoxMax(), (TVec3{5, 5, 3}));
  SwitchViewKind(0, false);
  EXPECT_FALSE(ViewState().SectionBoxOn());
  EXPECT_EQ(ViewState().SectionBoxMin(), (TVec3{100, 100, 0}));
  EXPECT_EQ(Stored(1).boxMin, (TVec3{-5, -5, 0}));
  EXPECT_EQ(Stored(0).boxMax, (TVec3{200, 200, 1}));
}

// The display clips what lies outside the box of the isometric view; the plan, whose box is off,
// shows everything.
TEST_F(SectionBoxTest, TheBoxClipsTheIsometricViewOnly) {
  for (int i = -10; i <= 10; ++i) {
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt1 = TVec3{-100, static_cast<float>(i * 8), 0};
    line.pt2 = TVec3{100, static_cast<float>(i * 8), 0};
    ASSERT_TRUE(AddEntity(line, DrawingState().style, DrawingSettings().CurrentLayer()));
  }
  SwitchViewKind(0, false);
  RepaintTwice();
  const std::size_t plan = LitPixels();
  SwitchViewKind(1, false);
  RepaintTwice();
  const std::size_t whole = LitPixels();
  ASSERT_GT(whole, 1000u);
  StoreBox(1, true, {0, -200, -10}, {200, 200, 10});
  RepaintTwice();
  const std::size_t half = LitPixels();
  EXPECT_GT(half, whole * 3 / 10);
  EXPECT_LT(half, whole * 7 / 10);
  SwitchViewKind(0, false);
  RepaintTwice();
  EXPECT_FALSE(ViewState().SectionBoxOn());
  EXPECT_EQ(LitPixels(), plan);
}

}  // namespace section_box_test
}  // namespace
}  // namespace kv
