// The options dialog's model on the headless display: the marker size kept to the track bar, the
// preview against its golden picture, and the background colour applied to the palette, its file
// and the driver on OK only.
#include "shell/dialogs/options_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/drawing/drawing_state.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "platform/testing/temp_folder.h"
#include "shell/testing/options_display.h"

namespace kv {
namespace {
namespace options_model_test {

namespace fs = std::filesystem;

// The colour the tests choose as a new background. It has to differ from the starting background,
// or a cancelled choice could not be told from an applied one.
constexpr TRgb kGrey{128, 128, 128};

struct OptionsModel : ::testing::Test, testing::TOptionsDisplay {
  // HomeDirectory() is joined without a separator, so it has to end in one itself.
  static std::string PaletteFile(const std::string& name) { return HomeDirectory() + "INIT/" + name + ".RGB"; }
  // Asks the device itself rather than the palette table behind GetPaletteRGB, so a test can tell
  // a colour that reached the driver from one that only changed the table. The 16-bit components
  // are narrowed to bytes and so have to lie in 0..255.
  static TRgb DriverColour(int n) {
    std::int16_t r = 0, g = 0, b = 0;
    DeviceQueryPaletteRGB(static_cast<std::int16_t>(n), r, g, b);
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
  }
};

// One model takes the cases in turn, so each value replaces the one before. 20 and -3 fall outside
// and come back as the ends 12 and 0, the ends themselves stay, and 7 passes unchanged.
TEST_F(OptionsModel, TheMarkerSizeIsKeptToTheTrackBar) {
  TOptionsModel model;
  const struct {
    int set, shown;
  } cases[] = {{20, 12}, {-3, 0}, {0, 0}, {12, 12}, {7, 7}};
  for (const auto& c : cases) {
    model.SetFangMarkSize(c.set);
    EXPECT_EQ(model.FangMarkSize(), c.shown) << c.set;
  }
}

TEST_F(OptionsModel, ThePreviewIsTheMarkerSquareOverTheCrossOnTheBackground) {
  // The marker is expected in palette colour 2 and the cross in colour 3, as the checks at the end
  // confirm.
  CurrentEntityStyle().color = 3;
  Dev().hiliteColor = 2;
  TOptionsModel model;
  model.SetFangMarkSize(4);
  // B background, M marker, C cross.
  static const char* const kGolden[kOptionsPreviewSize] = {
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBMMMMMMCMMMMMMMBBBBBBBBB",
      "BBBBBBBBBBBMMMMMMCMMMMMMMBBBBBBBBB", "BBBBBBBBBBBMMBBBBCBBBBBMMBBBBBBBBB",
      "BBBBBBBBBBBMMBBBBCBBBBBMMBBBBBBBBB", "BBBBBBBBBBBMMBBBBCBBBBBMMBBBBBBBBB",
      "BBBBBBBBBBBMMBBBBCBBBBBMMBBBBBBBBB", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
      "BBBBBBBBBBBMMBBBBCBBBBBMMBBBBBBBBB", "BBBBBBBBBBBMMBBBBCBBBBBMMBBBBBBBBB",
      "BBBBBBBBBBBMMBBBBCBBBBBMMBBBBBBBBB", "BBBBBBBBBBBMMBBBBCBBBBBMMBBBBBBBBB",
      "BBBBBBBBBBBMMBBBBCBBBBBMMBBBBBBBBB", "BBBBBBBBBBBMMMMMMCMMMMMMMBBBBBBBBB",
      "BBBBBBBBBBBMMMMMMCMMMMMMMBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
      "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB", "BBBBBBBBBBBBBBBBBCBBBBBBBBBBBBBBBB",
  };
  // With size 4 the square covers rows and columns 11 to 24 with a border two pixels thick. The
  // cross runs along row 17 and column 17 and is drawn over the border.
  const TOptionsPreview preview = model.Preview();
  std::string drawn, golden;
  for (int y = 0; y < kOptionsPreviewSize; ++y) {
    for (int x = 0; x < kOptionsPreviewSize; ++x) {
      const TRgb& p = preview[static_cast<std::size_t>(y * kOptionsPreviewSize + x)];
      // Pixels are stored row by row. The background is compared first, so the picture is readable
      // only while the three colours differ; a colour that is none of them becomes "?", which the
      // golden picture never holds.
      drawn += p == model.Background() ? 'B' : p == model.MarkerColour() ? 'M' : p == model.CrossColour() ? 'C' : '?';
    }
    drawn += '\n';
    golden += std::string(kGolden[y]) + '\n';
  }
  // Comparing whole pictures as text, a line per row, lets a failure show where the shape differs.
  EXPECT_EQ(drawn, golden);
  EXPECT_EQ(model.MarkerColour(), GetPaletteRGB(2));
  EXPECT_EQ(model.CrossColour(), GetPaletteRGB(3));
  EXPECT_EQ(model.SnapMarkColor(), "clRed");
  // The leading zeros stay: eight hex digits follow the dollar sign.
  EXPECT_EQ(ColourValueText(0x00302010), "$00302010");
}

TEST_F(OptionsModel, ABackgroundEqualToColour7TurnsIt7IntoItsInverseAndLeavesTheRampsAlone) {
  // Both colours are read before the model runs, since entry 7 is about to change.
  const TRgb seven = GetPaletteRGB(7);
  const TRgb ramp = GetPaletteRGB(40);
  AssignShortString(Sys().graficRgb, 8, "MINE");
  {
    TOptionsModel model;
    EXPECT_TRUE(model.ChooseBackground(seven));
    model.Finish(kOptionsResultOk);
  }
  // Each component is taken from 255, so 200 becomes 55. The casts are needed because braces
  // refuse to narrow an int to a byte.
  const TRgb inverse{static_cast<std::uint8_t>(255 - seven.red), static_cast<std::uint8_t>(255 - seven.green),
                     static_cast<std::uint8_t>(255 - seven.blue)};
  EXPECT_EQ(GetPaletteRGB(0), seven);
  EXPECT_EQ(GetPaletteRGB(7), inverse);
  EXPECT_EQ(GetPaletteRGB(40), ramp);
  EXPECT_EQ(DriverColour(0), seven);
  EXPECT_EQ(DriverColour(7), inverse);
  EXPECT_TRUE(fs::exists(PaletteFile("MINE")));
  EXPECT_EQ(Sys().graficRgb.Str(), "MINE");
}

TEST_F(OptionsModel, AnEmptyPaletteNameWritesTheDefaultFileAndBecomesDefault) {
  // With no palette name set, OK has to supply one for both the file and the setting.
  Sys().graficRgb = TShortString();
  TOptionsModel model;
  model.ChooseBackground(kGrey);
  model.Finish(kOptionsResultOk);
  EXPECT_EQ(Sys().graficRgb.Str(), "DEFAULT");
  ASSERT_TRUE(fs::exists(PaletteFile("DEFAULT")));
  EXPECT_EQ(GetPaletteRGB(0), kGrey);
}

TEST_F(OptionsModel, CancelAfterAChosenColourAndATickedPaletteSwitchChangesNothing) {
  const TRgb before = GetPaletteRGB(0);
  Sys().paletteAdjust = 0;
  {
    // The argument takes the place of the driver's answer; 0 is the answer that makes the palette
    // switch available.
    TOptionsModel model(0);
    ASSERT_TRUE(model.PaletteAdjustEnabled());
    model.ChooseBackground(kGrey);
    model.SetPaletteAdjustTicked(true);
    model.Finish(kOptionsResultCancel);
  }
  EXPECT_EQ(GetPaletteRGB(0), before);
  EXPECT_EQ(DriverColour(0), before);
  EXPECT_EQ(Sys().paletteAdjust, 0);
  EXPECT_FALSE(fs::exists(PaletteFile("DEFAULT")));

  // The same tick confirmed with OK does reach the setting, which shows that it was the cancel
  // that held it back above.
  TOptionsModel ok(0);
  ok.SetPaletteAdjustTicked(true);
  ok.Finish(kOptionsResultOk);
  EXPECT_EQ(Sys().paletteAdjust, 1);
  EXPECT_FALSE(fs::exists(PaletteFile("DEFAULT")));  // the same background: nothing written
}

TEST_F(OptionsModel, APaletteSwitchIsOfferedOnlyWhenTheDriverAnswersZero) {
  // With the setting on, a model that shows no tick can only be following the driver's answer.
  Sys().paletteAdjust = 1;
  EXPECT_FALSE(TOptionsModel().PaletteAdjustEnabled());  // the headless driver answers 256
  EXPECT_FALSE(TOptionsModel().PaletteAdjustTicked());
  EXPECT_TRUE(TOptionsModel(0).PaletteAdjustTicked());
}

TEST_F(OptionsModel, APaletteThatCannotBeWrittenIsNotReadBack) {
  // Without its folder the palette file cannot be created, so the save inside Finish fails.
  fs::remove_all(HomeDirectory() + "INIT");
  const TRgb seven = GetPaletteRGB(7);
  TOptionsModel model;
  model.ChooseBackground(kGrey);
  model.Finish(kOptionsResultOk);
  EXPECT_EQ(GetPaletteRGB(0), kGrey);   // not the default palette a failed read would set
  EXPECT_EQ(GetPaletteRGB(7), seven);
}

}  // namespace options_model_test
}  // namespace
}  // namespace kv
