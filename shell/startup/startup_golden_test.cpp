// A whole start of the program without a screen, from its home directory to the running engine
// and back through the shutdown, leaves a trace log that must match its golden byte file in
// shell/testdata/. The home and program folders, which differ from run to run, are written as
// <HOME> and <PROGRAM>. Set KV_WRITE_GOLDEN=1 to write the golden files afresh from a run (then
// check them by eye).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "database/store/record_store.h"
#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/display_services.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_file.h"
#include "platform/text/codepages.h"
#include "platform/system/process_end.h"
#include "platform/files/program_folder.h"
#include "platform/testing/temp_folder.h"
#include "shell/startup/engine_startup.h"
#include "shell/startup/program_state.h"
#include "shell/startup/shutdown.h"
#include "shell/startup/startup_stages.h"
#include "shell/testing/startup_home.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;

void GoldenReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) {
    text.replace(at, what.size(), with);
  }
}

// A fresh installation: the home directory holds the shipped device configuration and the message
// file built from the shipped texts, as run.sh prepares it.
class StartupGoldenTest : public ::testing::Test, protected testing::TStartupHome {
 protected:
  StartupGoldenTest() : TStartupHome("kv_startup_golden") {}
  void ExpectGolden(const std::string& goldenName) const {
    FlushTrace();
    std::string log = ReadFileBytes(GetTraceLogName(1));
    GoldenReplaceAll(log, home, "<HOME>/");
    GoldenReplaceAll(log, platform::Utf8ToOem(platform::ProgramFolder()), "<PROGRAM>");
    const fs::path golden = fs::path(testing::SourceDir()) / "shell" / "testdata" / goldenName;
    if (const char* write = std::getenv("KV_WRITE_GOLDEN"); write && std::string(write) == "1") {
      std::ofstream(golden, std::ios::binary) << log;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden;
    EXPECT_EQ(log, ReadFileBytes(golden.string())) << golden;
  }

  testing::FakeMessageBoxes boxes;
  platform::THeadlessProcessEnd processEnd;
  TStartupStageServices services;
  TStartupDrawing drawing;
};

// Stage 1 from the main block, the main window with VEZUR32 on a window without a screen, stages
// 2 and 3 from its first show, the engine, then the engine's stop and the shutdown.
TEST_F(StartupGoldenTest, AWholeStartWithoutAScreen) {
  std::string what;
  ASSERT_TRUE(WriteShippedMessageFile(&what)) << what;
  std::int16_t stage = 0;
  RunStartupStage1OrExit(stage, services, drawing);
  EXPECT_EQ(stage, 1);

  THeadlessWindow window(640, 480);
  TGdtDevice device(window.Id());
  ASSERT_TRUE(device.LoadGraphicsDriver(Sys().device1Name.View()));
  SetCurrentGraphicsDevice(&device);
  InstallDisplayServices();
  InstallShellPorts();
  Sys().trackDrawingWindow = 1;

  std::uint8_t failed = 0;
  stage = 2;
  ASSERT_TRUE(RunStartupStage(failed, stage, services, drawing));
  EXPECT_EQ(stage, 3);
  EXPECT_TRUE(StartupStageState().graphicsOpen);
  EXPECT_TRUE(StartupStageState().deviceHooksArmed);
  EXPECT_EQ(Sys().graphicsOpen, 1);
  EXPECT_TRUE(device.IsOpen());
  // The configuration's colour count: the device gets the palette, not 256 times black.
  EXPECT_EQ(Sys().devicePaletteSize, 256);
  EXPECT_NE(device.PaletteColour(15), 0);
  Sys().vm.state = kVmRunning;
  EXPECT_FALSE(StartEngine());
  EXPECT_EQ(GetSwapInstanceNumber(), 1);
  // The macro machine halted and unloaded, its slots free.
  EXPECT_EQ(Sys().vm.state, kVmHalted);
  EXPECT_EQ(Sys().vm.loaded, 0);
  EXPECT_EQ(Sys().vm.slots[0][0], -1);

  StopEngine();
  RunShutdownStage(stage);
  EXPECT_EQ(Sys().graphicsOpen, 0);
  EXPECT_FALSE(device.IsOpen());
  EXPECT_FALSE(HasMessageList());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(processEnd.codes.empty());
  SetCurrentGraphicsDevice(nullptr);
  FreeRecordStores();
  ExpectGolden("startup_whole.log");
}

// Without the message file the third step fails after its box, and the main block's stage 1 ends
// the process with the code of a start-up error; the configuration, never read, stays as it was.
TEST_F(StartupGoldenTest, AStartWithoutItsMessageFileEndsWithCode12) {
  std::int16_t stage = 0;
  EXPECT_THROW(RunStartupStage1OrExit(stage, services, drawing), platform::TProcessEnded);
  EXPECT_EQ(processEnd.codes, std::vector<int>{kStartupErrorExitCode});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].text), "Soubor \"" + home + "Kavrel9.msg\" nelze otevřít.");
  EXPECT_EQ(platform::AnsiToUtf8(boxes.boxes[0].caption), "Chyba");
  EXPECT_EQ(ReadFileBytes(home + "vxad.cfg"), shipped);
  ExpectGolden("startup_no_messages.log");
}

}  // namespace
}  // namespace kv
