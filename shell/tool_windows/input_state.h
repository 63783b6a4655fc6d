#pragma once
// The command input line's state TInputState: the prompt of the running mode and, while a mode reads
// a text, the edit box showing what the command core holds. The core owns the typed text; the line
// shows what it is sent and never edits it, so every key goes to the event gate and nothing else.
//
// The line is one panel: the icon on the left, the prompt after it, the edit box after the prompt and
// the grip on the right, with which the user makes the panel wider or narrower. A panel too narrow for
// the prompt shows it cut and ended by " ...". Activating the edit box widens a panel too narrow to
// hold the prompt and the box, and deactivating gives the width back.
//
// The state drives its widgets through TInputLineView, so that it runs headless in tests. Texts are
// OEM (CP852) throughout; the widgets convert them where they reach the toolkit.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/ports/shell.h"

namespace kv {

namespace platform {
class TBeep;
}

// The width of the icon on the left of the input and info lines.
inline constexpr int kLineIconWidth = 25;
// Where the edit box shows its text at the widest: that many "M"s, whatever the maximum length.
inline constexpr int kEditBoxMaxColumns = 32;
// What ends a cut text.
inline constexpr std::string_view kCutTextEnd = " ...";

// Cuts `text` to fit `width` pixels by `measure`: characters go from the end until it fits, then four
// more (to make room), and " ..." is appended. The result may still be wider than `width` when the
// ending alone does not fit.
std::string TruncateToWidth(std::string_view text, int width, const std::function<int(std::string_view)>& measure);

// The input line's grip and fit rules, shared with the info line: the width the grip gives a panel
// for a pointer at x, and the label text a panel of `panelWidth` shows for a full text of
// `fullWidth` pixels.
int GripPanelWidth(int panelWidth, int x, int gripStart, int minimum);
// The narrowest panel the grip leaves: the icon and room for two cut endings of `cutEndWidth` pixels.
int MinimumLinePanelWidth(int cutEndWidth);
std::string FittedLabelText(std::string_view full, int fullWidth, int panelWidth,
                            const std::function<int(std::string_view)>& measure);

enum class TInputIcon : std::uint8_t { Hint, Edit };

class TInputLineView {
 public:
  virtual ~TInputLineView() = default;
  // Pixels an OEM text takes in the line's font.
  virtual int TextWidth(std::string_view oem) = 0;
  virtual int PanelWidth() = 0;
  virtual void SetPanelWidth(int width) = 0;
  virtual void ShowInputIcon(TInputIcon icon) = 0;
  // The label's text as shown (the prompt, or the prompt cut).
  virtual void ShowPromptText(std::string_view oem) = 0;
  virtual void SetEditBoxVisible(bool shown) = 0;
  virtual void PlaceEditBox(int left, int width) = 0;
  // A new text leaves the caret where it was placed last.
  virtual void ShowEditText(std::string_view oem) = 0;
  virtual void PlaceEditCaret(int position) = 0;
  virtual void FocusEditBox() = 0;
  // Typing goes on in the drawing window once the edit box is gone.
  virtual void FocusDrawingWindow() = 0;
};

class TInputState {
 public:
  TInputState(TInputLineView& view, platform::TBeep& beep);

  // The first show of the main window: the line starts with the hint icon.
  void Bind();

  // The prompt, cut to the panel when it does not fit. The edit box stays as it is.
  void SetPrompt(std::string_view oem);
  // The prompt of a new input: the edit box goes first.
  void ShowInputLine(std::string_view oem);
  void SetEditActive(bool active);
  // The text the core holds; the box gets the keyboard focus while it is active.
  void SetEditText(std::string_view oem);
  // The caret before character n (from 0). Beyond the maximum length it beeps and stands at the
  // maximum; below 0 it stands at 0.
  void SetEditCursor(int n);
  // The box is as wide as n "M"s, at most kEditBoxMaxColumns of them.
  void SetMaxLength(int n);

  // A key the edit box got for itself (virtual-key number): the box never changes its text, and of
  // its keys only Delete counts, moving the caret one place left.
  void EditKeyDown(int virtualKey);

  // The grip: x in the grip's own pixels, so each move adds what the pointer went since the last.
  void GripDown(int x);
  void GripMove(int x);
  void GripUp();
  // The panel changed its width: the prompt and the box follow it.
  void Fit();

  bool EditActive() const { return editActive_; }
  int CursorPosition() const { return cursor_; }
  const std::string& Prompt() const { return prompt_; }
  const std::string& EditText() const { return editText_; }
  int MaxLength() const { return maxLength_; }
  int EditWidth() const { return editWidth_; }
  int PromptWidth() const { return promptWidth_; }
  int SavedPanelWidth() const { return savedPanelWidth_; }
  bool Resizing() const { return resizing_; }
  int MinimumPanelWidth() { return MinimumLinePanelWidth(Measure(kCutTextEnd)); }

 private:
  int Measure(std::string_view oem) { return view_.TextWidth(oem); }

  TInputLineView& view_;
  platform::TBeep& beep_;
  bool editActive_ = false;
  int cursor_ = 0;
  std::string prompt_;
  std::string editText_;
  int maxLength_ = 0;
  int editWidth_ = 50;
  int promptWidth_ = 0;
  int labelWidth_ = 0;  // of the text the label shows, cut or whole
  int savedPanelWidth_ = 0;
  bool resizing_ = false;
  int gripStart_ = 0;
};

// The line as the line editor of the text inputs asks for it (the input-line port): the box shown or
// gone, its text, its caret and its maximum length.
class TInputLineCalls final : public TInputLinePort {
 public:
  explicit TInputLineCalls(TInputState& state) : state_(state) {}
  bool InputLineExists() override { return true; }
  void ShowEditBox(bool shown) override { state_.SetEditActive(shown); }
  void SetEditText(std::string_view oem) override { state_.SetEditText(oem); }
  void SetEditCaret(int position) override { state_.SetEditCursor(position); }
  void SetEditMaxLength(int length) override { state_.SetMaxLength(length); }

 private:
  TInputState& state_;
};

}  // namespace kv
