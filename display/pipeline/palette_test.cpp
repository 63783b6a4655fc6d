#include "display/pipeline/palette.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

// A fresh program with a home directory whose vxad.cfg may set BASE_INTENSITY.
class PaletteTest : public ::testing::Test {
 protected:
  explicit PaletteTest(std::optional<std::string> intensity = std::nullopt) { SetIntensity(intensity); }
  void SetIntensity(const std::optional<std::string>& intensity) {
    std::filesystem::create_directories(HomeDirectory());
    WriteFileBytes(ConfigFileName(), "[ROOT]\r\n" + (intensity ? "BASE_INTENSITY=" + *intensity + "\r\n" : ""));
  }
  std::string Path(const std::string& name) const { return temp.Path(name); }

  testing::FreshContext fresh;
  testing::TTempFolder temp{"kv_palette"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  bool names = (InitConfigFileNames(), AllocPalette() && AllocColourMap());
  testing::FakeMessageBoxes boxes;
};

TEST_F(PaletteTest, DefaultPaletteAndItsRamps) {
  TColourPalette& p = ColourPalette();
  SetDefaultPalette(p);
  EXPECT_EQ(p.entries[0], (TRgb{0, 0, 0}));
  EXPECT_EQ(p.entries[7], (TRgb{250, 120, 0}));
  EXPECT_EQ(p.entries[15], (TRgb{255, 255, 85}));
  // Ramp 1 (white) from intensity 16 up: 16 + round((k - 1) * 240 / 13).
  EXPECT_EQ(p.entries[16], (TRgb{15, 15, 15}));
  EXPECT_EQ(p.entries[17], (TRgb{33, 33, 33}));
  EXPECT_EQ(p.entries[29], (TRgb{255, 255, 255}));
  // Ramp 2 (red) starts at 30.
  EXPECT_EQ(p.entries[30], (TRgb{15, 0, 0}));
  EXPECT_EQ(p.entries[225], (TRgb{255, 255, 85}));
  EXPECT_EQ(p.entries[226], (TRgb{255, 255, 255}));
  EXPECT_EQ(p.entries[227], (TRgb{0, 0, 0}));
}

TEST_F(PaletteTest, BaseIntensityAndRampLength) {
  struct Case {
    std::optional<std::string> intensity;
    std::int16_t length;
    TRgb first, second;  // entries 16 and 17 (ramp of white)
  };
  const Case cases[] = {
      {"256", 14, {255, 255, 255}, {255, 255, 255}},  // every shade the base colour
      {"0", 14, {0, 0, 0}, {19, 19, 19}},              // the first shade black
      {std::nullopt, 14, {15, 15, 15}, {33, 33, 33}},  // 16 when missing
      {"many", 14, {15, 15, 15}, {33, 33, 33}},
      {"999", 14, {255, 255, 255}, {255, 255, 255}},   // kept to 256
      // One shade a ramp: its intensity is the base; red follows white at entry 17.
      {"100", 1, {99, 99, 99}, {99, 0, 0}},
  };
  for (const Case& c : cases) {
    SetIntensity(c.intensity);
    TColourPalette& p = ColourPalette();
    p.rampLength = c.length;
    SetDefaultPalette(p);
    EXPECT_EQ(p.entries[16], c.first) << c.intensity.value_or("none") << " " << c.length;
    EXPECT_EQ(p.entries[17], c.second) << c.intensity.value_or("none") << " " << c.length;
    // Whatever no ramp filled up to 226 is white.
    EXPECT_EQ(p.entries[226], (TRgb{255, 255, 255}));
  }
  EXPECT_EQ(ColourPalette().entries[31], (TRgb{255, 255, 255}));  // one shade a ramp: 16..30 filled
}

TEST_F(PaletteTest, InvalidColourNumbers) {
  SetDefaultPalette(ColourPalette());
  EXPECT_EQ(GetPaletteRed(300), 255);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text),
            "Angeforderte Farbnummer aus Palette ist ungültig\r\nFarbnummer 1 (Weiss) wird zurückgegeben");
  SetPaletteGreen(-4, 7);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[1].text), "Zápis do barevné palety není možný!\r\nNeplatné číslo barvy -4.");
  // The unchecked ones take 16-bit entity colours: colour 1, no box.
  EXPECT_EQ(GetPaletteRGB(300), (TRgb{255, 255, 255}));
  EXPECT_EQ(PaletteColourToRGB(2), 255u);
  EXPECT_EQ(PaletteColourToRGB(-1), 0xFFFFFFu);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  SetPaletteBlue(3, 9);
  EXPECT_EQ(GetPaletteBlue(3), 9);
}

TEST_F(PaletteTest, PaletteFile) {
  SetDefaultPalette(ColourPalette());
  ASSERT_TRUE(SavePaletteRgbFile(Path("A.RGB")));
  const std::string saved = ReadFileBytes(Path("A.RGB"));
  EXPECT_EQ(saved.substr(0, 29), "0 0 0\r\n255 255 255\r\n255 0 0\r\n");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 256);

  // 16 lines change entries 0 to 15 only; a line of two tokens leaves its entry; values keep their
  // low byte. On a zero-filled palette (start-up) the rest stays black.
  AllocPalette();
  std::string sixteen;
  for (int n = 0; n < 16; ++n) sixteen += n == 3 ? "1 2\r\n" : std::to_string(n) + " " + std::to_string(n + 256) + " -1\r\n";
  WriteFileBytes(Path("B.RGB"), sixteen);
  EXPECT_TRUE(LoadPaletteRgbFile(Path("B.RGB")));
  EXPECT_EQ(ColourPalette().entries[5], (TRgb{5, 5, 255}));
  EXPECT_EQ(ColourPalette().entries[3], (TRgb{0, 0, 0}));
  EXPECT_EQ(ColourPalette().entries[16], (TRgb{0, 0, 0}));

  // 257 lines, none, a word, a missing file: the default palette.
  const struct {
    const char* what;
    std::optional<std::string> bytes;
  } refused[] = {{"257 lines", saved + "1 1 1\r\n"}, {"empty", ""}, {"a word", "1 2 x\r\n"}, {"missing", std::nullopt}};
  for (const auto& c : refused) {
    AllocPalette();
    std::filesystem::remove(Path("C.RGB"));
    if (c.bytes) WriteFileBytes(Path("C.RGB"), *c.bytes);
    EXPECT_FALSE(LoadPaletteRgbFile(Path("C.RGB"))) << c.what;
    EXPECT_EQ(ColourPalette().entries[7], (TRgb{250, 120, 0})) << c.what;
  }

  // A write that fails keeps the old file.
  {
    platform::SetWriteLimitForTests(10);
    ColourPalette().entries[0] = {1, 2, 3};
    EXPECT_FALSE(SavePaletteRgbFile(Path("A.RGB")));
    platform::SetWriteLimitForTests(-1);
  }
  EXPECT_EQ(ReadFileBytes(Path("A.RGB")), saved);
}

TEST_F(PaletteTest, ScreenColourFileAndBackground) {
  SetDefaultUiColours();
  EXPECT_EQ(ScreenColours()[2], 6);
  EXPECT_EQ(ScreenColours()[56], 8);
  EXPECT_EQ(ScreenColours()[63], 14);
  EXPECT_EQ(ScreenColours()[67], 9);
  ScreenColours()[0] = 4;
  EXPECT_EQ(GetBackgroundColour(), 4);
  Sys().colourScheme = 1;
  EXPECT_EQ(GetBackgroundColour(), 0);  // element 16
  ASSERT_TRUE(SavePenColourFile(Path("A.PAL")));
  SetDefaultUiColours();
  EXPECT_TRUE(LoadPenColourFile(Path("A.PAL")));
  EXPECT_EQ(ScreenColours()[0], 4);

  // 67 lines: the defaults entirely.
  std::string lines;
  for (int n = 0; n < 67; ++n) lines += "7\r\n";
  WriteFileBytes(Path("B.PAL"), lines);
  EXPECT_FALSE(LoadPenColourFile(Path("B.PAL")));
  EXPECT_EQ(ScreenColours()[0], 0);
  EXPECT_EQ(ScreenColours()[2], 6);
}

TEST_F(PaletteTest, ColourMapAndNames) {
  WriteFileBytes(Path("MAP"), "5\r\n260\r\nx\r\n9\r\n");
  EXPECT_TRUE(LoadColourMapFile(Path("MAP")));
  EXPECT_EQ(ColourMap()[0], 5);
  EXPECT_EQ(ColourMap()[1], 4);
  EXPECT_EQ(ColourMap()[2], 2);  // the reading stopped: identity from here
  EXPECT_EQ(ColourMap()[3], 3);
  EXPECT_FALSE(LoadColourMapFile(Path("NONE")));
  EXPECT_EQ(ColourMap()[0], 0);

  std::copy_n("Cervena ", 8, Sys().colourNames[1]);
  TShortString text;
  GetColourNameText(2, false, text);
  EXPECT_EQ(text, "Cervena ");
  GetColourNameText(2, true, text);
  EXPECT_EQ(text, "Cervena");
  GetColourNameText(200, false, text);
  EXPECT_EQ(text, "200     ");
  GetColourNameText(200, true, text);
  EXPECT_EQ(text, "200");
}

}  // namespace
}  // namespace kv
