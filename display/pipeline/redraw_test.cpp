// The repaint's order of layers, its answers to the user's End and Del, the grid's density check,
// the navigation hint and the display mode, with a line generator that records what it is given.
#include "display/pipeline/redraw.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/world_primitives.h"
#include "display/display_services.h"
#include "display/ports/automation.h"
#include "engine/ports/global_commands.h"
#include "display/ports/render.h"
#include "display/ports/shell.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

using Calls = std::vector<std::string>;

std::vector<int>& Drawn() {
  static std::vector<int> drawn;
  return drawn;
}

// Lines are tagged by their x: 10 x layer + index.
void RecordLine(TDisplayContext&, const TEntityRecord& e, std::int16_t, TMarkerCallback, TSegmentCallback,
                const TMat4&) {
  Drawn().push_back(static_cast<int>(e.pt1.x));
}

class ShellDisplays final : public testing::TPortFake<TDisplayShellPort> {
 public:
  void ShowLayerStatus(std::string_view name, std::int16_t) override { calls.push_back("layer " + std::string(name)); }
  void ShowCurrentLayerStatus() override {}
  void UpdateScaleStatus() override {}
  void SetNavigationHint(std::int16_t direction) override { calls.push_back("hint " + std::to_string(direction)); }
  void ShowNavigationViewKind(std::int16_t, bool) override {}
  void RegenerateDrawing() override {}
  TPlacementState PlacementState() override { return TPlacementState::none; }
  void ClearPendingPlacement() override {}
  Calls calls;
};

// Answers the polls from a script, then 0.
class ScriptedBreaks final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override { return polls < script.size() ? script[polls++] : (++polls, kBreakNone); }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  std::vector<int> script;
  std::size_t polls = 0;
};

struct Redraw : ::testing::Test {
  testing::TDrawingFixture d{3};
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  ShellDisplays shell;
  Redraw() {
    Hooks().messageText = [](int n) { return "<" + std::to_string(n) + ">"; };
    RegisterDrawGenerator(TEntityType::line, RecordLine);
    for (int layer = 0; layer < 3; ++layer) {
      for (int k = 0; k < 2; ++k) d.AddLine(d.layers[layer], static_cast<float>(10 * layer + k));
    }
    MakeLayerCurrent(d.layers[1], false);
    Drawn().clear();
  }
  void SetOrder(std::int16_t order) { DrawingSettings().SetShort(1012, order); }
  void SetVisible(int layer, bool visible) {
    TLayerRecord r = d.Layer(d.layers[layer]);
    r.Visible = visible;
    WriteLayer(r);
  }
};

TEST_F(Redraw, TheCurrentLayerFirstLastOrInPlace) {
  struct TOrderCase {
    std::int16_t order;
    bool currentVisible, thirdVisible;
    std::vector<int> drawn;
  };
  const TOrderCase cases[] = {
      {0, true, true, {10, 11, 0, 1, 20, 21}},
      {1, true, true, {0, 1, 20, 21, 10, 11}},
      {2, true, true, {0, 1, 10, 11, 20, 21}},
      {0, false, true, {10, 11, 0, 1, 20, 21}},  // the current layer is drawn even when switched off
      {2, true, false, {0, 1, 10, 11}},
  };
  for (const TOrderCase& c : cases) {
    SetOrder(c.order);
    SetVisible(1, c.currentVisible);
    SetVisible(2, c.thirdVisible);
    Drawn().clear();
    RepaintDrawing(1);
    EXPECT_EQ(Drawn(), c.drawn) << c.order;
  }
}

// Output to a DWF file draws what the output's conversion makes of each entity (the record in
// memory only); the screen draws the entities as they are stored.
TEST_F(Redraw, TheVectorOutputConversionAppliesOnlyToDwfOutput) {
  SetOrder(2);
  SetVectorOutputConversion([](TEntityRecord& e) {
    if (e.pt1.x >= 20) return false;
    e.pt1.x += 100;
    return true;
  });
  Sys().outputRedirect = kRedirectDwf;
  RepaintDrawing(1);
  Sys().outputRedirect = kRedirectScreen;
  EXPECT_EQ(Drawn(), (std::vector<int>{100, 101, 110, 111, 20, 21}));
  Drawn().clear();
  RepaintDrawing(1);
  SetVectorOutputConversion(nullptr);
  EXPECT_EQ(Drawn(), (std::vector<int>{0, 1, 10, 11, 20, 21}));
  TEntityRecord stored;
  ASSERT_TRUE(ReadEntity(stored, d.Chain(d.layers[0]).front()));
  EXPECT_EQ(stored.pt1.x, 0);
}

// An import being placed is in the hidden set: neither the repaint nor a single drawing shows it,
// and it shows again once the set number is 0.
TEST_F(Redraw, MembersOfTheHiddenSetAreNotDrawn) {
  SetOrder(2);
  std::vector<TEntityRecord> lines;
  for (TEntityAddress layer : d.layers) {
    for (TEntityAddress at : d.Chain(layer)) {
      TEntityRecord r;
      ASSERT_TRUE(ReadEntity(r, at));
      lines.push_back(r);
    }
  }
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i : {1u, 4u}) ASSERT_TRUE(AddToSelectionSet(15, lines[i]));
  SetHiddenSelectionSet(15);
  RepaintDrawing(1);
  EXPECT_EQ(Drawn(), (std::vector<int>{0, 10, 11, 21}));
  Drawn().clear();
  DrawEntity(lines[1], 1, false);
  DrawEntity(lines[2], 1, false);
  EXPECT_EQ(Drawn(), (std::vector<int>{10}));
  SetHiddenSelectionSet(0);
  Drawn().clear();
  RepaintDrawing(1);
  EXPECT_EQ(Drawn(), (std::vector<int>{0, 1, 10, 11, 20, 21}));
}

TEST_F(Redraw, EndSkipsTheRestOfALayerAndDelStopsTheRepaint) {
  SetOrder(2);
  {
    ScriptedBreaks breaks;
    breaks.script = {0, 0, 0, kBreakSkip};  // the first poll, then one after each entity
    RepaintDrawing(1);
    EXPECT_EQ(Drawn(), (std::vector<int>{0, 1, 10, 20, 21}));
    EXPECT_EQ(status.calls, (Calls{"info <1171>"}));
  }
  Drawn().clear();
  status.calls.clear();
  shell.calls.clear();
  {
    ScriptedBreaks breaks;
    breaks.script = {0, 0, kBreakStop};
    RepaintDrawing(1);
    EXPECT_EQ(Drawn(), (std::vector<int>{0, 1}));
    EXPECT_EQ(status.calls, (Calls{"info <68>"}));
    // The layer status of the first layer, and still the navigation hint.
    EXPECT_EQ(shell.calls, (Calls{"layer L0      ", "hint 0"}));
  }
}

TEST_F(Redraw, AGridDenserThanThePixelsIsNotDrawn) {
  TLayerRecord layer = d.Layer(d.layers[1]);
  layer.showdivsOn = true;  // the dots
  layer.shw1divsOn = true;  // the crosses
  WriteLayer(layer);
  TViewWindow& view = ViewWindow();
  view.xmin = view.ymin = 0;
  view.xmax = view.ymax = 100;
  view.pixelSizeX = view.pixelSizeY = 1;
  struct TGridCase {
    std::int16_t leastPixels;
    float spacing;
    bool dense;
  };
  const TGridCase cases[] = {
      {5, 10, false}, {5, 4, true},  // closer than the least spacing
      {0, 0.5f, true},               // no least spacing: more nodes than pixels
      {0, 0, true},                  // no spacing at all
  };
  for (const TGridCase& c : cases) {
    DrawingSettings().SetShort(166, c.leastPixels);
    layer.showdivs = layer.shw1divs = TVec3{c.spacing, c.spacing, 0};
    WriteLayer(layer);
    status.calls.clear();
    DrawGrid(1);
    EXPECT_EQ(status.calls, c.dense ? Calls{"info <103>"} : Calls{}) << c.spacing;  // the dots pass alone reports
  }
}

// Polled every fourth time, as the event gate asks; answers stop from its stopAt-th call on.
class PacedBreaks final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override { return ++calls >= stopAt && stopAt > 0 ? kBreakStop : kBreakNone; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  int PollStride() override { return 4; }
  int stopAt = 0;
  int calls = 0;
};

TEST_F(Redraw, TheGridAsksTheBreakEveryStrideOfNodesAndStopsAtIt) {
  TLayerRecord layer = d.Layer(d.layers[1]);
  layer.showdivsOn = layer.shw1divsOn = true;
  layer.showdivs = layer.shw1divs = TVec3{10, 10, 0};
  WriteLayer(layer);
  TViewWindow& view = ViewWindow();
  view.xmin = view.ymin = 0;
  view.xmax = view.ymax = 100;
  view.pixelSizeX = view.pixelSizeY = 1;
  DrawingSettings().SetShort(166, 5);
  // 12 by 12 nodes a pass: 36 polls each; a stop ends a pass at once, and the next pass stops at
  // its first poll.
  for (const auto [stopAt, calls] : {std::pair{0, 72}, std::pair{5, 6}}) {
    PacedBreaks breaks;
    breaks.stopAt = stopAt;
    DrawGrid(1);
    EXPECT_EQ(breaks.calls, calls) << stopAt;
  }
}

TEST_F(Redraw, TheNavigationHintPointsToTheFarthestSide) {
  const double far = NavigatorThreshold();
  EXPECT_NEAR(far, 500 / 0.00079375, 1e-3);  // message 2275 does not read as a number: 500 m
  TViewWindow& view = ViewWindow();
  struct THintCase {
    float xmin, xmax, ymin, ymax;
    int hint;
  };
  const THintCase cases[] = {
      {0, 10, 0, 10, 0},
      {0, 10, -1e6f, 10, 3},
      {0, 10, 0, 1e6f, 4},
      {-1e6f, 10, 0, 10, 2},
      {0, 1e6f, 0, 10, 1},
      {-1e6f, 1e6f, -1e6f, 1e6f, 3},  // the first of equals
  };
  for (const THintCase& c : cases) {
    view.xmin = c.xmin, view.xmax = c.xmax, view.ymin = c.ymin, view.ymax = c.ymax;
    shell.calls.clear();
    UpdateNavigatorHint();
    EXPECT_EQ(shell.calls, Calls{"hint " + std::to_string(c.hint)});
  }
  ViewState().SetShort(view_at::kViewKind, 1);  // not the plan: no hint
  shell.calls.clear();
  UpdateNavigatorHint();
  EXPECT_TRUE(shell.calls.empty());
}

class ViewKinds final : public testing::TPortFake<TRenderDisplayPort> {
 public:
  void ClearImageSlots() override {}
  void DrawImageSlots() override {}
  void SwitchViewKind(std::int16_t kind) override {
    calls.push_back("switch " + std::to_string(kind));
    ViewState().SetShort(view_at::kViewKind, kind);
  }
  std::int32_t LoadOutputModule(std::string_view) override { return 0; }
  void InitOutputModule(std::int32_t) override {}
  std::uint16_t OutputOptionWord() override { return 0; }
  bool AcceptPlacement() override { return false; }
  bool ShadingAvailable() override { return false; }
  bool ShadingCommand(std::int16_t) override { return false; }
  void ReleaseOutputDriver() override {}
  Calls calls;
};

class Clients final : public testing::TPortFake<TDisplayEventsPort> {
 public:
  bool ClientsConnected() override { return true; }
  void DisplayModeChanged(std::int16_t from, std::int16_t to) override {
    events.push_back(std::to_string(from) + ">" + std::to_string(to));
  }
  Calls events;
};

TEST_F(Redraw, DisplayModesSwitchRememberAndReturn) {
  ViewKinds kinds;
  Clients clients;
  SetDisplayMode(0);  // the same kind: nothing
  SetDisplayMode(5);
  SetDisplayMode(2);
  SetDisplayMode(4);  // back to the remembered 5
  SetDisplayMode(4);  // from 5: nothing
  EXPECT_EQ(kinds.calls, (Calls{"switch 5", "switch 2", "switch 5"}));
  EXPECT_EQ(clients.events, (Calls{"0>5", "5>2"}));
}

// A view moved with the cursor keys or PgUp/PgDn tells clients the current mode twice.
TEST_F(Redraw, ViewMovesTellClientsTheCurrentModeTwice) {
  InstallDisplayServices();
  ViewKinds kinds;
  SetDisplayMode(5);
  Clients clients;
  GlobalViewPort().PanViewRedraw(328);
  GlobalViewPort().ZoomStepRedraw(1);
  EXPECT_EQ(clients.events, (Calls{"5>5", "5>5"}));
}

}  // namespace
}  // namespace kv
