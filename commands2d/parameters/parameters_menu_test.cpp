// The parameters menu: what its keys store, the questions some of them ask, and where other keys go.
#include "commands2d/parameters/parameters_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands2d/testing/parameters_fixture.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/settings_repair.h"
#include "database/drawing/zoom_table.h"
#include "foundation/core/system_variables.h"
#include "shell/window/menu_commands.h"
#include "engine/ports/seams.h"
#include "foundation/testing/port_fake.h"

namespace kv {
namespace {

class ParametersMenuTest : public testing::TParametersFixture {
 protected:
  // The menu waiting for its key: the menu and the point input above it.
  const std::vector<std::int16_t> kMenu{0, kParametersMenuMode, 3};
  // Runs the mode up to its first wait. A failed ASSERT here ends this helper but not the calling
  // test, which then goes on from a wrong state.
  void Open() {
    h().Run(kParametersMenuMode);
    ASSERT_EQ(h().Frames(), kMenu);
  }
};

TEST_F(ParametersMenuTest, TypedValuesAreStoredAsTypedAndTheSettingsCheckClampsThemOnLoading) {
  // The tracking value 99 is the telling case: the menu stores it unchanged and the later check
  // brings it down to 10. The other rows are in range and must pass through both unaltered.
  const struct {
    int key;
    const char* typed;
    int at;
    std::int16_t stored, afterCheck;
  } cases[] = {
      {5, "12", settings_at::kPickAperture, 12, 12},
      {6, "40", settings_at::kMinGridSpacing, 40, 40},
      {8, "99", settings_at::kCoordinateTracking, 99, 10},
      {8, "3", settings_at::kCoordinateTracking, 3, 3},
      {9, "30", settings_at::kAutosaveInterval, 30, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each row needs its own drawing, or a value left by the row before could hide a failed store.
    Fresh();
    Open();
    h().Key(F(c.key));
    h().Text(c.typed);
    h().Run();
    EXPECT_EQ(h().Frames(), kMenu);
    EXPECT_EQ(DrawingSettings().Short(c.at), c.stored);
    // Called directly in place of saving and reopening the drawing.
    ValidateDrawingSettings();
    EXPECT_EQ(DrawingSettings().Short(c.at), c.afterCheck);
  }
}

TEST_F(ParametersMenuTest, ThePanStepIsTypedInPercentAndKeptWithinItsRange) {
  const struct {
    const char* typed;
    float stored;
  } cases[] = {{"50", 0.5f}, {"0", 0.2f}, {"-30", 0.2f}, {"250", 1.0f}, {"100", 1.0f}};
  // 50 is simply divided by 100; 0 and -30 are not positive and take the default 0.2; 250 would be
  // 2.5 and is cut to 1; 100 sits on the upper limit and must stay.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Fresh();
    Open();
    h().Key(F(7));
    h().Text(c.typed);
    h().Run();
    EXPECT_EQ(h().Frames(), kMenu);
    EXPECT_NEAR(DrawingSettings().PanFraction(), c.stored, 1e-6);
  }
}

TEST_F(ParametersMenuTest, TheCrossHairSizeIsAskedOnlyWhenTheFullScreenCrossHairGoesOff) {
  // Starts from off, so that the first press below switches on and must not ask for a size.
  DrawingSettings().SetFullScreenCrossHair(false);
  DrawingSettings().SetCrossHairSize(20);
  Open();
  Press({S(3)});  // on: nothing asked
  EXPECT_TRUE(DrawingSettings().FullScreenCrossHair());
  EXPECT_EQ(h().Frames(), kMenu);
  h().Key(S(3));
  // Zero is below the smallest size the menu stores, so 1 is expected afterwards.
  h().Text("0");
  h().Run();
  EXPECT_FALSE(DrawingSettings().FullScreenCrossHair());
  EXPECT_EQ(DrawingSettings().CrossHairSize(), 1);
  // The cross hair is off after the first size was typed, so it takes one press to switch on and a
  // second to switch off and bring the question back.
  h().Key(S(3));
  h().Key(S(3));
  h().Text("64");
  h().Run();
  EXPECT_EQ(DrawingSettings().CrossHairSize(), 64);
  EXPECT_EQ(h().Frames(), kMenu);
}

TEST_F(ParametersMenuTest, TogglesFlipTheirSettingAndTellTheNewState) {
  const struct {
    int key;
    int at;
    int onMessage, offMessage;
  } cases[] = {
      {11, settings_at::kMarkEnteredPoints, 200, 201}, {12, settings_at::kSignalSwitch, 195, 196},
      {14, settings_at::kSignFlag, 1329, 1330},        {15, settings_at::kHeightsDisplay, 1353, 1354},
      {17, settings_at::kUserCoordinates, 1582, 1583},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Fresh();
    // A known starting state makes the first press the one that switches on, whatever a new
    // drawing holds.
    DrawingSettings().SetFlag(c.at, false);
    Open();
    Press({F(c.key)});
    EXPECT_TRUE(DrawingSettings().Flag(c.at));
    EXPECT_EQ(LastInfo(), Shown(c.onMessage));
    // Passes only if the menu was redrawn after the setting was stored, since the label is made
    // from the setting.
    EXPECT_TRUE(KeyOn(c.key)) << "the key shows the new state";
    Press({F(c.key)});
    EXPECT_FALSE(DrawingSettings().Flag(c.at));
    EXPECT_EQ(LastInfo(), Shown(c.offMessage));
  }
  // The signal goes to the drawing state too, where the program reads it.
  Press({F(12)});
  // The flag was last reset by Fresh and not set by hand, so this relies on the signal being off
  // in a new drawing.
  EXPECT_EQ(DrawingHeader().signalSwitch, 1);
}

TEST_F(ParametersMenuTest, TheRelativeOriginComesFromAPointOrZeroAndGoesOffOnBack) {
  TDrawingSettings& d = DrawingSettings();
  // Three different values, so that mixed-up axes would show.
  Sys().basePoint[0] = 7;
  Sys().basePoint[1] = 8;
  Sys().basePoint[2] = 9;
  Open();
  Press({S(6)});
  EXPECT_TRUE(d.RelativeOriginOn());
  EXPECT_EQ(d.RelativeOrigin(0), 7) << "the last point until another is given";
  EXPECT_EQ(d.RelativeOrigin(2), 9);
  EXPECT_EQ(h().Frames(), kMenu) << "waiting for the origin";
  // The menu and the origin question both wait in the point input and have the same frames. The
  // keys tell them apart: the question offers key 1 but not key 2, the menu offers both.
  EXPECT_TRUE(KeyOffered(1));
  EXPECT_FALSE(KeyOffered(2));
  h().Point(120, 80);
  h().Run();
  EXPECT_EQ(LastInfo(), Shown(539));
  EXPECT_FLOAT_EQ(d.RelativeOrigin(0), 120);
  EXPECT_FLOAT_EQ(d.RelativeOrigin(1), 80);
  EXPECT_TRUE(KeyOffered(2)) << "back in the menu";

  Press({S(6)});  // off
  EXPECT_FALSE(d.RelativeOriginOn());
  EXPECT_EQ(LastInfo(), Shown(540));
  // The relative origin is off at this point, so the first key switches it on and F1 answers the
  // question with zero instead of a point.
  Press({S(6), F(1)});
  EXPECT_TRUE(d.RelativeOriginOn());
  EXPECT_EQ(d.RelativeOrigin(0), 0);
  EXPECT_EQ(d.RelativeOrigin(1), 0);
  EXPECT_EQ(d.RelativeOrigin(2), 0);

  Press({S(6), S(6), kBackKey});  // off, on again, then given up
  EXPECT_FALSE(d.RelativeOriginOn());
  EXPECT_EQ(LastInfo(), Shown(540));
  EXPECT_EQ(h().Frames(), kMenu);
}

TEST_F(ParametersMenuTest, PaperUnitsThereAndBackGiveTheTextHeightsBack) {
  TDrawingSettings& d = DrawingSettings();
  d.SetReal(settings_at::kTextHeight, 96);
  d.SetReal(settings_at::kDimensionTextHeight, 80);
  SetPaperUnitSizes(false);
  DefaultZoomTable(ZoomTable());
  // The conversion does nothing without a positive scale, so the zoom step must have one before
  // the heights can be tested.
  ASSERT_GT(ZoomTable().InverseScale(ZoomTable().Step()), 1);
  Open();
  Press({S(8)});
  EXPECT_TRUE(PaperUnitSizes());
  EXPECT_EQ(LastInfo(), Shown(1679));
  const double k = ZoomTable().InverseScale(ZoomTable().Step());
  // Dividing by 32 and multiplying by the inverse scale is the factor toward paper; with a scale
  // of 50 this would be 150.
  EXPECT_NEAR(d.Real(settings_at::kTextHeight), 96 / 32.0 * k, 1e-3);
  Press({S(8)});
  EXPECT_FALSE(PaperUnitSizes());
  EXPECT_EQ(LastInfo(), Shown(1680));
  // Near 96 neighbouring floats lie about 0.0000076 apart, so this tolerance leaves room for one
  // rounding step and no more.
  EXPECT_NEAR(d.Real(settings_at::kTextHeight), 96, 1e-5);
  EXPECT_NEAR(d.Real(settings_at::kDimensionTextHeight), 80, 1e-5);
}

TEST_F(ParametersMenuTest, F10LeadsToTheDimensionUnitKeysWhenItSwitchesThemOn) {
  ViewState().SetWallDimUnitSwitch(false);
  ViewState().SetWallDimUnitSystem(kUnitsMetres);
  Open();
  Press({F(10)});
  EXPECT_TRUE(ViewState().WallDimUnitSwitch());
  EXPECT_EQ(LastInfo(), Shown(1845));
  EXPECT_TRUE(KeyOn(7)) << "metres are the current dimension unit";
  // Choosing a unit leaves the unit keys on the screen, which is why Back is needed before the
  // menu is seen again.
  Press({F(9)});
  EXPECT_EQ(ViewState().WallDimUnitSystem(), kUnitsMillimetres);
  EXPECT_TRUE(KeyOn(9));
  Back();
  EXPECT_EQ(h().Frames(), kMenu);
  EXPECT_TRUE(KeyOffered(11)) << "the menu is back";
  Press({F(10)});
  EXPECT_FALSE(ViewState().WallDimUnitSwitch());
  EXPECT_EQ(LastInfo(), Shown(1846));
  EXPECT_TRUE(KeyOffered(11)) << "switching off asks nothing";
  EXPECT_EQ(DrawingSettings().LengthUnitSystem(), kUnitsMillimetres) << "the drawing's own unit stays";
}

TEST_F(ParametersMenuTest, SubMenusComeBackAndOtherKeysGoToTheGlobalCommands) {
  Open();
  EXPECT_FALSE(KeyOffered(19)) << "no digitizer, no digitizer key";
  // The key has no label now but can still be pressed; it must neither open the digitizer menu nor
  // count as a global command.
  Press({S(9)});
  EXPECT_EQ(h().Frames(), kMenu);
  EXPECT_TRUE(h().GlobalCommands().empty());
  const struct {
    int key;
    std::int16_t mode;
  } subs[] = {{1, kDrawingPasswordMode}, {2, kLengthUnitMode}, {3, kAngleUnitMode}, {4, kValueListsMenuMode}};
  for (const auto& sub : subs) {
    SCOPED_TRACE(sub.mode);
    Press({F(sub.key)});
    // Guards the index below: a sub mode that did not start would leave its place in the frames
    // empty or taken by the point input.
    ASSERT_GE(h().Frames().size(), 3u);
    EXPECT_EQ(h().Frames()[2], sub.mode);
    Back();
    EXPECT_EQ(h().Frames(), kMenu);
  }
  // A letter is no menu key, so it goes out as a global command and the menu must be waiting again
  // afterwards.
  Press({'g'});
  EXPECT_EQ(h().GlobalCommands(), (std::vector<std::int16_t>{'g'}));
  EXPECT_EQ(h().Frames(), kMenu);
  Back();
  EXPECT_EQ(h().Frames(), (std::vector<std::int16_t>{0}));
}

// Running a menu command takes a host; this one drops the warnings because the test looks at the
// frames alone.
class QuietHost final : public TMainMenuHost {
 public:
  void ShowWarning(int) override {}
};

// The main window's "Nástroje" / "Parametry (2D)" and root page 2 F10 both reach the menu.
TEST_F(ParametersMenuTest, TheMainMenuItemAndRootPageTwoReachTheMenu) {
  constexpr int kParametersItem = 90;
  // The second half of the test presses F10 on the root menu itself, so its real keys are needed.
  h().UseRealRootMenu();
  QuietHost host;
  h().Raw().Call([&] { RunMenuCommand(kParametersItem, h().Gate(), host); }).Then();
  h().Run();
  ASSERT_GE(h().Frames().size(), 2u);
  EXPECT_EQ(h().Frames()[1], kParametersMenuMode);
  EXPECT_EQ(GetMenuNumber(), kParametersMenuNumber);
  Back();
  EXPECT_EQ(h().Frames().size(), 3u) << "the root waits again";
  Press({F(10)});  // the root is on its second page
  ASSERT_GE(h().Frames().size(), 2u);
  EXPECT_EQ(h().Frames()[1], kParametersMenuMode);
}

class ActiveDigitizer final : public testing::TPortFake<TDigitizerStatePort> {
 public:
  bool DigitizerActive() override { return true; }
};

// With a digitizer active, Shift+F9 leads to its menu: switching it on needs a calibration, and a
// calibration is refused while it is on.
TEST_F(ParametersMenuTest, AnActiveDigitizerHasItsOwnMenu) {
  // Has to exist before Open, because the menu asks the port while it draws key 19.
  ActiveDigitizer digitizer;
  Sys().tabletMode = 0;
  // A nonzero element left by earlier work would count as a calibration and spoil the refusal
  // expected first.
  for (float& m : Sys().tabletMatrix) m = 0;
  Open();
  ASSERT_TRUE(KeyOffered(19));
  Press({S(9)});
  EXPECT_EQ(GetMenuNumber(), 234);
  Press({F(2)});
  EXPECT_EQ(LastInfo(), Shown(565));
  EXPECT_EQ(Sys().tabletMode, 0);
  // One nonzero element would be enough for the calibration check; the calibration flag itself is
  // not touched.
  Sys().tabletMatrix[0] = 1;
  Sys().tabletMatrix[3] = 1;
  Press({F(2)});
  EXPECT_EQ(LastInfo(), Shown(566));
  EXPECT_EQ(Sys().tabletMode, 1);
  Press({F(1)});
  EXPECT_EQ(LastInfo(), Shown(2566));
  Press({F(2)});
  EXPECT_EQ(LastInfo(), Shown(567));
  EXPECT_EQ(Sys().tabletMode, 0);
  // In this menu key 19 shows the least-squares choice, which is off whenever the parameters menu
  // has just been started.
  EXPECT_FALSE(KeyOn(19));
  Press({S(9)});
  EXPECT_TRUE(KeyOn(19)) << "the least-squares choice";
  Back();
  EXPECT_EQ(GetMenuNumber(), kParametersMenuNumber);
  EXPECT_EQ(h().Frames(), kMenu);
}

}  // namespace
}  // namespace kv
