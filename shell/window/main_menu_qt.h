#pragma once
// The main window's pull-down menus, built from the menu command table (shell/window/menu_commands.h):
// "Soubor", "Úpravy", "Zobrazení", "Kreslení", "Editace", "TRV systém", "Pohled" and "Nástroje",
// with their submenus and command items in the table's order. A click only posts the item's
// message to this object; the posted call runs the command's handler, so that the menu has closed
// and the mode engine's wait is turning the event loop when the keys arrive.
//
// Shortcuts are shown beside the captions and never registered with Qt: a key of ours must not be
// taken by Qt's shortcut handling before the event gate has seen it. Instead an application event
// filter looks at the keys the main window gets and posts an item's message only when the core
// says that shortcut acts now (ActiveMenuShortcut); every other key goes on as typed. Keys in a
// text field of the window (an edit or a spin box) are the field's.
//
// An item whose command leads only to a mode that is not registered is shown disabled, and its
// shortcut key goes on as typed; the keys themselves still reach that mode and its report.
//
// The main window adds its own items (files, tool windows, help) to these menus and registers those
// that carry a shortcut with AddItem.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QKeySequence>
#include <map>
#include <string>
#include <string_view>

#include "shell/window/menu_commands.h"

class QAction;
class QEvent;
class QMenu;
class QMenuBar;

namespace kv {

class TEventGate;

// The key sequence of a shortcut value (key + 8192 Shift + 16384 Ctrl + 32768 Alt); empty for a
// value that names no key.
QKeySequence ShortcutKeySequence(int value);

class TMainMenu final : public QObject {
 public:
  // Fills the bar (owned by the caller's window); the bar's window is the one whose keys the
  // shortcuts watch.
  TMainMenu(QMenuBar* bar, TEventGate& gate, TMainMenuHost& host);
  ~TMainMenu() override;
  TMainMenu(const TMainMenu&) = delete;
  TMainMenu& operator=(const TMainMenu&) = delete;

  // A menu of the bar or a submenu by its caption (UTF-8, as the table gives it), the bar's own
  // first; nullptr when there is none.
  QMenu* Menu(std::string_view caption) const;
  // An item by its name ("MnuEditBewegen"), a submenu by its name ("MnuEdit3DEdit"), or an item
  // the window added; nullptr when there is none.
  QAction* Action(std::string_view itemName) const;
  // An item the window made: found by Action, its shortcut (if the table gives it one) shown, and
  // triggered when that shortcut acts.
  void AddItem(std::string_view itemName, QAction* action);
  // The shortcut shown for an item; empty when it has none.
  QKeySequence Shortcut(std::string_view itemName) const;

  // Offers each command item whose mode is there (MenuCommandAvailable), and each of the two 3D
  // submenus while one of its items is offered. Done as the bar is built, which follows the
  // start-up's registrations, and again as each menu opens.
  void OfferItems();

  // Posts command message `message` (WM_USER + message): the handler runs from the event loop.
  void Post(int message);
  // Runs the handler now and gives the message's result (message 40: 1 pushed, 0 refused).
  int Send(int message);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Name(std::string_view itemName, QAction* action);
  void ShowShortcut(std::string_view itemName, QAction* action);
  // The shortcut that acts for a key the window got, by posting or triggering; false when the key
  // is to go on.
  bool TakeShortcutKey(QObject* watched, QEvent* event);
  // Shows a submenu of the bar's menus as a menu of its own below that menu's title.
  void OpenSubmenu(QAction* submenu);

  QMenuBar* bar_;
  TEventGate& gate_;
  TMainMenuHost& host_;
  std::map<std::string, QPointer<QAction>, std::less<>> actions_;
};

}  // namespace kv
