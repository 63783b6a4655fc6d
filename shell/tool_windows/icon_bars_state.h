#pragma once
// User icon bars: tool bars of picture buttons described by menu files (".MNU"), and the context
// icon bar that follows the running command.
//
// A menu file is an INI file in the ANSI code page. Its menu sections ("MAINMENU" first) give the
// bar's caption (`Name`) and item count (`Items`); item sections are the menu's name followed by
// the item number ("MAINMENU1", ...). An item is a button or a separator; a button runs its action
// lines in file order when clicked, each failing one skipped.
//
// The logic is here, without Qt: a bar's state drives its tool bar through TIconBarView, the set of
// bars drives the dock and the "Ikony" submenu through TIconBarSetView, and the actions reach the
// command core through TIconActionTarget (the event gate in the program, a headless gate in tests).
// Texts from the menu file stay ANSI; file and folder names are UTF-8 in the Windows form that
// platform/files resolves without regard to case.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

class TEventGate;

// String-table texts of a menu that names an item section it lacks.
inline constexpr int kIconMenuFileText = 2050;     // "Soubor s popisem menu "%s":"
inline constexpr int kIconMenuMissingText = 2051;  // "Neexistuje žádný zápis pro menu "[%s]"!"
inline constexpr std::string_view kIconMainMenu = "MAINMENU";
inline constexpr std::string_view kIconDefaultGlyph = "BMP_DEFAULT";
// The icon-menu file of the context bar: records of this many bytes, the set's name at these bytes.
inline constexpr int kIconRecordSize = 72;
inline constexpr int kIconRecordNameOffset = 4;
inline constexpr int kIconRecordNameLength = 8;
// callkavrelmenu n runs command key code 8000 + n; 123 also sets the command's one-shot flag.
inline constexpr int kIconCommandBase = 8000;
inline constexpr int kIconCommandLimit = 999;
inline constexpr int kIconOneShotCommand = 123;

struct TMenuItemState {
  std::string name;   // ANSI, not shown
  std::string hint;   // ANSI
  std::string image;  // ANSI, relative to the picture folder
  bool down = false;
  bool separator = false;
  int group = 0;
  // The action lines in file order: key (lower case) and value (ANSI).
  std::vector<std::pair<std::string, std::string>> actions;
};

// A button is offered unless all it does is start commands whose whole work is calling a mode that
// is not registered (callkavrelmenu, and sendkavrelvirtualkey with such a command's code): pressed,
// it would only bring the report of an unknown mode. Asked as a menu loads, after the start-up's
// registrations.
bool IconItemOffered(const TMenuItemState& item);

// One button as the tool bar builds it.
struct TIconButtonLook {
  int tag = 0;            // the item's index, 0-based
  std::string hint;       // ANSI; empty shows none
  int group = 0;          // above 0: the buttons of one group release each other
  bool down = false;
  std::string glyphPath;  // the glyph's system path; empty for the built-in default glyph
  bool enabled = true;    // IconItemOffered
};

// What a bar's state asks of its tool bar.
class TIconBarView {
 public:
  virtual ~TIconBarView() = default;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void ClearButtons() = 0;
  virtual void SetCaption(std::string_view ansi) = 0;
  virtual void AddSeparator() = 0;
  // false: the button could not be built and is left out.
  virtual bool AddButton(const TIconButtonLook& button) = 0;
  // The down state of the first button tagged `tag`: 1 down, 0 up, -1 no such button.
  virtual int ButtonDown(int tag) = 0;
  // Flips the down state of every button tagged `tag`; answers the new state (false without one).
  virtual bool ToggleButton(int tag) = 0;
  // Shows `menu` of the same file once the click that asked for it has returned: the reload frees
  // the clicked button.
  virtual void PostShowMenu(const std::string& menu) = 0;
};

// Where a button's actions go.
class TIconActionTarget {
 public:
  virtual ~TIconActionTarget() = default;
  // The command input line's edit box is active: a command is asked for only after a Ctrl+C.
  virtual bool InputEditActive() = 0;
  virtual void SetCommandOneShot() = 0;
  virtual void PushChar(std::uint8_t ansi) = 0;
  virtual void PushKeyCode(std::int16_t code) = 0;
  virtual void PushMacroText(std::string_view text) = 0;
  virtual void KeyDown(int virtualKey, unsigned shiftSet) = 0;
  virtual void KeyUp(int virtualKey) = 0;
  virtual void KeyPress(std::uint8_t ansi) = 0;
  virtual void RunFile(std::string_view ansiName) = 0;
  virtual void PlaySound(std::string_view ansiName) = 0;
};

// The actions on the event gate; files and sounds through the platform's runner and player.
class TGateIconActions final : public TIconActionTarget {
 public:
  explicit TGateIconActions(TEventGate& gate) : gate_(gate) {}
  // Asked at each command; none: the edit box is taken as inactive.
  std::function<bool()> editActive;
  // Set by callkavrelmenu 123 until the core takes it (TakeIconCommandOneShot).
  bool InputEditActive() override { return editActive && editActive(); }
  void SetCommandOneShot() override;
  void PushChar(std::uint8_t ansi) override;
  void PushKeyCode(std::int16_t code) override;
  void PushMacroText(std::string_view text) override;
  void KeyDown(int virtualKey, unsigned shiftSet) override;
  void KeyUp(int virtualKey) override;
  void KeyPress(std::uint8_t ansi) override;
  void RunFile(std::string_view ansiName) override;
  void PlaySound(std::string_view ansiName) override;

 private:
  TEventGate& gate_;
};

// The one-shot flag that callkavrelmenu 123 sets for its command; answers it and clears it.
bool TakeIconCommandOneShot();

// The content of one bar.
class TIconsState {
 public:
  // The picture folder starts as path slot 23.
  TIconsState();
  explicit TIconsState(std::string folder);

  void SetToolBar(TIconBarView* bar) { bar_ = bar; }
  // A folder other than the current one (compared without case) becomes it, ending in a separator.
  void SetFolder(std::string_view folder);
  // Loads the main menu of the file of that base name in the picture folder; a name with a folder
  // moves the picture folder there first. The same base name again does nothing; an empty one
  // empties the bar. False, with LastError(), when the menu could not be read whole.
  bool LoadFile(std::string_view name);
  bool LoadMenu(const std::string& file, std::string_view menu);
  bool ShowMenu(std::string_view menu) { return LoadMenu(fileName_, menu); }
  bool IsItemDown(int index) const;
  bool ToggleItem(int index);
  // Runs the actions of item `index` in order; a separator's never run.
  void RunItemActions(int index, TIconActionTarget& target);

  // The error of the last load that failed (ANSI): string-table texts 2050 and 2051 filled in.
  const std::string& LastError() const { return lastError_; }
  int ItemCount() const { return itemCount_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& BaseName() const { return baseName_; }
  const std::string& Folder() const { return folder_; }
  const std::string& CurrentMenu() const { return currentMenu_; }
  const std::string& Caption() const { return caption_; }
  // In item order.
  const std::vector<std::pair<std::string, TMenuItemState>>& Items() const { return items_; }

 private:
  void Clear();
  TIconBarView* bar_ = nullptr;
  int itemCount_ = -1;
  std::string fileName_;
  std::string baseName_;
  std::string folder_;
  std::string currentMenu_;
  std::string caption_;
  std::string lastError_;
  std::vector<std::pair<std::string, TMenuItemState>> items_;
};

// What the set of user bars asks of the dock and of the "Ikony" submenu.
class TIconBarSetView {
 public:
  virtual ~TIconBarSetView() = default;
  virtual void BeginDockUpdate() = 0;
  virtual void EndDockUpdate() = 0;
  // A new bar of that object name on the dock; its state, which the bar owns. nullptr: not made.
  virtual TIconsState* AddBar(const std::string& objectName) = 0;
  virtual void FreeBars() = 0;
  virtual bool IsBarVisible(int index) = 0;
  virtual void SetBarVisible(int index, bool visible) = 0;
  virtual void ClearMenu() = 0;
  virtual void AddMenuEntry(std::string_view caption, bool checked) = 0;
  virtual void SetMenuEnabled(bool enabled) = 0;
  virtual bool MenuEntryChecked(int index) = 0;
  virtual void SetMenuEntryChecked(int index, bool checked) = 0;
};

// The object name of a bar: "IB" and the base name, every character but 0-9, A-Z and a-z as "_".
std::string IconBarObjectName(std::string_view baseName);

// The user bars of one dock.
class TIconBarsState {
 public:
  explicit TIconBarsState(TIconBarSetView& view) : view_(view) {}
  // One bar for every "*.MNU" of the folder whose name begins with a letter, in name order. The
  // errors of bars that could not be read whole, one per line (ANSI); empty when none.
  std::string LoadBars(std::string_view folder);
  // Another existing folder (compared without case) replaces the bars with its own.
  std::string SetFolder(std::string_view folder);
  void BarClosed(int index);
  void MenuItemClick(int index);
  // hasMenu false: there is no submenu, nothing is done.
  void BuildMenu(bool hasMenu);

  int BarCount() const { return static_cast<int>(bars_.size()); }
  const std::string& BarBaseName(int index) const { return bars_[static_cast<std::size_t>(index)].first; }
  TIconsState* Bar(int index) const { return bars_[static_cast<std::size_t>(index)].second; }
  const std::string& Folder() const { return folder_; }

 private:
  TIconBarSetView& view_;
  std::string folder_;
  bool hasMenu_ = false;
  std::vector<std::pair<std::string, TIconsState*>> bars_;
};

// ---- The context bar's icon-menu switching ------------------------------------------------------

// The context bar's state while it exists; nullptr when it does not.
void SetContextIconsState(TIconsState* state);
TIconsState* ContextIconsState();
// The icon set the context bar last switched to (ANSI, no trailing blanks).
const std::string& CurrentIconSetName();
// Loads that set into the context bar; false when there is none. Load errors go to LastError().
bool ActivateIconSet(std::string_view name);
// Shows the set that record n (from 1) of the icon-menu file names (OEM name, path table form),
// when the context-icon option is on. The same n again succeeds at once; the indexes in the
// system variables change only once the set is active.
bool SwitchIconMenu(std::string_view fileName, int n);

}  // namespace kv
