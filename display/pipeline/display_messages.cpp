/*
 * Puts together short texts from numbered messages, names and values and hands them to the info or
 * prompt line. File errors take the longest path: BuildFileErrorText sorts the code by its
 * magnitude into drive errors, special ranges and plain file errors, with FormatDriveErrorText
 * supplying the drive wording, and ShowFileErrorText shows and traces the result. The sign of a
 * file error code is no part of the error: it decides how the file name appears.
 */
#include "display/pipeline/display_messages.h"

#include <cstdlib>

#include "database/drawing/drawing_lengths.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {

constexpr int kMax = kShortStringMax;

// The secondary group of messages: -n names message n + 5000.
constexpr std::int16_t Secondary(std::int16_t n) { return static_cast<std::int16_t>(-n); }

}  // namespace

// Types 27 and 30 have no word of their own and share the default with numbers outside 1 to 35.
std::int16_t EntityErrorTypeWord(TEntityType type) {
  switch (static_cast<int>(type)) {
    case 1: return Msg(5293);
    case 2: return Msg(5295);
    case 3: return Msg(5256);
    case 4: return Msg(5294);
    case 5: return Msg(5018);
    case 6: return Msg(5296);
    case 7: return Msg(5258);
    case 8: return Msg(5135);
    case 9: return Msg(5257);
    case 10: return Msg(5259);
    case 11: return Msg(5297);
    case 12: return Msg(6800);
    case 13: return Msg(5091);
    case 14: return Msg(5089);
    case 15: return Msg(5269);
    case 16: return Msg(5092);
    case 17: return Msg(5211);
    case 18: return Msg(5408);
    case 19: return Msg(5095);
    case 20: return Msg(5212);
    case 21: return Msg(5093);
    case 22: return Msg(5090);
    case 23: return Msg(5180);
    case 24: return Msg(5213);
    case 25: return Msg(5249);
    case 26: return Msg(5636);
    case 28: return Msg(5288);
    case 29: return Msg(5364);
    case 31: return Msg(5839);
    case 32: return Msg(5836);
    case 33: return Msg(5837);
    case 34: return Msg(5838);
    case 35: return Msg(5854);
    default: return Msg(5458);
  }
}

void ReportEntityError(std::int16_t code, TEntityType type) {
  if (Sys().messagesOff) return;
  TShortString text;
  // Code 12 selects message 5012. The sum has to fit a signed 16-bit number, so codes may go up to
  // 27767.
  AssignMessageText(text, kMax, static_cast<std::int16_t>(5000 + code));
  AppendMessageText(text, kMax, EntityErrorTypeWord(type));
  AppendMessageText(text, kMax, Msg(5291));
  ShowInfoText(text.View());
}

void ShowCountInfo(std::int32_t n) {
  TShortString text;
  AppendInteger(text, kMax, n);
  AppendMessageText(text, kMax, Msg(5149));
  ShowInfoText(text.View());
}

// The flag flips first, so the message describes the new state. Callers pass positive numbers: 100
// is negated here and names message 5100.
void ToggleWithSecondaryMessage(bool& flag, std::int16_t onMsg, std::int16_t offMsg) {
  flag = !flag;
  ShowInfoMessage(Secondary(flag ? onMsg : offMsg));
}

void ShowPromptSecondaryMessage(std::int16_t n) { ShowPromptMessage(Secondary(n)); }

void ShowInfoSecondaryMessage(std::int16_t n) { ShowInfoMessage(Secondary(n)); }

void ShowLengthInfo(std::string_view prefix, float length) {
  TShortString text, value;
  AppendText(text, kMax, prefix);
  FormatCurrentLength(value, length);
  AppendText(text, kMax, value.View());
  AppendChar(text, kMax, '.');
  ShowInfoText(text.View());
}

// The low byte holds the error and the rest the drive, with the sign ignored: 515 = 2 * 256 + 3
// gives message 1762 and drive C. Errors above 12 share message 1770. The text is cleared first,
// so callers can add to it only afterwards.
void FormatDriveErrorText(std::int32_t code, TShortString& text) {
  const std::int32_t m = std::abs(code);
  const std::int32_t c = m & 0xFF;
  ClearText(text, kMax);
  AppendMessageText(text, kMax, static_cast<std::int16_t>(c <= 12 ? 1759 + c : 1770));
  // A drive past Z has no letter of its own.
  const std::int32_t drive = m / 256;
  AppendChar(text, kMax, drive < 26 ? static_cast<char>('A' + drive) : '?');
  AppendMessageText(text, kMax, Msg(924));
}

void BuildFileErrorText(std::int32_t code, std::string_view fileName, TShortString& text) {
  ClearText(text, kMax);
  const bool quoted = code >= 0;
  const std::int32_t a = std::abs(code);
  // With 4096 taken off, the rest is a drive code: 4611 leaves 515. Only a negative code adds the
  // file name here.
  if (a > 4096) {
    FormatDriveErrorText(a - 4096, text);
    if (!quoted) AppendText(text, kMax, fileName);
    return;
  }
  if (a > 2048) {
    const std::int32_t b = a - 2048;
    const std::int32_t low = b & 0xFF;
    // The low byte is tested so that the range matches on every drive, and taking 19 off maps it
    // to errors 0 to 12 with the drive kept: b = 277 becomes 258, error 2 on drive B. The ranges
    // below compare the whole of b instead.
    if (low >= 19 && low <= 31) {
      FormatDriveErrorText(b - 19, text);
      if (!quoted) AppendText(text, kMax, fileName);
    } else if (b >= 32 && b <= 36) {
      AppendMessageText(text, kMax, static_cast<std::int16_t>(1670 + b));
      AppendMessageText(text, kMax, Msg(1701));
      AppendText(text, kMax, fileName);
      AppendMessageText(text, kMax, Msg(278));
    } else if (b >= 50 && b <= 72) {
      AppendMessageText(text, kMax, static_cast<std::int16_t>(1657 + b));
    } else if (b >= 80 && b <= 88) {
      AppendMessageText(text, kMax, static_cast<std::int16_t>(1650 + b));
    } else if (b >= 32) {
      AppendMessageText(text, kMax, Msg(1731));
    }
    return;
  }
  // Code 0 means no error and leaves the text empty.
  if (a < 1) return;
  TShortString name;
  if (quoted) AppendChar(name, kMax, '"');
  AppendText(name, kMax, fileName);
  if (quoted) AppendChar(name, kMax, '"');
  switch (a) {
    case 1:
      AppendMessageText(text, kMax, Msg(120));
      AppendText(text, kMax, name.View());
      break;
    case 2:
      AppendText(text, kMax, name.View());
      AppendMessageText(text, kMax, Msg(119));
      break;
    case 3:
    case 4:
    case 15:
      // These messages do not name the file: it follows them.
      AppendMessageText(text, kMax, a == 3 ? Msg(1628) : a == 4 ? Msg(1526) : Msg(380));
      AppendText(text, kMax, name.View());
      break;
    default:
      AppendMessageText(text, kMax, Msg(121));
      // The number shown is the magnitude, so 7 and -7 read alike except for the quotes around the
      // name.
      AppendInteger(text, kMax, a);
      AppendMessageText(text, kMax, Msg(122));
      AppendText(text, kMax, name.View());
      AppendChar(text, kMax, '.');
      break;
  }
}

// Sys().messagesOff is not consulted here, unlike in ReportEntityError, and an empty text for code
// 0 is passed on to both outputs too.
void ShowFileErrorText(std::int32_t code, std::string_view fileName) {
  TShortString text;
  BuildFileErrorText(code, fileName, text);
  ShowInfoText(text.View());
  WriteTraceLine(text.View());
}

}  // namespace kv
