#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "engine/input/event_gate.h"
#include "platform/desktop/event_source_qt.h"
#include "shell/window/main_menu_qt.h"

namespace kv {
namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The names of the submenus and menus that other parts of the program address.
struct TMenuName {
  std::string_view caption;
  std::string_view name;
};
constexpr TMenuName kSubmenuNames[] = {{"3D elementy", "MnuZeichnen3DElemente"}, {"3D editace", "MnuEdit3DEdit"}};
constexpr TMenuName kMenuNames[] = {{"TRV systém", "MnuRorezudud"}};

std::string_view NameOf(std::string_view caption, const auto& names) {
  for (const TMenuName& n : names)
    if (n.caption == caption) return n.name;
  return {};
}

// The caption without the shortcut text after the tab.
QString CaptionOf(const QAction* action) { return action->text().section(QLatin1Char('\t'), 0, 0); }

QMenu* ChildMenu(QWidget* parent, const QString& caption) {
  for (QAction* a : parent->actions())
    if (a->menu() && CaptionOf(a) == caption) return a->menu();
  return nullptr;
}

}  // namespace

QKeySequence ShortcutKeySequence(int value) {
  const TShortcutKey key = DecodeShortcut(value);
  const int qtKey = platform::QtKeyOfVirtualKey(key.virtualKey);
  if (qtKey == 0) return {};
  Qt::KeyboardModifiers modifiers;
  if (key.shiftFlags & kMenuShift) modifiers |= Qt::ShiftModifier;
  if (key.shiftFlags & kMenuCtrl) modifiers |= Qt::ControlModifier;
  if (key.shiftFlags & kMenuAlt) modifiers |= Qt::AltModifier;
  return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey)));
}

TMainMenu::TMainMenu(QMenuBar* bar, TEventGate& gate, TMainMenuHost& host)
    : QObject(bar), bar_(bar), gate_(gate), host_(host) {
  for (std::string_view caption : MainMenuCaptions()) {
    QMenu* menu = bar_->addMenu(Utf8(caption));
    if (const std::string_view name = NameOf(caption, kMenuNames); !name.empty()) Name(name, menu->menuAction());
    connect(menu, &QMenu::aboutToShow, this, [this] { OfferItems(); });
  }
  for (const TMenuCommand& command : MenuCommands()) {
    QMenu* menu = ChildMenu(bar_, Utf8(command.path[0]));
    if (const std::string_view sub = command.Submenu(); !sub.empty()) {
      QMenu* parent = menu;
      menu = ChildMenu(parent, Utf8(sub));
      if (menu == nullptr) {
        menu = parent->addMenu(Utf8(sub));
        if (const std::string_view name = NameOf(sub, kSubmenuNames); !name.empty()) Name(name, menu->menuAction());
      }
    }
    QAction* action = menu->addAction(Utf8(command.Caption()));
    const int message = command.message;
    connect(action, &QAction::triggered, this, [this, message] { Post(message); });
    Name(command.item, action);
  }
  for (const auto& [name, action] : actions_) ShowShortcut(name, action);
  OfferItems();
  qApp->installEventFilter(this);
}

TMainMenu::~TMainMenu() {
  if (qApp) qApp->removeEventFilter(this);
}

QMenu* TMainMenu::Menu(std::string_view caption) const {
  const QString title = Utf8(caption);
  if (QMenu* menu = ChildMenu(bar_, title)) return menu;
  for (QAction* top : bar_->actions()) {
    if (top->menu() == nullptr) continue;
    if (QMenu* menu = ChildMenu(top->menu(), title)) return menu;
  }
  return nullptr;
}

QAction* TMainMenu::Action(std::string_view itemName) const {
  const auto it = actions_.find(itemName);
  return it == actions_.end() ? nullptr : it->second.data();
}

void TMainMenu::AddItem(std::string_view itemName, QAction* action) {
  Name(itemName, action);
  ShowShortcut(itemName, action);
}

QKeySequence TMainMenu::Shortcut(std::string_view itemName) const {
  for (const TMenuShortcut& s : MenuShortcuts())
    if (s.item == itemName) return ShortcutKeySequence(MenuShortcutValue(s.id));
  return {};
}

void TMainMenu::OfferItems() {
  for (const TMenuCommand& command : MenuCommands()) {
    if (QAction* action = Action(command.item)) action->setEnabled(MenuCommandAvailable(command, gate_.Tables()));
  }
  // A named submenu is offered while one of its items is.
  for (const TMenuName& sub : kSubmenuNames) {
    QAction* submenu = Action(sub.name);
    if (submenu == nullptr || submenu->menu() == nullptr) continue;
    bool any = false;
    for (const QAction* item : submenu->menu()->actions()) any = any || item->isEnabled();
    submenu->setEnabled(any);
  }
}

void TMainMenu::OpenSubmenu(QAction* submenu) {
  for (QAction* top : bar_->actions()) {
    if (top->menu() == nullptr || !top->menu()->actions().contains(submenu)) continue;
    submenu->menu()->popup(bar_->mapToGlobal(bar_->actionGeometry(top).bottomLeft()));
    return;
  }
}

void TMainMenu::Post(int message) {
  QMetaObject::invokeMethod(this, [this, message] { Send(message); }, Qt::QueuedConnection);
}

int TMainMenu::Send(int message) { return RunMenuCommand(message, gate_, host_); }

void TMainMenu::Name(std::string_view itemName, QAction* action) {
  action->setObjectName(Utf8(itemName));
  actions_[std::string(itemName)] = action;
}

void TMainMenu::ShowShortcut(std::string_view itemName, QAction* action) {
  const QKeySequence keys = Shortcut(itemName);
  if (action == nullptr || keys.isEmpty()) return;
  // Shown after a tab as the menu shows a shortcut, but never a QAction shortcut: see the header.
  action->setText(CaptionOf(action) + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText));
}

bool TMainMenu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  return TakeShortcutKey(watched, event);
}

bool TMainMenu::TakeShortcutKey(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  const auto* widget = static_cast<QWidget*>(watched);
  // Only the main window's own keys: an open menu, a dialog or a tool window floating in a window
  // of its own has keys of its own, and so has a text field.
  // A key a text field let pass comes again for its parents: the field's focus tells.
  const QWidget* focus = QApplication::focusWidget();
  if (widget->window() != bar_->window() || widget->testAttribute(Qt::WA_InputMethodEnabled) ||
      (focus != nullptr && focus->testAttribute(Qt::WA_InputMethodEnabled))) {
    return false;
  }
  const auto& key = static_cast<const QKeyEvent&>(*event);
  const int virtualKey = platform::VirtualKeyOfQtKey(key.key(), key.modifiers());
  if (virtualKey == 0) return false;
  const TMenuShortcut* shortcut = ActiveMenuShortcut(virtualKey, platform::ShiftSetOfQt(key.modifiers()));
  if (shortcut == nullptr) return false;
  QAction* action = Action(shortcut->item);
  const TMenuCommand* command = FindMenuCommandByItem(shortcut->item);
  // An item the window has not added, or one disabled, takes no key: it goes on as typed.
  if ((command == nullptr && action == nullptr) || (action != nullptr && !action->isEnabled())) return false;
  // A held key repeats: one command is enough.
  if (key.isAutoRepeat()) return true;
  if (command != nullptr) {
    Post(command->message);
  } else if (action->menu() != nullptr) {
    // A submenu's key opens it, under its menu of the bar.
    QPointer<QAction> submenu = action;
    QMetaObject::invokeMethod(
        this, [this, submenu] { if (submenu) OpenSubmenu(submenu); }, Qt::QueuedConnection);
  } else {
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
  }
  return true;
}

}  // namespace kv
