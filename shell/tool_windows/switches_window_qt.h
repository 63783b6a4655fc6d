#pragma once
// The switches window: the main window's dock "KVDBSwitches" with nine toggle buttons for the
// drawing aids. A button's release goes to the state (shell/tool_windows/switches_window_state.h),
// which posts the command's key codes or flips the TRV switch and shows the button as it is to be.
#include <QtCore/QObject>
#include <memory>

#include "shell/tool_windows/switches_window_state.h"

class QDockWidget;

namespace kv {

class TEventGate;
class TKVButton;
class TKVToolWindow;

class TSwitchesWindow final : public QObject {
 public:
  // rowHeight: a row of the vertical strip; columnWidth: its width. The window belongs to the dock.
  TSwitchesWindow(QDockWidget* dock, TEventGate& gate, TSwitchesHost& host, int rowHeight, int columnWidth);
  ~TSwitchesWindow() override;

  TSwitchesState& State() { return *state_; }
  TKVToolWindow* ToolWindow() const;
  // The button of that index (TSwitchChild) while it exists.
  TKVButton* Button(int index) const;

 private:
  class TView;
  std::unique_ptr<TSwitchesState> state_;
  std::unique_ptr<TView> view_;
};

// The switches window on the dock, synchronised with the dock's place.
TSwitchesWindow* AttachSwitchesWindow(QDockWidget* dock, TEventGate& gate, TSwitchesHost& host, int rowHeight,
                                      int columnWidth);

}  // namespace kv
