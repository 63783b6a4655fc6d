/*
 * Writes prompts and messages to the input and info lines, sorts key codes into groups and waits
 * for keys. Texts are put together in a short string from numbers and numbered messages and then
 * handed to a display call. The messagesOff variable silences the two plain message calls, but not
 * the counts or the toggle.
 */
#include "foundation/modes/prompt_lines.h"

#include <algorithm>

#include "foundation/core/system_variables.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_file.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// Only exactly 1 takes the singular message; 0 and 2 both take the plural one.
void AppendCount(TShortString& text, std::int32_t n) {
  AppendInteger(text, kShortStringMax, n);
  AppendMessageText(text, kShortStringMax, n == 1 ? kSelectedOneMessage : kSelectedManyMessage);
}

// Message n with its icon (kind 0, or the kind its marker selects), as the info line shows it.
// Without a loaded message file the message hook answers, and the icon stays.
void ShowInfoLineMessage(std::int16_t n) {
  TShortString text;
  if (n != 0 && HasMessageList()) {
    GetMessageText(MessageFileIndex(n), text, kShortStringMax);
  } else {
    AssignMessageText(text, kShortStringMax, n);
  }
  ShowInfoText(text.View());
}

}  // namespace

void ShowPromptMessage(std::int16_t n) {
  if (Sys().messagesOff) return;
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  ShowInputLine(text.View());
}

void ShowInfoMessage(std::int16_t n) {
  if (Sys().messagesOff) return;
  ShowInfoLineMessage(n);
}

void SetInputLineText(std::string_view text) {
  TStatusPort& line = StatusPort();
  if (line.HasInputLine()) line.SetInputLineText(text.substr(0, kShortStringMax));
}

// Without an input line the caller's text stays as it was, so it should hold a sensible value
// beforehand.
void GetInputLineText(TShortString& text) {
  TStatusPort& line = StatusPort();
  if (line.HasInputLine()) text = TShortString(line.InputLineText());
}

void ShowSelectedCountMessage(std::int32_t n) {
  TShortString text;
  AppendCount(text, n);
  AppendMessageText(text, kShortStringMax, kSelectedEndMessage);
  ShowInfoText(text.View());
}

void ShowSelectedCounts(std::int32_t a, std::int32_t b) {
  TShortString text;
  AppendCount(text, a);
  AppendMessageText(text, kShortStringMax, kSelectedEndMessage);
  AppendText(text, kShortStringMax, "   ");
  AppendCount(text, b);
  AppendMessageText(text, kShortStringMax, kSelectedTotalEndMessage);
  ShowInfoText(text.View());
}

// Reports the new state even while messagesOff is set, since it bypasses the check in
// ShowInfoMessage.
bool ToggleWithMessage(bool& flag, std::int16_t on, std::int16_t off) {
  flag = !flag;
  ShowInfoLineMessage(flag ? on : off);
  return flag;
}

bool IsTransparentKeyIn(std::int16_t code, std::int16_t displayListMode, std::int16_t viewKind) {
  switch (code) {
    case 27:
    case 327: case 328: case 329: case 331: case 333: case 336: case 337:
    case 514: case 530: case 577:
      return true;
    case 517:
      return displayListMode == 2;
    case 384:
      // Refuses view kinds 1 and 5 to 8, so 4 and 9 pass.
      return viewKind != 1 && (viewKind < 5 || viewKind > 8);
    case 385:
      return viewKind != 0;
    default:
      return code >= 556 && code <= 565;
  }
}

bool IsViewCode(std::int16_t code) {
  switch (code) {
    case 518: case 533: case 541: case 542: case 575: case 576:
      return true;
    default:
      return code >= 545 && code <= 555;
  }
}

// Keys already waiting are read away first, so an earlier keystroke cannot end the wait. With
// messages off the prompt is missing, but the wait still happens.
std::int16_t ShowMessageAndWaitKey(bool flag) {
  TBreakPort& keys = BreakPort();
  while (keys.KeyPressed()) keys.ReadKey();
  // Saved and put back after the key, so a wait within another wait does not disturb the outer
  // setting.
  const std::uint8_t previewWait = Sys().previewWait;
  Sys().previewWait = flag ? 1 : 0;
  ShowPromptMessage(kPressAnyKeyMessage);
  const std::int16_t key = keys.ReadKey();
  Sys().previewWait = previewWait;
  return key;
}

std::int16_t WaitForKey() { return BreakPort().ReadKey(); }

}  // namespace kv
