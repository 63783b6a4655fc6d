/*
 * Runs the staged start through RunStartupStage against a temporary home directory and compares
 * the step lines it leaves in the trace log, the state behind them and the message boxes. The
 * stage 2 fixture first runs stage 1 with a message file, so its tests begin with loaded messages
 * but no graphics device. The log grows over the runs of one test, which is why several tests note
 * its size first and compare only what follows. The last test replaces stages 2 and 3 by recording
 * lambdas and looks at the stage word alone.
 */
#include "shell/startup/startup_stages.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/store/record_store.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/source_dir.h"
#include "platform/text/codepages.h"
#include "platform/files/registry.h"
#include "platform/testing/temp_folder.h"
#include "shell/startup/startup_steps.h"
#include "shell/testing/startup_home.h"

namespace kv {
namespace {

using testing::FakeMessageBoxes;
using testing::ReadFileBytes;

// Pads the name to 30 columns as the trace does: "Krok 6087" has 9 characters and gets 21 blanks.
// A name may not exceed 30 characters, because the unsigned difference would wrap. The blanks
// after "->good" belong to the compared line.
std::string StStepLine(const std::string& name, bool good) {
  return name + std::string(30 - name.size(), ' ') + "= " + (good ? "->good   " : "->failed");
}

// The step lines of the trace log: each starts with a step's number or, once the messages are
// loaded, with the text "Krok <number>" that the fixture's message file gives it.
std::vector<std::string> StStepLines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = log.substr(at, end - at);
    // The bare prefix "60" is enough for stage 1, whose steps run from 6086 to 6096. Device slot
    // steps such as 6569 are found only by their "Krok " form, so they need the message file
    // loaded.
    if (line.rfind("60", 0) == 0 || line.rfind("Krok ", 0) == 0) lines.push_back(line);
  }
  return lines;
}

class StOfficeHostFake : public TStartupDrawingHost {
 public:
  bool StartedByAutomation() override { return false; }
  void SetDrawingCaption(std::string_view) override {}
  int JoinOfficeLink() override { return officeState; }
  void FreeOfficeBinding() override {}
  // Settable per case: JoinOfficeLink hands it to the last step of stage 1, which passes with
  // kOfficeLinkAbsent and fails with kOfficeLinkRefused.
  int officeState = kOfficeLinkAbsent;
};

// A home directory with the shipped device configuration and, where asked, a message file.
class StartupStage1Test : public ::testing::Test, protected testing::TStartupHome {
 protected:
  StartupStage1Test() : TStartupHome("kv_startup_stages") {}
  // Each text carries its own message number, so a step line shows which message the step looked
  // up. The count must reach the highest step number, 6573 for device slot 5.
  void WriteMessageFile() const {
    std::string bytes = "~\r\n";
    for (int n = 1; n <= 6600; ++n) bytes += "    Krok " + std::to_string(n) + "~\r\n";
    testing::WriteFileBytes(home + "Kavrel9.msg", bytes);
  }

  FakeMessageBoxes boxes;
  StOfficeHostFake host;
  TStartupStageServices services;
  TStartupDrawing drawing;
};

TEST_F(StartupStage1Test, WithoutTheMessageFileTheStartEndsAfterItsBox) {
  int inputLayerStarts = 0;
  services.initInputLayer = [&] {
    ++inputLayerStarts;
    return true;
  };
  std::uint8_t failed = 0;
  std::int16_t stage = 0;
  EXPECT_FALSE(RunStartupStage(failed, stage, services, drawing));
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(stage, 1);
  EXPECT_FALSE(StartupFlags().messagesLoaded);
  // The list ends at the failed step, since skipped steps leave no line.
  const std::vector<std::string> expected = {
      StStepLine("6086Alloc", true),
      StStepLine("6089Token", true),
      StStepLine("6094Msg", false),
  };
  EXPECT_EQ(StStepLines(Log()), expected);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].caption), "Chyba");
  const std::string text = platform::AnsiToUtf8(boxes.boxes[0].text);
  EXPECT_NE(text.find("Kavrel9.msg\" nelze otevřít."), std::string::npos) << text;
  // Searching backwards from position 0 can match only there, so this tests how the text starts.
  EXPECT_EQ(text.rfind("Soubor \"" + home, 0), 0u) << text;
}

// Which steps each start traces, and how it ends.
TEST_F(StartupStage1Test, StepsRunInOrderUntilTheFirstFailure) {
  struct Case {
    const char* what;
    bool inputLayer;
    int officeState;
    std::vector<std::string> lines;
    std::uint8_t failed;
  };
  // The message step has its bare name even when it succeeds; the "Krok" names begin with 6087,
  // after StartupStage1 has set messagesLoaded.
  const std::vector<std::string> before = {
      StStepLine("6086Alloc", true),
      StStepLine("6089Token", true),
      StStepLine("6094Msg", true),
      StStepLine("Krok 6087", true),
  };
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = before;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // The input layer has no step line, so its failure shows only in the steps missing after 6087.
  // The office link is asked in the last step, so a refusal still leaves all the lines, the last
  // one failed.
  const Case cases[] = {
      {"every step succeeds", true, kOfficeLinkAbsent,
       with({StStepLine("Krok 6090", true), StStepLine("Krok 6093", true), StStepLine("Krok 6095", true),
             StStepLine("Krok 6096", true)}),
       0},
      {"the input layer fails", false, kOfficeLinkAbsent, before, 1},
      {"the office link refuses", true, kOfficeLinkRefused,
       with({StStepLine("Krok 6090", true), StStepLine("Krok 6093", true), StStepLine("Krok 6095", true),
             StStepLine("Krok 6096", false)}),
       1},
  };
  WriteMessageFile();
  services.drawingHost = &host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t start = Log().size();
    services.initInputLayer = [&] { return c.inputLayer; };
    host.officeState = c.officeState;
    // Both start values are deliberately off: stage 1 has to clear the flag itself, and any stage
    // below 2, even -4, becomes 1.
    std::uint8_t failed = 1;
    std::int16_t stage = -4;
    EXPECT_EQ(RunStartupStage(failed, stage, services, drawing), c.failed == 0);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(stage, 1);
    // Holds for the failing cases too, because the flag is taken right after the message step and
    // later failures leave it alone.
    EXPECT_TRUE(StartupFlags().messagesLoaded);
    const std::string log = Log().substr(start);
    EXPECT_EQ(StStepLines(log), c.lines);
    EXPECT_NE(log.find("HomeDirectory                 = " + home + "\r\n"), std::string::npos);
    // The program folder depends on where the test runs, so only its label is checked.
    EXPECT_NE(log.find("ExecutionDirectory            = "), std::string::npos);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StartupStage1Test, StageOneClearsWhatTheShutdownReads) {
  WriteMessageFile();
  StartupStageState().graphicsOpen = true;
  StartupStageState().deviceHooksArmed = true;
  std::uint8_t failed = 0;
  std::int16_t stage = 1;
  ASSERT_TRUE(RunStartupStage(failed, stage, services, drawing));
  EXPECT_FALSE(StartupStageState().graphicsOpen);
  EXPECT_FALSE(StartupStageState().deviceHooksArmed);
  // No drawing host is set here, so the last step ran with StartupStage1's own TStandAloneStart.
  EXPECT_EQ(drawing.startWordBeside, -1);
}

// After stage 1, the window of the main window not yet made (no current graphics device).
class StartupStage2Test : public StartupStage1Test {
 protected:
  StartupStage2Test() {
    WriteMessageFile();
    std::uint8_t failed = 0;
    std::int16_t stage = 1;
    // A constructor cannot use the ASSERT macros, which return from the function, so the failure
    // is only recorded.
    if (!RunStartupStage(failed, stage, services, drawing)) ADD_FAILURE() << "stage 1 failed";
  }
  std::uint8_t RunStage2() {
    // Starts at 1 so that a returned 0 could come only from the stage clearing it.
    std::uint8_t failed = 1;
    std::int16_t stage = 2;
    RunStartupStage(failed, stage, services, drawing);
    return failed;
  }
};

TEST_F(StartupStage2Test, TheStationNameIsTakenFromTheRegistryCutToEightCharacters) {
  struct Case {
    const char* value;  // nullptr: no value
    const char* station;
  };
  // "STANICE12" has nine characters and loses its last; an empty value and a missing one both give
  // an empty name.
  const Case cases[] = {{"PC-7", "PC-7"}, {"STANICE12", "STANICE1"}, {"", ""}, {nullptr, ""}};
  platform::TRegistry reg(platform::TRootKey::kLocalMachine);
  ASSERT_TRUE(reg.OpenKey(platform::OemToUtf8(GetProgramRegistryKey()), true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    if (c.value) {
      ASSERT_TRUE(reg.WriteString("STATION", c.value));
    } else {
      reg.DeleteValue("STATION");
    }
    // A leftover name shows that the stage overwrites it even when the registry has no value.
    Sys().stationName = "OLD";
    // The result is ignored: without a graphics device the stage fails later, but the name is set
    // before its first step.
    RunStage2();
    EXPECT_EQ(Sys().stationName.Str(), c.station);
  }
}

// Without a device to open, the stage stops at the graphics device: nothing counts as open, not
// even the flag the display raises before it asks the driver, and the entity style still gets its
// defaults.
TEST_F(StartupStage2Test, AGraphicsDeviceThatDoesNotOpenEndsTheStage) {
  int consoleStarts = 0, plotDefaults = 0;
  services.startConsole = [&] {
    ++consoleStarts;
    return true;
  };
  // Printing's start values are set before the first step, whatever the steps do.
  services.setPlotDefaults = [&] {
    EXPECT_EQ(consoleStarts, 0);
    ++plotDefaults;
  };
  const std::size_t start = Log().size();
  // Differs from the default of 1 expected below, so the reset after the failed steps can be seen.
  CurrentEntityStyle().color = 9;
  EXPECT_EQ(RunStage2(), 1);
  EXPECT_EQ(consoleStarts, 1);
  EXPECT_EQ(plotDefaults, 1);
  const std::vector<std::string> expected = {
      StStepLine("Krok 6097", true), StStepLine("Krok 6100", true), StStepLine("Krok 6099", true),
      StStepLine("Krok 6569", true), StStepLine("Krok 6101", false),
  };
  EXPECT_EQ(StStepLines(Log().substr(start)), expected);
  EXPECT_EQ(Sys().graphicsOpen, 0);
  // This was true for a moment after slot 1 and is taken back once the graphics device step fails.
  EXPECT_FALSE(StartupStageState().graphicsOpen);
  EXPECT_FALSE(StartupStageState().deviceHooksArmed);
  // Slot 1 was the last to run; the steps for slots 2 to 5 come after the graphics device and are
  // skipped.
  EXPECT_EQ(StartupStageState().deviceSlotNumber, 1);
  EXPECT_EQ(StoreOpenMode(), 2);
  EXPECT_EQ(CurrentEntityStyle().color, 1);
}

TEST_F(StartupStage2Test, AFailingServiceStepStopsTheStageBeforeTheDevices) {
  services.allocPixelZoomWindow = [] { return false; };
  const std::size_t start = Log().size();
  EXPECT_EQ(RunStage2(), 1);
  // The console step is good although startConsole is empty, because StageServiceCall counts an
  // empty service as success.
  const std::vector<std::string> expected = {StStepLine("Krok 6097", true), StStepLine("Krok 6100", false)};
  EXPECT_EQ(StStepLines(Log().substr(start)), expected);
  EXPECT_FALSE(StartupStageState().graphicsOpen);
}

// Stages 2 and 3 by the stage word: 3 follows only a stage 2 without failure.
TEST(RunStartupStage, LaterStagesByTheStageWord) {
  struct Case {
    const char* what;
    std::int16_t stage;
    std::uint8_t failedBefore;
    bool stage2Fails;
    std::string ran;
    std::int16_t stageAfter;
    std::uint8_t failedAfter;
  };
  const Case cases[] = {
      {"both stages", 2, 1, false, "23", 3, 0},
      {"stage 2 fails", 2, 0, true, "2", 2, 1},
      {"a stage word of 3 runs nothing", 3, 0, false, "", 3, 0},
      {"nor does any greater one", 7, 1, false, "", 7, 1},
  };
  testing::FreshContext context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string ran;
    TStartupStageServices services;
    services.stage2 = [&](std::uint8_t& failed) {
      ran += "2";
      // The first case comes in with the flag at 1, so this shows that RunStartupStage clears it
      // before calling stage 2.
      EXPECT_EQ(failed, 0);
      if (c.stage2Fails) failed = 1;
    };
    services.stage3 = [&](std::uint8_t& failed) {
      ran += "3";
      EXPECT_EQ(failed, 0);
    };
    TStartupDrawing drawing;
    std::uint8_t failed = c.failedBefore;
    std::int16_t stage = c.stage;
    // For a stage above 2 the answer still follows the incoming flag: stage 7 with failed at 1
    // runs nothing and answers false.
    EXPECT_EQ(RunStartupStage(failed, stage, services, drawing), c.failedAfter == 0);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(stage, c.stageAfter);
    EXPECT_EQ(failed, c.failedAfter);
  }
}

}  // namespace
}  // namespace kv
