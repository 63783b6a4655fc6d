// Mode 1088 through the engine: a palette and a screen-colour table saved and loaded again come
// back byte for byte, a loaded name keeps its first 8 characters for the next start, and a request
// left by a key changes nothing.
#include "symbols/pens/palette_files_mode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/pipeline/palette.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/testing/fake_ports.h"
#include "symbols/testing/file_request_stand_in.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {
namespace palette_files_mode_test {

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }

class PaletteFilesModeTest : public ::testing::Test {
 protected:
  PaletteFilesModeTest() {
    RegisterPaletteFilesMode();
    AllocPalette();
    SetDefaultPalette(ColourPalette());
    SetDefaultUiColours();
    Sys().graficRgb = "KEEP";
    Sys().graficPalette = "KEEP";
  }
  // Enters the mode, answers one request per key and leaves by the back key.
  void Run(std::vector<std::int16_t> keys, std::deque<std::string> answers) {
    files.answers = std::move(answers);
    keys.push_back(kBackKey);
    for (const std::int16_t key : keys) h.Key(key);
    h.Run(kPaletteFilesMode);
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
  std::string Bytes(const std::string& name) { return testing::ReadFileBytes(pens.PenPath(name)); }

  testing::TEngineHarness h;
  testing::TPenFolders pens;
  testing::TFileRequestStandIn files;
};

TEST_F(PaletteFilesModeTest, APaletteSavedAndLoadedAgainIsTheSameFile) {
  ColourPalette().entries[7] = {250, 120, 0};
  const TColourPalette saved = ColourPalette();
  Run({F(1)}, {"FIRST"});
  ASSERT_TRUE(std::filesystem::exists(pens.PenPath("FIRST.RGB")));
  EXPECT_EQ(files.extensions, (std::vector<std::string>{".RGB"}));
  EXPECT_EQ(files.prompts, (std::vector<std::int16_t>{2027}));
  EXPECT_EQ(Sys().graficRgb, "KEEP");  // a save names nothing for the next start

  SetDefaultPalette(ColourPalette());
  // A name of ten letters: the first eight are kept.
  std::filesystem::copy_file(pens.PenPath("FIRST.RGB"), pens.PenPath("PALETTEABC.RGB"));
  Run({F(2), F(1)}, {"PALETTEABC", "SECOND"});
  EXPECT_EQ(ColourPalette().entries, saved.entries);
  EXPECT_EQ(Sys().graficRgb, "PALETTEA");
  EXPECT_EQ(Bytes("SECOND.RGB"), Bytes("FIRST.RGB"));
  EXPECT_EQ(files.prompts, (std::vector<std::int16_t>{2027, 2028, 2027}));
}

TEST_F(PaletteFilesModeTest, AColourTableSavedAndLoadedAgainIsTheSameFile) {
  ScreenColours()[3] = 200;
  ScreenColours()[67] = 9;
  const auto saved = ScreenColours();
  Run({F(4)}, {"FIRST"});
  SetDefaultUiColours();
  ASSERT_NE(ScreenColours(), saved);
  Run({F(5), F(4)}, {"FIRST", "SECOND"});
  EXPECT_EQ(ScreenColours(), saved);
  EXPECT_EQ(Sys().graficPalette, "FIRST");
  EXPECT_EQ(Bytes("SECOND.PAL"), Bytes("FIRST.PAL"));
  EXPECT_EQ(files.extensions, (std::vector<std::string>{".PAL", ".PAL", ".PAL"}));
  EXPECT_EQ(files.prompts, (std::vector<std::int16_t>{2030, 2031, 2030}));
}

TEST_F(PaletteFilesModeTest, ARequestLeftByAKeyChangesNothing) {
  ColourPalette().entries[7] = {1, 2, 3};
  const TColourPalette palette = ColourPalette();
  for (const std::int16_t key : {F(1), F(2), F(4), F(5)}) {
    Run({key}, {"#349"});
    EXPECT_EQ(ColourPalette().entries, palette.entries);
    EXPECT_EQ(Sys().graficRgb, "KEEP");
    EXPECT_EQ(Sys().graficPalette, "KEEP");
  }
  EXPECT_TRUE(std::filesystem::is_empty(pens.PenFolder()));
}

}  // namespace palette_files_mode_test
}  // namespace
}  // namespace kv
