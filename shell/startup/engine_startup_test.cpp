/*
 * Runs the engine's start and stop against real files in a private temporary folder, with fakes
 * for the engine port, the message boxes and the process end. The fixture installs services that
 * record calls and answer from its fields, so a test steers a failure by changing a field or a
 * path and then reads what was shown, loaded or asked to exit. The swap file tests need a real
 * file system, and one of them a second process, because the instance number comes from which
 * files are taken.
 */
#include "shell/startup/engine_startup.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "database/store/record_store.h"
#include "engine/core/command_objects.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/system/process_end.h"
#include "platform/files/registry.h"
#include "platform/testing/temp_folder.h"
#include "shell/startup/startup_stages.h"
#include "shell/startup/startup_steps.h"

namespace kv {
namespace {

using kv::testing::FakeEngine;
using kv::testing::FakeMessageBoxes;
using kv::testing::TScopedEnv;
using kv::testing::TTempFolder;

// A process of its own with its private folder, registry and path table, message texts by number,
// and services that record what the start asks of the higher parts.
class EngineStartupTest : public ::testing::Test {
 protected:
  EngineStartupTest() {
    // Message n reads "{n}", so an expected text such as "{1422}GOTIKA{278}" shows which messages
    // were joined and in what order.
    Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
    AllocPathTables();
    TEngineServices services;
    // Records the code and returns, unlike the program's exit; the start then comes back with
    // false and the test can go on. Services not set here, such as createFontTable, count as
    // successful.
    services.exitProgram = [this](int code) { exits.push_back(code); };
    services.queryPlotDriver = [this] { return plotDriverAnswers; };
    services.loadVectorFont = [this](const TShortString& name) {
      fontsLoaded.push_back(name.Str());
      return fontLoads;
    };
    InstallEngineServices(services);
  }
  ~EngineStartupTest() override {
    // Runs also after a test that has shut the engine down itself, so EngineShutdown must stand
    // being called twice. The stores are freed only after it, as it still closes the swap store.
    EngineShutdown();
    FreeRecordStores();
  }

  // The order of these members matters: the folder comes first because the two variables below
  // take their paths from it, and it is destroyed after them.
  TTempFolder temp{"kv_engine_start"};
  TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  TScopedEnv state{"XDG_STATE_HOME", temp.Path("state")};
  testing::FreshContext context;
  FakeEngine engine;
  FakeMessageBoxes boxes;
  std::vector<int> exits;
  std::vector<std::string> fontsLoaded;
  bool plotDriverAnswers = true;
  bool fontLoads = true;
};

TEST_F(EngineStartupTest, AFirstInstanceTakesSwapFileOneAndStopsWithoutLeavingIt) {
  ASSERT_TRUE(EngineInitSteps());
  EXPECT_EQ(GetSwapInstanceNumber(), 1);
  // Copied while the store is open, so the test still knows which file to look for after the
  // shutdown.
  const std::string swapFile = GetStoreFileNameText(SwapStore());
  EXPECT_TRUE(platform::FileExists(swapFile));
  EXPECT_TRUE(exits.empty());
  EngineShutdown();
  EXPECT_FALSE(platform::FileExists(swapFile));
}

// Another running instance holds swap file 1 as it would: a process of its own that made its swap
// store and keeps it open until this one has started.
TEST_F(EngineStartupTest, ASecondInstanceTakesSwapFileTwo) {
  // The child sends one byte through ready once its store is open; release carries no data, and
  // its closing tells the child to end.
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    // The child must drop its own copy of the write end, or its read below would never see the end
    // of the pipe and it would wait for ever.
    close(release[1]);
    const char answer = AllocRecordStores() && AllocPageCachePages(8) == 8 && CreateSwapStoreStep() ? '1' : '0';
    if (write(ready[1], &answer, 1) != 1) _exit(1);
    char done = 0;
    while (read(release[0], &done, 1) > 0) {
    }
    // Leaves without running destructors, so the child does not tear down the fixture and the
    // temporary folder it shares with the parent.
    _exit(0);
  }
  // With the parent's copy closed, a child that dies early makes the read below return 0 instead
  // of blocking.
  close(ready[1]);
  close(release[0]);
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, '1');
  // Kept in a variable and asserted only after waitpid: a failing ASSERT at this point would leave
  // the test with the child neither released nor collected.
  const bool started = EngineInitSteps();
  close(release[1]);
  close(ready[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(started);
  EXPECT_EQ(GetSwapInstanceNumber(), 2);
}

// A start that cannot go on shows why, waits for a key and ends the program with code 12.
TEST_F(EngineStartupTest, AStartThatCannotGoOnEndsWithCode12) {
  struct Case {
    const char* what;
    bool plotDriver;
    bool swapFolder;
    std::vector<std::string> calls;
  };
  // Each case breaks one thing only. The swap folder case gets past the plot driver and the page
  // cache first, and its single pair of calls shows that the failure is not reported a second
  // time.
  const Case cases[] = {
      {"plot driver", false, true, {"info 5853", "wait key"}},
      {"swap folder", true, false, {"info 1838", "wait key"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.calls.clear();
    exits.clear();
    plotDriverAnswers = c.plotDriver;
    SetPath(kPathSlotTemp, c.swapFolder ? temp.Path("state") : temp.Path("missing"));
    EXPECT_FALSE(EngineInitSteps());
    EXPECT_EQ(engine.calls, c.calls);
    EXPECT_EQ(exits, std::vector<int>{kStartupErrorExitCode});
    // Both cases fail before a swap file is made, so the number is still 0.
    EXPECT_EQ(GetSwapInstanceNumber(), 0);
  }
}

// Without an exit of the program's own, the start leaves as a start-up error does: through the
// shutdown steps, with code 12.
TEST_F(EngineStartupTest, WithoutTheProgramsExitTheStartEndsThroughTheShutdown) {
  InstallEngineServices({});
  // Stands in for the end of the process: it notes the code and throws TProcessEnded, which keeps
  // the test program alive.
  platform::THeadlessProcessEnd processEnd;
  // Armed by hand so that finding it cleared afterwards proves that the shutdown steps ran. The
  // empty plot driver service succeeds, so the missing swap folder is what ends the start.
  StartupStageState().deviceHooksArmed = true;
  SetPath(kPathSlotTemp, temp.Path("missing"));
  EXPECT_THROW(EngineInitSteps(), platform::TProcessEnded);
  EXPECT_EQ(processEnd.codes, std::vector<int>{kStartupErrorExitCode});
  EXPECT_FALSE(StartupStageState().deviceHooksArmed);
}

TEST_F(EngineStartupTest, AFontNameThatIsMissingOrTooLongBecomesRoman) {
  struct Case {
    const char* configured;
    const char* loaded;
    bool box;
  };
  // Eight characters is the longest name accepted: "ABCDEFGH" is loaded as it is and without a
  // box, one more letter gives ROMAN.
  const Case cases[] = {
      {"", "ROMAN", true},
      {"ABCDEFGHI", "ROMAN", true},
      {"ABCDEFGH", "ABCDEFGH", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.configured);
    boxes.boxes.clear();
    fontsLoaded.clear();
    Dev().fontName = c.configured;
    EXPECT_TRUE(CheckFontAndLoad());
    EXPECT_EQ(fontsLoaded, std::vector<std::string>{c.loaded});
    EXPECT_EQ(Dev().fontName.Str(), c.loaded);
    ASSERT_EQ(boxes.boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes.boxes[0].text, LoadResourceText(kNoFontNameText));
      EXPECT_EQ(boxes.boxes[0].caption, "KAVREL");
      EXPECT_EQ(boxes.boxes[0].style, kEngineInfoBoxStyle);
    }
  }
}

TEST_F(EngineStartupTest, AFontThatCannotBeLoadedFailsTheStartWithAnErrorBox) {
  fontLoads = false;
  Dev().fontName = "GOTIKA";
  EXPECT_FALSE(CheckFontAndLoad());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "{1422}GOTIKA{278}");
  EXPECT_EQ(boxes.boxes[0].style, kMbOk | kMbIconError);
}

TEST_F(EngineStartupTest, TheThreeDTestFlagIsSetByAnyIntegerInTheRegistry) {
  struct Case {
    const char* value;  // nullptr: no value
    std::uint8_t flag;
  };
  // The accepted values run up to 32767, the top of a 16-bit integer; 70000 is a number but does
  // not fit, and "x12" and "1 2" are not numbers as a whole.
  const Case cases[] = {{"0", 1},  {"-12", 1},    {"+5", 1},  {"32767", 1}, {"x", 0},
                        {"x12", 0}, {"1 2", 0},    {"", 0},    {"70000", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    platform::TRegistry reg(platform::TRootKey::kLocalMachine);
    ASSERT_TRUE(reg.OpenKey(platform::OemToUtf8(GetProgramRegistryKey()), true));
    if (c.value) {
      ASSERT_TRUE(reg.WriteString("D3-TEST", c.value));
    } else {
      // The registry keeps the value of the case before, so the case without a value has to delete
      // it.
      reg.DeleteValue("D3-TEST");
    }
    // Neither 0 nor 1, so that a call that left the flag alone would fail in both kinds of case.
    std::uint8_t flag = 7;
    ReadD3TestSwitch(flag);
    EXPECT_EQ(flag, c.flag);
  }
}

TEST_F(EngineStartupTest, TheMacroRegisterResetLeavesTheMachineHaltedWithAnEmptyStack) {
  // The registers checked below first get values other than those of the reset, so a field that
  // the reset forgot would show.
  TVmRegisters& vm = VmRegisters();
  vm.loaded = 1;
  vm.state = 0;
  vm.fp = 99;
  vm.quietLevel = 4;
  vm.slots[29][34] = 5;
  vm.stackTop = 12;
  EXPECT_TRUE(ResetMacroRegisters());
  EXPECT_EQ(vm.loaded, 0);
  // Written as plain numbers here and for the stack top: a changed kVmHalted or kVmStackLimit
  // fails the test, which a comparison with the constants would not notice.
  EXPECT_EQ(vm.state, 1);
  EXPECT_EQ(vm.fp, 0);
  EXPECT_EQ(vm.quietLevel, 0);
  EXPECT_EQ(vm.stackTop, 0x3F8000);
  for (const auto& row : vm.slots) {
    for (std::int32_t entry : row) ASSERT_EQ(entry, -1);
  }
}

}  // namespace
}  // namespace kv
