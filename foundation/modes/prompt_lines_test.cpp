/*
 * Exercises the prompt, info-line and key-wait functions against fake ports and compares the
 * ordered strings the status fake recorded: "input" marks a prompt, "info" an info-line text.
 * Message numbers are answered through a hook, so an expected string shows either the number
 * itself or a text the test put in `texts`. Tests switch bytes of the system record directly, and
 * the fixture holds a context of its own for them. The key wait runs on a scripted port, which
 * answers at once instead of blocking.
 */
#include "foundation/modes/prompt_lines.h"

#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

#include "foundation/core/system_variables.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "foundation/testing/port_fake.h"
#include "foundation/text/message_file.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using Calls = std::vector<std::string>;

// Messages answer from `texts`, any other number with "M<number>".
class PromptLinesTest : public ::testing::Test {
 protected:
  PromptLinesTest() {
    // The lambda looks in `texts` at call time, so a test may fill the map after the fixture is
    // built.
    Hooks().messageText = [this](int n) {
      const auto it = texts.find(n);
      return it != texts.end() ? it->second : "M" + std::to_string(n);
    };
  }
  // Declared first, so it is built before the fakes and destroyed after them.
  testing::FreshContext fresh;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  std::map<int, std::string> texts;
};

TEST_F(PromptLinesTest, PromptsAndInfoMessagesUnlessMessagesAreOff) {
  ShowPromptMessage(12);
  ShowInfoMessage(-7);  // message 5007
  Sys().messagesOff = 1;
  ShowPromptMessage(13);
  ShowInfoMessage(14);
  EXPECT_EQ(status.calls, (Calls{"input M12", "info M5007"}));
}

// The expected texts come from the loaded file, not from the hook (which would give "M1"), and
// lack the marker in front and the closing tilde.
TEST_F(PromptLinesTest, InfoMessagesCarryTheIconOfTheirMarker) {
  testing::TTempFolder folder{"kv_prompt"};
  std::string marked = "   2Pozor~";
  marked.resize(80, ' ');
  folder.Write("Kavrel9.msg", "~\r\n   1Ahoj~\r\n" + marked + "*\r\n");
  ASSERT_TRUE(LoadMessageList(folder.Path("Kavrel9.msg")));
  ShowInfoMessage(1);
  ShowInfoMessage(2);
  EXPECT_EQ(status.calls, (Calls{"info Ahoj", "info Pozor"}));
  EXPECT_EQ(infoLine.icons, (std::vector<int>{0, 0, 1}));
}

// A count of 0 takes the plural message 133 like 3 does; only 1 takes 132. The pair (3, 1)
// therefore mixes both forms in one line.
TEST_F(PromptLinesTest, CountsAndToggles) {
  texts = {{132, " prvek"}, {133, " prvku"}, {134, " vybrano."}, {1608, " celkem."}, {40, "zap"}, {41, "vyp"}};
  ShowSelectedCountMessage(1);
  ShowSelectedCountMessage(0);
  ShowSelectedCounts(3, 1);
  bool flag = false;
  EXPECT_TRUE(ToggleWithMessage(flag, 40, 41));
  EXPECT_TRUE(flag);
  Sys().messagesOff = 1;  // a toggle reports its state all the same
  EXPECT_FALSE(ToggleWithMessage(flag, 40, 41));
  EXPECT_EQ(status.calls, (Calls{"info 1 prvek vybrano.", "info 0 prvku vybrano.",
                                 "info 3 prvku vybrano.   1 prvek celkem.", "info zap", "info vyp"}));
}

TEST_F(PromptLinesTest, InputLineText) {
  TShortString text = "stary";
  SetInputLineText("bez radku");
  GetInputLineText(text);
  EXPECT_EQ(text, "stary") << "without an input line nothing is read";

  // From here on an input line exists, so the same two calls now write and read it.
  testing::FakeInputLine line;
  SetInputLineText("Zadejte bod");
  GetInputLineText(text);
  EXPECT_EQ(text, "Zadejte bod");
  EXPECT_TRUE(status.calls.empty()) << "the line is not reset";
}

// The two sets overlap without being equal: 555 is a view code but not transparent, 556 is
// transparent but not a view code.
TEST_F(PromptLinesTest, TransparentKeysAndViewCodes) {
  const struct {
    std::int16_t code, displayList, viewKind;
    bool transparent;
  } cases[] = {
      {27, 0, 0, true},   {327, 0, 0, true},  {332, 0, 0, false}, {337, 0, 0, true},  {514, 0, 0, true},
      {556, 0, 0, true},  {565, 0, 0, true},  {566, 0, 0, false}, {555, 0, 0, false}, {13, 0, 0, false},
      {517, 0, 0, false}, {517, 1, 0, false}, {517, 2, 0, true},
      {384, 0, 0, true},  {384, 0, 1, false}, {384, 0, 5, false}, {384, 0, 8, false}, {384, 0, 9, true},
      {385, 0, 0, false}, {385, 0, 1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTransparentKeyIn(c.code, c.displayList, c.viewKind), c.transparent)
        << c.code << " " << c.displayList << " " << c.viewKind;
  }
  for (std::int16_t code : {518, 533, 541, 542, 545, 555, 575, 576}) EXPECT_TRUE(IsViewCode(code)) << code;
  for (std::int16_t code : {517, 543, 544, 556, 577}) EXPECT_FALSE(IsViewCode(code)) << code;
}

// Pending keys, then the key that answers the message; records what the wait saw.
class TScriptedKeys final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override { return kBreakNone; }
  // Turns false once the queue is empty, which ends the dropping of pending keys.
  bool KeyPressed() override { return !pending.empty(); }
  std::int16_t ReadKey() override {
    if (!pending.empty()) {
      const std::int16_t key = pending.front();
      pending.pop_front();
      return key;
    }
    // Reached only with the queue empty, so this samples the byte during the real wait; -1 would
    // mean that no wait took place.
    previewWaitWhileWaiting = Sys().previewWait;
    return answer;
  }
  std::deque<std::int16_t> pending;
  std::int16_t answer = 0;
  int previewWaitWhileWaiting = -1;
};

// Keys 65 and 66 must be dropped, otherwise the result would be 65 instead of 13. The byte reads 1
// during the wait and 0 again afterwards.
TEST_F(PromptLinesTest, MessageAndWaitForAKey) {
  TScriptedKeys keys;
  keys.pending = {65, 66};
  keys.answer = 13;
  Sys().previewWait = 0;
  EXPECT_EQ(ShowMessageAndWaitKey(true), 13);
  EXPECT_EQ(keys.previewWaitWhileWaiting, 1);
  EXPECT_EQ(Sys().previewWait, 0);
  EXPECT_EQ(status.calls, (Calls{"input M281"}));
}

}  // namespace
}  // namespace kv
