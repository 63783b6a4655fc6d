/*
 * Checks the status window's state by what it makes its view show. A recording view turns each
 * widget call into a short string, and a test changes the state, takes the strings and compares
 * them, so a call that should not happen counts as much as one that should. The routines and the
 * port are given no state: they find the one that exists, which the fixture builds together with
 * the engine harness. Message texts come through a hook that must be set before a text is asked
 * for. Texts pass through the state in the OEM codepage, while the expectations are written in
 * UTF-8.
 */
#include "shell/tool_windows/status_window_state.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "display/pipeline/palette.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {

using testing::TEngineHarness;

// The window's widgets as calls: "layer TEXT", "gauge 90 128 0 128", "swatch 1 2 3", ...
struct TRecordingStatusView final : TStatusView {
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetClientSize(int width, int height) override {
    calls.push_back("client " + std::to_string(width) + "x" + std::to_string(height));
  }
  int ChildCount() override { return kStatusChildCount; }
  // Only the last rectangle of each child is kept, and it is not written to the calls, so a Take()
  // tells nothing about the children's places.
  void SetChildBounds(int index, const TLayoutRect& r) override { bounds[index] = r; }
  void ShowButtonText(TStatusButton button, std::string_view oem) override {
    // Indexed by the numeric value of TStatusButton, so the order here has to follow that
    // enumeration.
    static const char* const names[] = {"layer", "scale", "line", "set"};
    calls.push_back(std::string(names[static_cast<int>(button)]) + " " + platform::OemToUtf8(oem));
  }
  void FillLayerSwatch(TStatusColour c) override { calls.push_back("swatch " + Rgb(c)); }
  void ShowGauge(int percent, TStatusColour bar) override {
    calls.push_back("gauge " + std::to_string(percent) + " " + Rgb(bar));
  }
  void ShowGaugeBackground(TStatusColour c) override { calls.push_back("background " + Rgb(c)); }
  void ShowAttribCaption(std::string_view oem) override { calls.push_back("attrib " + platform::OemToUtf8(oem)); }
  void ShowAttribDown(bool down) override { calls.push_back(down ? "down" : "up"); }
  void ShowAttribHint(std::string_view oem) override { calls.push_back("hint " + platform::OemToUtf8(oem)); }

  static std::string Rgb(TStatusColour c) {
    return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue);
  }
  // Hands over the calls and leaves the list empty, so the next check sees only what came after
  // this one.
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
  std::vector<std::string> calls;
  std::map<int, TLayoutRect> bounds;
};

// The scale and attribute texts as the message file ships them.
std::string StatusTestMessage(int n) {
  static const std::map<int, std::string> texts = {
      {2215, "Propojení zapnuto"}, {2216, "Propojení vypnuto"}, {2273, "Parametry"}, {2555, ">"}, {2556, "1:>"},
      {2557, "1:"}, {2558, ":1"}, {2559, "G"}, {2560, "M"}, {2561, "k"}, {2562, "."}};
  const auto it = texts.find(n);
  // A number that is not in the table comes back in braces, 2000 as "{2000}", so an unexpected
  // message names itself in the failure. Listed texts are turned to OEM, the form the state takes
  // them in.
  return it == texts.end() ? "{" + std::to_string(n) + "}" : platform::Utf8ToOem(it->second);
}

class StatusWindow : public ::testing::Test {
 protected:
  StatusWindow() {
    Hooks().messageText = StatusTestMessage;
    state.SetToolWindow(&view);
  }
  ~StatusWindow() override { Hooks().messageText = nullptr; }

  // Declared before the state, so the engine is there when the state is built and still there when
  // it is destroyed.
  TEngineHarness h;
  // The numbers differ, so a rectangle in the layout test betrays its source: 120 is the column's
  // width, 20 a row, 24 the strip's height, 60 the gauge, 80 a button and 160 the attribute
  // button.
  TStatusMetrics metrics{20, 120, 24, 60, 80, 160};
  TState state{metrics};
  TRecordingStatusView view;
};

TEST_F(StatusWindow, GaugeColoursByLevelAndRepaintsOnlyOnChange) {
  // The cases run on one state, so their order matters. 250 is cut to 100, which the case before
  // it has already shown, so nothing is painted; -3 is cut to 0 and does paint. The bar turns from
  // blue to purple at 90 and to red at 95.
  const std::pair<int, std::string> cases[] = {{89, "gauge 89 0 0 128"},   {90, "gauge 90 128 0 128"},
                                               {94, "gauge 94 128 0 128"}, {95, "gauge 95 255 0 0"},
                                               {100, "gauge 100 255 0 0"}, {250, ""},
                                               {-3, "gauge 0 0 0 128"}};
  for (const auto& [percent, shown] : cases) {
    state.SetGaugePercent(percent);
    const std::vector<std::string> calls = view.Take();
    EXPECT_EQ(calls, shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{shown}) << percent;
  }
  state.SetGaugePercent(42);
  state.SetGaugePercent(42);
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"gauge 42 0 0 128"}));
}

TEST_F(StatusWindow, FirstTextAlwaysShowsThenOnlyChanges) {
  // The initial values stand in the state, the captions on the buttons: the first update shows.
  state.SetLayerText("DEFAULT");
  state.SetScaleText("1:1");
  state.SetLineTypeText("--------");
  state.SetSetText("");
  // An empty set name is shown as the "no set" text, not as a blank button.
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"layer DEFAULT", "scale 1:1", "line --------", "set Žádný set"}));
  state.SetLayerText("DEFAULT");
  state.SetSetText("");
  EXPECT_TRUE(view.Take().empty());
  state.SetLayerText("NOSNE");
  state.SetSetText("OKNA");
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"layer NOSNE", "set OKNA"}));
  // White is expected to paint nothing, as the state already holds it: unlike the captions, the
  // colour has no forced first showing. Of the three calls only the first {1, 2, 3} reaches the
  // view.
  state.SetLayerColour({255, 255, 255});
  state.SetLayerColour({1, 2, 3});
  state.SetLayerColour({1, 2, 3});
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"swatch 1 2 3"}));
}

TEST_F(StatusWindow, AttributeButtonNameSwitchAndHint) {
  state.Refresh();
  EXPECT_EQ(state.DefaultAttribName(), "Parametry");
  std::vector<std::string> calls = view.Take();
  // Stops the test here when there are fewer calls, since the next lines index the first two.
  // Later calls of the refresh are left unchecked.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "attrib Parametry");
  EXPECT_EQ(calls[1], "hint Propojení zapnuto");
  // The hint quotes the name and tells the switch's state, so a change of either one writes it
  // again: two hints for the two setters.
  state.SetAttribName(platform::Utf8ToOem("Stěna 30"));
  state.SetAttribState(true);
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"attrib Stěna 30", "hint Atribut \"Stěna 30\" není přiřazen", "down",
                                                   "hint Atribut \"Stěna 30\" přiřazen"}));
  state.SetAttribName("");
  EXPECT_EQ(state.AttribName(), "Parametry");

  // A click flips the view state's switch, says so on the info line and shows it.
  ViewState().SetLinkNewEntities(false);
  h.ClearShown();
  // Drops what the renaming above has shown, so that only the click's own calls are compared.
  view.Take();
  state.ClickAttrib();
  EXPECT_TRUE(ViewState().LinkNewEntities());
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"down", "hint Atribut \"Parametry\" přiřazen"}));
  state.ClickAttrib();
  EXPECT_FALSE(ViewState().LinkNewEntities());
  // The info line keeps OEM text, so it is compared with the hook's own result: 2215 for the click
  // that turns linking on, 2216 for the one that turns it off.
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{StatusTestMessage(2215), StatusTestMessage(2216)}));
}

TEST_F(StatusWindow, LayoutsFollowTheMetrics) {
  const TLayoutTable v = BuildStatusVerticalLayout(metrics);
  // The height is the gauge's 24, a gap of 1 and five rows of 20: 24 + 1 + 100 = 125. The used
  // part of the gauge lies 3 inside its frame, which gives 120 - 6 = 114 by 24 - 6 = 18.
  EXPECT_EQ(v.client, (TLayoutRect{0, 0, 120, 125}));
  const std::pair<int, TLayoutRect> vertical[] = {
      {kStatusBevGauge, {0, 0, 120, 24}},   {kStatusGaugeUsed, {3, 3, 114, 18}}, {kStatusKVBAttrib, {0, 25, 120, 20}},
      {kStatusImgLayer, {0, 46, 20, 18}},   {kStatusSBLayer, {22, 45, 98, 20}},  {kStatusImgSet, {0, 106, 20, 18}},
      {kStatusSBSet, {22, 105, 98, 20}}};
  for (const auto& [i, r] : vertical) EXPECT_EQ(v.controls[static_cast<std::size_t>(i)], r) << i;
  const TLayoutTable hz = BuildStatusHorizontalLayout(metrics);
  // The gauge and the attribute button take 60 + 160 = 220, then come four pairs of a 24 wide
  // image and an 80 wide button. The last button starts at 220 + 3 * 104 + 24 = 556 and ends at
  // the client's width, 636.
  EXPECT_EQ(hz.client, (TLayoutRect{0, 0, 220 + 4 * (24 + 80), 24}));
  const std::pair<int, TLayoutRect> horizontal[] = {
      {kStatusBevGauge, {0, 0, 60, 24}},   {kStatusGaugeUsed, {3, 3, 54, 18}}, {kStatusKVBAttrib, {60, 0, 160, 24}},
      {kStatusImgLayer, {220, 1, 24, 24}}, {kStatusSBLayer, {244, 0, 80, 24}}, {kStatusImgMeasure, {324, 1, 24, 24}},
      {kStatusSBSet, {556, 0, 80, 24}}};
  for (const auto& [i, r] : horizontal) EXPECT_EQ(hz.controls[static_cast<std::size_t>(i)], r) << i;

  // Turning the strip has to place the children again by itself; the client's size is expected as
  // the last call.
  state.SetVertical(false);
  EXPECT_EQ(view.bounds[kStatusSBSet], (TLayoutRect{556, 0, 80, 24}));
  EXPECT_EQ(view.Take().back(), "client 636x24");
}

TEST(StatusScaleText, FormatsFactorsAndDivisors) {
  Hooks().messageText = StatusTestMessage;
  // A factor below 1 is written as its inverse after "1:", with the sign dropped. For 1 / 1081.8
  // the inverse is 1081.8, or 1.0818 thousands, hence "1:1k0818". The ">" marks what cannot be
  // written so: 0, which has no inverse, and sizes beyond the G range such as 2e15.
  const std::pair<double, std::string> cases[] = {
      {0.01, "1:100.00"}, {-0.01, "1:100.00"}, {0.001, "1:1k0000"}, {0, "1:>1.000"},     {1, "1.0000:1"},
      {1e7, "10M000:1"},  {0.0004, "1:2k5000"}, {5e-17, "1:>0G000"}, {2e15, ">0G000:1"},
      // The unit letter stands where the decimal point would.
      {1 / 50.0, "1:50.000"}, {1 / 108.45, "1:108.45"}, {1 / 1081.8, "1:1k0818"}, {1 / 61512000.0, "1:61M512"},
  };
  for (const auto& [factor, text] : cases) EXPECT_EQ(FormatScaleText(factor), text) << factor;
  Hooks().messageText = nullptr;
}

TEST_F(StatusWindow, RoutinesShowLayerSetAndScale) {
  // A layer with leading blanks, in palette colour 4.
  TLayerRecord layer = h.Layer(h.layers[1]);
  // The blanks at both ends should go and the one inside should stay, which leaves "ZDI 1".
  std::memcpy(layer.name, "  ZDI 1 ", kLayerNameSize);
  layer.color = 4;
  ShowLayerStatus(layer);
  const TStatusColour swatch{GetPaletteRed(4), GetPaletteGreen(4), GetPaletteBlue(4)};
  EXPECT_EQ(state.LayerText(), "ZDI 1");
  EXPECT_EQ(state.LayerColour(), swatch);

  char name[kSelectionSetNameLength];
  std::memcpy(name, "OKNA    ", kSelectionSetNameLength);
  DrawingSettings().SetSelectionSetName(3, name);
  // Bit n of the mask stands for set n, so 0x0008 is the set 3 named above. 0x8008 shows that the
  // top bit does not count as a set. 0x0009 holds two sets, so no single name fits; 0x0100 is a
  // single bit and still gives the "no set" text.
  const std::pair<std::uint16_t, std::string> masks[] = {
      {0x0008, "OKNA"}, {0x8008, "OKNA"}, {0x0009, "Žádný set"}, {0x0100, "Žádný set"}, {0, "Žádný set"}};
  for (const auto& [mask, text] : masks) {
    DrawingSettings().SetAutoSelection(mask);
    ShowSelectionSetStatus();
    EXPECT_EQ(platform::OemToUtf8(state.SetText()), text) << mask;
  }

  DefaultZoomTable(ZoomTable());
  ShowScaleStatus(8);
  EXPECT_EQ(state.ScaleText(), "1:100");
}

// The N of a scale text: "1:108.45" and "108.45:1" (as 1 / N) with the unit letters as points.
double ScaleTextDenominator(const std::string& text) {
  const bool divisor = text.rfind("1:", 0) == 0;
  // Cuts the "1:" in front or the ":1" behind, both two characters long.
  std::string number = divisor ? text.substr(2) : text.substr(0, text.size() - 2);
  double value = 0;
  // Whichever separator is found becomes the decimal point and gives the multiplier: "1k0818" is
  // read as 1.0818 * 1000 = 1081.8. A text with ">" must not come here, as std::stod throws on it.
  for (const auto& [letter, times] : {std::pair{'.', 1.0}, {'k', 1e3}, {'M', 1e6}, {'G', 1e9}}) {
    const std::size_t at = number.find(letter);
    if (at == std::string::npos) continue;
    number[at] = '.';
    value = std::stod(number) * times;
  }
  return divisor ? value : 1 / value;
}

TEST_F(StatusWindow, AFreeZoomAtAStepsFactorReadsThatStepsScale) {
  // Corrections of SCALE_CORRECT 1, 0.7 and 1.3 on a screen of taller pixels.
  Dev().aspect = 1.25f;
  for (const float correction : {0.4725f, 0.4725f * 0.7f, 0.4725f * 1.3f}) {
    Dev().scaleCorrect = correction;
    // Filled anew for each correction, because the inner loop leaves the table at step 0 with a
    // free factor.
    DefaultZoomTable(ZoomTable());
    for (int n = 1; n <= kZoomSteps; ++n) {
      const double denominator = ZoomTable().InverseScale(n);
      // With step 0 the text has to be worked out from the factor alone, so the test compares that
      // path with the step's own scale.
      ZoomTable().SetStep(0);
      ZoomTable().SetCurrentFactor(ZoomTable().Factor(n));
      UpdateScaleStatus();
      // The tolerance follows from the five digits of the text: 1:100.00 can be off by 0.005, or
      // 5e-5 of its value, which is within 1e-4.
      EXPECT_NEAR(ScaleTextDenominator(state.ScaleText()), denominator, denominator * 1e-4)
          << state.ScaleText() << " at 1:" << denominator << ", correction " << correction;
    }
  }
}

TEST_F(StatusWindow, StatusBarPortFeedsTheStateWhileItExists) {
  h.ClearShown();
  TStatusBarPort port(&h.status);
  // The port lives on this test's stack, so the previous one is kept and put back at the end;
  // otherwise the foundation would be left with a dangling pointer.
  TStatusPort* before = InstallPort<TStatusPort>(&port);
  // The foundation's router reaches the state's fields and gauge.
  ShowStatusText(kStatusLayer, "NOSNE");
  ShowStatusText(kStatusMeasure, "1:50");
  ShowStatusText(kStatusLine, "CARKA");
  SetGaugeHighlight(true);
  port.SetGaugePercent(91);
  EXPECT_EQ(view.Take(), (std::vector<std::string>{"layer NOSNE", "scale 1:50", "line CARKA", "background 128 255 255",
                                                   "gauge 91 128 0 128"}));
  // The harness's own status bar is the port's fallback and must get nothing while a state exists.
  EXPECT_TRUE(h.status.calls.empty());
  InstallPort<TStatusPort>(before);
}

// Uses no fixture, since the fixture would create the very state that has to be absent here.
TEST(StatusRoutines, DoNothingWithoutAState) {
  TEngineHarness h;
  ASSERT_EQ(StatusWindowState(), nullptr);
  TStatusBarPort port(&h.status);
  h.status.statusBar = false;
  h.ClearShown();
  EXPECT_FALSE(port.HasStatusBar());
  port.SetStatusBarField(TStatusBarField::SBLayer, "X");
  port.SetGaugePercent(5);
  ShowSelectionSetStatus();
  UpdateLayerStatus();
  UpdateScaleStatus();
  ShowLineTypeStatus();
  // Only the two direct calls of the port fall through to the harness's bar; the four routines
  // leave no trace.
  EXPECT_EQ(h.status.calls, (std::vector<std::string>{"SBLayer X", "gauge 5"}));
  {
    // The state makes itself known when constructed and withdraws when destroyed, so the scope's
    // end must bring back the null.
    TState state(TStatusMetrics{});
    EXPECT_EQ(StatusWindowState(), &state);
    EXPECT_TRUE(port.HasStatusBar());
  }
  EXPECT_EQ(StatusWindowState(), nullptr);
}

TEST_F(StatusWindow, ClicksPostTheirKeyCodes) {
  // The root menu hands the keys to mode 6, which opens the layer, set, scale and line-type commands.
  h.UseRealRootMenu();
  std::vector<std::int16_t> reached;
  for (std::int16_t mode : {526, 561, 535, 510}) {
    // The mode's registration is removed first and replaced by a stub that notes its number and
    // leaves at once, so no real command runs.
    UnregisterMode(mode);
    RegisterMode(mode, DefineMode<char, void*>(
                           [&reached, mode](char&, void*) {
                             reached.push_back(mode);
                             return kModeLeave;
                           },
                           [](char&, void*) { return kModeLeave; }));
  }
  const std::pair<TStatusButton, std::int16_t> clicks[] = {{TStatusButton::layer, 9002},
                                                           {TStatusButton::set, 9003},
                                                           {TStatusButton::scale, 9004},
                                                           {TStatusButton::lineType, 9005}};
  for (const auto& [button, code] : clicks) {
    EXPECT_EQ(StatusClickCode(button), code);
    // Click only posts a key code; Run then lets the root menu take it. Running after each click
    // keeps the reached modes in the order of the clicks.
    h.Raw().Call([this, button] { TState::Click(button, h.Gate()); }).Then();
    h.Run();
  }
  EXPECT_EQ(reached, (std::vector<std::int16_t>{526, 561, 535, 510}));
}

}  // namespace
}  // namespace kv
