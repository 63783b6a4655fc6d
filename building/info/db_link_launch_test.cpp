/*
 * Checks that a linked name survives quoting, and that each link kind writes its hand-over line
 * and starts its program with the right arguments. The fixture replaces the message texts and
 * moves the configuration into a temporary folder, so that a test sets path slots and keys before
 * it calls OpenDbLink. The started program is KV_ARG_ECHO, and the echo that a test waits for
 * lists the folder first, then the arguments.
 */
#include "building/info/db_link_launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "database/drawing/database_links.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fresh_context.h"
#include "platform/system/process.h"
#include "platform/testing/arg_echo_sandbox.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// A name from the drawing, whatever it holds, arrives as one argument.
TEST(DbLinkLaunch, AQuotedNameSplitsBackIntoOneArgument) {
  // Covers the backslash rules. A name ending in one backslash gets two before the closing quote,
  // a backslash before a quote becomes three, and the empty name must still come out as an
  // argument.
  for (const std::string name : {R"(a" "b c)", "plain", "", R"(x\)", R"(a\"b)", R"(\\")", R"(end \\)", "tab\there"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform::SplitWindowsCommandLine("E " + QuoteWindowsArgument(name)), (Args{"E", name}));
  }
  // Five letters get 11 blanks; a name of exactly 16 gets none.
  EXPECT_EQ(HandOverLine("WALL1"), "WALL1           \r\n");
  EXPECT_EQ(HandOverLine("SIXTEENCHARSLONG"), "SIXTEENCHARSLONG\r\n");
}

class DbLinkLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lookup happens at each call, so a test can change the map afterwards. A number without
    // an entry gives an empty text, which OpenDbLink takes as a missing value.
    Hooks().messageText = [this](int n) {
      const auto it = messages.find(n);
      return it == messages.end() ? std::string() : it->second;
    };
    ASSERT_TRUE(AllocPathTables());
    // The members are built before SetUp runs, so the home folder is asked for with the
    // environment overrides in force.
    home = HomeDirectory();
    fs::create_directories(home);
  }
  // The file name is joined without a separator, so home has to end in one. Each entry in lines
  // brings its own CR LF.
  void Configure(const std::string& lines) const { testing::WriteFileBytes(home + "vxad.cfg", "[ROOT]\r\n" + lines); }
  // The key matters to kind 4 alone, where it selects the mode letter.
  static TDbLink Link(int kind, const std::string& table, const std::string& key = "") {
    TDbLink link;
    link.type = static_cast<std::uint8_t>(kind);
    link.table = TShortString(table);
    link.key = TShortString(key);
    return link;
  }

  // Declared first because the overrides below take their folders from it; destruction runs in
  // reverse, so it also outlives them.
  testing::TTempFolder temp{"kv_dblink"};
  testing::FreshContext context;
  const testing::TScopedEnv configHome{"XDG_CONFIG_HOME", temp.Path("config")};
  const testing::TScopedEnv dataHome{"XDG_DATA_HOME", temp.Path("data")};
  const testing::TScopedEnv stateHome{"XDG_STATE_HOME", temp.Path("state")};
  // Messages 2880, 2967 and 2968 are used as values themselves and 2963 is compared with the
  // link's key; the others name keys to look up in the configuration.
  std::map<int, std::string> messages = {
      {2880, KV_ARG_ECHO}, {2963, "NEW"},         {2917, "PROG6"},      {2933, "PARAM6"},
      {2967, " /P"},       {2968, "LINK.TXT"},    {2985, "WORK8"},      {2986, "HAND8"},
      {2995, "PROG8"},     {2996, "PARAM8"},      {2997, "FILE8"},      {2998, "WORK9"},
      {2999, "HAND9"},     {3003, "PROG9"},       {3004, "PARAM9"},     {3005, "FILE9"}};
  std::string home;
};

TEST_F(DbLinkLaunchTest, CommandLineKindHandsTheNameOverAsOneArgument) {
  struct Case {
    std::string key;
    std::string mode;
  };
  for (const Case& c : {Case{"NEW", "E"}, Case{"OTHER", "A"}}) {
    // A new sandbox for each case keeps one echo from being taken for the next.
    testing::ArgEchoSandbox box;
    SetConfiguredPath(29, box.folder);
    ASSERT_TRUE(OpenDbLink(Link(kDbLinkKindCommandLine, R"(a" "b c)", c.key)));
    const auto echo = box.WaitForEcho();
    ASSERT_TRUE(echo);
    EXPECT_EQ(*echo, (Args{box.folder, c.mode, R"(a" "b c)"}));
  }
}

TEST_F(DbLinkLaunchTest, HandOverKindsWriteTheLineAndStartTheConfiguredProgram) {
  testing::ArgEchoSandbox box;
  const std::string hand = temp.Path("hand");
  fs::create_directories(hand);
  SetConfiguredPath(32, box.folder);
  SetConfiguredPath(33, hand);
  // PARAM6 and message 2967 are joined to "-x /P"; the blank that begins the message makes them
  // two arguments.
  Configure("PROG6=" + std::string(KV_ARG_ECHO) + "\r\nPARAM6=-x\r\n");
  ASSERT_TRUE(OpenDbLink(Link(kDbLinkKindHandOver, "DOOR 2")));
  EXPECT_EQ(testing::ReadFileBytes(hand + "/LINK.TXT"), "DOOR 2          \r\n");
  const auto echo = box.WaitForEcho();
  ASSERT_TRUE(echo);
  EXPECT_EQ(*echo, (Args{box.folder, "-x", "/P"}));

  for (int kind : {kDbLinkKindHandOver8, kDbLinkKindHandOver9}) {
    SCOPED_TRACE(kind);
    testing::ArgEchoSandbox box89;
    const std::string n = std::to_string(kind);
    // For kind 8 this gives the keys WORK8, HAND8, PROG8, FILE8 and PARAM8, the names held in the
    // message map.
    Configure("WORK" + n + "=" + box89.folder + "\r\nHAND" + n + "=" + hand + "/\r\nPROG" + n + "=" + KV_ARG_ECHO +
              "\r\nFILE" + n + "=OUT" + n + ".TXT\r\nPARAM" + n + "=go\r\n");
    ASSERT_TRUE(OpenDbLink(Link(kind, "WIN")));
    EXPECT_EQ(testing::ReadFileBytes(hand + "/OUT" + n + ".TXT"), "WIN             \r\n");
    const auto echo89 = box89.WaitForEcho();
    ASSERT_TRUE(echo89);
    EXPECT_EQ(*echo89, (Args{box89.folder, "go"}));
  }
}

TEST_F(DbLinkLaunchTest, AMissingConfigurationValueStartsNothing) {
  const std::string hand = temp.Path("hand");
  fs::create_directories(hand);
  SetConfiguredPath(33, hand);
  // No configuration file at all: kind 6 has written its line but has no program.
  EXPECT_FALSE(OpenDbLink(Link(kDbLinkKindHandOver, "DOOR")));
  // Kind 8 without its hand-over file name writes nothing either.
  Configure("WORK8=" + hand + "\r\nHAND8=" + hand + "\r\nPROG8=" + std::string(KV_ARG_ECHO) + "\r\n");
  EXPECT_FALSE(OpenDbLink(Link(kDbLinkKindHandOver8, "DOOR")));
  // The hand-over folder is the work folder here too, so an echo is looked for there.
  EXPECT_FALSE(fs::exists(hand + "/echo.out"));
  // Kind 4 without its program name, and a kind that starts nothing.
  messages.erase(2880);
  EXPECT_FALSE(OpenDbLink(Link(kDbLinkKindCommandLine, "DOOR")));
  EXPECT_FALSE(OpenDbLink(Link(7, "DOOR")));
}

}  // namespace
}  // namespace kv
