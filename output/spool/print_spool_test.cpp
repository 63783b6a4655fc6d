/*
 * Runs the print spool against a headless print library that records its calls, in a temporary
 * folder that holds the configuration, the data and the swap files. The fixture writes the
 * configuration first; its helper then takes a job through registration, writing and completion as
 * a plot stream would. A printer thread's end is handled only when the main thread turns its
 * calls, so the tests either pump them or call StopPrinting. Where timing matters, a gate inside
 * the library's send holds the thread still. The parameterised tests vary one configuration line
 * and compare the sizes of the sends.
 */
#include "output/spool/print_spool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "platform/desktop/main_thread_calls.h"
#include "platform/devices/print_library.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

class PrintSpoolTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the environment already points into the
  // temporary folder when the configuration is written. The extra line lands in the [ROOT]
  // section, after PATHSWP.
  explicit PrintSpoolTest(const std::string& blocksLine = "") {
    std::filesystem::create_directories(HomeDirectory());
    std::filesystem::create_directories(temp.Path("swap"));
    testing::WriteFileBytes(ConfigFileName(), "[ROOT]\r\nPATHSWP=" + temp.Path("swap") + "/\r\n" + blocksLine);
    Sys().drawingName = "PLAN";
    previous = platform::InstallPrintLibrary(&library);
  }
  // The spool is stopped before the previous library comes back: a thread still sending would
  // otherwise use a library about to be destroyed with the fixture.
  ~PrintSpoolTest() override {
    StopPrinting();
    platform::InstallPrintLibrary(previous);
  }

  // Registers a job on port 1 and writes its file of `size` bytes; the port test's answer.
  int Spool(std::size_t size, std::string& name, bool complete = true) {
    const int answer = RegisterSpoolFile(1, name);
    const platform::THandle file = CreateSpoolFile(name);
    EXPECT_NE(file, platform::kInvalidHandle);
    const std::string bytes(size, 'p');
    platform::WriteFile(file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    platform::CloseFile(file);
    // Without completion the entry stays registered but not ready, the state in which a job can
    // still be abandoned.
    if (complete) SpoolFileComplete();
    return answer;
  }
  // Turns the main loop until the spool is idle (at most five seconds).
  void RunUntilIdle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Pending calls count as work too, because the call that reports a thread's end also starts
    // the next job.
    while ((SpoolBusy() || platform::PendingMainThreadCalls() > 0) && std::chrono::steady_clock::now() < end) {
      platform::RunMainThreadCalls();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(SpoolBusy());
  }
  int Count(const std::string& call) const {
    int n = 0;
    // rfind with position 0 can match only at the start of the line, so this counts calls by
    // prefix.
    for (const std::string& line : library.Calls()) n += line.rfind(call, 0) == 0;
    return n;
  }

  testing::FreshContext fresh;
  testing::TTempFolder temp{"kv_spool"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  // The comma expression runs InitConfigFileNames during member initialisation, after the two
  // environment members above and before the constructor body asks for ConfigFileName. Moving it
  // up would take the names from the real environment.
  bool names = (InitConfigFileNames(), true);
  platform::THeadlessPrintLibrary library;
  platform::TPrintLibrary* previous = nullptr;
};

TEST_F(PrintSpoolTest, ASecondJobWaitsForTheFirstAndFilesGo) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  // The thread stops inside its first send until the promise is set, so the checks on the busy
  // state don't depend on timing.
  library.onSend = [gate](int, std::int32_t) { gate.wait(); };
  std::string first, second;
  EXPECT_EQ(Spool(300, first), 0);
  EXPECT_TRUE(SpoolBusy());
  EXPECT_EQ(first, temp.Path("swap") + "/print1.tmp");
  // While the first is sent the port test is skipped.
  EXPECT_EQ(Spool(100, second), 0);
  EXPECT_EQ(second, temp.Path("swap") + "/print2.tmp");
  EXPECT_EQ(Count("pr_open 1 TestPorts"), 1);
  // Two jobs were registered but one is counted: the job being sent has already left the queue.
  EXPECT_EQ(SpoolQueueLength(), 1u);
  release.set_value();
  RunUntilIdle();
  EXPECT_EQ(SpoolQueueLength(), 0u);
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_EQ(library.SentBytes(1).size(), 400u);
  const std::vector<std::string> calls = library.Calls();
  std::vector<std::string> opens;
  // Keeps only the jobs' opens and the closes, dropping the port test and the sends. The
  // alternation open, close, open, close shows that the two jobs never overlap on the port.
  for (const std::string& line : calls)
    if (line.rfind("pr_open 1 KAVREL", 0) == 0 || line == "pr_close") opens.push_back(line);
  EXPECT_EQ(opens, (std::vector<std::string>{"pr_open 1 KAVREL - PLAN.VX6", "pr_close", "pr_open 1 KAVREL - PLAN.VX6",
                                             "pr_close"}));
  // With the queue empty the numbering is back at its start, so the next file is print1.tmp again
  // and not print3.tmp.
  EXPECT_EQ(SpoolCounter(), 1);
  std::string again;
  Spool(10, again, false);
  EXPECT_EQ(again, temp.Path("swap") + "/print1.tmp");
}

TEST_F(PrintSpoolTest, AnAbandonedJobHoldsUpNothing) {
  // The port test answers 1, yet the helper still creates the file, so abandoning has both an
  // entry and a file to remove.
  library.portOpenAnswers[1] = 1;
  std::string failed;
  EXPECT_EQ(Spool(50, failed, false), 1);
  AbandonSpoolFile(failed);
  EXPECT_FALSE(std::filesystem::exists(failed));
  EXPECT_EQ(SpoolQueueLength(), 0u);
  library.portOpenAnswers[1] = 0;
  std::string next;
  EXPECT_EQ(Spool(70, next), 0);
  RunUntilIdle();
  EXPECT_EQ(library.SentBytes(1).size(), 70u);
  EXPECT_FALSE(std::filesystem::exists(next));
}

TEST_F(PrintSpoolTest, ALaterJobStartsOnceTheOneBeforeIsAbandoned) {
  std::string first, second;
  Spool(10, first, false);
  Spool(20, second);
  // Only the last is complete: nothing starts while the first is not.
  EXPECT_FALSE(SpoolBusy());
  // The first one's begin failed after all.
  AbandonSpoolFile(first);
  // RunUntilIdle starts no job itself; the 20 bytes arrive because abandoning the unready entry at
  // the head set the second job going.
  RunUntilIdle();
  EXPECT_EQ(library.SentBytes(1).size(), 20u);
}

TEST_F(PrintSpoolTest, StopPrintingAbortsAndDeletesQueuedFiles) {
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  library.onSend = [gate](int, std::int32_t) { gate.wait(); };
  std::string first, second;
  Spool(1000, first);
  Spool(100, second);
  // StopPrinting blocks this thread until the printer thread ends, and that one hangs in the gate,
  // so a third thread must open it. The delay gives StopPrinting time to request termination
  // first.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
  });
  StopPrinting();
  releaser.join();
  EXPECT_FALSE(SpoolBusy());
  EXPECT_EQ(SpoolQueueLength(), 0u);
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  EXPECT_EQ(Count("pr_abort"), 1);
  // At the default of 256 bytes a block, 1000 bytes would need four sends; a single one shows that
  // the request was seen after the first.
  EXPECT_EQ(Count("pr_sendC"), 1);
}

TEST(PrintSpool, WithoutASwapFolderTheFilesGoToTheTemporaryFolder) {
  testing::FreshContext fresh;
  testing::TTempFolder temp{"kv_spool_temp"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  testing::TScopedEnv state{"XDG_STATE_HOME", temp.Path("state")};
  InitConfigFileNames();
  std::string name;
  RegisterSpoolFile(2, name);
  EXPECT_EQ(name, GetPath(kPathSlotTemp) + "print1.tmp");
  EXPECT_NE(name.find(temp.Dir()), std::string::npos) << name;
  const platform::THandle file = CreateSpoolFile(name);
  ASSERT_NE(file, platform::kInvalidHandle);
  platform::CloseFile(file);
  // A name that exists already is never opened again.
  EXPECT_EQ(CreateSpoolFile(name), platform::kInvalidHandle);
  AbandonSpoolFile(name);
  EXPECT_EQ(SpoolQueueLength(), 0u);
}

struct TBlockCase {
  std::string name;
  std::string line;
  std::size_t size;
  std::vector<std::int32_t> sends;
};
void PrintTo(const TBlockCase& c, std::ostream* out) { *out << c.name; }

class SpoolBlocksTest : public PrintSpoolTest, public ::testing::WithParamInterface<TBlockCase> {
 protected:
  // GetParam is static and set before the fixture is built, so it may be read here, before the
  // WithParamInterface base exists.
  SpoolBlocksTest() : PrintSpoolTest(GetParam().line) {}
};

TEST_P(SpoolBlocksTest, BlocksFollowTheConfiguredCount) {
  std::string name;
  Spool(GetParam().size, name);
  RunUntilIdle();
  EXPECT_EQ(library.SendSizes(), GetParam().sends);
}

// Port 1 reads PLOT2BLOCKS, in units of 128 bytes. A count of 100 is held to 64, so 9000 bytes go
// as 8192 and 808; 0 counts as 1, and a missing line as 2. With 3 the block is 384: 768 bytes fill
// two exactly, and an empty send follows because only a short block ends the job.
INSTANTIATE_TEST_SUITE_P(
    Counts, SpoolBlocksTest,
    ::testing::Values(TBlockCase{"AboveTheLimit", "PLOT2BLOCKS=100\r\n", 9000, {8192, 808}},
                      TBlockCase{"Zero", "PLOT2BLOCKS=0\r\n", 200, {128, 72}},
                      TBlockCase{"Missing", "PLOT1BLOCKS=5\r\n", 300, {256, 44}},
                      TBlockCase{"TwoWholeBlocks", "PLOT2BLOCKS=3\r\n", 768, {384, 384, 0}}),
    [](const ::testing::TestParamInfo<TBlockCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kv
