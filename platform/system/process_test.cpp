/*
 * Exercises argument splitting, program starting and the shell-like open against real processes.
 * Most started programs are a helper that reports its working folder followed by its arguments, so
 * one comparison covers both. The sandbox supplies the folders and receives that report. Because
 * starting does not wait, a test first checks the returned code, then waits for the report before
 * comparing. Waited programs and captured output are tested with ordinary system commands and
 * bounded waits.
 */
#include "platform/system/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "platform/testing/arg_echo_sandbox.h"

namespace kv::platform {
namespace {

using Args = std::vector<std::string>;
using kv::testing::ArgEchoSandbox;

// The cases pin the quote and backslash rules. In a\\"b c" the two backslashes before the quote
// become one and the quote still opens a group, so the blank stays inside: a\b c. In """" the
// first quote opens, the middle pair gives a literal quote and the last closes, leaving one
// argument of a single quote.
TEST(SplitWindowsCommandLine, FollowsTheRuntimeRules) {
  const struct {
    const char* text;
    Args args;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  a   b  ", {"a", "b"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"("unclosed quote)", {"unclosed quote"}},
      {R"("" x "")", {"", "x", ""}},
      {R"("a""b")", {"a\"b"}},
      {R"("""")", {"\""}},
      {R"(a\b\\c\)", {R"(a\b\\c\)"}},
      {R"(a\"b)", {"a\"b"}},
      {R"(a\\"b c")", {R"(a\b c)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"("C:\Program Files\\")", {R"(C:\Program Files\)"}},
      {"a;b ; $(id) `id` && x | y > z * ~ $HOME", {"a;b", ";", "$(id)", "`id`", "&&", "x", "|", "y", ">", "z", "*", "~", "$HOME"}},
      {"line\nbreak", {"line\nbreak"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWindowsCommandLine(c.text), c.args) << c.text;
}

TEST(SoundDevice, OnlyAlsaPlaybackDevicesCount) {
  ArgEchoSandbox box;
  const std::string dev = box.folder + "/snd";
  EXPECT_FALSE(HasSoundPlaybackDevice(dev));  // no such folder
  std::filesystem::create_directory(dev);
  // Near misses of the playback pattern: a capture device ending in c, a missing suffix, a missing
  // card or device number, and a character after the p.
  for (const char* name : {"controlC0", "pcmC0D0c", "pcmC0D0", "pcmCD0p", "pcmC0Dp", "pcmC0D0px", "timer"})
    std::ofstream(dev + "/" + name);
  EXPECT_FALSE(HasSoundPlaybackDevice(dev));
  // Card and device numbers may have several digits, here device 12.
  std::ofstream(dev + "/pcmC1D12p");
  EXPECT_TRUE(HasSoundPlaybackDevice(dev));
}

class SpawnTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the text is complete and no writer
  // is left before the file is started; Linux refuses to execute a file still open for writing.
  // chmod sets the mode exactly, whatever the umask.
  std::string WriteFile(const std::string& name, const std::string& text, mode_t mode) {
    const std::string path = box.folder + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    return path;
  }
  ArgEchoSandbox box;
};

TEST_F(SpawnTest, ProgramGetsItsArgumentsAndFolderAndIsReaped) {
  // Each value would change or vanish if a shell or a second splitting took part. The touch would
  // leave a file in box.folder, the program's working folder, which is checked below.
  const Args args = {"a b", "\"quoted\"", ";", "$(touch pwned)", "`id`", "", "*"};
  pid_t pid = 0;
  ASSERT_EQ(SpawnProgram(KV_ARG_ECHO, args, box.folder, &pid), kLaunchOk);
  EXPECT_GT(pid, 0);
  auto echo = box.WaitForEcho();
  ASSERT_TRUE(echo);
  Args expected = {box.folder};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(*echo, expected);
  EXPECT_FALSE(std::filesystem::exists(box.folder + "/pwned"));
  // Once collected, the process is gone altogether (a zombie would still answer signal 0).
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(kill(pid, 0), -1);
  // errno belongs to the kill just above, so no other call may come between the two checks.
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(SpawnTest, FailuresGiveWindowsCodes) {
  const std::string text = WriteFile("notes.txt", "text", 0644);
  // The execute bit gets this file past the permission check, so the failure comes from its
  // content; notes.txt lacks the bit and stops at access denied.
  const std::string garbage = WriteFile("garbage", "\x01\x02not a program", 0755);
  const struct {
    std::string program;
    std::string folder;
    int error;
  } cases[] = {
      {"", "", kLaunchFileNotFound},
      {box.folder + "/missing", "", kLaunchFileNotFound},
      {KV_ARG_ECHO, box.folder + "/missing", kLaunchPathNotFound},
      {KV_ARG_ECHO, text, kLaunchInvalidDirectory},
      {text, "", kLaunchAccessDenied},
      {garbage, "", kLaunchBadFormat},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that the failed call itself wrote the 0.
    pid_t pid = -1;
    EXPECT_EQ(SpawnProgram(c.program, {}, c.folder, &pid), c.error) << c.program << " in " << c.folder;
    EXPECT_EQ(pid, 0);
  }
}

TEST_F(SpawnTest, ShellOpenFindsABareNameOnPathOnly) {
  box.UseSandboxPath();
  box.InstallEchoAs("kv-echo");
  ASSERT_EQ(ShellOpen("kv-echo", {"x y"}, box.folder), kLaunchOk);
  auto echo = box.WaitForEcho();
  ASSERT_TRUE(echo);
  EXPECT_EQ(*echo, (Args{box.folder, "x y"}));
  EXPECT_EQ(FindProgramInPath("kv-echo"), box.bin + "/kv-echo");

  // A program in the folder but not on PATH is not started by its bare name.
  WriteFile("local-prog", "#!/bin/sh\n", 0755);
  // The execute bit also keeps it from counting as a document, so the result is file not found
  // rather than a hand-over to xdg-open.
  EXPECT_EQ(ShellOpen("local-prog", {}, box.folder), kLaunchFileNotFound);
  EXPECT_EQ(ShellOpen("", {}, box.folder), kLaunchFileNotFound);
  EXPECT_EQ(ShellOpen("nothing-here", {}, box.folder), kLaunchFileNotFound);
  // The program is on PATH, so only the missing folder can cause this code.
  EXPECT_EQ(ShellOpen("kv-echo", {}, box.folder + "/missing"), kLaunchPathNotFound);
}

TEST_F(SpawnTest, ShellOpenRunsAPathRelativeToTheFolder) {
  std::filesystem::create_directory(box.folder + "/sub");
  std::filesystem::copy_file(KV_ARG_ECHO, box.folder + "/sub/prog");
  // The path is resolved against the given folder, and the program runs in that folder, not in
  // sub.
  ASSERT_EQ(ShellOpen("sub/prog", {"1"}, box.folder), kLaunchOk);
  auto echo = box.WaitForEcho();
  ASSERT_TRUE(echo);
  EXPECT_EQ(*echo, (Args{box.folder, "1"}));
}

TEST_F(SpawnTest, ShellOpenOpensADocumentWithXdgOpen) {
  box.UseSandboxPath();
  WriteFile("-plan notes.txt", "text", 0644);
  // This must run before xdg-open is installed in the sandbox, since only its absence gives this
  // code.
  EXPECT_EQ(ShellOpen("-plan notes.txt", {"ignored"}, box.folder), kLaunchNoAssociation);
  box.InstallEchoAs("xdg-open");
  ASSERT_EQ(ShellOpen("-plan notes.txt", {"ignored"}, box.folder), kLaunchOk);
  auto echo = box.WaitForEcho();
  ASSERT_TRUE(echo);
  // The one argument is absolute, so a name starting with "-" is never read as an option.
  EXPECT_EQ(*echo, (Args{box.folder, box.folder + "/-plan notes.txt"}));
}

TEST_F(SpawnTest, SoundPlaysThroughAplayOnlyWithADevice) {
  box.UseSandboxPath();
  box.InstallEchoAs("aplay");
  const std::string dev = box.folder + "/snd";
  std::filesystem::create_directory(dev);
  const std::string wave = WriteFile("ding.wav", "RIFF", 0644);
  // The three refusals each lack one condition while aplay is already installed, so its absence
  // cannot explain them.
  EXPECT_FALSE(PlaySoundFileAsync(wave, dev));  // no playback device
  std::ofstream(dev + "/pcmC0D0p");
  EXPECT_FALSE(PlaySoundFileAsync(box.folder + "/missing.wav", dev));
  EXPECT_FALSE(PlaySoundFileAsync(box.folder, dev));  // not a file
  ASSERT_TRUE(PlaySoundFileAsync(wave, dev));
  auto echo = box.WaitForEcho();
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->size(), 3u);
  // The first entry is the working folder, which the caller cannot choose here, so it is left out
  // of the comparison.
  EXPECT_EQ(Args(echo->begin() + 1, echo->end()), (Args{"-q", wave}));
}

}  // namespace
}  // namespace kv::platform

namespace kv::platform {
namespace {

TEST(WaitedProgram, GivesItsExitCodeAndStopsOnRequest) {
  pid_t pid = 0;
  ASSERT_EQ(StartWaitedProgram("/bin/sh", {"-c", "exit 14"}, {}, pid), kLaunchOk);
  int code = -2;
  // Waits at most about 5 seconds (500 times 10 ms). The first true answer collects the exit
  // status, so the loop must stop there: a further poll would give -1. If the program never ended,
  // code would keep its -2.
  for (int i = 0; i < 500 && !PollProgramEnd(pid, code); ++i) usleep(10'000);
  EXPECT_EQ(code, 14);

  // A program that never ends on its own: SIGTERM ignored, so SIGKILL after the grace.
  ASSERT_EQ(StartWaitedProgram("/bin/sh", {"-c", "trap '' TERM; while :; do sleep 1; done"}, {}, pid), kLaunchOk);
  EXPECT_FALSE(PollProgramEnd(pid, code));
  StopWaitedProgram(pid, 200);
  EXPECT_TRUE(PollProgramEnd(pid, code));  // collected: no child of that id any more
  EXPECT_EQ(code, -1);

  EXPECT_EQ(StartWaitedProgram("/nonexistent/vure", {}, {}, pid), kLaunchFileNotFound);
  EXPECT_EQ(pid, 0);
}

}  // namespace
}  // namespace kv::platform

namespace kv::platform {
namespace {

// The output comes back whole; a program that keeps its output open is ended at the timeout, and
// one that cannot start answers its code.
TEST(ReadProgramOutput, ReadsUntilTheEndOrTheTimeout) {
  // The same string serves all runs, so the empty result after the sleep also shows that earlier
  // output is cleared.
  std::string out;
  EXPECT_EQ(ReadProgramOutput("/bin/echo", {"librecad.desktop"}, out), kLaunchOk);
  EXPECT_EQ(out, "librecad.desktop\n");
  const auto start = std::chrono::steady_clock::now();
  // A timeout still answers kLaunchOk, because the code tells only whether the program started.
  // Returning within 10 seconds shows that the 30-second sleep was cut short.
  EXPECT_EQ(ReadProgramOutput("/bin/sleep", {"30"}, out, 300), kLaunchOk);
  EXPECT_TRUE(out.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(ReadProgramOutput("/nonexistent/program", {}, out), kLaunchFileNotFound);
}

}  // namespace
}  // namespace kv::platform
