#include "display/pipeline/display_messages.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"

namespace kv {
namespace {

using Calls = std::vector<std::string>;

// Every message answers "M<number>", so that the texts show which messages were put together.
struct DisplayMessages : ::testing::Test {
  DisplayMessages() {
    Hooks().messageText = [](int n) { return "<" + std::to_string(n) + ">"; };
  }
  testing::FreshContext fresh;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
};

TEST_F(DisplayMessages, FileErrorsByRange) {
  struct TFileError {
    std::int32_t code;
    const char* text;
  };
  const TFileError cases[] = {
      {1, "<120>\"a.vx6\""},
      {-1, "<120>a.vx6"},  // negative: the name unquoted
      {2, "\"a.vx6\"<119>"},
      {4, "<1526>\"a.vx6\""},
      {7, "<121>7<122>\"a.vx6\"."},
      {2048 + 32, "<1702><1701>a.vx6<278>"},
      {2048 + 60, "<1717>"},
      {2048 + 84, "<1734>"},
      {2048 + 40, "<1731>"},
      {2048 + 5, ""},
      {2048 + 21, "<1761>A<924>"},             // a drive error of the file system
      {-(4096 + 2 + 256), "<1761>B<924>a.vx6"},  // drive B not ready
      {4096 + 77, "<1770>A<924>"},               // past the table: the last text
  };
  for (const TFileError& c : cases) {
    TShortString text;
    BuildFileErrorText(c.code, "a.vx6", text);
    EXPECT_EQ(std::string(text.View()), c.text) << c.code;
  }
  ShowFileErrorText(1, "x");
  EXPECT_EQ(status.calls, (Calls{"info <120>\"x\""}));
}

TEST_F(DisplayMessages, EntityReportsCountsAndSwitches) {
  ReportEntityError(98, TEntityType::polyline);
  ReportEntityError(98, TEntityType::wallRoof);  // a type without a word of its own
  ShowCountInfo(12);
  bool on = false;
  ToggleWithSecondaryMessage(on, 1, 2);
  EXPECT_TRUE(on);
  ShowInfoSecondaryMessage(41);
  ShowPromptSecondaryMessage(42);
  EXPECT_EQ(status.calls, (Calls{"info <5098><5249><5291>", "info <5098><5458><5291>", "info 12<5149>",
                                 "info <5001>", "info <5041>", "input <5042>"}));
}

}  // namespace
}  // namespace kv
