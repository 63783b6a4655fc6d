// The macro's files through the run-macro command: what a macro leaves open is closed when the
// command ends it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/input/keyboard_macros.h"
#include "foundation/files/paths.h"
#include "macro/run_macro/macro_file_set.h"
#include "macro/testing/macro_harness.h"
#include "platform/files/files.h"
#include "platform/testing/file_faults.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// VM address a as the closed macro's file stores it: block a / 4064, behind its 32-byte header.
template <class T>
T Stored(const std::string& bytes, std::int32_t a) {
  T v{};
  const std::size_t at = static_cast<std::size_t>(a / kVmPageData) * 4096 + 32 + static_cast<std::size_t>(a % kVmPageData);
  if (at + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

std::string Open(std::int32_t variable, const char* label) {
  return "PUSH4 " + std::to_string(variable) + "\nPUSH2 20\nPUSH2 0\nPUSH4A " + label + "\nPUSH1 1\nPUSH2 0\nFOPEN\n";
}

class MacroFilesRunTest : public ::testing::Test, public testing::TMacroHarness {
 protected:
  using TMacroHarness::Run;
  MacroFilesRunTest() {
    InitConfigFileNames();
    SetConfiguredPath(kCompiledMacroPathSlot, macros.Dir());
  }

  testing::TTempFolder data{"kv_macro_files_run"};
  testing::TScopedEnv dataHome{"XDG_DATA_HOME", data.Path("data")};
  testing::TScopedEnv configHome{"XDG_CONFIG_HOME", data.Path("config")};
};

TEST_F(MacroFilesRunTest, FilesOfAMacroStoppedByAnErrorAreClosedOnceAndTheNextOpensItsOwn) {
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) testing::WriteFileBytes(HomeDirectory() + name, name);
  const std::string names = "a: .string \"a.txt\", 20\nb: .string \"b.txt\", 20\nc: .string \"c.txt\", 20\n";
  WriteMacro("OPEN3", ".stack 12000\n" + Open(9000, "a") + Open(9200, "b") + Open(9400, "c") + "OP 229\nHALT\n" + names);
  platform::TFileFaults faults;
  PushName("OPEN3");
  const int before = faults.Calls(platform::TFileCall::kClose);
  Run(kRunMacroMode);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  const std::string image = macros.Read("OPEN3.VXX");
  for (std::int32_t variable : {9000, 9200, 9400}) {
    const auto handle = Stored<std::int16_t>(image, variable);
    ASSERT_GT(handle, 0);
    EXPECT_FALSE(IsMacroFileOpen(handle));
    EXPECT_FALSE(platform::CloseFile(handle));  // closed already
  }
  // Three closes of the macro's files; the macro's own file is closed once more after its flush.
  EXPECT_GE(faults.Calls(platform::TFileCall::kClose) - before, 3);

  // The next macro's variable keeps the first macro's handle of a.txt; its open takes its own.
  WriteMacro("READB", ".stack 12000\n.org 9000\n.word " + std::to_string(Stored<std::int16_t>(image, 9000)) +
                          "\n.org 100\nstart: " + Open(9000, "b") +
                          "PUSH4 9000\nPUSH2 20\nPUSH2 0\nPUSH4 9500\nFREADS\nHALT\n.entry start\n" + names);
  PushName("READB");
  Run(kRunMacroMode);
  EXPECT_EQ(Frames(), (std::vector<std::int16_t>{0}));
  const std::string second = macros.Read("READB.VXX");
  EXPECT_EQ(second.substr(static_cast<std::size_t>(2 * 4096 + 32 + 9500 - 2 * kVmPageData), 6), std::string("\x05") + "b.txt");
  EXPECT_FALSE(IsMacroFileOpen(Stored<std::int16_t>(second, 9000)));
}

}  // namespace
}  // namespace kv
