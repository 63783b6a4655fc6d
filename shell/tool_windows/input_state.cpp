#include "shell/tool_windows/input_state.h"

#include <algorithm>

#include "platform/desktop/beep.h"
#include "platform/desktop/event_source.h"
#include "shell/ports/links.h"

namespace kv {

namespace {

// The label starts a little after the icon; the edit box keeps a gap of ten pixels after the label,
// and the grip stays clear of the box.
constexpr int kLabelGap = 15;
constexpr int kBoxRoom = 20;
// A panel narrower than the icon, the text and this shows the text cut.
constexpr int kFitRoom = 30;
constexpr int kCutRoom = 10;

}  // namespace

std::string TruncateToWidth(std::string_view text, int width, const std::function<int(std::string_view)>& measure) {
  std::string cut(text);
  while (!cut.empty() && measure(cut) > width) cut.pop_back();
  cut.resize(cut.size() >= 4 ? cut.size() - 4 : 0);
  cut += kCutTextEnd;
  return cut;
}

int GripPanelWidth(int panelWidth, int x, int gripStart, int minimum) {
  return std::max(panelWidth + x - gripStart, minimum);
}

int MinimumLinePanelWidth(int cutEndWidth) { return kLineIconWidth + 2 * cutEndWidth + 10; }

std::string FittedLabelText(std::string_view full, int fullWidth, int panelWidth,
                            const std::function<int(std::string_view)>& measure) {
  // Measured against the whole text rather than what the label shows now, so a panel widened a
  // little shows more of a cut text instead of the whole one running past the panel.
  if (panelWidth < kLineIconWidth + fullWidth + kFitRoom) {
    return TruncateToWidth(full, panelWidth - kLineIconWidth - kCutRoom, measure);
  }
  return std::string(full);
}

TInputState::TInputState(TInputLineView& view, platform::TBeep& beep) : view_(view), beep_(beep) {}

void TInputState::Bind() { view_.ShowInputIcon(editActive_ ? TInputIcon::Edit : TInputIcon::Hint); }

void TInputState::SetPrompt(std::string_view oem) {
  prompt_.assign(oem);
  promptWidth_ = Measure(prompt_);
  Fit();
}

void TInputState::ShowInputLine(std::string_view oem) {
  SetEditActive(false);
  SetPrompt(oem);
}

void TInputState::SetEditActive(bool active) {
  if (active == editActive_) return;
  editActive_ = active;
  // The recognition process types into the command line while its text input runs.
  RecognizerPort().CommandLineInput(!active);
  if (active) {
    view_.SetEditBoxVisible(true);
    view_.ShowInputIcon(TInputIcon::Edit);
    const int needed = kLineIconWidth + promptWidth_ + editWidth_ + kBoxRoom;
    const int panel = view_.PanelWidth();
    if (panel < needed) {
      savedPanelWidth_ = panel;
      view_.SetPanelWidth(needed);
    } else {
      savedPanelWidth_ = 0;
    }
    Fit();
    view_.FocusEditBox();
  } else {
    view_.ShowInputIcon(TInputIcon::Hint);
    if (savedPanelWidth_ != 0) {
      view_.SetPanelWidth(savedPanelWidth_);
      savedPanelWidth_ = 0;
    }
    view_.SetEditBoxVisible(false);
    Fit();
    view_.FocusDrawingWindow();
  }
}

void TInputState::SetEditText(std::string_view oem) {
  editText_.assign(oem);
  view_.ShowEditText(editText_);
  if (editActive_) view_.FocusEditBox();
}

void TInputState::SetEditCursor(int n) {
  if (n > maxLength_) {
    beep_.MessageBeep();
    n = maxLength_;
  }
  // A caret before the first character is as far left as it goes; the editor asks for -1 when it
  // shows its caret in column 0, and so does Delete at the start.
  n = std::max(n, 0);
  if (n == cursor_) return;
  cursor_ = n;
  view_.PlaceEditCaret(n);
}

void TInputState::SetMaxLength(int n) {
  n = std::max(n, 0);
  if (n == maxLength_) return;
  maxLength_ = n;
  editWidth_ = std::min(n, kEditBoxMaxColumns) * Measure("M");
  Fit();
}

void TInputState::EditKeyDown(int virtualKey) {
  if (virtualKey == platform::kVkDelete) SetEditCursor(cursor_ - 1);
}

void TInputState::GripDown(int x) {
  resizing_ = true;
  gripStart_ = x;
}

void TInputState::GripMove(int x) {
  if (!resizing_) return;
  view_.SetPanelWidth(GripPanelWidth(view_.PanelWidth(), x, gripStart_, MinimumPanelWidth()));
  Fit();
}

void TInputState::GripUp() {
  resizing_ = false;
  Fit();
}

void TInputState::Fit() {
  const std::string shown =
      FittedLabelText(prompt_, promptWidth_, view_.PanelWidth(), [this](std::string_view t) { return Measure(t); });
  view_.ShowPromptText(shown);
  labelWidth_ = shown == prompt_ ? promptWidth_ : Measure(shown);
  // The box follows the label as shown, so a cut prompt does not leave it standing off the panel.
  view_.PlaceEditBox(kLineIconWidth + labelWidth_ + kLabelGap, editWidth_);
}

}  // namespace kv
