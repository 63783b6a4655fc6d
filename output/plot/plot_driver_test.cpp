/*
 * Tests the port loop with a scripted function in place of the driver module and a pseudo-terminal
 * in place of the plotter. Each script step runs as one driver call: it sees the record as the
 * loop left it after the previous action, checks that result and writes the next request. The
 * fixture names the terminal as COM1, installs the scripted entry and opens the port, while tests
 * that move bytes set it up themselves. The entry is a plain function and reaches its script
 * through a file-level pointer, so a test that swaps in a local script puts the fixture's back.
 */
#include "output/plot/plot_driver.h"
#include "output/plot/plot_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "output/testing/pty_pair.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using TStep = std::function<void(std::uint8_t* record)>;

// The scripted driver: each call runs the next step on the record; past the script it answers 0.
struct TDriverScript {
  std::vector<TStep> steps;
  std::size_t next = 0;
  std::vector<std::string> names;
  std::vector<std::string> penFiles;
};
TDriverScript* script = nullptr;

void ScriptedDevice(std::uint8_t* record, const std::uint8_t* name, const char* penFile, std::uint8_t*,
                    std::uint32_t) {
  // The first byte is the length, so no terminator is needed. An entry is added on each call,
  // which lets an empty list prove that the driver was not called.
  script->names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  script->penFiles.emplace_back(penFile);
  if (script->next < script->steps.size()) script->steps[script->next++](record);
  else plotabi::PutWord(record, 0, 0);
}

TStep Answer(int action, std::function<void(std::uint8_t*)> fill = {}) {
  // Captured by copy, because the step outlives the arguments of this call. The kind is written
  // first and `fill` then adds the action's parameters.
  return [=](std::uint8_t* record) {
    plotabi::PutWord(record, 0, static_cast<std::int16_t>(action));
    if (fill) fill(record);
  };
}

class PlotDriverLoopTest : public ::testing::Test {
 protected:
  PlotDriverLoopTest() {
    std::filesystem::create_directories(HomeDirectory());
    // The ini has to be written before OpenSerialPort below, which looks up the device under this
    // key.
    testing::WriteFileBytes(IniFileName(), "[PLOT]\r\nCOM1=" + pty.slaveName + "\r\n");
    std::memcpy(Dev().curPlotterName, "HPGL2D  ", 8);
    script = &driver;
    SetCurrentPlotDriver(TPlotDll::WithEntry(&ScriptedDevice));
    OpenSerialPort(1);
  }
  // The script it points to is a member about to be destroyed.
  ~PlotDriverLoopTest() override { script = nullptr; }

  // The order of these members matters: the folder exists before the variables point into it, and
  // the variables are set before the file names are worked out. `names` is there only to run that
  // call at this place.
  testing::FreshContext fresh;
  testing::TTempFolder temp{"kv_plot_loop"};
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  bool names = (InitConfigFileNames(), true);
  testing::TPtyPair pty;
  TDriverScript driver;
  TPlotRecord record;
};

TEST_F(PlotDriverLoopTest, AJobEndClosesOnlyASerialPlottersPort) {
  TPlotContext context;
  Dev().curPort = kPlotKindFile;
  WaitPlotterPortReady(context);
  ClosePlotterPort(context);
  Dev().curPort = kPlotKindCom1;
  WaitPlotterPortReady(context);
  ClosePlotterPort(context);
  EXPECT_EQ(CloseSerialPort(), 1);  // closed by the job's end already
}

TEST_F(PlotDriverLoopTest, PortActionsAsTabled) {
  ASSERT_EQ(SetupSerialPort(1, 0xE3), 0);
  pty.Give("A");
  std::vector<std::uint8_t> seen;
  // Makes a step that copies part of the record, so that it can be compared after the loop has
  // ended.
  auto see = [&](int offset, int count) {
    return [&seen, offset, count](std::uint8_t* r) { seen.assign(r + offset, r + offset + count); };
  };
  driver.steps = {
      Answer(1),
      [&](std::uint8_t* r) {  // action 1 read 'A' into 7, status 0 at 4
        EXPECT_EQ(plotabi::GetWord(r, 4), 0);
        EXPECT_EQ(r[7], 'A');
        // The made step is run at once on the same record, so one driver call both checks the last
        // action and requests the next.
        Answer(6, [](std::uint8_t* q) { plotabi::PutWord(q, 4, 'Z'); })(r);
      },
      [&](std::uint8_t* r) {
        EXPECT_EQ(plotabi::GetWord(r, 4), 0);
        EXPECT_EQ(pty.Take(), "Z");
        Answer(4, [](std::uint8_t* q) {
          plotabi::PutWord(q, 4, 3);
          std::memcpy(q + 6, "abc", 3);
        })(r);
      },
      [&](std::uint8_t* r) {
        EXPECT_EQ(plotabi::GetWord(r, 4), 0);
        EXPECT_EQ(pty.Take(), "abc");
        pty.Give("xyz");
        Answer(2, [](std::uint8_t* q) { plotabi::PutWord(q, 4, 3); })(r);
      },
      [&](std::uint8_t* r) {
        // The count was taken before 'x' landed on it.
        see(4, 3)(r);
        pty.Give("Q");
        Answer(7)(r);
      },
      [&](std::uint8_t* r) {
        EXPECT_EQ(plotabi::GetWord(r, 4), 0);
        EXPECT_EQ(r[6], 'Q');
        Answer(3)(r);
      },
      [&](std::uint8_t* r) {
        EXPECT_EQ(plotabi::GetWord(r, 0), 0);  // action 3 answered port state 0 in the kind field
        // Kinds 5 and 9 have no action of their own; the script moving on past them shows that the
        // loop just calls the driver again.
        Answer(5)(r);
      },
      Answer(9),
      [&](std::uint8_t* r) { Answer(0, [](std::uint8_t* q) { plotabi::PutWord(q, 4, 17); })(r); },
  };
  PlotDriverLoop(record);
  // No step was left over, so none of the actions ended the loop early.
  EXPECT_EQ(driver.next, driver.steps.size());
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{'x', 'y', 'z'}));
  // The count given with the final 0 is still there, since the loop returns without touching the
  // record again.
  EXPECT_EQ(record.Word(4), 17);
  EXPECT_EQ(record.Long(plotabi::kAddress), 0);
  ASSERT_FALSE(driver.names.empty());
  EXPECT_EQ(driver.names.front(), "HPGL2D");
  EXPECT_EQ(driver.penFiles.front(), platform::SystemForm(HomeDirectory() + "TEMP.PEN"));
}

TEST_F(PlotDriverLoopTest, BlockCountsPastTheRecordMoveNothing) {
  ASSERT_EQ(SetupSerialPort(1, 0xE3), 0);
  // Bytes are left waiting so that a read wrongly let through would overwrite the 0x55 pattern.
  pty.Give(std::string(200, 'r'));
  struct TCase {
    int action;
    int count;
  };
  // 65 and 63 are the first counts past the limits of 64 and 62, and -1 is taken as 65535.
  for (const TCase c : {TCase{2, 200}, TCase{2, 65}, TCase{4, 63}, TCase{4, 200}, TCase{2, -1}}) {
    // Names the case by one number: action 4 with count 63 shows as 4063.
    SCOPED_TRACE(c.action * 1000 + c.count);
    TDriverScript local;
    script = &local;
    std::vector<std::uint8_t> after;
    local.steps = {Answer(c.action, [&](std::uint8_t* q) {
                     plotabi::PutWord(q, 4, static_cast<std::int16_t>(c.count));
                     std::memset(q + 6, 0x55, 62);
                   }),
                   [&](std::uint8_t* r) {
                     after.assign(r, r + plotabi::kRecordSize);
                     Answer(0)(r);
                   }};
    PlotDriverLoop(record);
    ASSERT_EQ(after.size(), static_cast<std::size_t>(plotabi::kRecordSize));
    EXPECT_EQ(plotabi::GetWord(after.data(), 4), 1);
    for (int i = 6; i < 68; ++i) EXPECT_EQ(after[i], 0x55) << i;
    EXPECT_EQ(pty.Take(), "");
  }
  script = &driver;
}

TEST_F(PlotDriverLoopTest, APortThatNeverAnswersEndsTheActionWithinItsBound) {
  ASSERT_EQ(SetupSerialPort(1, 0xE3), 0);
  // The plotter says XOFF and the line fills until the port takes no more.
  pty.Give("\x13");
  // Gives the terminal time to act on the XOFF before the line is filled.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string chunk(4096, 'f');
  // Without this the write that finds the line full would block the test instead of ending the
  // loop below.
  fcntl(pty.slave, F_SETFL, fcntl(pty.slave, F_GETFL) | O_NONBLOCK);
  while (write(pty.slave, chunk.data(), chunk.size()) > 0) {
  }
  // Action 4 stalls on the full line and action 2 on a plotter that sends nothing.
  for (int action : {4, 2}) {
    SCOPED_TRACE(action);
    TDriverScript local;
    script = &local;
    // Starts at a value the loop does not write, so a second step that did not run would show.
    int status = -1;
    local.steps = {Answer(action, [](std::uint8_t* q) {
                     plotabi::PutWord(q, 4, 2);
                     q[6] = 'a';
                     q[7] = 'b';
                   }),
                   [&](std::uint8_t* r) {
                     status = plotabi::GetWord(r, 4);
                     Answer(0)(r);
                   }};
    const auto start = std::chrono::steady_clock::now();
    PlotDriverLoop(record);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, 1);
    // The block has two bytes but must stop at the first failure. One bound is about 2000 ms, and
    // waiting out both bytes would reach the 4000 ms limit.
    EXPECT_LT(took, std::chrono::milliseconds(kPortByteMilliseconds * 2));
  }
  script = &driver;
}

TEST_F(PlotDriverLoopTest, PortsByKindAndCloseAnswers) {
  EXPECT_EQ(SerialPortDevice(1), pty.slaveName);
  EXPECT_EQ(SerialPortDevice(2), "/dev/ttyS1");
  EXPECT_EQ(SerialPortDevice(3), "");
  EXPECT_EQ(SetupSerialPort(3, 0xE3), 1);
  EXPECT_EQ(SetupSerialPort(1, 0x07), 1);
  EXPECT_EQ(PollPortReady(1), 1);
  EXPECT_EQ(PlotterPortState(), -1);
  // The fixture opened the port, so the first close succeeds and the second finds nothing open.
  // The byte calls after it then report failure.
  EXPECT_EQ(CloseSerialPort(), 0);
  EXPECT_EQ(CloseSerialPort(), 1);
  std::uint8_t byte = 0;
  EXPECT_EQ(WritePortByte(1), 1);
  EXPECT_EQ(ReadPortByte(byte), 1);
}

TEST_F(PlotDriverLoopTest, TheModuleBindsAndFrees) {
  // The load displaces the fixture's scripted binding, and freeing the module leaves none instead
  // of bringing that one back.
  ASSERT_EQ(LoadPlotDriver(), 0);
  ASSERT_NE(CurrentPlotDriver(), nullptr);
  EXPECT_NE(CurrentPlotDriver()->callDevice, nullptr);
  FreePlotDriver();
  EXPECT_EQ(CurrentPlotDriver(), nullptr);
  PlotDriverLoop(record);  // no binding: nothing called
  EXPECT_TRUE(driver.names.empty());
}

}  // namespace
}  // namespace kv
