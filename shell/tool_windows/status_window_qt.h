#pragma once
// The status window: the main window's dock "KVDBState" with the store gauge in its bevel, the
// component item's toggle key and the layer, scale, line-type and selection-set buttons, each with
// its picture in front. A click on a value button posts its program key code to the gate; a click
// on the item key flips the view state's assignment switch. What it shows comes from its state
// (shell/tool_windows/status_window_state.h), which the status routines feed.
//
// While it lives, the window serves the status bar's fields and gauge of the status port: it puts
// its part over whatever status port is installed when it is made, and takes it off again unless
// another has been installed over it since.
#include <QtCore/QObject>
#include <memory>

#include "shell/tool_windows/status_window_state.h"

class QDockWidget;
class QLabel;
class QProgressBar;
class QToolButton;
class QWidget;

namespace kv {

class TEventGate;
class TKVButton;
class TKVToolWindow;

class TStatusWindow final : public QObject {
 public:
  // rowHeight: a row of the vertical strip; columnWidth: its width. The window belongs to the dock.
  TStatusWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth);
  ~TStatusWindow() override;

  TState& State() { return *state_; }
  TKVToolWindow* ToolWindow() const;
  // The child of that index (TStatusChild) while it exists.
  QWidget* Child(int index) const;
  TKVButton* AttribButton() const;
  QToolButton* Button(TStatusButton button) const;
  QProgressBar* Gauge() const;
  QLabel* LayerSwatch() const;

 private:
  class TView;
  std::unique_ptr<TState> state_;
  std::unique_ptr<TView> view_;
  TStatusBarPort statusBar_;
};

// The status window on the dock, synchronised with the dock's place.
TStatusWindow* AttachStatusWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth);

}  // namespace kv
