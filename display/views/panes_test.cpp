// The four-pane column: its geometry beside windows of every shape, the codes its points give,
// switching it on and off, the views stored under the panes' names and a plain pane's picture.
#include "display/views/panes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/ports/output.h"
#include "display/ports/render.h"
#include "display/ports/shell.h"
#include "display/testing/device_image.h"
#include "display/testing/display_harness.h"
#include "engine/input/screen_button.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "foundation/testing/source_dir.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

struct PaneGeometry : ::testing::Test {
  testing::FreshContext fresh;
  PaneGeometry() { KeyMenuGeometryState().keyHeight = 20; }  // four title bands take 92 pixels
};

struct PaneGeometryCase {
  std::int16_t side;
  TRect16 window;
  bool on;
  TRect16 rest;    // what the drawing window keeps
  TRect16 column;  // when on
};

TEST_F(PaneGeometry, TheColumnIsSplitOffTheGivenSideOrTheLayoutStaysOff) {
  // 1000 x 800: width round((800 - 92) * 1000 / (5 * 800 - 92)) = 181.
  const PaneGeometryCase cases[] = {
      {0, {0, 0, 999, 799}, true, {181, 0, 999, 799}, {0, 0, 180, 799}},
      {1, {0, 0, 999, 799}, true, {0, 181, 999, 799}, {0, 0, 999, 180}},
      {2, {0, 0, 999, 799}, true, {0, 0, 818, 799}, {819, 0, 999, 799}},
      {3, {0, 0, 999, 799}, true, {0, 0, 999, 618}, {0, 619, 999, 799}},
      {4, {0, 0, 999, 799}, false, {0, 0, 999, 799}, {}},
      // Lower than the title bands: the width would be negative (and at 92, divide by zero).
      {0, {0, 0, 999, 59}, false, {0, 0, 999, 59}, {}},
      {2, {0, 0, 999, 91}, false, {0, 0, 999, 91}, {}},
  };
  for (const PaneGeometryCase& c : cases) {
    TPaneLayout layout;
    layout.on = 1;
    TRect16 rect = c.window;
    LayoutPanes(layout, c.side, rect);
    SCOPED_TRACE(::testing::Message() << "side " << c.side << " height " << c.window.bottom + 1);
    EXPECT_EQ(layout.on != 0, c.on);
    EXPECT_EQ(rect.left, c.rest.left);
    EXPECT_EQ(rect.top, c.rest.top);
    EXPECT_EQ(rect.right, c.rest.right);
    EXPECT_EQ(rect.bottom, c.rest.bottom);
    if (!c.on) continue;
    EXPECT_EQ(layout.column.left, c.column.left);
    EXPECT_EQ(layout.column.top, c.column.top);
    EXPECT_EQ(layout.column.right, c.column.right);
    EXPECT_EQ(layout.column.bottom, c.column.bottom);
  }
}

TEST_F(PaneGeometry, PanesStackFromTheTopWithTitleBandsButtonsAndScreenAreas) {
  TPaneLayout layout;
  TRect16 rect{0, 0, 999, 799};
  LayoutPanes(layout, 0, rect);
  ASSERT_TRUE(layout.on);
  // A quarter of the column is 199 pixels; pane 1 at the upper edge.
  const TPane& first = layout.panes[0];
  EXPECT_EQ(first.frame.top, 601);
  EXPECT_EQ(first.frame.bottom, 799);
  EXPECT_EQ(first.title.bottom, 623);
  EXPECT_EQ(first.view.top, 624);
  EXPECT_EQ(layout.panes[3].frame.top, 4);
  EXPECT_EQ(layout.panes[3].frame.bottom, 202);
  // Buttons 44 pixels apart (the column 181 wide less 2, by 4), each 42 wide, 2 in from the band.
  for (int b = 0; b < kPaneButtons; ++b) {
    const TScreenButton& button = first.buttons[b];
    EXPECT_EQ(button.x1, 2 + 44 * b) << b;
    EXPECT_EQ(button.x2 - button.x1 + 1, 42) << b;
    EXPECT_EQ(button.y1, 603) << b;
    EXPECT_LE(button.y2, first.title.bottom) << b;
    EXPECT_EQ(button.code, 6001 + b) << b;
  }
  EXPECT_EQ(layout.panes[2].buttons[3].code, 6012);
  const TRect16 area = Sys().screenAreas[kAreaFirstPane];
  EXPECT_EQ(area.left, 1);
  EXPECT_EQ(area.top, 625);
  EXPECT_EQ(area.right, 179);
  EXPECT_EQ(area.bottom, 798);
}

TEST_F(PaneGeometry, PointsGiveThePicturesOrTheButtonsCodes) {
  TPaneLayout layout;
  TRect16 rect{0, 0, 999, 799};
  LayoutPanes(layout, 0, rect);
  const struct {
    int x, y;
    std::int16_t code;
  } cases[] = {
      {90, 700, 6001},  // pane 1's picture draws it plainly
      {10, 100, 6013},  // pane 4's
      {50, 610, 6002},  // pane 1, button 1 (shaded)
      {150, 210, 6012}, // pane 3, button 3 (store)
      {44, 610, 0},     // between two buttons
      {90, 601, 0},     // the title band's edge below the buttons
      {500, 400, 0},    // the drawing window
  };
  for (const auto& c : cases) EXPECT_EQ(PaneHitTest(layout, c.x, c.y), c.code) << c.x << ", " << c.y;
  EXPECT_TRUE(PointInLayout(layout, 90, 700));
  layout.on = 0;
  EXPECT_EQ(PaneHitTest(layout, 90, 700), 0);
  EXPECT_FALSE(PointInLayout(layout, 90, 700));
}

TEST_F(PaneGeometry, TheKeyMenusPositionChoosesTheSide) {
  const std::int16_t sides[] = {4, 2, 0, 2, 0, 2, 4};
  for (std::int16_t position = 0; position <= 6; ++position) {
    EXPECT_EQ(PaneSideForKeyMenu(position), sides[position]) << position;
  }
}

TEST(PaneNames, TheShippedPaneNamesPassTheViewNameRule) {
  std::istringstream lines(testing::ReadFileBytes(testing::SourceDir() + "/data/messages.txt"));
  int found = 0;
  for (std::string line; std::getline(lines, line);) {
    const int n = std::atoi(line.c_str());
    if (n < 2120 || n > 2123 || line.find('\t') == std::string::npos) continue;
    std::int16_t message = 0;
    EXPECT_TRUE(ValidateViewName(line.substr(line.find('\t') + 1), message)) << line;
    ++found;
  }
  EXPECT_EQ(found, 4);
}

// A 160 x 120 window with keys 4 pixels high: a column 26 wide on the left, pane 1's picture in
// screen area 4 from (1, 99) to (24, 118).
constexpr int kPaneWindowWidth = 160;
constexpr int kPaneWindowHeight = 120;

class PaneColumn : public ::testing::Test {
 protected:
  testing::TDisplayHarness h{kPaneWindowWidth, kPaneWindowHeight};
  TPaneLayout& layout = PaneLayout();

  PaneColumn() {
    Hooks().messageText = [](int n) {
      return n >= 2120 && n <= 2123 ? "POHLED" + std::to_string(n - 2119) : "<" + std::to_string(n) + ">";
    };
    SetDefaultPalette(ColourPalette());
    SetDefaultUiColours();
    // Area 1 is the layout's to cut, not the device's active rectangle.
    Sys().trackDrawingWindow = 0;
    Sys().keyMenuPosition = 2;
    KeyMenuGeometryState().keyHeight = 4;
    EXPECT_TRUE(AllocPaneLayout());
    InstallPaneServices();
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
    AddLine({2, 2}, {130, 2}, 1);
    AddLine({2, 2}, {2, 115}, 2);
    AddLine({2, 2}, {130, 115}, 4);
    RepaintDrawing(1);
  }

  void AddLine(TVec3 from, TVec3 to, std::int16_t colour) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::line);
    ApplyEntityStyle(CurrentEntityStyle(), r);
    r.color = colour;
    r.linetype = 1;
    r.width = 0;
    r.pt1 = from;
    r.pt2 = to;
    TEntityStyle style;
    SaveEntityStyle(style, r);
    EXPECT_TRUE(AddEntity(r, style, h.layers[0]));
  }

  // Rows from the top of the rectangle: "." for colour 0, else the colour's hex digit.
  static std::string Picture(int x1, int y1, int x2, int y2) {
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width * height));
    EXPECT_TRUE(DeviceGetBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y2),
                              static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y1), bits));
    return testing::BitsPicture(bits, width, height);
  }
  static std::string Screen() { return Picture(0, 0, kPaneWindowWidth - 1, kPaneWindowHeight - 1); }

  static int NamedViewsCalled(std::string_view name) {
    int n = 0;
    TEntityAddress at = ViewState().NamedViewFirst();
    for (int i = 0; i < 100; ++i) {
      TViewRecord view;
      InitViewRecord(view);
      if (!ReadView(view, at)) break;
      if (view.name.View().substr(0, name.size()) == name) ++n;
      at = view.next;
    }
    return n;
  }
};

TEST_F(PaneColumn, TogglingTwiceGivesTheDrawingWindowItsPictureAndWidthBack) {
  const std::string before = Screen();
  const TRect16 window = Sys().screenAreas[kAreaDrawingWindow];
  PaneCommand(layout, kPaneToggleCode);
  ASSERT_TRUE(Sys().fourPaneLayout);
  EXPECT_EQ(Sys().screenAreas[kAreaDrawingWindow].left, 26);
  EXPECT_NE(Screen(), before);
  PaneCommand(layout, kPaneToggleCode);
  EXPECT_FALSE(Sys().fourPaneLayout);
  EXPECT_EQ(Sys().screenAreas[kAreaDrawingWindow].left, window.left);
  EXPECT_EQ(Sys().screenAreas[kAreaDrawingWindow].right, window.right);
  EXPECT_EQ(Screen(), before);
}

TEST_F(PaneColumn, TheNavigationBarLearnsTheViewKindAndTheColumn) {
  class Navigation final : public testing::TPortFake<TDisplayShellPort> {
   public:
    void ShowLayerStatus(std::string_view, std::int16_t) override {}
    void ShowCurrentLayerStatus() override {}
    void UpdateScaleStatus() override {}
    void SetNavigationHint(std::int16_t) override {}
    void ShowNavigationViewKind(std::int16_t kind, bool panesOn) override {
      shown.push_back(std::to_string(kind) + (panesOn ? " on" : " off"));
    }
    void RegenerateDrawing() override {}
    TPlacementState PlacementState() override { return TPlacementState::none; }
    void ClearPendingPlacement() override {}
    std::vector<std::string> shown;
  } navigation;
  ViewState().SetViewKind(2);
  PaneCommand(layout, kPaneToggleCode);
  ASSERT_FALSE(navigation.shown.empty());
  EXPECT_EQ(navigation.shown.front(), "2 on");
  PaneCommand(layout, kPaneToggleCode);
  EXPECT_EQ(navigation.shown.back(), "2 off");
}

TEST_F(PaneColumn, AKeyMenuAtPositionZeroOrALowWindowCannotSwitchTheLayoutOn) {
  Sys().keyMenuPosition = 0;
  PaneCommand(layout, kPaneToggleCode);
  EXPECT_FALSE(Sys().fourPaneLayout);
  Sys().keyMenuPosition = 2;
  KeyMenuGeometryState().keyHeight = 40;  // 172 pixels of title bands in a window of 120
  PaneCommand(layout, kPaneToggleCode);
  EXPECT_FALSE(Sys().fourPaneLayout);
  EXPECT_EQ(Sys().screenAreas[kAreaDrawingWindow].left, 0);
  KeyMenuGeometryState().keyHeight = 4;
  PaneCommand(layout, kPaneToggleCode);  // the next toggle still switches it on
  EXPECT_TRUE(Sys().fourPaneLayout);
}

TEST_F(PaneColumn, StoringReplacesTheNamedViewAndARefusedAddKeepsIt) {
  PaneCommand(layout, kPaneToggleCode);
  PaneCommand(layout, 6004);  // pane 1: store the current view
  ASSERT_EQ(NamedViewsCalled("POHLED1"), 1);
  ZoomTable().SetOrigin(5, 7);
  PaneCommand(layout, 6004);
  EXPECT_EQ(NamedViewsCalled("POHLED1"), 1);
  TViewRecord stored;
  ASSERT_TRUE(GetPaneView(layout, 1, stored));
  EXPECT_FLOAT_EQ(stored.originX, 5);
  EXPECT_FLOAT_EQ(stored.originY, 7);

  ZoomTable().SetOrigin(9, 9);
  ASSERT_TRUE(testing::FillStore(DrawingStore()));
  {
    testing::TDiskFull full;
    EXPECT_FALSE(StorePaneView(layout, 1));
  }
  EXPECT_EQ(NamedViewsCalled("POHLED1"), 1);
  ASSERT_TRUE(GetPaneView(layout, 1, stored));
  EXPECT_FLOAT_EQ(stored.originX, 5);
  // A pane without a view of its name answers the current one.
  EXPECT_FALSE(GetPaneView(layout, 2, stored));
  EXPECT_FLOAT_EQ(stored.originX, 9);
}

// The column's 26 pixels at pane 1 (rows 119 down to 91): the picture's frame in the pane-frame
// colour around the three lines, the view scaled from the drawing window into the pane, then the
// title band with its four buttons.
constexpr const char* kPlainPane =
    "88888888888888888888888888\n"
    "8........................8\n"
    "82.....................4.8\n"
    "82....................4..8\n"
    "82..................44...8\n"
    "82.................4.....8\n"
    "82................4......8\n"
    "82...............4.......8\n"
    "82..............4........8\n"
    "82............44.........8\n"
    "82...........4...........8\n"
    "82..........4............8\n"
    "82.........4.............8\n"
    "82.......44..............8\n"
    "82......4................8\n"
    "82.....4.................8\n"
    "82....4..................8\n"
    "82...4...................8\n"
    "82.44....................8\n"
    "824......................8\n"
    "841111111111111111111111.8\n"
    "88888888888888888888888888\n"
    "88888888888888888888888888\n"
    "88888888888888888888888888\n"
    "88FFFF88FFFF88FFFF88FFFF88\n"
    "88F77888F77888F77888F77888\n"
    "88F88888F88888F88888F88888\n"
    "88888888888888888888888888\n"
    "88888888888888888888888888\n";

TEST_F(PaneColumn, APlainPaneDrawsItsViewInsideItsFrameAndPutsTheWindowBack) {
  PaneCommand(layout, kPaneToggleCode);
  PaneCommand(layout, 6004);
  const std::int16_t area = Sys().activeArea;
  const std::int16_t factor = static_cast<std::int16_t>(ZoomTable().CurrentFactor());
  ZoomTable().SetOrigin(1, 1);  // the window moves on; the pane keeps what it stored
  PaneCommand(layout, 6001);
  EXPECT_EQ(Picture(0, 91, 25, 119), kPlainPane);
  EXPECT_EQ(Sys().activeArea, area);
  EXPECT_FLOAT_EQ(ZoomTable().OriginX(), 1);
  EXPECT_EQ(static_cast<std::int16_t>(ZoomTable().CurrentFactor()), factor);
}

// Shading waits for the output selection and the renderer: without them the pane is an empty
// frame; while shading runs elsewhere the pane is refused with a message.
class PaneFailingSelection final : public testing::TPortFake<TOutputSelectionPort> {
 public:
  int calls = 0;
  bool SelectEntitiesForOutput() override {
    ++calls;
    return false;
  }
};

TEST_F(PaneColumn, AShadedPaneWithoutTheRendererStaysAnEmptyFrame) {
  PaneCommand(layout, kPaneToggleCode);
  PaneCommand(layout, 6004);
  PaneFailingSelection selection;
  const TRect16 inside = PaneViewRect(layout, 1);
  PaneCommand(layout, 6002);
  EXPECT_EQ(selection.calls, 1);
  EXPECT_EQ(layout.panes[0].drawMode, 1);
  const int background = GetBackgroundColour();
  const std::string empty = std::string(1, background == 0 ? '.' : "0123456789ABCDEF"[background & 15]) + "\n";
  const std::string picture = Picture(inside.left, inside.top, inside.right, inside.bottom);
  EXPECT_EQ(picture.find_first_not_of(empty), std::string::npos) << picture;
  Sys().shadingState = 1;
  PaneCommand(layout, 6002);
  EXPECT_EQ(selection.calls, 1);
}

// The buttons at the program's size, keys 23 pixels high for the device font: each shows what of
// its text fits (here its first two letters) and no letter runs out of it into the title band.
TEST(PaneButtons, ShowTheFirstLettersOfTheirTextsInsideThemselves) {
  testing::TDisplayHarness h{640, 480};
  Hooks().messageText = [](int n) {
    const char* texts[] = {"Kreslit", "Stinovat", "Aktivovat", "Ulozit"};
    if (n >= 2116 && n <= 2119) return std::string(texts[n - 2116]);
    return n >= 2120 && n <= 2123 ? "POHLED" + std::to_string(n - 2119) : "<" + std::to_string(n) + ">";
  };
  SetDefaultPalette(ColourPalette());
  SetDefaultUiColours();
  Sys().trackDrawingWindow = 0;
  Sys().keyMenuPosition = 2;
  KeyMenuGeometryState().keyHeight = 23;
  ASSERT_TRUE(AllocPaneLayout());  // the texts are set while the buttons have no size yet
  InstallPaneServices();
  TPaneLayout& layout = PaneLayout();
  PaneCommand(layout, kPaneToggleCode);
  ASSERT_TRUE(layout.on);
  const int ink = ScreenButtonStyle().groups[kButtonsNormal].text;
  const auto count = [ink](int x1, int y1, int x2, int y2) {
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(width * height));
    EXPECT_TRUE(DeviceGetBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y2),
                              static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y1), bits));
    return static_cast<int>(std::count(bits.begin(), bits.end(), ink));
  };
  for (int p = 1; p <= kPaneCount; ++p) {
    const TPane& pane = layout.panes[p - 1];
    int inButtons = 0;
    for (const TScreenButton& button : pane.buttons) {
      SCOPED_TRACE(::testing::Message() << "pane " << p << " button " << button.code);
      ASSERT_GE(button.x2 - button.x1 + 1, 16 + 2);
      const int letters = count(button.x1 + 1, button.y1 + 1, button.x2 - 1, button.y2 - 1);
      EXPECT_GT(letters, 8);
      inButtons += count(button.x1, button.y1, button.x2, button.y2);
    }
    const TRect16& t = pane.title;
    EXPECT_EQ(count(t.left, t.top, t.right, t.bottom), inButtons) << "pane " << p;
  }
}

}  // namespace
}  // namespace kv
