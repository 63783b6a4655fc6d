/*
 * Checks how a name resolves to a program, a document or nothing, how the resolved target is run,
 * and how the free functions reach an installed service. The resolving tests use real files, since
 * the outcome depends on mode bits and names on disk. A start is proved by the echo child's output
 * file, while documents go to a handler that only records paths.
 */
#include "platform/system/run_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/devices/sound.h"
#include "platform/testing/arg_echo_sandbox.h"

namespace kv::platform {
namespace {

using kv::testing::ArgEchoSandbox;

class RunFileTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, mode_t mode) {
    const std::string path = box.folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n";
    // The stream creates a file without execute bits, so the mode that tells a program from a
    // document is set here.
    chmod(path.c_str(), mode);
    return path;
  }
  ArgEchoSandbox box;
};

TEST_F(RunFileTest, NamesResolveToProgramsDocumentsOrNothing) {
  // With bin as the whole PATH, kv-tool can be found only there and missing-tool cannot match
  // something installed on the machine.
  box.UseSandboxPath();
  box.InstallEchoAs("kv-tool");
  const std::string program = Put("Run Me", 0755);
  const std::string document = Put("plan.txt", 0644);
  const std::string accented = Put("v\xc3\xbdkres.dwg", 0644);  // UTF-8 on disk
  std::filesystem::create_directory(box.folder + "/Sub");
  const struct {
    std::string name;  // ANSI, Windows form
    TRunTargetKind kind;
    std::string path;
  } cases[] = {
      {program, TRunTargetKind::program, program},
      {document, TRunTargetKind::document, document},
      {box.folder + "/sub", TRunTargetKind::document, box.folder + "/Sub"},
      // Windows form: back slashes, a drive letter, another case, the ANSI code page.
      {"C:" + box.folder + "\\RUN ME", TRunTargetKind::program, program},
      {box.folder + "\\V\xddKRES.DWG", TRunTargetKind::document, accented},
      {"kv-tool", TRunTargetKind::program, box.bin + "/kv-tool"},
      {box.folder + "/missing.exe", TRunTargetKind::missing, ""},
      {"missing-tool", TRunTargetKind::missing, ""},
      {"", TRunTargetKind::missing, ""},
  };
  for (const auto& c : cases) {
    const TRunTarget target = ResolveRunTarget(c.name);
    EXPECT_EQ(target.kind, c.kind) << c.name;
    EXPECT_EQ(target.path, c.path) << c.name;
  }
}

TEST_F(RunFileTest, AProgramStartsWithoutArgumentsAndADocumentGoesToTheHandler) {
  // A name holding blanks and shell signs is one path: nothing is split or expanded.
  const std::string program = box.folder + "/a b; touch pwned";
  // The copy keeps the source's permission bits, so it needs no chmod to be executable.
  std::filesystem::copy_file(KV_ARG_ECHO, program);
  std::vector<std::string> handed;
  const auto handler = [&](const std::string& path) {
    handed.push_back(path);
    return true;
  };
  // Stops here on failure, as WaitForEcho would otherwise poll for 30 seconds.
  ASSERT_TRUE(RunResolvedTarget(ResolveRunTarget(program), handler));
  const auto echo = box.WaitForEcho();
  ASSERT_TRUE(echo);
  // The first record is the working folder, so one record means no arguments; each argument would
  // add another.
  EXPECT_EQ(echo->size(), 1u) << "the program got arguments";
  EXPECT_FALSE(std::filesystem::exists(box.folder + "/pwned"));
  EXPECT_TRUE(handed.empty());

  const std::string document = Put("notes.txt", 0644);
  EXPECT_TRUE(RunResolvedTarget(ResolveRunTarget(document), handler));
  EXPECT_FALSE(RunResolvedTarget(ResolveRunTarget(box.folder + "/gone"), handler));
  // A file marked executable that is no program fails to start; it is not handed on either.
  const std::string garbage = box.folder + "/garbage";
  std::ofstream(garbage) << "\x01\x02not a program";
  chmod(garbage.c_str(), 0755);
  EXPECT_FALSE(RunResolvedTarget(ResolveRunTarget(garbage), handler));
  // Only the document was handed on: neither the missing name nor the garbage file reached the
  // handler.
  EXPECT_EQ(handed, std::vector<std::string>{document});
}

TEST(RunFileAndSound, CallsGoToTheInstalledServiceOrTheRecorder) {
  // The default recorders outlive this test, so earlier entries are dropped before the exact lists
  // are compared below.
  HeadlessFileRunner().runs.clear();
  HeadlessSoundPlayer().plays.clear();
  EXPECT_TRUE(RunFile("C:\\a.exe"));
  EXPECT_TRUE(PlaySound("ding.wav"));
  THeadlessFileRunner runner;
  runner.answer = false;
  THeadlessSoundPlayer player;
  player.answer = false;
  EXPECT_EQ(InstallFileRunner(&runner), nullptr);
  EXPECT_EQ(InstallSoundPlayer(&player), nullptr);
  EXPECT_FALSE(RunFile("b.doc"));
  EXPECT_FALSE(PlaySound("bell.wav"));
  // Installing answers the service it replaces; null takes the locals out before they go out of
  // scope.
  EXPECT_EQ(InstallFileRunner(nullptr), &runner);
  EXPECT_EQ(InstallSoundPlayer(nullptr), &player);
  EXPECT_EQ(HeadlessFileRunner().runs, std::vector<std::string>{"C:\\a.exe"});
  EXPECT_EQ(HeadlessSoundPlayer().plays, std::vector<std::string>{"ding.wav"});
  EXPECT_EQ(runner.runs, std::vector<std::string>{"b.doc"});
  EXPECT_EQ(player.plays, std::vector<std::string>{"bell.wav"});
}

TEST(SoundFile, OnlyAnExistingRegularFilePlays) {
  ArgEchoSandbox box;
  const std::string wave = box.folder + "/Ding.wav";
  std::ofstream(wave) << "RIFF";
  // The answer carries the case found on disk, not the one asked for.
  EXPECT_EQ(SoundFilePath(box.folder + "\\DING.WAV"), wave);
  EXPECT_EQ(SoundFilePath(wave), wave);
  EXPECT_EQ(SoundFilePath(box.folder), "");
  EXPECT_EQ(SoundFilePath(box.folder + "/none.wav"), "");
  EXPECT_EQ(SoundFilePath(""), "");
}

}  // namespace
}  // namespace kv::platform
