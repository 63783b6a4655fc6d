#include "foundation/core/trace.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/testing/fresh_context.h"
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

// The user's folders (registry, data home, private folder) in a temporary folder, and a fresh
// context, so every test starts as a new process would.
class TraceTest : public ::testing::Test {
 protected:
  TTempFolder temp{"kv_trace"};
  TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  TScopedEnv state{"XDG_STATE_HOME", temp.Path("state")};
  kv::testing::FreshContext context;

  std::string Log(int n) const { return temp.Path("state/kavrel/KVLOG" + std::to_string(n) + ".TMP"); }
  // Log 1 as it is once what is buffered has been written.
  std::string Logged() const {
    FlushTrace();
    return ReadFileBytes(Log(1));
  }

  static void WriteControl(const std::string& utf8) {
    platform::TRegistry reg(platform::TRootKey::kLocalMachine);
    ASSERT_TRUE(reg.OpenKey(platform::OemToUtf8(GetProgramRegistryKey()), true));
    ASSERT_TRUE(reg.WriteString("KV-CTRL", utf8));
  }
  static std::set<int> ChannelsOn() {
    std::set<int> on;
    for (int n = 0; n < kTraceChannelCount; ++n) {
      if (IsTraceChannelOn(n)) on.insert(n);
    }
    return on;
  }
};

TEST_F(TraceTest, ChannelsFromTheRegistryValue) {
  const struct {
    std::optional<std::string> value;  // UTF-8 in the registry; nothing: no value at all
    std::set<int> channels;
  } cases[] = {
      {"CLT", {3, 12, 20}},
      {"0123456789", {}},
      {std::nullopt, {}},
      {"@az\x7f", {0, 33, 58, 63}},
      // "é" is 0x82 in the OEM code page: above the channels, ignored like the blank.
      {"E \xc3\xa9M", {5, 13}},
  };
  for (const auto& c : cases) {
    ResetContext();
    if (c.value) WriteControl(*c.value);
    EXPECT_EQ(ChannelsOn(), c.channels) << c.value.value_or("(none)");
  }
  // Switches outside 0..63 change nothing; -1 is the version window, which 10.30 lies outside.
  // A switch made before the first trace use would be lost when the channels are read then.
  ResetContext();
  WriteControl("CLT");
  InitTrace();
  SetTraceChannel(64, true);
  SetTraceChannel(-2, true);
  SetTraceChannel(12, false);
  SetTraceChannel(63, true);
  EXPECT_EQ(ChannelsOn(), (std::set<int>{3, 20, 63}));
  EXPECT_FALSE(IsTraceChannelOn(64));
  EXPECT_FALSE(IsTraceChannelOn(-2));
  EXPECT_DOUBLE_EQ(TraceVersionNumber(), 10.30);  // the version set in CMakeLists.txt, 10.3.0
  EXPECT_FALSE(IsTraceChannelOn(kTraceVersionWindow));
}

TEST_F(TraceTest, LineFormats) {
  const std::string pad25(25, ' ');
  const struct {
    const char* what;
    std::function<void()> write;
    std::string bytes;
  } cases[] = {
      {"plain line cut", [] { WriteTraceLine(std::string(300, 'x')); }, std::string(253, 'x') + "\r\n"},
      {"named text", [] { TraceNamedText("Soubor", "vxad.cfg"); }, "Soubor" + std::string(24, ' ') + "= vxad.cfg\r\n"},
      {"long name not cut", [] { TraceNamedText(std::string(32, 'n'), "t"); }, std::string(32, 'n') + "= t\r\n"},
      {"named number", [] { TraceNamedInt("Count", -5); }, "Count= -5\r\n"},
      {"key with character", [] { TraceKey("Gate", 2, 65, 7); }, "Gate: (2, Key_x41 \"A\" 65) ->7\r\n"},
      {"control key", [] { TraceKey("Gate", 1, 13, 0); }, "Gate: (1, Key_x0D     13) ->0\r\n"},
      {"wide key", [] { TraceKey("K", 0, 0x13B, -2); }, "K: (0, Key_x13B     315) ->-2\r\n"},
      {"menu level", [] { TraceMenuLevel(); }, "KvDbg_OutMenuLevel\r\n"},
      {"empty hooks", [] { TraceMenuLevelDetail(); TraceHookB(); }, ""},
      {"failed step", [] { RunTracedStep("Alloc", [] { return false; }); }, "Alloc" + pad25 + "= ->failed\r\n"},
      {"good step", [] { RunTracedStep("Token", [] { return true; }); }, "Token" + pad25 + "= ->good   \r\n"},
  };
  std::string expected;
  for (const auto& c : cases) {
    c.write();
    expected += c.bytes;
    EXPECT_EQ(Logged(), expected) << c.what;
    expected = Logged();
  }
}

TEST_F(TraceTest, StepNameIsWrittenBeforeTheStepRuns) {
  std::string during;
  EXPECT_TRUE(RunTracedStep("6086Alloc", [&] {
    during = ReadFileBytes(Log(1));
    return true;
  }));
  EXPECT_EQ(during, "6086Alloc                     = ");
  EXPECT_EQ(ReadFileBytes(Log(1)), during + "->good   \r\n");
}

TEST_F(TraceTest, LogsRotateBySize) {
  const struct {
    std::int64_t size;  // of log 1 before the append
    bool longLog;       // channel 12
    bool rotates;
  } cases[] = {
      {40000, false, false},
      {40001, false, true},
      {40001, true, false},
      {400000, true, false},
      {400001, true, true},
  };
  for (const auto& c : cases) {
    InitTrace();
    SetTraceChannel(kTraceLongLog, c.longLog);
    // The logs are changed behind the trace's back: the next append opens log 1 anew.
    CloseTrace();
    const std::string old(static_cast<std::size_t>(c.size), 'o');
    WriteFileBytes(Log(1), old);
    WriteFileBytes(Log(2), "two");
    WriteFileBytes(Log(3), "three");
    AppendTraceText("new");
    CloseTrace();
    if (c.rotates) {
      EXPECT_EQ(ReadFileBytes(Log(1)), "new") << c.size;
      EXPECT_EQ(ReadFileBytes(Log(2)), old) << c.size;
      EXPECT_EQ(ReadFileBytes(Log(3)), "two") << c.size;
    } else {
      EXPECT_EQ(ReadFileBytes(Log(1)), old + "new") << c.size;
      EXPECT_EQ(ReadFileBytes(Log(2)), "two") << c.size;
      EXPECT_EQ(ReadFileBytes(Log(3)), "three") << c.size;
    }
  }
  // Rotation with gaps: only the files that exist move.
  fs::remove(Log(2));
  fs::remove(Log(3));
  RotateTraceLogs();
  EXPECT_FALSE(fs::exists(Log(1)));
  EXPECT_TRUE(fs::exists(Log(2)));
  EXPECT_FALSE(fs::exists(Log(3)));
}

TEST_F(TraceTest, BufferedLinesRotateByTheirSizeAndReachTheLogBeforeABoxAndAtTheEnd) {
  // 1000 lines of 101 bytes: each log takes 397 of them before it outgrows 40,000 bytes.
  std::string all;
  for (int i = 0; i < 1000; ++i) {
    std::string line = std::to_string(1000 + i) + std::string(95, 'x');
    WriteTraceLine(line);
    all += line + "\r\n";
  }
  CloseTrace();
  EXPECT_EQ(ReadFileBytes(Log(2)).size(), 397u * 101);
  EXPECT_EQ(ReadFileBytes(Log(3)) + ReadFileBytes(Log(2)) + ReadFileBytes(Log(1)), all);

  // A box finds every line traced before it on disk; the context's end writes the rest.
  struct TReadingBox final : TMessageBoxPort {
    std::string path, seen;
    int ShowMessageBox(std::string_view, std::string_view, unsigned) override {
      seen = ReadFileBytes(path);
      return kIdOk;
    }
  } box;
  box.path = Log(1);
  InstallMessageBoxPort(&box);
  WriteTraceLine("before the box");
  MessageBoxPort().ShowMessageBox("text", "caption", kMbOk);
  InstallMessageBoxPort(nullptr);
  EXPECT_EQ(box.seen.substr(box.seen.size() - 16), "before the box\r\n");
  WriteTraceLine("last");
  ResetContext();
  const std::string log = ReadFileBytes(Log(1));
  EXPECT_EQ(log.substr(log.size() - 6), "last\r\n");
}

TEST_F(TraceTest, FirstUseDeletesThePreviousRunsLogsAndFillsTheHook) {
  fs::create_directories(temp.Path("state/kavrel"));
  const std::string target = temp.Path("target");
  WriteFileBytes(target, "keep");
  fs::create_symlink(target, Log(1));
  WriteFileBytes(Log(2), "old 2");
  fs::create_symlink(temp.Path("missing"), Log(3));
  // What the foundation traces through its hook reaches the log once the hook is installed, and
  // the first line finds the old logs gone, a planted link removed as a link.
  InstallTraceHook();
  Trace("Registry entry not available");
  EXPECT_EQ(Logged(), "Registry entry not available\r\n");
  EXPECT_FALSE(fs::is_symlink(Log(1)));
  EXPECT_FALSE(fs::exists(Log(2)));
  EXPECT_FALSE(fs::is_symlink(Log(3)));
  EXPECT_EQ(ReadFileBytes(target), "keep");

  // Without a hook, the first trace use installs one; a hook a test set is kept.
  ResetContext();
  EXPECT_FALSE(Hooks().trace);
  InitTrace();
  EXPECT_TRUE(Hooks().trace);
  ResetContext();
  std::vector<std::string> seen;
  Hooks().trace = [&seen](std::string_view line) { seen.emplace_back(line); };
  InitTrace();
  Trace("mine");
  EXPECT_EQ(seen, std::vector<std::string>{"mine"});
}

TEST_F(TraceTest, ALinkPlantedAsTheLogIsNeverFollowed) {
  WriteTraceLine("first");
  const std::string target = temp.Path("target");
  WriteFileBytes(target, "keep");
  fs::remove(Log(1));
  fs::create_symlink(target, Log(1));
  WriteTraceLine("second");
  RunTracedStep("Msg", [] { return true; });
  EXPECT_EQ(ReadFileBytes(target), "keep");
  EXPECT_TRUE(fs::is_symlink(Log(1)));
  // A link whose target is missing is not created through either.
  fs::remove(target);
  WriteTraceLine("third");
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(TraceTest, WithoutAPrivateFolderNothingIsTraced) {
  // The private folder is a link to elsewhere: it is refused, and the trace has nowhere to go.
  fs::create_directories(temp.Path("state"));
  fs::create_directories(temp.Path("elsewhere"));
  fs::create_directory_symlink(temp.Path("elsewhere"), temp.Path("state/kavrel"));
  // Names built on an empty folder would start at the root or the current folder.
  const bool rootHadLog = fs::exists("/KVLOG1.TMP");
  const fs::path cwd = fs::current_path();
  fs::current_path(temp.Dir());
  WriteTraceLine("line");
  EXPECT_TRUE(RunTracedStep("Alloc", [] { return true; }));
  fs::current_path(cwd);
  EXPECT_EQ(GetTraceLogName(1), "");
  EXPECT_TRUE(fs::is_empty(temp.Path("elsewhere")));
  EXPECT_FALSE(fs::exists(temp.Path("KVLOG1.TMP")));
  EXPECT_EQ(fs::exists("/KVLOG1.TMP"), rootHadLog);
  EXPECT_FALSE(fs::exists(temp.Path("state/KVLOG1.TMP")));
}

}  // namespace
}  // namespace kv
