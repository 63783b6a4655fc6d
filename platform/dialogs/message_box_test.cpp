// The Windows box's button groups, default and escape buttons, its line breaks, and the headless
// box that tests of callers read and script.
#include "platform/dialogs/message_box.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/codepages.h"

namespace kv::platform {
namespace {

TEST(MessageBox, ButtonsDefaultAndEscapeFollowTheStyle) {
  // An escapeButton of 0 stands for a box that can be left only through its buttons, as Yes/No and
  // Abort/Retry/Ignore are. A lone OK is its own escape button. Default button 3 of the two in
  // Yes/No falls back to the first, Yes.
  const struct {
    unsigned style;
    std::vector<int> buttons;
    int defaultButton;
    int escapeButton;
  } cases[] = {
      {kMbOk, {kIdOk}, kIdOk, kIdOk},
      {kMbOk | kMbIconError, {kIdOk}, kIdOk, kIdOk},
      {kMbOk | kMbDefButton2, {kIdOk}, kIdOk, kIdOk},  // beyond the last: the first
      {kMbOkCancel, {kIdOk, kIdCancel}, kIdOk, kIdCancel},
      {kMbOkCancel | kMbDefButton2, {kIdOk, kIdCancel}, kIdCancel, kIdCancel},
      {kMbAbortRetryIgnore, {kIdAbort, kIdRetry, kIdIgnore}, kIdAbort, 0},
      {kMbAbortRetryIgnore | kMbDefButton3, {kIdAbort, kIdRetry, kIdIgnore}, kIdIgnore, 0},
      {kMbYesNoCancel | kMbIconQuestion | kMbDefButton2, {kIdYes, kIdNo, kIdCancel}, kIdNo, kIdCancel},
      {kMbYesNo | kMbIconQuestion, {kIdYes, kIdNo}, kIdYes, 0},
      {kMbYesNo | kMbDefButton3, {kIdYes, kIdNo}, kIdYes, 0},
      {kMbRetryCancel | kMbIconWarning, {kIdRetry, kIdCancel}, kIdRetry, kIdCancel},
      {0x0F, {kIdOk}, kIdOk, kIdOk},  // a group Windows does not define
  };
  for (const auto& c : cases) {
    // Printed in hex because a style is a set of bit fields: buttons, icon and default button.
    EXPECT_EQ(MessageBoxButtons(c.style), c.buttons) << std::hex << c.style;
    EXPECT_EQ(MessageBoxDefaultButton(c.style), c.defaultButton) << std::hex << c.style;
    EXPECT_EQ(MessageBoxEscapeButton(c.style), c.escapeButton) << std::hex << c.style;
  }
}

TEST(MessageBox, CarriageReturnsBreakLinesAndAnsiBecomesUtf8) {
  // The pair \r\n is one break while \r\r is two, so a \r may swallow only a \n that follows it. A
  // \r at the very end still makes a break.
  const struct {
    std::string ansi;
    std::string utf8;
  } cases[] = {
      {"one\rtwo", "one\ntwo"},
      {"one\r\ntwo", "one\ntwo"},
      {"one\r\rtwo", "one\n\ntwo"},
      {"end\r", "end\n"},
      {"one\ntwo", "one\ntwo"},
      {Utf8ToAnsi("KAVREL je již otevřen"), "KAVREL je již otevřen"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageBoxTextUtf8(c.ansi), c.utf8) << c.utf8;
}

TEST(HeadlessMessageBox, AnswersTheScriptThenTheDefaultButton) {
  THeadlessMessageBox box;
  // Two scripted answers serve the first two boxes. The third and fourth find the script empty and
  // answer their default buttons: Cancel through kMbDefButton2, then Yes.
  box.answers = {kIdNo, kIdCancel};
  EXPECT_EQ(box.ShowMessageBox("first", "A", kMbYesNo), kIdNo);
  EXPECT_EQ(box.ShowMessageBox("second", "B", kMbYesNoCancel), kIdCancel);
  EXPECT_EQ(box.ShowMessageBox("third", "C", kMbOkCancel | kMbDefButton2), kIdCancel);
  EXPECT_EQ(box.ShowMessageBox("fourth", "D", kMbYesNo), kIdYes);
  // An assertion that ends the test, because the lines below index shown up to 3 and would read
  // past the end of a shorter list.
  ASSERT_EQ(box.shown.size(), 4u);
  EXPECT_EQ(box.shown[0].text, "first");
  EXPECT_EQ(box.shown[0].caption, "A");
  EXPECT_EQ(box.shown[0].style, kMbYesNo);
  EXPECT_EQ(box.shown[0].answer, kIdNo);
  EXPECT_EQ(box.shown[2].answer, kIdCancel);
  EXPECT_EQ(box.shown[3].answer, kIdYes);
}

TEST(HeadlessMessageBox, AScriptedAnswerWithoutItsButtonIsAFaultOfTheTest) {
  THeadlessMessageBox box;
  box.answers = {kIdYes};
  // OK/Cancel has no Yes button, so the script asks for an answer no user could give; the box
  // throws instead of returning it.
  EXPECT_THROW(box.ShowMessageBox("text", "caption", kMbOkCancel), std::invalid_argument);
}

}  // namespace
}  // namespace kv::platform
