/*
 * Starts a small echo program, and names that cannot start, through the launch functions, then
 * compares results, error codes, the arguments that arrived and the console calls made around a
 * start. The echo runs on unawaited, so its output is read only through WaitForEcho. The shell and
 * engine fakes record their calls as text, which lets the order be compared as a plain list.
 */
#include "foundation/files/program_launch.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/testing/fake_ports.h"
#include "platform/testing/arg_echo_sandbox.h"

namespace kv {
namespace {

using Args = std::vector<std::string>;
using kv::testing::ArgEchoSandbox;

TEST(ProgramLaunch, ParametersReachTheProgramLiterally) {
  ArgEchoSandbox box;
  std::int32_t error = -1;
  // The folder is given the way stored paths hold it: drive letter and backslashes.
  std::string folder = "C:" + box.folder;
  // Turns "C:/tmp/x" into "C:\tmp\x"; the echo must still report box.folder, without the drive.
  for (char& c : folder)
    if (c == '/') c = '\\';
  // A doubled quote inside quotes gives one literal quote, and blanks outside quotes split, so
  // $(touch pwned) arrives as two arguments.
  const std::string parameters = R"("a b" "say ""hi""" ; $(touch pwned) `id` x&&y)";
  ASSERT_EQ(ExecuteWithPaths(folder, KV_ARG_ECHO, parameters, error), 1);
  EXPECT_EQ(error, 0);
  const auto echo = box.WaitForEcho();
  ASSERT_TRUE(echo);
  EXPECT_EQ(*echo, (Args{box.folder, "a b", "say \"hi\"", ";", "$(touch", "pwned)", "`id`", "x&&y"}));
  // A shell would have run touch and left this file behind.
  EXPECT_FALSE(std::filesystem::exists(box.folder + "/pwned"));
}

TEST(ProgramLaunch, FailuresAreReportedNotStarted) {
  ArgEchoSandbox box;
  box.UseSandboxPath();
  // One character over kLaunchTextMax (4097) is enough for error 206.
  const struct {
    std::string file;
    std::string parameters;
    std::int32_t error;
  } cases[] = {
      {"kv-no-such-program", "", 2},
      {box.folder + "/missing", "", 2},
      {KV_ARG_ECHO, std::string(kLaunchTextMax + 1, 'x'), 206},
  };
  for (const auto& c : cases) {
    std::int32_t error = 0;
    EXPECT_EQ(ExecuteWithPaths("", c.file, c.parameters, error), 0) << c.file;
    EXPECT_EQ(error, c.error) << c.file;
  }
  EXPECT_EQ(RunProgram("kv-no-such-program", "", "", kShowWindow), 2);
  EXPECT_EQ(RunProgram(KV_ARG_ECHO, "", box.folder, kShowWindow), kShellStarted);
  EXPECT_TRUE(box.WaitForEcho());
}

TEST(ProgramLaunch, TheConsoleIsSavedAroundAStart) {
  ArgEchoSandbox box;
  box.UseSandboxPath();  // no terminal emulator on this PATH
  testing::FakeShell shell;
  testing::FakeEngine engine;
  std::int32_t error = 0;
  EXPECT_EQ(ExecuteFromConsole("", "kv-no-such-program", "", error), 0);
  const std::vector<std::string> bracket = {"show", "push", "save", "restore", "pop", "hide"};
  EXPECT_EQ(shell.calls, bracket);
  EXPECT_TRUE(engine.calls.empty());

  shell.calls.clear();
  EXPECT_EQ(RunShellDefault(), 0);
  EXPECT_EQ(shell.calls, bracket);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"info 2430", "wait key"}));

  shell.calls.clear();
  engine.calls.clear();
  box.InstallEchoAs(kTerminalProgram);
  EXPECT_EQ(RunShellDefault(), 1);
  EXPECT_TRUE(box.WaitForEcho());
  EXPECT_EQ(shell.calls, bracket);
  EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
}  // namespace kv
