#include "shell/startup/program_state.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "engine/ports/shell.h"
#include "engine/testing/fake_ports.h"
#include "foundation/core/port.h"
#include "foundation/testing/fresh_context.h"
#include "platform/system/process_end.h"
#include "shell/startup/engine_startup.h"
#include "shell/startup/shutdown.h"
#include "shell/startup/startup_stages.h"

namespace kv {
namespace {

// The engine's calls reach the shell once its ports are installed.
class ProgramStateTest : public ::testing::Test {
 protected:
  ProgramStateTest() {
    TEngineServices services;
    services.resetAutosaveClock = [this] { ++autosaveClockResets; };
    InstallEngineServices(services);
    InstallShellPorts();
  }

  testing::FreshContext context;
  testing::FakeDrawingFiles files;
  platform::THeadlessProcessEnd processEnd;
  int autosaveClockResets = 0;
};

TEST_F(ProgramStateTest, TheEnginesResetLeavesNoDrawingBehind) {
  EXPECT_FALSE(PortOnDefault<TProgramStatePort>());
  DrawingSettings().SetShort(kAutosaveIntervalAt, 5);
  DrawingState().layerCount = 3;
  ProgramStatePort().ResetDrawingState();
  EXPECT_EQ(DrawingSettings().Short(kAutosaveIntervalAt), 0);
  EXPECT_EQ(DrawingState().layerCount, 0);
  EXPECT_EQ(autosaveClockResets, 1);
}

// The stop of the mode engine releases the drawing files unsaved and ends with the engine's code,
// the graphics closed on the way.
TEST_F(ProgramStateTest, AFatalStopReleasesTheFilesAndEndsTheProcess) {
  StartupStageState().graphicsOpen = true;
  EXPECT_THROW(ProgramStatePort().FatalStop(kEngineErrorExitCode), platform::TProcessEnded);
  EXPECT_EQ(processEnd.codes, std::vector<int>{9});
  EXPECT_EQ(files.calls, std::vector<std::string>{"release"});
  EXPECT_FALSE(StartupStageState().graphicsOpen);
}

}  // namespace
}  // namespace kv
