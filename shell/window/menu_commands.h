#pragma once
// The main window's menu commands: every command item of the pull-down menus becomes keystrokes
// that the command core would also take from the keyboard. A click posts the item's message
// (WM_USER + n, n 10 to 103) to the main window; its handler, RunMenuCommand, leaves whatever runs
// (Shift+F10), resets the core to its root menu (Ctrl+C) and presses the function keys that choose
// the command on the root menu's two pages, the function-key menu frozen meanwhile. The view items
// of "Pohled" push one view key and leave the running command alone; the two export items of
// their own are not built and do nothing.
//
// The table is data: the Qt menu bar (shell/window/main_menu_qt.h) is built from it, so that captions,
// messages and keys cannot drift apart. Captions are UTF-8, as they go to Qt as they stand.
//
// Shortcuts: the string table (ids 4000 to 4041) gives each a decimal value, the key plus 8192 for
// Shift, 16384 for Ctrl and 32768 for Alt. Alt with a letter, a digit or the keys of "'" and "ß"
// belongs to the keyboard hook, which hands it to the event gate as an Alt key (a keyboard macro
// or a key of the running mode), and Alt+Tab belongs to the desktop: such shortcuts are only shown.
// A shortcut without Ctrl or Alt is a key the user also types into texts and numbers, so it acts
// only while a menu waits for its choice (MenuShortcutsActive); otherwise the key reaches the core
// as typed. Saving is the exception among them: it acts in place, leaving whatever runs as it
// was, as its click does, so its key (Shift+J) saves wherever a typed letter is a command key and
// not text: while a menu waits and while any point input waits, a command's own menu that asks its
// choice by a point (the hidden-line menu) or a command's point. A point input takes J and j as one
// snap key (the snap settings), so j still reaches it there. A key that two items carry acts for
// the first.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kv {

class TEventGate;
struct TKeyConversionTables;

inline constexpr int kWmUser = 1024;
inline constexpr int kFirstMenuCommand = 10;
inline constexpr int kLastMenuCommand = 104;

// The main window's warning box code for a wall mode that cannot change now (text 2008).
inline constexpr int kWarningWallModeRefused = 20;

// What an item does: the root menu's key sequence, one view key without a reset, or an action of
// its own.
enum class TMenuCommandKind : std::uint8_t { Sequence, ViewKey, Direct };
// What an item makes sure of before its keys: nothing, the TRV mode off, or on.
enum class TMenuGuard : std::uint8_t { None, TrvOff, TrvOn };

// Shift flags of a pushed virtual key, as TEventGate::PushVirtualKey takes them.
inline constexpr std::uint8_t kMenuShift = 1;
inline constexpr std::uint8_t kMenuAlt = 2;
inline constexpr std::uint8_t kMenuCtrl = 4;

// A key a command pushes: a Windows virtual key with shift flags, or (readyCode not 0) a program
// key code posted as it is.
struct TMenuKey {
  std::uint8_t virtualKey = 0;
  std::uint8_t shiftFlags = 0;
  std::int16_t readyCode = 0;
};

inline constexpr int kMaxMenuKeys = 5;

struct TMenuCommand {
  int message = 0;  // WM_USER + message
  std::string_view item;
  // The captions: the menu, the submenu when there is one, the item. Unused ones are empty.
  std::array<std::string_view, 3> path{};
  TMenuCommandKind kind = TMenuCommandKind::Sequence;
  TMenuGuard guard = TMenuGuard::None;
  // A sequence: the keys after Shift+F10 and Ctrl+C. A view key: the one key.
  std::uint8_t keyCount = 0;
  std::array<TMenuKey, kMaxMenuKeys> keys{};
  // The string-table id of the item's shortcut; 0 when it has none.
  int shortcutId = 0;
  // Offered in the menu: the 3D generation and the two exports that are not built are shown
  // disabled.
  bool enabled = true;

  std::span<const TMenuKey> Keys() const { return {keys.data(), keyCount}; }
  // The item's own caption: the last of the path.
  std::string_view Caption() const { return path[2].empty() ? path[1] : path[2]; }
  // The submenu the item sits in; empty for an item of the menu itself.
  std::string_view Submenu() const { return path[2].empty() ? std::string_view() : path[1]; }
};

// Every command item, in the order of the menus and, within each, of their items.
std::span<const TMenuCommand> MenuCommands();
// nullptr for a message that is no command item.
const TMenuCommand* FindMenuCommand(int message);
const TMenuCommand* FindMenuCommandByItem(std::string_view item);

// The menus of the menu bar, in order.
std::span<const std::string_view> MainMenuCaptions();

// ---- Where an item leads --------------------------------------------------------------------------

// The mode an item finally enters. A sequence: the mode of the root-menu key its keys choose after
// Ctrl+C has put the root on its first page, with the TRV mode as the item's guard leaves it; a
// menu reached so takes the keys after it as its own and leads on to the mode they choose
// (ModeOfMenuKeys), so an item going on inside a menu that is not there yet leads only to that
// menu. A view key: the mode its key's global command calls, when that is all
// the command does. 0 for an item that leads to no mode (a dialog, the end, a view switch, an item
// acting on its own). `tables` turn a view item's virtual key into the code the gate would make.
std::int16_t MenuCommandMode(const TMenuCommand& command, const TKeyConversionTables& tables);
// Offered in the menu: the table offers it, and the mode it leads to, if any, is registered. Modes
// register at start-up, so the menus ask once that is done.
bool MenuCommandAvailable(const TMenuCommand& command, const TKeyConversionTables& tables);

// ---- Running a command ---------------------------------------------------------------------------

// What the menu commands ask of the main window.
// "Soubor > Export > Do SFM souboru" (WM_USER+102).
inline constexpr int kFacilityExportMessage = 102;
// The DWF export of the current view, run by the links through their menu port.
inline constexpr int kDwfExportMessage = 101;
inline constexpr std::string_view kDwfExportItem = "MnuDateiExportDWF";

class TMainMenuHost {
 public:
  virtual ~TMainMenuHost() = default;
  // The main window's warning box with that code (kWarningWallModeRefused for the TRV guard).
  virtual void ShowWarning(int code) = 0;
};

// Where a command's keys go. The program's is the function-key menu and the event gate
// (TGateMenuKeys); the seam exists so that tests can see the freeze around the keys.
class TMenuKeyTarget {
 public:
  virtual ~TMenuKeyTarget() = default;
  // SetKeyMenuUpdate's kinds (foundation/modes/key_menu.h).
  virtual void KeyMenuUpdate(int kind) = 0;
  virtual bool PushVirtualKey(int virtualKey, unsigned shiftFlags) = 0;
  virtual void PushKeyCode(std::int16_t code) = 0;
};

class TGateMenuKeys final : public TMenuKeyTarget {
 public:
  explicit TGateMenuKeys(TEventGate& gate) : gate_(gate) {}
  void KeyMenuUpdate(int kind) override;
  bool PushVirtualKey(int virtualKey, unsigned shiftFlags) override;
  void PushKeyCode(std::int16_t code) override;

 private:
  TEventGate& gate_;
};

// The handler of message WM_USER + message; returns the message's result: for message 40, 1 when
// the keys were pushed and 0 when the guard refused; 0 for every other message. A message that is
// no command item does nothing.
int RunMenuCommand(int message, TMenuKeyTarget& keys, TMainMenuHost& host);
int RunMenuCommand(int message, TEventGate& gate, TMainMenuHost& host);

// Make the TRV mode (the building mode of the view state) off or on. True when it is so already,
// or was switched (info message 2170 or 2171, the switches bar updated). False, with message 2177
// on the info line, when it may not change now: no drawing is open, or a line chain is being drawn
// (the root menu is not idle).
bool SwitchTrvOff();
bool SwitchTrvOn();

// ---- Shortcuts -----------------------------------------------------------------------------------

inline constexpr int kFirstMenuShortcutId = 4000;
inline constexpr int kLastMenuShortcutId = 4041;

inline constexpr int kShortcutShift = 8192;
inline constexpr int kShortcutCtrl = 16384;
inline constexpr int kShortcutAlt = 32768;

struct TMenuShortcut {
  int id = 0;
  std::string_view item;  // a command item, or one the main window adds (files, submenus)
};
// In id order.
std::span<const TMenuShortcut> MenuShortcuts();

// A shortcut value as a virtual key and shift flags (kMenuShift, kMenuAlt, kMenuCtrl).
struct TShortcutKey {
  int virtualKey = 0;  // 0: no shortcut
  unsigned shiftFlags = 0;
  friend bool operator==(const TShortcutKey&, const TShortcutKey&) = default;
};
TShortcutKey DecodeShortcut(int value);
// The value of shortcut `id` in the string table; 0 when it has none or it is no number.
int MenuShortcutValue(int id);
TShortcutKey MenuShortcutKey(int id);

// Where a shortcut's key goes when pressed.
enum class TShortcutReach : std::uint8_t {
  Always,         // with Ctrl: the item acts whatever runs
  WhileMenuWaits, // a key that also types: the item acts only while MenuShortcutsActive()
  ShownOnly,      // with Alt: the keyboard hook's or the desktop's; the item never acts
  WhileKeysCommand, // an item acting in place (save): it acts while MenuShortcutsActive() or
                    // PointInputWaits()
};
TShortcutReach ShortcutReach(TShortcutKey key);
// The reach of a shortcut of the table: its key's, widened for an item that acts in place.
TShortcutReach ShortcutReach(const TMenuShortcut& shortcut);

// A menu waits for its choice: the menus' base input (mode 11) is the running mode, or the point
// input it asks for is. In every other input a typed key is the input's.
bool MenuShortcutsActive();
// A point input is the running mode and no text is typed onto the drawing: a typed letter is a
// command key there (a snap kind or a global command), not text.
bool PointInputWaits();

// The shortcut that a key pressed now acts for: the first in id order with that key, when its
// reach lets it act now; nullptr when the key goes to the core as typed.
const TMenuShortcut* ActiveMenuShortcut(int virtualKey, unsigned shiftFlags);

}  // namespace kv
