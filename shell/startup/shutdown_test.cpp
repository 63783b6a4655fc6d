#include "shell/startup/shutdown.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/devices/display_list_driver.h"
#include "engine/testing/fake_ports.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_file.h"
#include "platform/system/process_end.h"
#include "platform/testing/temp_folder.h"
#include "shell/startup/engine_startup.h"
#include "shell/startup/startup_stages.h"
#include "shell/testing/startup_home.h"

namespace kv {
namespace {

using testing::ReadFileBytes;

// The display list as far as the shutdown asks it: its close, which may fail.
class ShRecordingDisplayList final : public TDPLDum {
 public:
  explicit ShRecordingDisplayList(std::vector<std::string>& calls) : calls_(calls) {}
  void Close() override {
    calls_.push_back("display list close");
    if (closeThrows) throw std::runtime_error("driver gone");
  }
  bool closeThrows = false;

 private:
  std::vector<std::string>& calls_;
};

// A program after stage 1 in a home of its own (the shipped device configuration, a message
// file), with shutdown services that note what they are asked, and the process's end caught.
class ShutdownTest : public ::testing::Test, protected testing::TStartupHome {
 protected:
  ShutdownTest() : TStartupHome("kv_shutdown") {
    testing::WriteFileBytes(home + "Kavrel9.msg", "~\r\n");
    std::uint8_t failed = 0;
    std::int16_t stage = 1;
    TStartupDrawing drawing;
    if (!RunStartupStage(failed, stage, startServices, drawing)) ADD_FAILURE() << "stage 1 failed";
    TShutdownServices services;
    services.writePixelZoomSettings = [this] { Note("pixel zoom"); };
    services.storeBirdsEyePlacement = [this] { Note("birds eye"); };
    services.releaseRasterImage = [this] { Note("raster image"); };
    services.closeShadingDevice = [this] { Note("shading"); };
    InstallShutdownServices(services);
    SetCurrentDisplayListDriver(&displayList);
    ChangeSettings();
  }
  ~ShutdownTest() override { SetCurrentDisplayListDriver(nullptr); }

  void Note(const char* call) {
    calls.push_back(call);
    if (call == throwingService) throw 5;
  }
  // A layout that the shipped configuration does not hold: written back, it shows in the file.
  void ChangeSettings() {
    testing::WriteFileBytes(home + "vxad.cfg", shipped);
    Sys().layout = 7;
  }
  bool ConfigWrittenBack() const { return ReadFileBytes(home + "vxad.cfg").find("LAYOUT=7\r\n") != std::string::npos; }

  testing::FakeMessageBoxes boxes;
  testing::FakeDrawingFiles files;
  platform::THeadlessProcessEnd processEnd;
  TStartupStageServices startServices;
  std::vector<std::string> calls;
  std::string throwingService;
  ShRecordingDisplayList displayList{calls};
};

// What the shutdown closes follows what the start opened; the messages go and the configuration
// is written back every time.
TEST_F(ShutdownTest, ClosesWhatTheStartOpened) {
  struct Case {
    const char* what;
    bool graphicsOpen;
    bool hooksArmed;
    std::int16_t displayListMode;
    std::uint16_t optionWord;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"nothing opened", false, false, 2, kBirdsEyeOptionBit, {}},
      {"the graphics device alone", true, false, 0, kBirdsEyeOptionBit, {"pixel zoom", "raster image"}},
      {"with a display list switched off", true, false, 1, kBirdsEyeOptionBit,
       {"display list close", "pixel zoom", "raster image"}},
      {"with the display list and the bird's-eye bit", true, false, 2, kBirdsEyeOptionBit,
       {"display list close", "pixel zoom", "birds eye", "raster image"}},
      {"with the display list, without the bit", true, false, 2, 0xFFFB,
       {"display list close", "pixel zoom", "raster image"}},
      {"the device hooks alone", false, true, 2, kBirdsEyeOptionBit, {"shading"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    ChangeSettings();
    ASSERT_TRUE(LoadMessageList(home + "Kavrel9.msg"));
    Sys().graphicsOpen = c.graphicsOpen ? 1 : 0;
    Sys().displayListMode = c.displayListMode;
    StartupStageState().graphicsOpen = c.graphicsOpen;
    StartupStageState().deviceHooksArmed = c.hooksArmed;
    StartupStageState().deviceOptionWord = c.optionWord;
    ShutdownStage();
    EXPECT_EQ(calls, c.calls);
    EXPECT_FALSE(HasMessageList());
    EXPECT_TRUE(ConfigWrittenBack());
    EXPECT_EQ(Sys().graphicsOpen, 0);
    // What was closed stays closed: a second shutdown closes nothing again.
    calls.clear();
    ShutdownStage();
    EXPECT_EQ(calls, std::vector<std::string>{});
  }
}

TEST_F(ShutdownTest, AStepThatThrowsIsTracedAndTheRestStillRun) {
  displayList.closeThrows = true;
  throwingService = "pixel zoom";
  Sys().displayListMode = 2;
  StartupStageState().graphicsOpen = true;
  StartupStageState().deviceHooksArmed = true;
  StartupStageState().deviceOptionWord = kBirdsEyeOptionBit;
  ShutdownStage();
  EXPECT_EQ(calls, (std::vector<std::string>{"display list close", "pixel zoom", "birds eye", "raster image",
                                             "shading"}));
  EXPECT_TRUE(ConfigWrittenBack());
  const std::string log = Log();
  EXPECT_NE(log.find("ShutdownStage DisplayListClose raised: driver gone\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ShutdownStage WritePixelZoomSettings raised\r\n"), std::string::npos) << log;
}

// Stage 2 fails at the graphics device (the main window made none current): the shutdown leaves
// the devices alone but frees the messages and writes the configuration back.
TEST_F(ShutdownTest, AfterAFailedDeviceStepOnlyTheDevicesAreLeftAlone) {
  Sys().displayListSwitch = 1;
  std::uint8_t failed = 0;
  std::int16_t stage = 2;
  TStartupDrawing drawing;
  EXPECT_FALSE(RunStartupStage(failed, stage, startServices, drawing));
  EXPECT_EQ(stage, 2);
  EXPECT_FALSE(StartupStageState().graphicsOpen);
  EXPECT_FALSE(StartupStageState().deviceHooksArmed);
  EXPECT_EQ(Sys().graphicsOpen, 0);
  Sys().displayListMode = 2;
  RunShutdownStage(stage);
  EXPECT_EQ(calls, std::vector<std::string>{});
  EXPECT_FALSE(HasMessageList());
  EXPECT_TRUE(ConfigWrittenBack());
}

TEST_F(ShutdownTest, TheShutdownRunsOnlyFromStageTwoOn) {
  for (std::int16_t stage : {-1, 0, 1, 2, 3}) {
    SCOPED_TRACE(stage);
    ChangeSettings();
    ASSERT_TRUE(LoadMessageList(home + "Kavrel9.msg"));
    RunShutdownStage(stage);
    EXPECT_EQ(ConfigWrittenBack(), stage > 1);
    EXPECT_EQ(HasMessageList(), stage <= 1);
  }
}

TEST_F(ShutdownTest, EachExitShutsDownAndEndsWithItsCode) {
  struct Case {
    const char* what;
    void (*exit)();
    int code;
    bool engineError;
  };
  const Case cases[] = {
      {"engine error", [] { AbortOnEngineError(); }, 9, true},
      {"quit from the start-up choice", [] { QuitFromStartupChoice(); }, 11, false},
      {"start-up error", [] { AbortOnStartupError(); }, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChangeSettings();
    ASSERT_TRUE(LoadMessageList(home + "Kavrel9.msg"));
    files.calls.clear();
    processEnd.codes.clear();
    const std::size_t logBefore = Log().size();
    EXPECT_THROW(c.exit(), platform::TProcessEnded);
    EXPECT_EQ(processEnd.codes, std::vector<int>{c.code});
    EXPECT_TRUE(ConfigWrittenBack());
    EXPECT_FALSE(HasMessageList());
    EXPECT_EQ(files.calls, c.engineError ? std::vector<std::string>{"release"} : std::vector<std::string>{});
    EXPECT_EQ(Log().find("KvDbg_OutMenuLevel\r\n", logBefore) != std::string::npos, c.engineError);
  }
}

// A failure before the configuration was read leaves the user's file as it is: written back, the
// empty records would replace every setting in it.
TEST_F(ShutdownTest, AConfigurationNeverReadIsNotWrittenBack) {
  AllocSystemVariables();
  EXPECT_THROW(AbortOnStartupError(), platform::TProcessEnded);
  EXPECT_EQ(ReadFileBytes(home + "vxad.cfg"), shipped);
}

}  // namespace
}  // namespace kv
