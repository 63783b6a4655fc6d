#pragma once
// A modal message box without an owner window, as the Windows MessageBox shows it: a text, a
// caption, one of the fixed button groups with an icon and a default button, and the number of the
// button that closed it. The texts are ANSI (CP1250), as the string table gives them; a CR, alone
// or before an LF, breaks the line.
//
// The Qt box (message_box_qt.cpp) needs a QApplication; the shell's message-box port forwards to it
// once one exists. The headless box records what it was shown and answers from a script.
#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/codepages.h"

namespace kv::platform {

// The style bits, with the Windows values: a button group, an icon, a default button.
inline constexpr unsigned kMbOk = 0x00;
inline constexpr unsigned kMbOkCancel = 0x01;
inline constexpr unsigned kMbAbortRetryIgnore = 0x02;
inline constexpr unsigned kMbYesNoCancel = 0x03;
inline constexpr unsigned kMbYesNo = 0x04;
inline constexpr unsigned kMbRetryCancel = 0x05;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbDefButton2 = 0x100;
inline constexpr unsigned kMbDefButton3 = 0x200;

// The buttons, numbered as the Windows box answers them.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

class TMessageBox {
 public:
  virtual ~TMessageBox() = default;
  // Waits until the user closes the box; answers the button (kIdOk ...).
  virtual int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) = 0;
};

// The buttons of a style, from left to right; a group Windows does not define shows OK alone.
inline std::vector<int> MessageBoxButtons(unsigned style) {
  switch (style & 0x0F) {
    case kMbOkCancel: return {kIdOk, kIdCancel};
    case kMbAbortRetryIgnore: return {kIdAbort, kIdRetry, kIdIgnore};
    case kMbYesNoCancel: return {kIdYes, kIdNo, kIdCancel};
    case kMbYesNo: return {kIdYes, kIdNo};
    case kMbRetryCancel: return {kIdRetry, kIdCancel};
    default: return {kIdOk};
  }
}

// The button that Enter presses when the user has not moved the focus: the one the style names,
// the first when it names one beyond the last.
inline int MessageBoxDefaultButton(unsigned style) {
  const std::vector<int> buttons = MessageBoxButtons(style);
  const std::size_t index = (style & 0xF00) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

// The button that Escape and closing the window answer; 0 when the box can only be left through
// a button (Yes/No, Abort/Retry/Ignore), as on Windows.
inline int MessageBoxEscapeButton(unsigned style) {
  const std::vector<int> buttons = MessageBoxButtons(style);
  if (buttons.size() == 1) return buttons.front();
  return std::find(buttons.begin(), buttons.end(), kIdCancel) != buttons.end() ? kIdCancel : 0;
}

// An ANSI text as the box shows it, in UTF-8 with "\n" line breaks.
inline std::string MessageBoxTextUtf8(std::string_view ansi) {
  std::string lines;
  lines.reserve(ansi.size());
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] != '\r') {
      lines += ansi[i];
    } else if (i + 1 >= ansi.size() || ansi[i + 1] != '\n') {
      lines += '\n';
    }
  }
  return AnsiToUtf8(lines);
}

// The Qt box (kavrel_ui, message_box_qt.cpp): application-modal, without owner, plain text.
std::unique_ptr<TMessageBox> MakeQtMessageBox();

struct TShownMessageBox {
  std::string text;
  std::string caption;
  unsigned style = 0;
  int answer = 0;
};

// Answers the next of `answers`, or the box's default button once they are used up. A scripted
// answer that the box has no button for is a fault of the test: it throws std::invalid_argument.
class THeadlessMessageBox final : public TMessageBox {
 public:
  int ShowMessageBox(std::string_view text, std::string_view caption, unsigned style) override {
    int answer = MessageBoxDefaultButton(style);
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
      const std::vector<int> buttons = MessageBoxButtons(style);
      if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end())
        throw std::invalid_argument("scripted answer " + std::to_string(answer) + " is no button of the box \"" +
                                    AnsiToUtf8(text) + "\"");
    }
    shown.push_back({std::string(text), std::string(caption), style, answer});
    return answer;
  }

  std::deque<int> answers;
  std::vector<TShownMessageBox> shown;
};

}  // namespace kv::platform
