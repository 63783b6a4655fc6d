// Mode 3009 through the engine: the drawing's pen attributes made on the first entry, a table
// chosen by name, a copy that asks before it replaces a table and keeps the old one when it fails
// midway (read back by python3-dbfread), a table made from a palette file, and the colour preview
// on the headless device followed by the screen's own palette.
#include "output/pens/pen_menu_mode.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/testing/headless_display.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/port_fake.h"
#include "output/pens/colour_pen_mode.h"
#include "output/pens/pen_table_conversions.h"
#include "output/print/print_settings.h"
#include "platform/files/file_calls.h"
#include "symbols/pens/pen_files.h"
#include "symbols/testing/file_request_stand_in.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {
namespace pen_menu_mode_test {

using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
constexpr std::int16_t kYes = kKeyF1 + 4;  // mode 531: F5 yes, F6 no
constexpr std::int16_t kNo = kKeyF1 + 5;

std::string PeerPens(const std::string& path) {
  const std::string command = "/usr/bin/python3 -W ignore -c 'import dbfread\n"
                              "t = dbfread.DBF(\"" + path + "\", load=True)\n"
                              "print(len(t.records), [r[\"R\"] for r in t.records][:3])' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The palette colour 2 of the device while the preview waits for its key.
class PaletteAtWait final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override { return 0; }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override {
    std::int16_t r = 0, g = 0, b = 0;
    DeviceQueryPaletteRGB(2, r, g, b);
    seen.push_back(std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
    return ' ';
  }
  std::vector<std::string> seen;
};

class PenMenuModeTest : public ::testing::Test {
 protected:
  PenMenuModeTest() {
    Hooks().messageText = [](int n) {
      switch (n) {
        case 2889: return std::string("DBF");
        case 4881: return std::string("PERO");
        case 4882: return std::string("NAZEV");
        case 4883: return std::string("SIRKA");
        case 4884: return std::string("RYCHLOST");
        case 4885: return std::string("PRITLAK");
        case 4886: return std::string("ZRYCHLENI");
        case 4894: return std::string("255 255 255 ");
        default: return "{" + std::to_string(n) + "}";
      }
    };
    RegisterPenMenuMode();
  }
  void Run(std::initializer_list<std::int16_t> keys, std::deque<std::string> answers = {}) {
    files.answers = std::move(answers);
    h.Keys(keys);
    h.Run(kPenMenuMode);
  }
  void Leave() {
    h.Keys({kBackKey});
    h.Run();
    EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  }
  // A table of form 1 from a palette file whose colour c + 1 is (c, 2c, 3c): pen p has red p.
  void MakeTable(const std::string& name, int pens) {
    std::string rgb = "255 255 255\r\n0 0 0\r\n";
    for (int p = 2; p <= pens; ++p) rgb += std::to_string(p) + " " + std::to_string(2 * p) + " " + std::to_string(3 * p) + "\r\n";
    testing::WriteFileBytes(pens_.PenPath(name + ".RGB"), rgb);
    ASSERT_EQ(CreatePenTableFromRgb(pens_.PenPath(name), 1), 0);
    std::filesystem::remove(pens_.PenPath(name + ".RGB"));
  }
  std::string Attribute(const char* name) {
    std::string value;
    return ReadStringAttribute(name, value) ? value : "-";
  }
  std::int32_t Form() {
    std::int32_t value = -1;
    ReadIntegerAttribute("PENFORM", value);
    return value;
  }

  testing::TEngineHarness h;
  testing::TPenFolders pens_;
  testing::TFileRequestStandIn files;
};

TEST_F(PenMenuModeTest, AFirstEntryGivesTheDrawingItsAttributesAndF5ChoosesATable) {
  Run({});
  EXPECT_EQ(Attribute("PENFILE"), "{4911}");
  EXPECT_EQ(Form(), 1);
  Leave();

  testing::WriteFileBytes(pens_.PenPath("ABC.DBF"), "table");
  Run({F(5)}, {"ABC"});
  EXPECT_EQ(Attribute("PENFILE"), "ABC");
  EXPECT_EQ(h.InfoTexts().back(), "{4908}ABC.dbf");
  EXPECT_EQ(files.prompts, (std::vector<std::int16_t>{1931}));
  // A name without a table is told, and the drawing keeps its table.
  h.Keys({F(5)});
  files.answers = {"XYZ"};
  h.Run();
  EXPECT_EQ(h.InfoTexts().back(), MissingPenTableText(pens_.PenPath("XYZ.DBF")));
  EXPECT_EQ(Attribute("PENFILE"), "ABC");
  Leave();

  // The colour-pen menu's Shift+F9 opens the pen menu, whose back key returns to it.
  RegisterColourPenMode();
  h.Keys({static_cast<std::int16_t>(kKeyShiftF1 + 8)});
  h.Run(kColourPenMode);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kColourPenMode, kPenMenuMode, 2}));  // its key asked
  h.Keys({kBackKey});
  h.Run();
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0, kColourPenMode, 2}));
  Leave();
}

TEST_F(PenMenuModeTest, ACopyAsksBeforeItReplacesATableAndKeepsTheOldOneWhenItFails) {
  MakeTable("SRC", 6);
  MakeTable("DST", 3);
  const std::string old = testing::ReadFileBytes(pens_.PenPath("DST.DBF"));
  // No: the new name is asked again; yes: the table is replaced.
  Run({F(4)}, {"SRC"});
  h.Text("DST");
  h.Key(kNo);
  h.Run();
  EXPECT_TRUE(h.Waiting());
  EXPECT_EQ(testing::ReadFileBytes(pens_.PenPath("DST.DBF")), old);
  h.Text("");  // the name stands: Enter alone
  h.Key(kYes);
  h.Run();
  EXPECT_EQ(testing::ReadFileBytes(pens_.PenPath("DST.DBF")), testing::ReadFileBytes(pens_.PenPath("SRC.DBF")));
  EXPECT_EQ(Attribute("PENFILE"), "DST");
  EXPECT_EQ(h.InfoTexts().back(), "{4908}DST.dbf");
  Leave();

  // A copy that fails while it writes: the old table stands whole, and the mode ends.
  MakeTable("OLD", 3);
  const std::string before = testing::ReadFileBytes(pens_.PenPath("OLD.DBF"));
  platform::TFileCalls& calls = platform::FileCalls();
  const platform::TFileCalls saved = calls;
  calls.write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  Run({F(4)}, {"SRC"});
  h.Text("OLD");
  h.Key(kYes);
  h.Run();
  calls = saved;
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  EXPECT_EQ(testing::ReadFileBytes(pens_.PenPath("OLD.DBF")), before);
  EXPECT_FALSE(std::filesystem::exists(pens_.PenPath("~OLD.DBF")));
  EXPECT_EQ(Attribute("PENFILE"), "DST");
  const std::string peer = PeerPens(pens_.PenPath("OLD.DBF"));
  if (peer.find("No module named") != std::string::npos) GTEST_SKIP() << "python3-dbfread is not installed";
  EXPECT_EQ(peer, "3 [255, 2, 3]\n") << peer;
}

TEST_F(PenMenuModeTest, ShiftF8MakesATableAndThePreviewShowsItsColoursThenThePaletteOfTheScreen) {
  testing::THeadlessDisplay display(64, 64, false);
  AllocPalette();
  SetDefaultPalette(ColourPalette());
  Sys().devicePaletteSize = 256;
  std::string screen;
  for (int c = 0; c < 256; ++c) screen += "7 8 9\r\n";
  testing::WriteFileBytes(pens_.PenPath("SCREEN.RGB"), screen);
  Sys().graficRgb = "SCREEN";
  std::string rgb = "255 255 255\r\n0 0 0\r\n";
  for (int p = 2; p <= 10; ++p) rgb += std::to_string(10 * p) + " 20 30\r\n";
  testing::WriteFileBytes(pens_.PenPath("PAL.RGB"), rgb);
  for (int c = 1; c <= 255; ++c) SetPenOfColour(c, 1);
  SetPenOfColour(2, 4);

  PaletteAtWait wait;
  Run({static_cast<std::int16_t>(kKeyShiftF1 + 7), F(5)}, {"PAL", "PAL"});
  EXPECT_TRUE(std::filesystem::exists(pens_.PenPath("PAL.DBF")));
  EXPECT_EQ(Attribute("PENFILE"), "PAL");
  h.Keys({F(1)});
  h.Run();
  EXPECT_EQ(wait.seen, (std::vector<std::string>{"40 20 30"}));  // colour 2 in pen 4's colour
  EXPECT_FALSE(std::filesystem::exists(pens_.PenPath("PAL.RGB")));
  std::int16_t r = 0, g = 0, b = 0;
  DeviceQueryPaletteRGB(2, r, g, b);
  EXPECT_EQ(std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b), "7 8 9");
  Leave();
}

}  // namespace pen_menu_mode_test
}  // namespace
}  // namespace kv
