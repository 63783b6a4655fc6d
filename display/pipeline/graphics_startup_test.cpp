/*
 * Checks the menu geometry, the refresh bits and the start-up hooks against fakes of the shell,
 * render and pane ports. The fakes note calls as short texts and answer partly from fields, so a
 * test sets fields and system variables, runs a function, and compares the recorded calls and the
 * resulting system variables. The call lists keep growing until they are cleared, which the tests
 * do between stages.
 */
#include "display/pipeline/graphics_startup.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/testing/drawing_fixture.h"
#include "display/ports/render.h"
#include "display/ports/shell.h"
#include "display/ports/views.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

using Calls = std::vector<std::string>;

// The page 50 wide reaches the lower limits in a row: one character gives a key of 14 + 3 = 17,
// which is then cut to 5 because 5 * 10 = 50 just fits. A page 10 high cannot hold 34 keys even at
// one pixel, and the height stays at 1.
TEST(KeyMenuGeometry, LabelsAndKeysShrinkToThePageButNeverVanish) {
  testing::TDrawingFixture d;
  struct TGeometryCase {
    std::int16_t kind, pageWidth, pageHeight, cellWidth;
    TKeyMenuGeometry expected;
  };
  const TGeometryCase cases[] = {
      {1, 1280, 1024, 8, {11, 94, 20, 97, 23}},
      {1, 300, 1024, 8, {2, 22, 20, 25, 23}},
      {3, 50, 1024, 8, {1, 14, 20, 5, 23}},
      {1, 50, 1024, 0, {1, 6, 20, 5, 23}},  // no character cell: the label still ends at one
      {0, 1280, 100, 8, {11, 94, 20, 97, 2}},
      {0, 1280, 10, 8, {11, 94, 20, 97, 1}},
  };
  for (const TGeometryCase& c : cases) {
    // The rectangle's edges are inclusive, so a page 300 wide ends at 299.
    Sys().screenAreas[0] = TRect16{0, 0, static_cast<std::int16_t>(c.pageWidth - 1),
                                   static_cast<std::int16_t>(c.pageHeight - 1)};
    Sys().charWidth = c.cellWidth;
    Sys().charHeight = 16;
    KeyMenuGeometry(c.kind);
    const TKeyMenuGeometry& g = KeyMenuGeometryState();
    EXPECT_EQ((std::vector<int>{g.labelLength, g.textWidth, g.textHeight, g.keyWidth, g.keyHeight}),
              (std::vector<int>{c.expected.labelLength, c.expected.textWidth, c.expected.textHeight,
                                c.expected.keyWidth, c.expected.keyHeight}))
        << c.pageWidth << " " << c.pageHeight << " " << c.cellWidth;
  }
}

// The overrides that push into calls are the ones the refresh cases compare; the empty ones merely
// let the code run. A test changes placement to steer which screen request is raised.
class ShellSide final : public testing::TPortFake<TDisplayShellPort> {
 public:
  void ShowLayerStatus(std::string_view, std::int16_t) override {}
  void ShowCurrentLayerStatus() override {}
  void UpdateScaleStatus() override { calls.push_back("scale"); }
  void SetNavigationHint(std::int16_t) override {}
  void ShowNavigationViewKind(std::int16_t, bool) override {}
  void RegenerateDrawing() override { calls.push_back("regenerate"); }
  TPlacementState PlacementState() override { return placement; }
  void ClearPendingPlacement() override { calls.push_back("placed"); }
  Calls calls;
  TPlacementState placement = TPlacementState::none;
};

class RenderSide final : public testing::TPortFake<TRenderDisplayPort> {
 public:
  void ClearImageSlots() override {}
  void DrawImageSlots() override { calls.push_back("images"); }
  void SwitchViewKind(std::int16_t) override {}
  // The fixed non-zero 7 makes StartDeviceHooks go on to InitOutputModule, and it reappears in
  // outputModuleResults.
  std::int32_t LoadOutputModule(std::string_view name) override {
    calls.push_back("load " + std::string(name));
    return 7;
  }
  void InitOutputModule(std::int32_t result) override { calls.push_back("init " + std::to_string(result)); }
  std::uint16_t OutputOptionWord() override { return options; }
  bool AcceptPlacement() override { return true; }
  bool ShadingAvailable() override { return shading; }
  bool ShadingCommand(std::int16_t command) override {
    calls.push_back("shade " + std::to_string(command));
    return shadingWorks;
  }
  void ReleaseOutputDriver() override { calls.push_back("release"); }
  Calls calls;
  std::uint16_t options = 0;
  bool shading = false, shadingWorks = true;
};

class Panes final : public testing::TPortFake<TPaneLayoutPort> {
 public:
  bool AllocLayout() override { return true; }
  void LayoutPanes(std::int16_t) override {}
  void DrawLayout() override { calls.push_back("layout"); }
  Calls calls;
};

struct Refresh : ::testing::Test {
  testing::TDrawingFixture d;
  ShellSide shell;
  RenderSide render;
  Panes panes;
};

TEST_F(Refresh, BitsActInOrderAndOnlyARefreshRaisesTheScreenRequest) {
  struct TRefreshCase {
    std::uint16_t flags;
    Calls shell, render, panes;
    std::int16_t screenRequest;
  };
  // A redraw repaints (images first, the scale status last); 0x20 adds the view window's own.
  const TRefreshCase cases[] = {
      {0x20, {}, {}, {}, 0},
      {0x100, {}, {}, {}, 0},
      {0x140, {"scale"}, {"images"}, {}, 3},
      {0x160, {"scale", "scale"}, {"images"}, {}, 3},
      {0x180, {"regenerate"}, {}, {}, 3},
      {0x350, {"scale"}, {"images"}, {"layout"}, 3},
  };
  // Without a four-pane layout the 0x200 bit would be ignored and the last row would lose its
  // "layout" entry.
  Sys().fourPaneLayout = 1;
  for (const TRefreshCase& c : cases) {
    shell.calls.clear(), render.calls.clear(), panes.calls.clear();
    // Reset for each row, because a refresh that raises no request leaves the old number standing
    // and would show the value of an earlier row.
    Sys().screenRequest = 0;
    RefreshScreen(c.flags);
    EXPECT_EQ(shell.calls, c.shell) << c.flags;
    EXPECT_EQ(render.calls, c.render) << c.flags;
    EXPECT_EQ(panes.calls, c.panes) << c.flags;
    EXPECT_EQ(Sys().screenRequest, c.screenRequest) << c.flags;
  }
  shell.placement = TPlacementState::pending;
  RefreshScreen(0x180);
  EXPECT_EQ(Sys().screenRequest, 2);  // the output driver took the pending placement
}

TEST_F(Refresh, HooksAndTheOutputDriversOptions) {
  Sys().device3Count = 1;
  Sys().device3Names[1] = "LEV3";
  EXPECT_EQ(StartDeviceHooks(3), 0);
  EXPECT_EQ(Sys().outputModuleResults[0], 7);
  EXPECT_EQ(StartDeviceHooks(0), 0);
  EXPECT_EQ(Sys().outputModuleResults[0], 0);
  EXPECT_EQ(StartDeviceHooks(6), 1);
  Sys().displayListSwitch = 1;
  StartDeviceHooks(2);
  EXPECT_EQ(Sys().configuredDisplayList, 2);
  // Kinds 0, 2 and 6 add nothing to this list; both entries come from kind 3.
  EXPECT_EQ(render.calls, (Calls{"load LEV3", "init 7"}));

  render.calls.clear();
  render.options = 0x0133;  // bits 0, 1, 4, 5 and 8
  render.shading = true;
  ApplyDisplayOptionFlags();
  const TSystemVariables& s = Sys();
  // Switches 3 and 5 are 1 because bits 9 and 11 are clear, and switch 4 copies the clear bit 10.
  // The request is 0 because bit 1 is set, and shading state 0 comes from the accepted command.
  EXPECT_EQ((std::vector<int>{s.optionSwitches[0], s.optionSwitches[1], s.optionSwitches[2], s.optionSwitches[3],
                              s.optionSwitches[4], s.optionSwitches[5], s.screenRequest, s.shadingState}),
            (std::vector<int>{1, 1, 1, 1, 0, 1, 0, 0}));
  render.shadingWorks = false;
  ApplyDisplayOptionFlags();
  EXPECT_EQ(Sys().shadingState, 3);
  render.options = 0;
  // With bit 8 clear, shading goes to state 1 without a command being sent; with bit 1 clear, the
  // request becomes 1.
  ApplyDisplayOptionFlags();
  EXPECT_EQ(Sys().shadingState, 1);
  EXPECT_EQ(Sys().screenRequest, 1);
  EXPECT_EQ(Sys().element3DOutputState, 1) << "no module takes 3D elements";

  render.calls.clear();
  render.shadingWorks = true;
  Sys().shadingState = 0;
  EXPECT_TRUE(ShadingStartStep());
  EXPECT_EQ(render.calls, (Calls{"shade 32", "shade 2", "release"}));
  Sys().shadingState = 2;
  // Commands would now be refused, so a true answer shows that state 2 returns before sending one.
  render.shadingWorks = false;
  EXPECT_TRUE(ShadingStartStep());  // another state: nothing to start
}

}  // namespace
}  // namespace kv
