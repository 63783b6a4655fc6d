#pragma once
// The icon bars' widgets: a tool bar of glyph-only buttons that a TIconsState fills, the user bars
// of the menu files on the main window's top dock with their "Ikony" submenu, and the context bar
// that the command core switches through the icon-bar port.
//
// A button is its glyph and 8 pixels around it, checkable; buttons of one group above 0 release
// each other. A click runs the item's actions; a switch to another menu of the file is queued and
// runs after the click has returned, as the reload frees the clicked button. A menu that cannot be
// read whole is reported by an exception, which the application's error dialog shows.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtWidgets/QToolBar>
#include <memory>
#include <string>
#include <vector>

#include "engine/ports/shell.h"
#include "shell/tool_windows/icon_bars_state.h"

class QAction;
class QButtonGroup;
class QMainWindow;
class QMenu;
class QToolButton;

namespace kv {

class TEventGate;

// The glyph of a button whose picture is missing or cannot be read.
QImage IconDefaultGlyph();

// A TIconBarView over any tool bar; the buttons' clicks run the state's actions on `actions`.
class TIconToolBarView final : public TIconBarView {
 public:
  TIconToolBarView(QToolBar* bar, TIconsState& state, TIconActionTarget* actions);
  ~TIconToolBarView() override;
  void SetActions(TIconActionTarget* actions) { actions_ = actions; }

  void BeginUpdate() override;
  void EndUpdate() override;
  void ClearButtons() override;
  void SetCaption(std::string_view ansi) override;
  void AddSeparator() override;
  bool AddButton(const TIconButtonLook& button) override;
  int ButtonDown(int tag) override;
  bool ToggleButton(int tag) override;
  void PostShowMenu(const std::string& menu) override;

  // In bar order, separators left out.
  const std::vector<QPointer<QToolButton>>& Buttons() const { return buttons_; }

 private:
  QToolBar* bar_;
  TIconsState& state_;
  TIconActionTarget* actions_;
  std::vector<QPointer<QToolButton>> buttons_;
  std::vector<QButtonGroup*> groups_;
  int depth_ = 0;
};

// A user icon bar: a tool bar owning its state.
class TKvIconBar final : public QToolBar {
 public:
  TKvIconBar(QWidget* parent, TIconActionTarget* actions);
  ~TKvIconBar() override;
  TIconsState& State() { return state_; }
  TIconToolBarView& View() { return *view_; }
  bool LoadFile(std::string_view name) { return state_.LoadFile(name); }
  void SetFolder(std::string_view folder) { state_.SetFolder(folder); }

 private:
  TIconsState state_;
  std::unique_ptr<TIconToolBarView> view_;
};

// The user bars of the main window's top dock and their submenu.
class TKvIconBars final : public QObject, public TIconBarSetView {
 public:
  // submenu may be nullptr: then there is no menu to fill.
  TKvIconBars(QMainWindow* window, QMenu* submenu, TIconActionTarget* actions);
  ~TKvIconBars() override;
  // Loads the bars of the folder (UTF-8) and fills the submenu. Throws the read errors, once all
  // bars are made.
  void SetFolder(std::string_view folder);
  TIconBarsState& State() { return state_; }
  TKvIconBar* Bar(int index) const;
  QMenu* Submenu() const { return submenu_; }

  // The main window's services for the bars, also used by the automation server.
  void ShowIconBar(int index, bool visible);
  bool IsIconBarShown(int index) const;
  void ToggleIconBar(int index) { state_.MenuItemClick(index); }

  void BeginDockUpdate() override;
  void EndDockUpdate() override;
  TIconsState* AddBar(const std::string& objectName) override;
  void FreeBars() override;
  bool IsBarVisible(int index) override { return IsIconBarShown(index); }
  void SetBarVisible(int index, bool visible) override { ShowIconBar(index, visible); }
  void ClearMenu() override;
  void AddMenuEntry(std::string_view caption, bool checked) override;
  void SetMenuEnabled(bool enabled) override;
  bool MenuEntryChecked(int index) override;
  void SetMenuEntryChecked(int index, bool checked) override;

 private:
  QMainWindow* window_;
  QMenu* submenu_;
  TIconActionTarget* actions_;
  std::vector<TKvIconBar*> bars_;
  std::vector<QAction*> entries_;
  TIconBarsState state_;
};

// The context bar: the main window's "KVDBContextIcons" tool bar, filled by the icon-menu switch.
// It serves the engine's icon-bar port while it lives; the context-icon option of the system
// record follows the bar's visibility.
class TContextIconBar final : public TIconBarPort {
 public:
  TContextIconBar(QToolBar* bar, TIconActionTarget* actions);
  ~TContextIconBar() override;
  bool SwitchIconMenu(std::string_view fileName, std::int16_t record, int flag) override;
  TIconsState& State() { return state_; }
  TIconToolBarView& View() { return *view_; }

 private:
  QPointer<QToolBar> bar_;
  TIconsState state_;
  std::unique_ptr<TIconToolBarView> view_;
  TIconBarPort* replaced_ = nullptr;
};

// What the main window makes at its creation: the actions on the gate, the user bars of path
// slot 23 on the top dock with an "Ikony" submenu added to `viewMenu`, and the context bar on
// `contextBar`. The bars belong to `window`; the rest lives until the window goes.
class TIconBarsOfWindow final : public QObject {
 public:
  TIconBarsOfWindow(QMainWindow* window, QToolBar* contextBar, QMenu* viewMenu, TEventGate& gate);
  ~TIconBarsOfWindow() override;
  TGateIconActions& Actions() { return actions_; }
  TKvIconBars& Bars() { return *bars_; }
  TContextIconBar* Context() { return context_.get(); }

 private:
  TGateIconActions actions_;
  std::unique_ptr<TKvIconBars> bars_;
  std::unique_ptr<TContextIconBar> context_;
};
TIconBarsOfWindow* AttachIconBars(QMainWindow* window, QToolBar* contextBar, QMenu* viewMenu, TEventGate& gate);

}  // namespace kv
