// The program's options, and the input that --keys and --ports feed, on the engine harness.
#include "shell/program_input.h"

#include <gtest/gtest.h>

#include "engine/testing/engine_harness.h"

namespace kv {
namespace {

TEST(ProgramOptions, OptionsAreTakenAndEverythingElseLeft) {
  const TProgramOptions o =
      ParseProgramOptions({"plan.vx6", "--keys=abc", "--ports", "MAKRO", "--keys=", "--bogus", "--unattended", "-x"});
  EXPECT_EQ(o.keys, (std::vector<std::string>{"abc", ""}));
  EXPECT_TRUE(o.listPorts);
  EXPECT_TRUE(o.unattended);
  EXPECT_EQ(o.unknown, std::vector<std::string>{"--bogus"});
  const TProgramOptions none = ParseProgramOptions({"plan.vx6"});
  EXPECT_TRUE(none.keys.empty());
  EXPECT_FALSE(none.listPorts || none.unattended);
}

class ProgramInputTest : public ::testing::Test {
 protected:
  ProgramInputTest() : before_(InstallPort<TInputEventPort>(nullptr)) {}
  ~ProgramInputTest() override { InstallPort<TInputEventPort>(before_); }

  // Macro text is handed over from the window system's loop, as the program does it.
  TProgramInput MakeInput(TProgramOptions options) {
    return TProgramInput(
        h.Gate(), [this](std::function<void()> post) { h.Raw().Call(std::move(post)).Then(); }, std::move(options),
        [this] { ++reports; });
  }

  testing::TEngineHarness h;
  TInputEventPort* before_;
  int reports = 0;
};

// Each text goes in when a wait finds the key buffer empty, so keys already waiting are read first
// and the texts keep their order.
TEST_F(ProgramInputTest, KeysAreTypedOneTextAtATimeAfterWaitingKeys) {
  TProgramOptions options;
  options.keys = {"x", "yz"};
  TProgramInput input = MakeInput(options);
  InstallInputEventPort(&input);
  ASSERT_TRUE(h.Buffer({'q'}));
  h.Run();
  EXPECT_EQ(h.RootKeys(), (std::vector<std::int16_t>{'q', 'x', 'y', 'z'}));
  EXPECT_TRUE(h.Waiting());
  EXPECT_EQ(reports, 0);
}

// The listing comes at the root's first wait, once; the engine then stops and reads no more.
TEST_F(ProgramInputTest, PortsAreReportedAtTheRootsFirstWaitAndReadingStops) {
  TProgramOptions options;
  options.listPorts = true;
  options.keys = {"x"};
  TProgramInput input = MakeInput(options);
  InstallInputEventPort(&input);
  h.Key('k');
  h.Run();
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(input.Stopped());
  EXPECT_TRUE(h.RootKeys().empty());
  h.Run();
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(h.RootKeys().empty());
}

}  // namespace
}  // namespace kv
