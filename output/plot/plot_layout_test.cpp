/*
 * Exercises the layout reader on single lines, the two file checks on whole files, and the time
 * helpers. The fixture writes each text to plan.lay in a temporary folder, reads it back through
 * the one shared reader, and compares the item, the drawing settings or the message shown.
 * Keywords come from the shipped message texts, so the layout texts here must spell them exactly
 * as shipped. Refusals are recognised by message number, which the fixture puts in place of the
 * wording.
 */
#include "output/plot/plot_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/source_dir.h"
#include "platform/testing/temp_folder.h"
#include "render/hidden/hidden_line_modes.h"

namespace kv {
namespace {

// The lines of a layout file written with the shipped keywords.
const char* const kLayoutHead =
    "TITLE = Plan\r\nSCALE_INDEX = 3\r\nREFERENCE_SCALE = 100\r\nORIGIN_X = 10.5\r\nORIGIN_Y = -2\r\nPAPER = 4\r\n";
// A sheet with its divisor and all eight window edges, items 10 to 18. TheChecksTable cuts lines
// out of it by keyword, so PAPER_TOP must stay the last line and the SHEET_SCALE line must keep
// its exact text.
const char* const kLayoutSheetWhole =
    "[SHEET 1]\r\nSHEET_SCALE = 50\r\nWORLD_LEFT = 0\r\nWORLD_BOTTOM = 0\r\nWORLD_RIGHT = 100\r\nWORLD_TOP = 100\r\n"
    "PAPER_LEFT = 0\r\nPAPER_BOTTOM = 0\r\nPAPER_RIGHT = 10\r\nPAPER_TOP = 10\r\n";

class PlotLayoutTest : public ::testing::Test {
 protected:
  PlotLayoutTest() {
    // The lambda owns the map of texts, so lookups stay valid after the constructor returns. A
    // number the map does not hold gives an empty text.
    Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
      const auto found = texts.find(n);
      // The four layout messages answer with their number, 2299 as "#2299", so that Infos can tell
      // them apart whatever their wording is.
      return n >= 2297 && n <= 2300 ? "#" + std::to_string(n) : found == texts.end() ? std::string() : found->second;
    };
  }
  std::string Write(const std::string& text) {
    temp.Write("plan.lay", text);
    return temp.Path("plan.lay");
  }
  // What the info line showed, as the message numbers.
  std::vector<std::string> Infos() const {
    std::vector<std::string> shown;
    // "info #" is six characters long, so "info #2299" yields "2299". Info texts without the mark,
    // such as a shown time, are passed over.
    for (const std::string& call : status.calls)
      if (call.rfind("info #", 0) == 0) shown.push_back(call.substr(6));
    return shown;
  }
  // The items of one line read in a section of the kind: "code kind value".
  std::string Item(const std::string& line, int section = kSectionNone) {
    Write(line + "\r\n");
    // A new reader for each line, so that no item, value or section is left from the line before.
    reader = TPlotLayoutReader();
    EXPECT_EQ(OpenFileChannel(reader.file, temp.Path("plan.lay"), true, 0), 0);
    LoadPlotLayoutKeywords(reader);
    // Stands in for the section header that a whole file would have. It must be set before the
    // read, because the section decides what a line means: WALLS 2 is a layer name in a layer
    // section, while WALLS in a sheet gives no item.
    reader.SectionKind = static_cast<std::uint8_t>(section);
    ReadPlotLayoutLine(reader);
    CloseFileChannel(reader.file);
    // The code comes first, then the one value field that ItemKind names; a line of kind
    // kLayoutNone shows its code alone.
    std::string item = std::to_string(reader.ItemCode);
    if (reader.ItemKind == kLayoutInteger) item += " " + std::to_string(reader.ItemValue.integer);
    if (reader.ItemKind == kLayoutReal) item += " " + std::to_string(reader.ItemValue.real);
    if (reader.ItemKind == kLayoutText) item += " [" + reader.ItemValue.text.Str() + "]";
    // A pen line carries two numbers, the colour in the integer value and the pen here: "255 =
    // 999" reads as "27 255 999".
    if (reader.ItemCode == kLayoutPenLine) item += " " + std::to_string(reader.ItemMapValue);
    return item;
  }

  // Declared first, so it is built before the fakes and the message hook and destroyed after the
  // other members.
  testing::FreshContext fresh;
  testing::TTempFolder temp{"kv_plot_layout"};
  testing::FakeInfoLine infoLine;
  testing::FakeStatus status;
  TPlotLayoutReader reader;
};

TEST_F(PlotLayoutTest, LinesGiveTheirItems) {
  struct Case {
    const char* line;
    int section;
    const char* item;
  };
  // Limits are tried from both sides: colour 255 is taken but 0 and 256 are not, pen 999 but not
  // 1000, paper 23 but not 24 or -1. 70000 does not fit the 16-bit integer field. 1e999 is too
  // large even for a double, while 1e39 fits a double but not a float, which ends near 3.4e38.
  const Case cases[] = {
      {"[SHEET 2]", kSectionNone, "9 2"},
      {"[ LAYERS  7", kSectionSheet, "19 7"},
      {"[PENS]", kSectionSheet, "26"},  // an integer must follow
      {"[MULTISHEET]", kSectionNone, "25"},
      {"[END]", kSectionPens, "24"},
      {"[WHATEVER 1]", kSectionNone, "26"},
      {"REFERENCE_SCALE = 2.5e1", kSectionNone, "2 25.000000"},
      {"REFERENCE_SCALE = abc", kSectionNone, "26"},
      {"REFERENCE_SCALE 5", kSectionNone, "26"},  // no "="
      {"reference_scale = 5", kSectionNone, "26"},  // case counts
      {"TITLE =   Ground floor", kSectionNone, "0 [Ground floor]"},
      {"COMMENT =", kSectionNone, "3 []"},
      {"SCALE_TEXTS", kSectionSheet, "21"},
      {"0 = 5", kSectionPens, "26"},
      {"256 = 5", kSectionPens, "26"},
      {"255 = 999", kSectionPens, "27 255 999"},
      {"7 = 1000", kSectionPens, "26"},
      {"  WALLS 2", kSectionLayers, "20 [WALLS 2]"},
      {"  123", kSectionLayers, "20 [123]"},
      {"SHEET_SCALE = 20", kSectionLayers, "10 20.000000"},  // a keyword stays a keyword
      {"WALLS", kSectionSheet, "26"},
      // Values the drawing settings cannot hold give no item.
      {"SCALE_INDEX = 99", kSectionNone, "26"},
      {"SCALE_INDEX = 0", kSectionNone, "26"},
      {"SCALE_INDEX = 70000", kSectionNone, "26"},
      {"PAPER = 24", kSectionNone, "26"},
      {"PAPER = -1", kSectionNone, "26"},
      {"PAPER = 23", kSectionNone, "6 23"},
      {"ORIGIN_X = 1e999", kSectionNone, "26"},
      {"ORIGIN_X = 1e39", kSectionNone, "26"},
      {"WORLD_LEFT = nan", kSectionSheet, "26"},
  };
  for (const Case& c : cases) EXPECT_EQ(Item(c.line, c.section), c.item) << c.line;
}

TEST_F(PlotLayoutTest, RefusedValuesLeaveTheSettingsAlone) {
  // The start values 2, 5 and 7 differ from those in the refused lines, so a value that slipped
  // through would show.
  DrawingSettings().SetPlotScaleIndex(2);
  DrawingSettings().SetPlotPaperIndex(5);
  DrawingSettings().SetPlotOriginX(7);
  Item("SCALE_INDEX = 99");
  Item("PAPER = 40");
  Item("ORIGIN_X = 1e999");
  EXPECT_EQ(DrawingSettings().PlotScaleIndex(), 2);
  EXPECT_EQ(DrawingSettings().PlotPaperIndex(), 5);
  EXPECT_EQ(DrawingSettings().PlotOriginX(), 7.0f);
}

TEST_F(PlotLayoutTest, TheChecksTable) {
  struct Case {
    const char* name;
    std::string text;
    // commandAccepts is for CheckPlotLayoutFile, runAccepts for CheckPlotLayoutSheets. runMessage
    // counts only when the run refuses.
    bool commandAccepts;
    bool runAccepts;
    const char* runMessage;
  };
  const std::string head = kLayoutHead;
  const std::string noReference = "TITLE = x\r\nSCALE_INDEX = 3\r\n";
  const std::string sheet = kLayoutSheetWhole;
  std::string without18 = sheet;
  // Erases to the end of the text, which leaves items 10 to 17 and a paper window without its top
  // edge.
  without18.erase(without18.find("PAPER_TOP"));
  std::string without10 = sheet;
  // The count covers the whole line with its line end, so WORLD_LEFT then follows the sheet header
  // directly.
  without10.erase(without10.find("SHEET_SCALE"), std::string("SHEET_SCALE = 50\r\n").size());
  const Case cases[] = {
      {"whole", head + "[MULTISHEET]\r\n" + sheet + "[LAYERS 1]\r\nWALLS\r\n[PENS 1]\r\n1 = 2\r\n" + sheet, true, true, ""},
      {"no reference", noReference + sheet, false, false, "2297"},
      {"sheet without 18", head + without18 + "[LAYERS 1]\r\nA\r\n", true, false, "2299"},
      {"sheet without 10", head + without10, true, false, "2298"},
      {"second sheet short", head + sheet + without18, true, false, "2299"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    status.calls.clear();
    const std::string file = Write(c.text);
    EXPECT_EQ(CheckPlotLayoutFile(reader, file), c.commandAccepts);
    bool multi = false;
    // Cleared again between the checks: without a reference scale both refuse, and Infos must hold
    // the run's message alone.
    status.calls.clear();
    EXPECT_EQ(CheckPlotLayoutSheets(reader, file, multi), c.runAccepts);
    EXPECT_EQ(Infos(), c.runAccepts ? std::vector<std::string>{} : std::vector<std::string>{c.runMessage});
    // A zero handle means the file was closed, which is expected after a refusal as much as after
    // success.
    EXPECT_EQ(reader.file.handle, 0);
  }
}

TEST_F(PlotLayoutTest, ACheckWritesTheHeadValuesEvenWhenItFails) {
  // There is no REFERENCE_SCALE line, so the check fails, yet the four values before the sheet are
  // already stored. A caller that gets false cannot count on unchanged settings.
  const std::string file = Write("SCALE_INDEX = 4\r\nORIGIN_X = 12.5\r\nORIGIN_Y = -3\r\nPAPER = 9\r\n" +
                                 std::string(kLayoutSheetWhole));
  EXPECT_FALSE(CheckPlotLayoutFile(reader, file));
  EXPECT_EQ(Infos(), std::vector<std::string>{"2297"});
  EXPECT_EQ(DrawingSettings().PlotScaleIndex(), 4);
  EXPECT_EQ(DrawingSettings().PlotOriginX(), 12.5f);
  EXPECT_EQ(DrawingSettings().PlotOriginY(), -3.0f);
  EXPECT_EQ(DrawingSettings().PlotPaperIndex(), 9);
}

TEST_F(PlotLayoutTest, MissingFilesAndTheShippedSample) {
  bool multi = false;
  // An empty name and a missing file end in the same message, 2300.
  EXPECT_FALSE(CheckPlotLayoutFile(reader, ""));
  EXPECT_FALSE(CheckPlotLayoutSheets(reader, temp.Path("none.lay"), multi));
  EXPECT_EQ(Infos(), (std::vector<std::string>{"2300", "2300"}));
  const std::string sample = testing::SourceDir() + "/data/PLOT/SAMPLE.LAY";
  EXPECT_TRUE(CheckPlotLayoutFile(reader, sample));
  EXPECT_TRUE(CheckPlotLayoutSheets(reader, sample, multi));
  EXPECT_TRUE(multi);
}

TEST_F(PlotLayoutTest, ElapsedTimeIsShownAfterItsMessage) {
  ShowElapsedTime(3725);
  // Stops the test here if nothing was shown, since back() on an empty vector is undefined.
  ASSERT_FALSE(status.calls.empty());
  const std::string shown = status.calls.back();
  EXPECT_EQ(shown.rfind("info ", 0), 0u) << shown;
  EXPECT_NE(shown.find(MessageText(Msg(1758)) + "01:02:05"), std::string::npos) << shown;
}

TEST(PlotLayoutTimes, SecondsAndTheirText) {
  EXPECT_EQ(FormatSecondsHMS(3725), "01:02:05");
  EXPECT_EQ(FormatSecondsHMS(36000 + 600 + 10), "10:10:10");
  // Across midnight the day's 86400 seconds are added: 100 + 86400 - 86000 = 500.
  EXPECT_EQ(ElapsedSeconds(86000, 100), 500);
  EXPECT_EQ(ElapsedSeconds(100, 160), 60);
  EXPECT_EQ(TimeToSeconds(1, 2, 5), 3725);
}

}  // namespace
}  // namespace kv
