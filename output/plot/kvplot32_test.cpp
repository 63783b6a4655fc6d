// The plotter driver module's languages, byte for byte against golden files, through the binding
// and the port loop as a plot job drives them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/source_dir.h"
#include "output/plot/plot_driver.h"
#include "symbols/pens/pen_files.h"
#include "symbols/testing/pen_home.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Drives the driver module record by record and gathers its bytes in output, while penUp follows
// the pen as the driver has been told. The members are built in the order they stand: the two
// environment variables must point into the temporary folder before names runs
// InitConfigFileNames, and the constructor body then puts a pen list into the home directory.
class PlotDriverModuleTest : public ::testing::Test {
 protected:
  PlotDriverModuleTest() {
    std::filesystem::create_directories(HomeDirectory());
    std::filesystem::copy_file(testing::SourceDir() + "/output/testdata/TEMP.PEN",
                               platform::SystemForm(HomeDirectory() + kPlotPenListName),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The name field is eight characters, padded with blanks and without a closing zero. A driver
  // name must not be longer than that.
  void Use(const char* driver) {
    char field[8];
    std::memset(field, ' ', 8);
    std::memcpy(field, driver, std::strlen(driver));
    std::memcpy(Dev().curPlotterName, field, 8);
  }
  // One record through the loop; its output bytes appended to the job's.
  TPlotRecord Send(int kind, std::int32_t a = 0, std::int32_t b = 0) {
    // A fresh record for each call, so no payload of an earlier one is carried along.
    TPlotRecord record;
    record.SetKind(static_cast<std::int16_t>(kind));
    record.SetWord(plotabi::kWord4, penUp);
    if (kind == plotabi::kMoveDraw) {
      // Coordinates are two 32-bit values, y four bytes after x; a pen change carries a single
      // 16-bit pen number.
      record.SetLong(plotabi::kPayload, a);
      record.SetLong(plotabi::kPayload + 4, b);
    } else if (kind == plotabi::kPenChange) {
      record.SetWord(plotabi::kPayload, static_cast<std::int16_t>(a));
    }
    PlotDriverLoop(record);
    const auto bytes = PlotDriverOutput(record);
    output.append(bytes.begin(), bytes.end());
    // Changed after the loop has run, so a pen-up or pen-down record still carries the state from
    // before it.
    if (kind == plotabi::kPenUp) penUp = 1;
    if (kind == plotabi::kPenDown) penUp = 0;
    return record;
  }
  // The pen is lifted only when it is down, so two moves in a row send one pen-up at most.
  void MoveTo(int x, int y) {
    if (!penUp) Send(plotabi::kPenUp);
    Send(plotabi::kMoveDraw, x, y);
  }
  // A run of draws sends one pen-down, before the first of them.
  void DrawTo(int x, int y) {
    if (penUp) Send(plotabi::kPenDown);
    Send(plotabi::kMoveDraw, x, y);
  }
  // The fourth draw returns to the start and closes the outline, with the pen left down.
  void Square(int x0, int y0, int side) {
    MoveTo(x0, y0);
    DrawTo(x0 + side, y0);
    DrawTo(x0 + side, y0 + side);
    DrawTo(x0, y0 + side);
    DrawTo(x0, y0);
  }
  // The one job every language is tested with: pens 1 and 3, lines, a square filled around a hole.
  void RunJob() {
    Send(plotabi::kBeginJob);
    Send(plotabi::kPenChange, 1);
    MoveTo(100, 100);
    DrawTo(2000, 100);
    DrawTo(2000, -50);
    Send(plotabi::kPenChange, 3);
    MoveTo(300, 400);
    // 40000 does not fit a signed 16-bit number, and the -50 above is negative, so the job covers
    // wide and signed coordinates.
    DrawTo(40000, 1200);
    Send(plotabi::kFillStart);
    Square(1000, 1000, 1000);
    Send(plotabi::kHoleStart);
    // Reaches from 1250 to 1750, well inside the filled square from 1000 to 2000.
    Square(1250, 1250, 500);
    Send(plotabi::kHoleEnd);
    Send(plotabi::kFillEnd);
    Send(plotabi::kEndJob);
  }

  testing::FreshContext fresh;
  testing::TTempFolder temp{"kv_kvplot32"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  // The comma expression makes the call part of member construction, after config and data and
  // before the constructor body.
  bool names = (InitConfigFileNames(), true);
  std::string output;
  std::int16_t penUp = 1;
};

// The answers come back in the record itself, which is why Send returns it. HPGLS and HPGLL differ
// from the other three in pen count and in the word they answer at the start of a job.
TEST_F(PlotDriverModuleTest, QueryAnswersByDriver) {
  ASSERT_EQ(LoadPlotDriver(), 0);
  struct TCase {
    const char* name;
    int resolution, pens, beginWord;
  };
  for (const TCase c : {TCase{"HPGL2D", 1016, 255, 0x10}, TCase{"HPGL2E", 1016, 255, 0x10},
                        TCase{"HPGLS", 1016, 8, 0}, TCase{"HPGLL", 1016, 8, 0}, TCase{"WDRIVER", 1200, 255, 0x10}}) {
    SCOPED_TRACE(c.name);
    Use(c.name);
    const TPlotRecord query = Send(plotabi::kQuery);
    EXPECT_EQ(query.Word(4), c.resolution);
    EXPECT_EQ(query.Word(6), c.pens);
    EXPECT_EQ(query.Word(8), 0);
    TPlotRecord begin;
    begin.SetKind(plotabi::kBeginJob);
    PlotDriverLoop(begin);
    EXPECT_EQ(begin.Word(36), c.beginWord);
  }
}

TEST_F(PlotDriverModuleTest, LanguagesMatchTheirGoldenFiles) {
  ASSERT_EQ(LoadPlotDriver(), 0);
  for (const char* driver : {"HPGL2D", "HPGL2E", "HPGLS"}) {
    SCOPED_TRACE(driver);
    Use(driver);
    output.clear();
    // A job ends with the pen down after its last square, so the state is reset; otherwise the
    // next driver's job would begin with an extra pen-up.
    penUp = 1;
    RunJob();
    const std::string golden = testing::SourceDir() + "/output/testdata/" + driver + ".plt";
    // With KV_WRITE_GOLDEN set the golden file is rewritten first, so the comparison below then
    // holds by itself and checks nothing.
    if (std::getenv("KV_WRITE_GOLDEN")) testing::WriteFileBytes(golden, output);
    EXPECT_EQ(output, testing::ReadFileBytes(golden));
  }
}

// The pen list the pen files write before a plot is the one the driver plots with.
TEST_F(PlotDriverModuleTest, DriverPlotsWithThePenListThePenFilesWrite) {
  testing::TPenFolders pens;
  std::vector<std::string> lines(255, "RW0.25;100");
  // Pen 2 alone differs in width and colour, so its commands can be told from those of the default
  // pens.
  lines[1] = "RW0.7;-100:clRed";
  for (int c = 1; c <= 255; ++c) lines.push_back("Barva " + std::to_string(c) + " = Nr. [  1]");
  testing::WriteFileBytes(pens.PenPath("P.pen"), testing::TPenFolders::Lines(lines));
  pens.penFile.name = "P.pen";
  PlotInColour() = 1;
  // The list must be written before the job begins, as the begin record is the one that brings out
  // the pen widths and colours checked here.
  ASSERT_TRUE(WriteTempPenFile());
  ASSERT_EQ(LoadPlotDriver(), 0);
  Use("HPGL2D");
  Send(plotabi::kBeginJob);
  EXPECT_NE(output.find("PC2,255,0,0;"), std::string::npos) << output;
  EXPECT_NE(output.find("PW0.700,2;"), std::string::npos) << output;
  EXPECT_NE(output.find("PW0.250,1;"), std::string::npos) << output;
}

TEST_F(PlotDriverModuleTest, WindowsDriverAnswersPenFactsAndNoBytes) {
  ASSERT_EQ(LoadPlotDriver(), 0);
  Use("WDRIVER");
  RunJob();
  EXPECT_EQ(output, "");
  Send(plotabi::kBeginJob);
  Send(plotabi::kPenChange, 2);
  // Set directly, so the next record says the pen is down without a pen-down record going out
  // first.
  penUp = 0;
  const TPlotRecord draw = Send(plotabi::kMoveDraw, 10, 10);
  EXPECT_EQ(draw.Word(10), 24);  // 0.5 mm at 1200 per inch
  EXPECT_EQ(draw.Word(12), 2);
  EXPECT_EQ(draw.Word(14), 100);
  // Red is in the high byte and blue in the low one, as the next pen shows.
  EXPECT_EQ(draw.Long(28), 0xFF0000);
  Send(plotabi::kPenChange, 3);
  const TPlotRecord blue = Send(plotabi::kMoveDraw, 20, 10);
  EXPECT_EQ(blue.Word(14), 100);
  EXPECT_EQ(blue.Long(28), 0x0000FF);
  Send(plotabi::kPenChange, 200);  // beyond the file: the default pen, at least one unit wide
  const TPlotRecord plain = Send(plotabi::kMoveDraw, 30, 10);
  // 0.25 mm at 1200 per inch is 11.8 units, rounded to 12.
  EXPECT_EQ(plain.Word(10), 12);
  EXPECT_EQ(plain.Long(28), 0);
}

}  // namespace
}  // namespace kv
