/*
 * Drives RunStartupStep through a table of cases and compares the bytes each adds to the trace
 * log, the failure flag and whether the step ran. The cases share one context and one growing log,
 * so messagesLoaded is set anew for each and only the log's new tail is compared.
 */
#include "shell/startup/startup_steps.h"

#include <gtest/gtest.h>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using kv::testing::ReadFileBytes;
using kv::testing::TScopedEnv;
using kv::testing::TTempFolder;

// Pads to 30 columns: "6090" gets 26 spaces. The name must not exceed 30 characters, or the
// unsigned subtraction wraps.
std::string Padded(const std::string& name) { return name + std::string(30 - name.size(), ' ') + "= "; }

// What one run of the runner adds to the trace log, and what it does to the flag.
TEST(RunStartupStep, NamesTheStepRunsItUnlessFailedAndKeepsTheFailure) {
  struct Case {
    const char* what;
    bool messagesLoaded;
    int message;
    std::uint8_t failedBefore;
    bool result;
    std::string trace;
    std::uint8_t failedAfter;
    bool ran;
  };
  const Case cases[] = {
      {"first step by number and word", false, 6086, 0, true, Padded("6086Alloc") + "->good   \r\n", 0, true},
      {"keywords by number and word", false, 6089, 0, true, Padded("6089Token") + "->good   \r\n", 0, true},
      {"failing message file", false, 6094, 0, false, Padded("6094Msg") + "->failed\r\n", 1, true},
      {"later step before the messages", false, 6090, 0, true, Padded("6090") + "->good   \r\n", 0, true},
      {"after the messages by text", true, 6106, 0, true, Padded("{6106}") + "->good   \r\n", 0, true},
      {"a failure is kept", true, 6107, 1, true, "", 1, false},
      {"a later failure sets the flag", true, 6120, 0, false, Padded("{6120}") + "->failed\r\n", 1, true},
  };
  TTempFolder temp{"kv_startup_steps"};
  TScopedEnv state{"XDG_STATE_HOME", temp.Path("state")};
  testing::FreshContext context;
  // The braces show that a name came from the message text: 6106 gives "{6106}", not "6106".
  Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
  InitTrace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartupFlags().messagesLoaded = c.messagesLoaded;
    FlushTrace();
    const std::string before = ReadFileBytes(GetTraceLogName(1));
    std::uint8_t failed = c.failedBefore;
    bool ran = false;
    RunStartupStep(
        [&] {
          ran = true;
          return c.result;
        },
        failed, c.message);
    FlushTrace();
    // Flushed on both sides of the run, so the difference in length is this case's own output; a
    // skipped step must leave it empty.
    const std::string after = ReadFileBytes(GetTraceLogName(1));
    EXPECT_EQ(after.substr(before.size()), c.trace);
    EXPECT_EQ(failed, c.failedAfter);
    EXPECT_EQ(ran, c.ran);
  }
}

}  // namespace
}  // namespace kv
