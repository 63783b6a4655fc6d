/*
 * Puts together the request for the next point from message-file pieces and shows it on the
 * command input line. Both public overloads lead to one routine, which chooses the ordinal or the
 * plain wording, inserts the number, adds the name and closes the sentence. The messages are read
 * again at each call.
 */
#include "model3d/inputs/ordinal_prompt.h"

#include <cstdint>

#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_file.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
namespace ordinal_prompt {

constexpr std::int16_t kOrdinalSwitchMessage = Msg(5046);
constexpr std::int16_t kOrdinalPromptStart = Msg(5036);
constexpr std::int16_t kOrdinalPromptEnd = Msg(5037);
constexpr std::int16_t kOrdinalSuffixes = Msg(5292);
constexpr std::int16_t kPlainPromptStart = Msg(5047);
constexpr std::int16_t kPlainPromptEnd = Msg(5050);
constexpr std::int16_t kPromptClose = Msg(5291);

// Where the two characters of n's suffix start in message 5292 (1-based): the teens take the
// general suffix, else the last digit picks "st", "nd", "rd" or the general one.
int SuffixPosition(int n) {
  // The teens must be caught before the last digit is looked at: 13 % 10 is 3 and would otherwise
  // pick position 10.
  if (n >= 10 && n <= 20) return 1;
  switch (n % 10) {
    case 1: return 4;
    case 2: return 7;
    case 3: return 10;
    default: return 1;
  }
}

}  // namespace ordinal_prompt
}  // namespace

namespace {
namespace ordinal_prompt {

void ShowPrompt(int n, std::string_view name, std::int16_t nameMessage) {
  TShortString text;
  TShortString ordinal;
  GetMessageText(kOrdinalSwitchMessage, ordinal, kShortStringMax);
  // front() needs a non-empty view, so the length is tested first; an empty message takes the
  // plain form.
  if (ordinal.Length() > 0 && ordinal.View().front() == '*') {
    AssignMessageText(text, kShortStringMax, kOrdinalPromptStart);
    AppendInteger(text, kShortStringMax, n);
    TShortString suffixes;
    GetMessageText(kOrdinalSuffixes, suffixes, kShortStringMax);
    const int from = SuffixPosition(n);
    const std::string_view all = suffixes.View();
    // Positions count from 1 but substr from 0: 22 gives position 7, so indexes 6 and 7 are taken.
    // A message too short for the position leaves the number without a suffix.
    if (static_cast<int>(all.size()) >= from) AppendText(text, kShortStringMax, all.substr(from - 1, 2));
    AppendMessageText(text, kShortStringMax, kOrdinalPromptEnd);
  } else {
    AssignMessageText(text, kShortStringMax, kPlainPromptStart);
    AppendInteger(text, kShortStringMax, n);
    AppendMessageText(text, kShortStringMax, kPlainPromptEnd);
  }
  // Message number 0 means that the name comes as text.
  if (nameMessage != 0) {
    AppendMessageText(text, kShortStringMax, nameMessage);
  } else {
    AppendText(text, kShortStringMax, name);
  }
  AppendMessageText(text, kShortStringMax, kPromptClose);
  ShowInputLine(text.View());
}

}  // namespace ordinal_prompt
}  // namespace

void OrdinalPointPrompt(int n, std::string_view name) { ordinal_prompt::ShowPrompt(n, name, 0); }

void OrdinalPointPrompt(int n, std::int16_t nameMessage) { ordinal_prompt::ShowPrompt(n, {}, nameMessage); }

}  // namespace kv
