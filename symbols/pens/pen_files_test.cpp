// The pen files: pen lines and densities read as the format leaves them, the assignment list and
// its resets, TEMP.PEN and TEMP.RGB for a plot, the palette conversion, and saves that keep the
// old file whatever step fails.
#include "symbols/pens/pen_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Splits at CR LF and leaves out the line ends. A closing CR LF adds no empty last entry, so a
// written file of 255 lines counts as exactly 255, while a tail without a line end still counts as
// a line.
std::vector<std::string> PenFileLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Pen n stands at index n - 1, so a test that changes lines[6] changes pen 7.
std::vector<std::string> SamePenLines(int count, const std::string& line = "RW0.25;100") {
  return std::vector<std::string>(count, line);
}

// The sign of the density carries the colour flag: "-50" means density 50 with a colour, and
// clBlack stands in when no colour text follows. A positive density leaves the colour text alone.
TEST(PenLines, ReadAsTheFormatLeavesThem) {
  struct Case {
    const char* line;
    const char* width;
    const char* density;
    bool hasColour;
    const char* colour;
  } cases[] = {
      {"RW0.25;", "0.25", "100", false, "keep"},
      {"RW0.25;100", "0.25", "100", false, "keep"},
      {"RW0.35;-50:clBlack", "0.35", "50", true, "clBlack"},
      {"RW0.35;-50", "0.35", "50", true, "clBlack"},
      {"RW0.5;150", "0.5", "100", false, "keep"},
      {"RW0.5;abc", "0.5", "100", false, "keep"},
      {"RW0.5;-7", "0.5", "7", true, "clBlack"},
      {"RW0.5;-40:$000000FF", "0.5", "40", true, "$000000FF"},
      {"RW0.5;12,5", "0.5", "12", false, "keep"},  // a comma reads as the decimal point, halves to even
      {"garbage", "", "100", false, "keep"},
      {"", "", "100", false, "keep"},
  };
  for (const Case& c : cases) {
    TPenDefinition pen;
    // The marker shows whether the parser touched the colour text: it must survive in each case
    // without a colour.
    pen.Colour = "keep";
    ParsePenLineText(c.line, pen);
    EXPECT_EQ(pen.Width, c.width) << c.line;
    EXPECT_EQ(pen.Density, c.density) << c.line;
    EXPECT_EQ(pen.HasColour, c.hasColour) << c.line;
    EXPECT_EQ(pen.Colour, c.colour) << c.line;
  }
  // A reader built without any text is at its end at once, which gives the default width and
  // density and clears the flag, but keeps the old colour text.
  TTextLineReader end;
  TPenDefinition pen{"9", "9", true, "clRed"};
  ParsePenLine(end, pen);
  EXPECT_EQ(pen.Width, "0.25");
  EXPECT_EQ(pen.Density, "100");
  EXPECT_FALSE(pen.HasColour);
  EXPECT_EQ(pen.Colour, "clRed");
}

TEST(PenLines, DensitiesTokensAndAssignmentPens) {
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Numbers outside the range are
  // limited to 0 or 100, and text that is no number gives 100.
  const std::pair<const char*, const char*> densities[] = {
      {"", "100"}, {"50", "50"}, {"-5", "0"}, {"2.5", "2"}, {"3.5", "4"}, {"1e9", "100"}, {"x", "100"}};
  for (const auto& [text, want] : densities) EXPECT_EQ(NormalizeDensity(text), want) << text;

  std::string text = "255 0 128";
  std::int16_t v = -1;
  std::vector<std::int16_t> got;
  // The fourth call is deliberate: "128" has no blank after it, so it is read without being taken
  // off the text and comes again.
  for (int i = 0; i < 4; ++i) {
    TakeNumberToken(text, v);
    got.push_back(v);
  }
  EXPECT_EQ(got, (std::vector<std::int16_t>{255, 0, 128, 128}));  // the last value without blank stays
  // Four characters without a closing blank are over the limit of three, so the value is 0 and not
  // 1000.
  std::string longLast = "1000";
  TakeNumberToken(longLast, v);
  EXPECT_EQ(v, 0);

  EXPECT_EQ(AssignmentLine(16, 1), "Barva 16  = Nr. [  1]");
  EXPECT_EQ(AssignmentLine(200, 123), "Barva 200 = Nr. [123]");
  const std::pair<const char*, int> pens[] = {{"Barva 16  = Nr. [ 42]", 42},
                                               {"Barva 16  = Nr. [999]", 1},
                                               {"Barva 16  = Nr. [  0]", 1},
                                               {"Barva 16  = Nr. [abc]", 1},
                                               {"short", 1}};
  for (const auto& [line, pen] : pens) EXPECT_EQ(AssignmentPen(line), pen) << line;
}

TEST(PenFiles, ColourTextsReadBack) {
  const TRgb colours[] = {{0, 0, 0}, {255, 0, 0}, {1, 2, 3}, {255, 255, 255}, {128, 128, 128}};
  for (const TRgb& c : colours) {
    // None of the colours tried is 9, 9, 9, so a call that left the target unset would fail the
    // comparison.
    TRgb back{9, 9, 9};
    ASSERT_TRUE(TextToColour(ColourToText(c), back)) << ColourToText(c);
    EXPECT_EQ(back, c) << ColourToText(c);
  }
  EXPECT_EQ(ColourToText({255, 0, 0}), "clRed");
  // The hexadecimal form runs blue, green, red after the leading 00: red 1, green 2, blue 3 become
  // 03 02 01.
  EXPECT_EQ(ColourToText({1, 2, 3}), "$00030201");
  TRgb c;
  EXPECT_TRUE(TextToColour("CLBLACK", c));
  EXPECT_FALSE(TextToColour("$", c));
  EXPECT_FALSE(TextToColour("clNothing", c));
}

TEST(PenFiles, AFileOfPenLinesOnlyResetsTheAssignments) {
  testing::TPenHome home;
  // Pens 101 to 115 differ both from the 77 in the list and from the fallback pen 1, so each
  // result shows where it came from.
  for (int c = 1; c <= 15; ++c) SetPenOfColour(c, static_cast<std::int16_t>(c + 100));
  WriteFileBytes(home.PenPath("ONLY.pen"), testing::TPenHome::Lines(SamePenLines(255, "RW0.35;-50:clRed")));
  std::vector<std::string> list(255, "Barva 99  = Nr. [ 77]");
  ASSERT_TRUE(LoadPenFile(home.PenPath("ONLY.pen"), list));
  // Index 17 with length 3 is characters 18..20 of the line, the pen number.
  EXPECT_EQ(list[0].substr(17, 3), "101");
  EXPECT_EQ(list[14].substr(17, 3), "115");
  EXPECT_EQ(list[15], "Barva 99  = Nr. [  1]");  // only the pen number is reset
  EXPECT_EQ(CurrentPenFileName(), "ONLY.pen");
  EXPECT_EQ(PenDefinitions()[255].Colour, "clRed");

  // A short assignment section resets too; a missing file changes nothing.
  std::vector<std::string> lines = SamePenLines(255);
  // One assignment line is too few for the section to count, so its pen 9 is not used and colour 1
  // goes back to pen 101.
  lines.push_back("Barva 1   = Nr. [  9]");
  WriteFileBytes(home.PenPath("SHORT.pen"), testing::TPenHome::Lines(lines));
  ASSERT_TRUE(LoadPenFile(home.PenPath("SHORT.pen"), list));
  EXPECT_EQ(list[0].substr(17, 3), "101");
  EXPECT_FALSE(LoadPenFile(home.PenPath("NONE.pen"), list));
  EXPECT_EQ(CurrentPenFileName(), "SHORT.pen");
}

TEST(PenFiles, TempPenFileAndColourPens) {
  testing::TPenHome home;
  std::vector<std::string> lines = SamePenLines(255);
  lines[1] = "RW0.5;-100:clRed";
  lines[2] = "RWwide;100";
  // Colour 3 alone uses the red pen 2; all others use pen 1.
  for (int c = 1; c <= 255; ++c) lines.push_back(AssignmentLine(c, c == 3 ? 2 : 1));
  // Assignment lines follow the 255 pen lines, so index 255 + 4 is colour 5.
  lines[255 + 4] = "Barva 5   = Nr. [999]";
  WriteFileBytes(home.PenPath("P.pen"), testing::TPenHome::Lines(lines));

  EXPECT_FALSE(WriteTempPenFile());  // no pen file named
  home.penFile.name = "P.pen";
  ASSERT_TRUE(WriteTempPenFile());
  const std::vector<std::string> temp = PenFileLines(ReadFileBytes(HomeDirectory() + "TEMP.PEN"));
  ASSERT_EQ(temp.size(), 255u);
  EXPECT_EQ(temp[0], "001  0.25 000 000 000 4 4 99");
  EXPECT_EQ(temp[1], "002  0.50 255 000 000 4 4 99");
  EXPECT_EQ(temp[2], "003  0.25 000 000 000 4 4 99");  // a width that is no number plots 0.25
  EXPECT_EQ(ColourPenRgbTable()[3].pen, 2);
  EXPECT_EQ(ColourPenRgbTable()[3].red, 255);
  EXPECT_EQ(ColourPenRgbTable()[5].pen, 1);  // pen 999 plots with pen 1

  // With colours off, pen 2 turns black in TEMP.PEN but keeps its width of 0.50.
  PlotInColour() = 0;
  ASSERT_TRUE(WriteTempPenFile());
  EXPECT_EQ(PenFileLines(ReadFileBytes(HomeDirectory() + "TEMP.PEN"))[1], "002  0.50 000 000 000 4 4 99");

  // The wrong value put in first proves that the call reads the file again and overwrites the
  // table.
  SetPenOfColour(3, 999);
  LoadColourPenAssignments();
  EXPECT_EQ(PenOfColour(3), 2);
  EXPECT_EQ(PenOfColour(5), 1);
}

TEST(PenFiles, TempRgbFile) {
  testing::TPenHome home;
  std::vector<std::string> lines = SamePenLines(255);
  lines[249] = "RW0.25;-100:clBlue";  // pen 250
  lines[6] = "RW0.25;-100:clLime";    // pen 7
  WriteFileBytes(home.PenPath("P.pen"), testing::TPenHome::Lines(lines));
  // Starting with a filled name shows that a failed call empties it.
  std::string name = "x";
  EXPECT_FALSE(WriteTempRgbFile(name));
  EXPECT_EQ(name, "");
  home.penFile.name = "P.pen";
  // With all other colours on the plain pen 1, blue at colour 250 can only come from pen 250
  // itself, whereas colour 2 gets its lime through its assigned pen 7.
  for (int c = 1; c <= 255; ++c) SetPenOfColour(c, 1);
  SetPenOfColour(2, 7);
  struct Case {
    std::uint8_t inColour;
    const char* colour2;
    const char* colour250;
  } cases[] = {{1, "0 255 0 ", "0 0 255 "}, {0, "0 0 0 ", "0 0 0 "}};
  for (const Case& c : cases) {
    PlotInColour() = c.inColour;
    ASSERT_TRUE(WriteTempRgbFile(name));
    EXPECT_EQ(name, home.PenPath("TEMP.RGB"));
    const std::vector<std::string> rgb = PenFileLines(ReadFileBytes(name));
    ASSERT_EQ(rgb.size(), 256u);
    EXPECT_EQ(rgb[0], "255 255 255");
    EXPECT_EQ(rgb[1], "0 0 0 ");
    EXPECT_EQ(rgb[2], c.colour2);
    EXPECT_EQ(rgb[250], c.colour250);  // colour 250 on pen 1 shows pen 250
    if (c.inColour == 0) {
      for (int i = 2; i < 256; ++i) EXPECT_EQ(rgb[i], "0 0 0 ") << i;
    }
  }
}

TEST(PenFiles, ASaveThatFailsAtAnyStepKeepsTheOldFile) {
  testing::TPenHome home;
  const std::string path = home.PenPath("KEEP.pen");
  const std::string old = "old contents\r\n";
  WriteFileBytes(path, old);
  // Each pen holds the text clRed, but only pen 2 has the flag, so the saved lines show that the
  // flag alone decides whether a colour is written.
  for (int n = 1; n <= 255; ++n) PenDefinitions()[n] = {"0.13", "100", n == 2, "clRed"};
  std::vector<std::string> list;
  // An empty list is enough here: the reset fills it up to the 255 lines the save needs.
  ResetColourAssignments(list);
  for (TTextSaveStep step : {TTextSaveStep::kCreate, TTextSaveStep::kWrite, TTextSaveStep::kFlush,
                             TTextSaveStep::kClose, TTextSaveStep::kRename}) {
    // Each round makes the save fail at another step. The old bytes must still be there, and the
    // folder must hold only the one file, with no temporary beside it.
    TextSaveFaultStep() = step;
    EXPECT_FALSE(SavePenFile(path, list)) << static_cast<int>(step);
    EXPECT_EQ(ReadFileBytes(path), old) << static_cast<int>(step);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.PenFolder()),
                            std::filesystem::directory_iterator()),
              1)
        << "a temporary was left behind at step " << static_cast<int>(step);
  }
  // The fault stays set until it is cleared, so this must come before the save that is meant to
  // succeed.
  TextSaveFaultStep() = TTextSaveStep::kNone;
  ASSERT_TRUE(SavePenFile(path, list));
  const std::vector<std::string> saved = PenFileLines(ReadFileBytes(path));
  ASSERT_EQ(saved.size(), 510u);
  EXPECT_EQ(saved[0], "RW0.13;100");
  EXPECT_EQ(saved[1], "RW0.13;-100:clRed");
  EXPECT_EQ(saved[300], list[45]);
  // Read back as it was written.
  std::vector<std::string> back;
  ASSERT_TRUE(LoadPenFile(path, back));
  EXPECT_EQ(back, list);
  EXPECT_TRUE(PenDefinitions()[2].HasColour);
}

TEST(PenFiles, PaletteConversion) {
  testing::TPenHome home;
  // The index in this list is the colour number, and colour n becomes pen n at index n - 1 of the
  // result. Red at 2 thus gives pen[1], and "1 2 3" at 5 gives pen[4]. Black and white both become
  // plain pens.
  std::vector<std::string> rgb = {"255 255 255", "0 0 0 ", "255 0 0 ", "0 0 0", "255 255 255 ", "1 2 3"};
  while (rgb.size() < 256) rgb.push_back("10 20 30 ");
  const std::string source = testing::TPenHome::Lines(rgb);
  WriteFileBytes(home.PenPath("PAL.RGB"), source);
  ASSERT_TRUE(ConvertRgbToPenFile(home.PenPath("PAL.RGB"), home.PenPath("PAL.pen")));
  EXPECT_EQ(ReadFileBytes(home.PenPath("PAL.RGB")), source);
  const std::vector<std::string> pen = PenFileLines(ReadFileBytes(home.PenPath("PAL.pen")));
  ASSERT_EQ(pen.size(), 510u);
  EXPECT_EQ(pen[0], "RW0.25;100");
  EXPECT_EQ(pen[1], "RW0.25;-100:clRed");
  EXPECT_EQ(pen[2], "RW0.25;100");
  EXPECT_EQ(pen[3], "RW0.25;100");
  EXPECT_EQ(pen[4], "RW0.25;-100:$00030201");
  // 10, 20 and 30 are 0A, 14 and 1E in hexadecimal, written with blue first.
  EXPECT_EQ(pen[254], "RW0.25;-100:$001E140A");
  EXPECT_EQ(pen[255], AssignmentLine(1, PenOfColour(1)));
  EXPECT_FALSE(ConvertRgbToPenFile(home.PenPath("NONE.RGB"), home.PenPath("X.pen")));
  // A source that cannot be read must not leave a new target behind.
  EXPECT_FALSE(std::filesystem::exists(home.PenPath("X.pen")));
}

}  // namespace
}  // namespace kv
