// The pixel output menu and the colour range through the engine harness.
#include "output/plot/pixel_output_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "output/plot/plot_command.h"
#include "output/plot/raster_flags.h"

namespace kv {
namespace {

struct TStandIn {
  std::uint8_t unused;
};

// Runs the modes in the engine harness with the plot command and the polygon cut replaced by
// recorders, so the tests see which mode was called and with what flag.
class PixelOutputModesTest : public ::testing::Test {
 protected:
  PixelOutputModesTest() {
    RegisterPixelOutputModes();
    // The plot and the polygon cut stand in: each notes the pixel-output flag and leaves.
    for (const std::int16_t mode : {kPlotCommandMode, std::int16_t{3005}}) {
      // Any earlier registration under the number goes first, so that the recorder is the one
      // reached.
      UnregisterMode(mode);
      RegisterMode(mode, DefineMode<TStandIn, void>(
                             [this, mode](TStandIn&) {
                               called.push_back(mode);
                               // The flag is sampled during the call, because the menu clears it
                               // again afterwards.
                               flagWhileCalled.push_back(IsRasterPlot());
                               return kModeLeave;
                             },
                             [](TStandIn&) { return kModeLeave; }));
    }
  }
  static std::int16_t Key(int n) { return FunctionKeyCode(n); }
  // A lit key has to be a toggle as well; a plain label does not count as on.
  static bool On(int n) { return GetKey(n)->toggle && GetKey(n)->on; }
  testing::TEngineHarness h;
  std::vector<std::int16_t> called;
  std::vector<bool> flagWhileCalled;
};

TEST_F(PixelOutputModesTest, TheMenuLightsTheResolutionAndExactlyOneOfF7AndF8) {
  const struct {
    std::int16_t resolution;
    int lit;  // the one of Shift+F3, F4, F5, F7 that is on
  } cases[] = {{600, 13}, {400, 14}, {300, 15}, {500, 17}};
  // Four resolutions times both positions of switch B; 500 stands for a typed value and must light
  // key 17.
  for (const auto& c : cases) {
    for (const bool second : {false, true}) {
      SetRasterResolution(c.resolution);
      SetRasterSwitchB(!second);
      h.Run(kPixelOutputMode);
      for (const int key : {13, 14, 15, 17}) EXPECT_EQ(On(key), key == c.lit) << c.resolution << " key " << key;
      EXPECT_NE(On(7), On(8));
      EXPECT_EQ(On(8), second);
      // Key 20 leaves the menu, so the next round opens it with the new settings.
      h.Keys({Key(20)});
      h.Run();
    }
  }
  // One frame with mode 0 is left: the menu has ended and nothing stays stacked above the base.
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(PixelOutputModesTest, KeysSetTheSwitchesAndATypedResolutionMustBePositive) {
  SetRasterResolution(300);
  SetRasterSwitchA(0);
  // Shift+F7 with 0 (refused, asked again) then 450; Shift+F1 twice; F10; F8; Shift+F3.
  h.Keys({Key(17)});
  // 0 is below the minimum of 1, so the prompt comes back and takes the next text.
  h.Text("0");
  h.Text("450");
  h.Run(kPixelOutputMode);
  EXPECT_EQ(GetRasterResolution(), 450);
  const std::vector<std::string> info = h.InfoTexts();
  EXPECT_NE(std::find(info.begin(), info.end(), "{2637}"), info.end());
  // Drops the refusal message, leaving the two messages of key 11 for the comparison below.
  h.ClearShown();
  h.Keys({Key(11), Key(11), Key(10), Key(8)});
  h.Run();
  // Switch A starts at 0: the first press sets it (2639), the second clears it (2638).
  EXPECT_EQ(h.InfoTexts(), (std::vector<std::string>{"{2639}", "{2638}"}));
  EXPECT_FALSE(GetRasterSwitchA());
  EXPECT_TRUE(GetRasterSwitchC());
  EXPECT_FALSE(GetRasterSwitchB());
  h.Keys({Key(13), Key(20)});
  h.Run();
  EXPECT_EQ(GetRasterResolution(), 600);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(PixelOutputModesTest, F2PlotsWithThePixelOutputFlagAndF1StartsTheCut) {
  h.Keys({Key(2), Key(1), Key(20)});
  h.Run(kPixelOutputMode);
  EXPECT_EQ(called, (std::vector<std::int16_t>{kPlotCommandMode, 3005}));
  // True during the plot, false during the cut: the flag is already cleared between the two keys.
  EXPECT_EQ(flagWhileCalled, (std::vector<bool>{true, false}));
  EXPECT_FALSE(IsRasterPlot());
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
}

TEST_F(PixelOutputModesTest, TheColourRangeIsInForceUnlessBlackToWhite) {
  auto word = [](int i) { return ViewState().Short(view_at::kColourRange + 2 * i); };
  // A's red typed 300 first: refused with 3145 and a key, then asked again.
  SetRasterSwitchD(false);
  h.Keys({Key(1)});
  h.Text("300");
  // Answers the key wait after the refusal; without it the text 10 would not reach the prompt.
  h.Keys({13});
  h.Text("10");
  h.Text("20");
  h.Text("30");
  h.Keys({Key(20)});
  h.Run(kColourRangeMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  const std::vector<std::string> info = h.InfoTexts();
  EXPECT_NE(std::find(info.begin(), info.end(), "{3145}"), info.end());
  EXPECT_TRUE(GetRasterSwitchD());
  const std::vector<std::int16_t> words = {word(0), word(1), word(2), word(3), word(4), word(5)};
  // Colour B was not typed, yet its 255s are stored too, because leaving writes all six words.
  EXPECT_EQ(words, (std::vector<std::int16_t>{10, 20, 30, 255, 255, 255}));
  const TColourRange range = CurrentColourRange();
  EXPECT_EQ(range.a[1], 20);
  // A set back to black: the flag goes, and a new start shows the defaults, not the stored words.
  h.Keys({Key(1)});
  h.Text("0");
  h.Text("0");
  h.Text("0");
  h.Keys({Key(20)});
  h.Run(kColourRangeMode);
  EXPECT_FALSE(GetRasterSwitchD());
  // A stale red while the flag is off: had the mode loaded it, A would not be black and the flag
  // would come on at the end.
  ViewState().SetShort(view_at::kColourRange, 77);
  h.Keys({Key(2)});
  h.Text("255");
  h.Text("255");
  h.Text("255");
  h.Keys({Key(20)});
  h.Run(kColourRangeMode);
  EXPECT_FALSE(GetRasterSwitchD()) << "the untouched colour A counts as black";
}

}  // namespace
}  // namespace kv
