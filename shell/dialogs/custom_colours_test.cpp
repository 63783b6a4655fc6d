// The colour dialog's custom colours in Kavrel32.ini: the lines in the Windows dialog's form read
// to their slot and colour (any other line is left out), a count past 16 keeps 16 lines and saves
// its full count with 16 keys.
#include "shell/dialogs/custom_colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/ini_file.h"

namespace kv {
namespace {
namespace custom_colours_test {

TEST(CustomColours, LinesInTheWindowsFormReadToTheirSlotAndColour) {
  struct Case {
    const char* line;
    bool reads;
    int slot;
    TRgb colour;
  };
  const Case cases[] = {
      {"ColorA=FFFFFF", true, 0, {255, 255, 255}},
      {"ColorC=0000FF", true, 2, {255, 0, 0}},  // blue, green, red: the low byte is red
      {"colorp=ff0000", true, 15, {0, 0, 255}},
      {"ColorB=80", true, 1, {128, 0, 0}},
      {" ColorD = 00FF00 ", true, 3, {0, 255, 0}},
      {"ColorQ=FFFFFF", false, 0, {}},   // a seventeenth slot
      {"ColorA=1000000", false, 0, {}},  // seven digits
      {"ColorA=", false, 0, {}},
      {"ColorA=12G", false, 0, {}},
      {"ColorA", false, 0, {}},
      {"Colour=FFFFFF", false, 0, {}},
      {"", false, 0, {}},
  };
  for (const Case& c : cases) {
    const auto read = ParseCustomColourLine(c.line);
    ASSERT_EQ(read.has_value(), c.reads) << c.line;
    if (!c.reads) continue;
    EXPECT_EQ(read->slot, c.slot) << c.line;
    EXPECT_EQ(read->colour, c.colour) << c.line;
    EXPECT_EQ(ParseCustomColourLine(CustomColourLine(read->slot, read->colour))->colour, c.colour) << c.line;
  }
  EXPECT_EQ(CustomColourLine(2, {255, 0, 0}), "ColorC=0000FF");
}

TEST(CustomColours, ACountPast16KeepsSixteenLinesAndSavesItsCount) {
  std::string text = "[COLORDLG]\r\nCountCustomColors=20\r\n";
  for (int i = 1; i <= 20; ++i) text += std::to_string(i) + "=ColorA=" + std::to_string(100000 + i) + "\r\n";
  platform::TIniFile ini = platform::TIniFile::FromBytes(text);
  const std::vector<std::string> lines = LoadCustomColours(ini, kColourDialogSection, kCustomColourCountKey);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines.back(), "ColorA=100016");

  std::vector<std::string> twenty(20, "ColorB=000000");
  platform::TIniFile out = platform::TIniFile::FromBytes("");
  SaveCustomColours(out, kColourDialogSection, kCustomColourCountKey, twenty);
  EXPECT_EQ(out.ReadString("COLORDLG", "CountCustomColors", ""), "20");
  EXPECT_EQ(out.ReadString("COLORDLG", "16", ""), "ColorB=000000");
  EXPECT_FALSE(out.KeyExists("COLORDLG", "17"));

  // A missing section, or a count that is no number, gives no lines.
  for (const char* bytes : {"", "[COLORDLG]\r\nCountCustomColors=x\r\n1=ColorA=000000\r\n"}) {
    EXPECT_TRUE(LoadCustomColours(platform::TIniFile::FromBytes(bytes), kColourDialogSection, kCustomColourCountKey)
                    .empty());
  }
  // Slots without a line that reads are white; the lines given back name every slot.
  const auto slots = CustomColourSlots({"ColorC=0000FF", "nonsense", "ColorA=zz"});
  EXPECT_EQ(slots[2], (TRgb{255, 0, 0}));
  EXPECT_EQ(slots[0], (TRgb{255, 255, 255}));
  EXPECT_EQ(CustomColourLines(slots)[2], "ColorC=0000FF");
}

}  // namespace custom_colours_test
}  // namespace
}  // namespace kv
