/*
 * Exercises the plot stream against a recording driver, a headless print library and real files in
 * a temporary folder. A case usually sets the plotter kind, queries the driver and begins a job
 * through the fixture, then calls pen, draw, fill and end operations. It compares the record
 * kinds, the library's call texts, the job context and the bytes in the file. The driver is a
 * plain function, so it reaches the running case through file-level variables that the fixture
 * sets. Begin drops what the query recorded, so a case sees only the records of its own job.
 */
#include "output/plot/plot_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "output/plot/plot_driver.h"
#include "output/print/print_settings.h"
#include "output/spool/print_spool.h"
#include "platform/devices/print_library.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// The recording driver: notes every record kind it is handed and answers each with the text
// "<kind>;" as its output bytes, so what reaches a file shows which records were written out.
// The query answers 1016 units per inch and 8 pens; a begin answers the word 0x10; a move or draw
// answers width 3, pen 4, density 5 and colour 0x112233.
std::vector<int>* streamDriverKinds = nullptr;
// Width, then length, of the latest begin record in device units. Nothing resets it between cases,
// so it means something only after a begin.
std::int32_t streamBeginPage[2] = {};

// The answers go into the same record the request came in, and the kind word is set to 0 on both
// ways out. The kind is therefore read once, before anything is overwritten.
void RecordingPlotDevice(std::uint8_t* record, const std::uint8_t*, const char*, std::uint8_t* buffer,
                         std::uint32_t capacity) {
  const int kind = plotabi::GetWord(record, plotabi::kKind);
  streamDriverKinds->push_back(kind);
  // The query returns early and reports no output bytes: word 4 holds the resolution here, while
  // for the other kinds it holds the byte count.
  if (kind == plotabi::kQuery) {
    plotabi::PutWord(record, plotabi::kWord4, 1016);
    plotabi::PutWord(record, plotabi::kWord6, 8);
    plotabi::PutWord(record, 8, 0);
    plotabi::PutWord(record, plotabi::kKind, 0);
    return;
  }
  if (kind == plotabi::kBeginJob) {
    // GetDriverBeginWord is expected to answer this value after a query.
    plotabi::PutWord(record, 36, 0x10);
    streamBeginPage[0] = plotabi::GetLong(record, plotabi::kPayload);
    streamBeginPage[1] = plotabi::GetLong(record, plotabi::kPayload + 4);
  }
  if (kind == plotabi::kMoveDraw) {
    plotabi::PutWord(record, 10, 3);
    plotabi::PutWord(record, 12, 4);
    plotabi::PutWord(record, 14, 5);
    plotabi::PutLong(record, 28, 0x112233);
  }
  const std::string text = std::to_string(kind) + ";";
  // Kind 12 gives "12;", three bytes. The count is cut to the buffer's capacity and no terminator
  // is copied, so a reader has to go by word 4.
  const std::size_t n = std::min<std::size_t>(text.size(), capacity);
  std::memcpy(buffer, text.data(), n);
  plotabi::PutWord(record, plotabi::kWord4, static_cast<std::int16_t>(n));
  plotabi::PutWord(record, plotabi::kKind, 0);
}

// Fits the bindDriver seam: it makes the recording function the current driver and answers 0 for
// bound.
int BindRecordingPlotDevice() {
  SetCurrentPlotDriver(TPlotDll::WithEntry(&RecordingPlotDevice));
  return 0;
}
// A nonzero answer means not bound; the current driver is left as it was.
int RefuseToBindPlotDevice() { return 1; }

// Hands out the scripted answers front to back, so a case decides which poll stops the job by when
// it fills the list.
class ScriptedPlotBreaks final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override { return answers.empty() ? kBreakNone : Next(); }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  std::vector<int> answers;  // one per poll, then none

 private:
  // Needs a non-empty list, since front() on an empty vector is undefined; CheckBreak tests that
  // first.
  int Next() {
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

class PlotStreamTest : public ::testing::Test {
 protected:
  PlotStreamTest() {
    std::filesystem::create_directories(HomeDirectory());
    std::filesystem::create_directories(temp.Path("swap"));
    // The swap path leads into the temporary folder, so the cases can tell from an empty folder
    // that no spool file was left behind.
    testing::WriteFileBytes(ConfigFileName(), "[ROOT]\r\nPATHSWP=" + temp.Path("swap") + "/\r\n");
    Sys().drawingName = "PLAN";
    // Copies exactly eight characters, the name padded with two blanks, and no terminator.
    std::memcpy(Dev().curPlotterName, "HPGL2D  ", 8);
    Dev().plotCurrent = 1;
    streamDriverKinds = &kinds;
    PlotStreamState().bindDriver = &BindRecordingPlotDevice;
    previous = platform::InstallPrintLibrary(&library);
  }
  ~PlotStreamTest() override {
    // The library and the list of kinds are members of the fixture, so both outside pointers to
    // them are withdrawn before the members are destroyed.
    platform::InstallPrintLibrary(previous);
    streamDriverKinds = nullptr;
  }

  // A job on a plotter of the kind, the driver queried first.
  void Begin(int kind, double width = 320, double length = 640, bool toFile = false, const std::string& file = "") {
    Dev().curPort = static_cast<std::int16_t>(kind);
    // A failed assertion leaves only this helper, not the case. After a first Begin the status is
    // then still -99, which the case's own check of it catches.
    ASSERT_TRUE(QueryPlotDriver());
    kinds.clear();
    library.ClearCalls();
    status = PlotBeginJob(5, 0, toFile, context, 1, file, width, length);
  }
  // rfind with position 0 can match only at the start of the text, so this is a prefix test; each
  // hit adds 1.
  int LineOuts() const {
    int n = 0;
    for (const std::string& call : library.Calls()) n += call.rfind("lineOut", 0) == 0;
    return n;
  }
  // The first start call, or an empty text when the library was never started, which makes the
  // callers' searches fail.
  std::string StartCall() const {
    for (const std::string& call : library.Calls())
      if (call.rfind("StartPrintingEx", 0) == 0) return call;
    return "";
  }

  testing::FreshContext fresh;
  testing::TTempFolder temp{"kv_plot_stream"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  // Exists for its initialiser: the comma expression runs InitConfigFileNames after the members
  // above have set the environment and before the constructor body uses ConfigFileName. Moving it
  // above them would build the names from the wrong folders.
  bool names = (InitConfigFileNames(), true);
  platform::THeadlessPrintLibrary library;
  platform::TPrintLibrary* previous = nullptr;
  std::vector<int> kinds;
  TPlotContext context;
  std::int16_t status = -99;
};

TEST_F(PlotStreamTest, PenRecordsAreSentOnlyWhenThePenStateChanges) {
  Begin(kPlotKindLpt1);
  ASSERT_EQ(status, 0);
  kinds.clear();
  PlotResume(context);  // up → down
  PlotSuspend(context);
  PlotSuspend(context);  // already up
  // Kind 8 lowers the pen and 7 raises it.
  EXPECT_EQ(kinds, (std::vector<int>{8, 7}));
  kinds.clear();
  // Sets the state by hand without a record, so the pen change below starts from a lowered pen and
  // has to send its own 7.
  context.PenUp = 0;
  PlotResume(context);  // not up: nothing
  EXPECT_TRUE(kinds.empty());
  PlotPenChange(2, context);  // pen down: up first, then the change
  PlotPenChange(2, context);  // the current pen: nothing
  EXPECT_EQ(kinds, (std::vector<int>{7, 9}));
  EXPECT_EQ(context.CurPen, 2);
  EXPECT_EQ(context.PenUp, 1);
}

TEST_F(PlotStreamTest, WindowsKindDrawsOnlyWithThePenDown) {
  Begin(kPlotKindWindows);
  ASSERT_EQ(status, 0);
  library.ClearCalls();
  kinds.clear();
  // The move still goes to the driver as kind 6 and advances the current position, which is why
  // the later segment starts at 100 200.
  PlotDrawTo(100, 200, context);  // pen up: a move
  EXPECT_EQ(LineOuts(), 0);
  PlotResume(context);
  PlotDrawTo(300, 400, context);
  ASSERT_EQ(LineOuts(), 1);
  EXPECT_EQ(context.CurX, 300);
  EXPECT_EQ(context.CurY, 400);
  // The segment runs from the last position with the driver's width, pen, density and colour.
  const std::vector<std::string> calls = library.Calls();
  const std::string line = calls.back();
  EXPECT_NE(line.find("100 200 300 400"), std::string::npos) << line;
  PlotFillStart(context);
  PlotHoleStart(context);
  PlotHoleEnd(context);
  PlotFillEnd(context);
  // In order: the move, pen down, the draw, then fill start, hole start, hole end and fill end.
  EXPECT_EQ(kinds, (std::vector<int>{6, 8, 6, 12, 14, 15, 13}));
  PlotEndJob(context);
  EXPECT_EQ(library.Calls().back().rfind("EndPrinting 0", 0), 0u) << library.Calls().back();
}

TEST_F(PlotStreamTest, PageInDeviceUnitsWidthFirstAndRounded) {
  // 297 × 210 mm, landscape: the width must stay the larger side through record 5 and the library.
  const double width = 297 / 25.4 * 32, length = 210 / 25.4 * 32;
  PrintSetup().Scale = kRouteToFile;
  PrintSetup().PaperCode = 8;
  Begin(kPlotKindWindows, width, length);
  ASSERT_EQ(status, 0);
  // At 1016 units per inch a millimetre is 40 units, so 297 gives 11880 and 210 gives 8400. The
  // length of 33 is the one that tells rounding from cutting: 33 / 32 × 1016 = 1047.75.
  EXPECT_EQ(PlotDeviceUnits(width), 11880);  // 297 / 25.4 × 1016 = 11880 exactly
  EXPECT_EQ(PlotDeviceUnits(length), 8400);
  EXPECT_EQ(PlotDeviceUnits(33), 1048);  // 1047.75 rounded
  EXPECT_EQ(streamBeginPage[0], 11880);
  EXPECT_EQ(streamBeginPage[1], 8400);
  const std::string start = StartCall();
  EXPECT_NE(start.find("11880 8400"), std::string::npos) << start;
}

TEST_F(PlotStreamTest, PaperCodeAndSizesFollowRouteAndStyle) {
  struct Case {
    bool oldStyle;
    int route;
    bool userSize;
    int paperCode;
    const char* expected;  // orientation, code, length, width as the headless library records them
  };
  // With a user size the file route passes 210 and 297 as they are. The presentation route passes
  // ten times the drawing units, cut to whole numbers: 210 / 25.4 × 32 × 10 = 2645.67 gives 2645.
  // The factor route takes the page of the job instead, so 640 and 320 become 6400 and 3200.
  const Case cases[] = {
      {true, kRouteToFile, true, 8, "0 0 0 0"},
      {false, kRouteToFile, false, 8, "1 8 0 0"},
      {false, kRouteToFile, true, 8, "1 8 210 297"},
      {false, kRoutePresentation, true, 8, "1 256 2645 3741"},
      {false, kRoutePresentation, false, 9, "1 9 0 0"},
      {false, kRouteFactor, false, 8, "1 256 6400 3200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Sys().plottersInConfig = c.oldStyle;
    // Starts each case from default settings, so nothing of the previous route carries over.
    PrintSetup() = PrintSetupType();
    PrintSetup().Scale = c.route;
    PrintSetup().UserSize = c.userSize;
    PrintSetup().PaperCode = c.paperCode;
    PrintSetup().PaperW = 297;
    PrintSetup().PaperL = 210;
    Begin(kPlotKindWindows, 320, 640);
    ASSERT_EQ(status, 0);
    // The bracket before and the 1 after pin the match to whole fields, so "0 0 0 0" cannot match
    // inside longer numbers.
    EXPECT_NE(StartCall().find(std::string("] ") + c.expected + " 1"), std::string::npos) << StartCall();
  }
}

TEST_F(PlotStreamTest, TheQueryLearnsTheDriverAndWritesNothing) {
  Dev().curPort = kPlotKindFile;
  Sys().plottersInConfig = true;
  ASSERT_TRUE(QueryPlotDriver());
  // After the capability record (0) the query runs a begin (5) and an end (10) of its own, yet no
  // output may come of them.
  EXPECT_EQ(kinds, (std::vector<int>{0, 5, 10}));
  EXPECT_EQ(PlotStreamState().PlotResolution, 1016);
  EXPECT_TRUE(PlotterHasSeveralPens());
  EXPECT_EQ(GetDriverBeginWord(), 0x10);
  EXPECT_TRUE(library.Calls().empty());
  EXPECT_EQ(SpoolQueueLength(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path("swap")));

  PlotStreamState().bindDriver = &RefuseToBindPlotDevice;
  EXPECT_FALSE(QueryPlotDriver());
}

TEST_F(PlotStreamTest, FileJobWritesEveryRecordAndKeepsAStop) {
  Sys().plottersInConfig = true;
  const std::string file = temp.Path("out.plt");
  ScriptedPlotBreaks breaks;
  Begin(kPlotKindFile, 320, 640, true, file);
  ASSERT_EQ(status, 0);
  PlotResume(context);
  // Filled only now, so polls made by the begin and the pen-down find the list empty and the stop
  // falls on the draw.
  breaks.answers = {kBreakStop};
  PlotDrawTo(10, 10, context);
  EXPECT_EQ(context.JobStatus, kBreakStop);
  PlotEndJob(context);  // pen up and end still go out
  EXPECT_EQ(context.JobStatus, kBreakStop);
  // The 6 is in the file although the job was stopped at that draw, and the 7 comes from the end
  // finding the pen still down.
  EXPECT_EQ(testing::ReadFileBytes(file), "5;8;6;7;10;");
}

TEST_F(PlotStreamTest, AFailedWriteIsKeptApartFromTheEndKey) {
  Sys().plottersInConfig = true;
  const std::string file = temp.Path("out.plt");
  Begin(kPlotKindFile, 320, 640, true, file);
  ASSERT_EQ(status, 0);
  {
    platform::TFileFaults faults;
    // Only the first write inside this block fails, the one for the pen-down record, so "8;" is
    // absent from the file while the later records are there.
    faults.FailNth(platform::TFileCall::kWrite, 1, ENOSPC);
    PlotResume(context);
  }
  EXPECT_EQ(context.JobStatus, kPlotStatusWriteFault);
  EXPECT_NE(context.JobStatus, kBreakSkip);
  PlotDrawTo(10, 10, context);  // later records are written without polling; the status stays
  PlotEndJob(context);
  EXPECT_EQ(context.JobStatus, kPlotStatusWriteFault);
  EXPECT_EQ(testing::ReadFileBytes(file), "5;6;7;10;");
}

TEST_F(PlotStreamTest, AFailedBeginLeavesNothingQueuedOrOpen) {
  Sys().plottersInConfig = true;
  // The port test of print-library port 0 fails: the registered spool job goes again.
  library.portOpenAnswers[0] = 2;
  Begin(kPlotKindLpt1);
  // The begin hands on the library's own answer as its status.
  EXPECT_EQ(status, 2);
  EXPECT_EQ(SpoolQueueLength(), 0u);
  EXPECT_EQ(context.OutFile.handle, 0);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path("swap")));

  // A driver that cannot be bound ends the begin with 1 before any record.
  library.portOpenAnswers[0] = 0;
  Dev().curPort = kPlotKindLpt1;
  PlotStreamState().bindDriver = &RefuseToBindPlotDevice;
  kinds.clear();
  // Called directly, because Begin would already give up at the refused query.
  EXPECT_EQ(PlotBeginJob(5, 0, false, context, 1, "", 320, 640), 1);
  EXPECT_TRUE(kinds.empty());
  EXPECT_EQ(SpoolQueueLength(), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path("swap")));
}

TEST_F(PlotStreamTest, ASpooledJobIsQueuedCompleteAtItsEnd) {
  Sys().plottersInConfig = true;
  // Kind 4, the print library's port 1.
  Begin(kPlotKindLpt1 + 1);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(context.Spooled, 1);
  // The job is registered at the begin, long before its file is complete.
  EXPECT_EQ(SpoolQueueLength(), 1u);
  const std::string name = context.spoolFileName;
  ASSERT_FALSE(name.empty());
  PlotResume(context);
  PlotEndJob(context);
  EXPECT_EQ(context.OutFile.handle, 0);
  // Completed, the job is the printer thread's now.
  EXPECT_TRUE(SpoolBusy());
  // Stops the printing while the fixture's library is still installed; the destructor takes it
  // away.
  StopPrinting();
}

}  // namespace
}  // namespace kv
