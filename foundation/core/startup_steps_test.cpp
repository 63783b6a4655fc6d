// The foundation's start-up steps, each run through the traced step runner as the start-up stage
// runs them, leave a trace log that must match its golden byte file in foundation/testdata/.
// Set KV_WRITE_GOLDEN=1 to write the golden files afresh from a run (then check them by eye).
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/config_file.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/source_dir.h"
#include "foundation/text/message_file.h"
#include "platform/text/codepages.h"
#include "platform/files/registry.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using kv::testing::ReadFileBytes;
using kv::testing::TScopedEnv;
using kv::testing::TTempFolder;
using kv::testing::WriteFileBytes;

// Where the golden files are kept in the source tree.
fs::path TestDataFolder() { return fs::path(kv::testing::SourceDir()) / "foundation" / "testdata"; }

// The message numbers of the steps, whose texts name them once the message file is loaded.
constexpr int kStepPathTables = 6090;
constexpr int kStepDeviceConfig = 6093;
constexpr int kStepPlotterConfig = 6095;

// A message file holding the texts of the later steps: line 0 gives the delimiter, line n is
// message n with its text from column 5; every other line is empty.
std::string StepMessageFile() {
  std::vector<std::string> lines(kStepPlotterConfig + 1);
  lines[0] = "$";
  lines[kStepPathTables] = "6090" + platform::Utf8ToOem("Tabulky cest$");
  lines[kStepDeviceConfig] = "6093" + platform::Utf8ToOem("Konfigurace zařízení$");
  lines[kStepPlotterConfig] = "6095" + platform::Utf8ToOem("Konfigurace plotrů$");
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

// A fresh process with its home directory (named in the registry, as every installation has it)
// holding a device configuration whose language folder is LANG\.
class StartupStepsTest : public ::testing::Test {
 protected:
  TTempFolder temp{"kv_startup"};
  TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  TScopedEnv state{"XDG_STATE_HOME", temp.Path("state")};
  kv::testing::FakeMessageBoxes boxes;

  void SetUp() override {
    ResetContext();
    // Installed in the fresh context: a reset takes every port back to its default.
    InstallMessageBoxPort(&boxes);
    fs::create_directories(temp.Path("home/LANG"));
    platform::TRegistry reg(platform::TRootKey::kLocalMachine);
    ASSERT_TRUE(reg.OpenKey(platform::OemToUtf8(GetProgramRegistryKey()), true));
    ASSERT_TRUE(reg.WriteString("Path", temp.Path("home")));
    WriteFileBytes(temp.Path("home/vxad.cfg"), "[ROOT]\r\nPATHLANGUAGE=LANG\\\r\n");
  }
  void TearDown() override { ResetContext(); }

  // Stage 1's foundation steps in their order. The first three are named before the message file
  // is there; the later ones by their message texts.
  static std::vector<bool> RunSteps() {
    return {
        RunTracedStep("6086Alloc", AllocSystemVariables),
        RunTracedStep("6089Token", BuildConfigKeywordTable),
        RunTracedStep("6094Msg", LoadMessagesStep),
        RunTracedStep(StartupStepName(kStepPathTables), AllocPathTables),
        RunTracedStep(StartupStepName(kStepDeviceConfig), ReadDeviceConfig),
        RunTracedStep(StartupStepName(kStepPlotterConfig), ReadPlotterConfig),
    };
  }

  void ExpectGolden(const std::string& goldenName) {
    const std::string log = ReadFileBytes(GetTraceLogName(1));
    const fs::path golden = TestDataFolder() / goldenName;
    if (const char* write = std::getenv("KV_WRITE_GOLDEN"); write && std::string(write) == "1") {
      std::ofstream(golden, std::ios::binary) << log;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden;
    EXPECT_EQ(log, ReadFileBytes(golden.string())) << golden;
  }
};

TEST_F(StartupStepsTest, TraceOfAStartWithItsMessageFile) {
  WriteFileBytes(temp.Path("home/LANG/Kavrel9.msg"), StepMessageFile());
  EXPECT_EQ(RunSteps(), std::vector<bool>(6, true));
  EXPECT_TRUE(boxes.boxes.empty());
  ExpectGolden("startup_trace.log");
}

// Without the message file its step fails (the start would end there, after the box); the steps
// after it have no message text to be named by and are named by their numbers.
TEST_F(StartupStepsTest, TraceOfAStartWithoutItsMessageFile) {
  EXPECT_EQ(RunSteps(), (std::vector<bool>{true, true, false, true, true, true}));
  EXPECT_EQ(boxes.boxes.size(), 1u);
  ExpectGolden("startup_trace_no_messages.log");
}

}  // namespace
}  // namespace kv
