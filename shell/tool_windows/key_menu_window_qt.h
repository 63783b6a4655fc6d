#pragma once
// The function-key menu window: the main window's dock "KVDBTools" showing the command core's 20
// function keys as TKVButton keys under the menu-name label LMenuName. A left click on a key is the
// key typed (F1..F10, Shift+F1..Shift+F10), a right-button release on any key is Shift+F10 (back),
// and in menus with pictures the pointer over a key shows its picture beside the key column.
//
// The window repaints from the foundation's menu (KeyMenuState) whenever the foundation asks
// through TKeyMenuWindowPort; its state (shell/tool_windows/key_menu_window_state.h) decides which keys get
// buttons and where they go in the vertical and horizontal strips.
#include <QtGui/QColor>
#include <memory>
#include <string_view>

#include "foundation/modes/key_menu.h"
#include "foundation/ports/shell.h"
#include "shell/tool_windows/key_menu_window_state.h"

class QDockWidget;
class QLabel;

namespace kv {

class TEventGate;
class TFPicto;
class TKVButton;
class TKVToolWindow;

// The colour a key's button shows for one of the menu's three text colours.
QColor KeyColour(TKeyColour colour);

class TKeyMenuWindow {
 public:
  // rowHeight: a key's height in the vertical strip; columnWidth: the width of every key. The
  // dock's widget becomes the client area (one is made when it has none).
  TKeyMenuWindow(QDockWidget* dock, TEventGate& gate, int rowHeight, int columnWidth);
  ~TKeyMenuWindow();
  TKeyMenuWindow(const TKeyMenuWindow&) = delete;
  TKeyMenuWindow& operator=(const TKeyMenuWindow&) = delete;

  // To be installed with InstallKeyMenuWindowPort for as long as this window lives.
  TKeyMenuWindowPort& Port() { return state_; }
  // The menu name (OEM) in LMenuName: what TStatusPort::ShowMenuName is given.
  void ShowMenuName(std::string_view oemName) { state_.SetTitle(oemName); }

  TKeyMenuWindowState& State() { return state_; }
  TKVToolWindow* ToolWindow() const;
  QLabel* MenuNameLabel() const;
  // Key n's button (1..20), nullptr while the key has none.
  TKVButton* Button(int n) const;
  // The pictogram popup while it exists.
  TFPicto* Pictogram() const;

 private:
  class TView;
  // Before the view, which binds to it and goes first.
  TKeyMenuWindowState state_;
  std::unique_ptr<TView> view_;
};

}  // namespace kv
