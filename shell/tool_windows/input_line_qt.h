#pragma once
// The command input line in the main window's tool bar "KVDBInput": the panel PInput with the icon
// ImgInput, the prompt Linput, the edit box EdInput and the grip PResizeEd, driven by TInputState.
//
// The edit box is not a text field: it paints the text and the caret the command core sends and
// takes no text of its own, so no key, paste, drop, context menu or input method can change it, and
// the main window's key forwarding, which leaves text fields alone, hands every key to the event gate
// once whether the bar is docked or floats.
//
// TLinePanel and TLineGrip are shared with the info line.
#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/ports/shell.h"
#include "shell/tool_windows/input_state.h"
#include "shell/dialogs/own_controls_qt.h"


class QToolBar;

namespace kv {

namespace platform {
class TBeep;
}

// A line's panel: 24 pixels high, as wide as it is told, its children placed by the state.
class TLinePanel final : public QWidget {
 public:
  explicit TLinePanel(QWidget* parent, int width);
  // Also moves the grip to the new right edge and lets a floating bar follow.
  void SetPanelWidth(int width);
  std::function<void()> onResized;

  // The width asked for is what the panel would like; a bar with less room squeezes it rather than
  // widening the main window, which would then be resized under a running command.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TLineGrip;
  QWidget* grip_ = nullptr;
  int wanted_ = 0;
};

// The grip on a panel's right edge; reports the pointer in its own pixels.
class TLineGrip final : public QFrame {
 public:
  explicit TLineGrip(TLinePanel* panel);
  std::function<void(int x)> onDown;
  std::function<void(int x)> onMove;
  std::function<void()> onUp;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

inline constexpr int kLinePanelHeight = 24;
inline constexpr int kLineGripWidth = 5;
// The narrowest a bar squeezes a line's panel to.
inline constexpr int kLinePanelMinimumWidth = 60;
// The labels start this far after the icon.
inline constexpr int kLineLabelIndent = 5;

// What every line's panel holds, by the names given, built into `bar`.
struct TLineParts {
  TLinePanel* panel;
  QLabel* icon;
  QLabel* label;
  TLineGrip* grip;
};
TLineParts BuildLineParts(QToolBar* bar, int width, const char* panelName, const char* iconName,
                          const char* labelName, const char* gripName);
// The grip drags through the state and every new width fits the line again.
template <class TState>
void BindLineParts(const TLineParts& parts, TState& state) {
  parts.grip->onDown = [&state](int x) { state.GripDown(x); };
  parts.grip->onMove = [&state](int x) { state.GripMove(x); };
  parts.grip->onUp = [&state] { state.GripUp(); };
  parts.panel->onResized = [&state] { state.Fit(); };
}
// The widgets may outlive the state they were bound to.
void UnbindLineParts(TLinePanel* panel, TLineGrip* grip);
int LineTextWidth(const QWidget* panel, std::string_view oem);
// The label shows the text at its own width, centred in the panel's height.
void ShowLineLabel(QLabel* label, std::string_view oem);

// The edit box is the program's own TKVEdit (own_controls_qt.h).
using TInputEditBox = TKVEdit;

// The icons of the input line, painted.
QPixmap InputLineIcon(TInputIcon icon);

class TInputLine final : private TInputLineView {
 public:
  // Builds the panel into `bar`. `drawingWindow` gets the focus back when the edit box goes; without
  // a `beep` the window system's is used.
  TInputLine(QToolBar* bar, QWidget* drawingWindow, platform::TBeep* beep = nullptr);
  ~TInputLine() override;
  TInputLine(const TInputLine&) = delete;
  TInputLine& operator=(const TInputLine&) = delete;

  // What the line editor of the text inputs calls; install it as the input-line port.
  TInputLinePort& Port() { return calls_; }

  // The input-line calls of the status port.
  void ShowInputLine(std::string_view oem) { state_.ShowInputLine(oem); }
  bool HasInputLine() const { return true; }
  void SetInputLineText(std::string_view oem) { state_.SetPrompt(oem); }
  std::string InputLineText() const { return state_.Prompt(); }

  // The panel's width, kept in the INI file.
  int PanelWidth() override;
  void SetPanelWidth(int width) override;

  TInputState& State() { return state_; }
  TLinePanel* Panel() const { return panel_; }
  QLabel* Icon() const { return icon_; }
  QLabel* Label() const { return label_; }
  TInputEditBox* EditBox() const { return edit_; }
  TLineGrip* Grip() const { return grip_; }

 private:
  int TextWidth(std::string_view oem) override;
  void ShowInputIcon(TInputIcon icon) override;
  void ShowPromptText(std::string_view oem) override;
  void SetEditBoxVisible(bool shown) override;
  void PlaceEditBox(int left, int width) override;
  void ShowEditText(std::string_view oem) override;
  void PlaceEditCaret(int position) override;
  void FocusEditBox() override;
  void FocusDrawingWindow() override;

  std::unique_ptr<platform::TBeep> ownBeep_;
  QPointer<TLinePanel> panel_;
  QPointer<QLabel> icon_;
  QPointer<QLabel> label_;
  QPointer<TInputEditBox> edit_;
  QPointer<TLineGrip> grip_;
  QPointer<QWidget> drawingWindow_;
  TInputState state_;
  TInputLineCalls calls_{state_};
};

}  // namespace kv
