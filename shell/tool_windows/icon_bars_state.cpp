/*
 * Reads the icon menu files and runs their items, without touching a widget. TIconsState is one
 * bar: LoadFile picks a file, LoadMenu parses one menu of it and hands the buttons to a
 * TIconBarView, and a click comes back to RunItemActions with the item's index. TIconBarsState
 * makes one bar for each menu file of a folder and keeps the submenu in step. The functions at the
 * end load the set named by a numbered record into the context bar, which has to be registered
 * first; the registered bar and the current set's name are shared by the whole program.
 */
#include "shell/tool_windows/icon_bars_state.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

#include "engine/input/event_gate.h"
#include "engine/commands/global_commands.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_names.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "platform/text/codepages.h"
#include "platform/desktop/event_source.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/system/run_file.h"
#include "platform/devices/sound.h"
#include "platform/text/string_table.h"

namespace kv {
namespace {

constexpr int kIconPathSlot = 23;
constexpr unsigned kIconMbWarning = 0x30;
constexpr int kIconWarningCaption = 2705;  // "Varování"
// The key's shift set of a Ctrl key-down.
constexpr unsigned kIconShiftCtrl = 4;

bool IconIsBlank(char c) { return c == ' ' || c == '\t'; }

// A carriage return is cut at the end only, where it stays behind when a line is split at the
// newline. The result points into the argument's text and must not outlive it.
std::string_view IconTrim(std::string_view s) {
  while (!s.empty() && IconIsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IconIsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool IconSameText(std::string_view a, std::string_view b) {
  // The casts matter: std::tolower is undefined for negative values, which plain char gives for
  // bytes above 127.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string IconLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A whole decimal integer, as the menu files give numbers; false for anything else.
bool IconParseInt(std::string_view text, int& value) {
  text = IconTrim(text);
  // from_chars takes a minus sign but not a plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long v = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end test rejects trailing text such as "5x", and the range test comes before the narrowing
  // to int. On failure value keeps what it had.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() || v < INT_MIN || v > INT_MAX)
    return false;
  value = static_cast<int>(v);
  return true;
}

// The key lines of the first section of that name (found without case), in file order, by the
// line rules of platform/ini_file.
std::vector<std::pair<std::string, std::string>> IconSectionLines(const std::string& bytes, std::string_view section) {
  // Repeated keys are all kept, so one item can hold several actions of the same kind. The result
  // is empty both for a missing section and for one without key lines.
  std::vector<std::pair<std::string, std::string>> lines;
  bool inside = false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    // The last line may lack its newline.
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line = IconTrim(std::string_view(bytes).substr(pos, end - pos));
    pos = end + 1;
    if (!line.empty() && line.front() == '[') {
      // The next line that starts with a bracket ends the section, so a second section of the same
      // name is not read.
      if (inside) break;
      const std::size_t close = line.find(']');
      if (close != std::string_view::npos && IconSameText(line.substr(1, close - 1), section)) inside = true;
      continue;
    }
    if (!inside || line.empty() || line.front() == ';') continue;
    // The first equals sign splits the line; later ones belong to the value, so "exec=a=b" gives
    // "a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = IconTrim(line.substr(0, eq));
    if (key.empty()) continue;
    lines.emplace_back(std::string(key), std::string(IconTrim(line.substr(eq + 1))));
  }
  return lines;
}

// "%s" of a string-table text filled in.
std::string IconFill(std::string_view format, std::string_view value) {
  std::string out(format);
  // Fills just the first "%s", so a text with two of them takes two calls, in the order of the
  // values.
  if (const std::size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// In lower case, as LoadMenu lowers a key before it looks here and RunItemActions compares the
// stored key exactly. A new action needs an entry here as well as a branch there.
constexpr std::string_view kIconActionKeys[] = {"callmenu", "callkavrelmenu", "sendkavrelmacro", "sendkavrelkey",
                                                "exec",     "sendkavrelvirtualkey", "playsound"};

bool IconIsActionKey(std::string_view lowerKey) {
  return std::find(std::begin(kIconActionKeys), std::end(kIconActionKeys), lowerKey) != std::end(kIconActionKeys);
}

// A warning only: the unknown key is skipped and loading goes on, unlike a bad number or a missing
// section.
void IconWarnKey(std::string_view key, std::string_view fileName) {
  // The box names the file as the menu file's texts are: ANSI.
  std::string text = platform::Utf8ToAnsi("Příkaz \"%s\" v definičním souboru menu \"%s\" je neplatný.");
  text = IconFill(text, key);
  text = IconFill(text, platform::Utf8ToAnsi(fileName));
  MessageBoxPort().ShowMessageBox(text, platform::ResourceString(kIconWarningCaption), kMbOk | kIconMbWarning);
}

// The program key codes that sendkavrelvirtualkey passes on.
bool IconVirtualKeyAllowed(int n) {
  static constexpr int kSingles[] = {3,   5,   7,   8,   9,   12,  13,  27,  44,  45,  46,  271, 335, 338,
                                     339, 514, 516, 524, 525, 529, 534, 536, 537, 538};
  if (std::find(std::begin(kSingles), std::end(kSingles), n) != std::end(kSingles)) return true;
  // Both ends of each range are included. The highest code let through is 6299, so the later cast
  // to 16 bits loses nothing.
  return (n >= 31 && n <= 40) || (n >= 384 && n <= 390) || (n >= 6199 && n <= 6299);
}

// The command key code an action posts, or 0 for an action of another kind or one that is skipped.
std::int16_t IconCommandKey(const std::string& key, const std::string& value) {
  // Applies the same tests as RunItemActions but sends nothing, so a button can be judged before
  // it is clicked. The two have to be changed together.
  int n = 0;
  if (!IconParseInt(value, n)) return 0;
  if (key == "callkavrelmenu" && n >= 0 && n <= kIconCommandLimit) {
    return static_cast<std::int16_t>(kIconCommandBase + n);
  }
  if (key == "sendkavrelvirtualkey" && IconVirtualKeyAllowed(n)) return static_cast<std::int16_t>(n);
  return 0;
}

std::string IconWithSeparator(std::string_view folder) {
  std::string out(folder);
  // An empty folder stays empty; a separator added to it would mean the root folder.
  if (!out.empty() && !IsPathSeparator(out.back())) out += '/';
  return out;
}

// The base name: no folder, no extension.
std::string IconBaseName(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Cuts at the last dot, so "a.b.mnu" gives "a.b" and ".mnu" gives an empty name.
  if (const std::size_t dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
  return std::string(base);
}

// Not owned: the context bar sets it at its creation and clears it when it goes.
TIconsState* contextIcons = nullptr;
// The name as the record stores it, in OEM text and without its padding.
std::string currentIconSet;
bool iconCommandOneShot = false;

}  // namespace

// One action that needs no mode, or whose mode is available, is enough. An item is refused when
// each of its actions needs a mode that is not available.
bool IconItemOffered(const TMenuItemState& item) {
  if (item.separator || item.actions.empty()) return true;
  for (const auto& [key, value] : item.actions) {
    const std::int16_t mode = GlobalCommandMode(IconCommandKey(key, value));
    if (mode == 0 || IsModeAvailable(mode)) return true;
  }
  return false;
}

// ---- The gate's actions ---------------------------------------------------------------------------

void TGateIconActions::SetCommandOneShot() { iconCommandOneShot = true; }
void TGateIconActions::PushChar(std::uint8_t ansi) { gate_.PushChar(ansi); }
void TGateIconActions::PushKeyCode(std::int16_t code) { gate_.PushKeyCode(code); }
void TGateIconActions::PushMacroText(std::string_view text) { gate_.PostMacroText(text); }
void TGateIconActions::KeyDown(int virtualKey, unsigned shiftSet) { gate_.KeyDown(virtualKey, shiftSet); }
void TGateIconActions::KeyUp(int virtualKey) { gate_.KeyUp(virtualKey); }
void TGateIconActions::KeyPress(std::uint8_t ansi) { gate_.KeyPress(ansi); }
// The result is dropped, so a program that does not start does not stop the item's further
// actions.
void TGateIconActions::RunFile(std::string_view ansiName) { (void)platform::RunFile(ansiName); }
void TGateIconActions::PlaySound(std::string_view ansiName) { (void)platform::PlaySound(ansiName); }

// Reading clears the flag, so it counts for one command.
bool TakeIconCommandOneShot() { return std::exchange(iconCommandOneShot, false); }

// ---- One bar ----------------------------------------------------------------------------------------

TIconsState::TIconsState() : TIconsState(platform::OemToUtf8(GetPath(kIconPathSlot))) {}

// The folder is kept with its separator, as file and picture names are simply appended to it.
TIconsState::TIconsState(std::string folder) : folder_(IconWithSeparator(folder)) {}

// Sets the folder for later loads; what the bar shows now is left alone.
void TIconsState::SetFolder(std::string_view folder) {
  if (platform::CompareCaseFree(folder, folder_) == 0) return;
  folder_ = IconWithSeparator(folder);
}

// Items and buttons go together, since a button's tag is an index into items_.
void TIconsState::Clear() {
  items_.clear();
  if (bar_) bar_->ClearButtons();
}

bool TIconsState::LoadFile(std::string_view name) {
  lastError_.clear();
  const std::string base = IconBaseName(name);
  // The set already chosen is not read again, so asking for it repeatedly costs nothing.
  if (platform::CompareCaseFree(base, baseName_) == 0) return true;
  baseName_ = base;
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
    SetFolder(name.substr(0, slash + 1));
  // Without a view the names are noted but nothing is read.
  if (!bar_) return true;
  // LoadMenu opens its own update inside this one, so the bar is painted once, at the end.
  bar_->BeginUpdate();
  Clear();
  bool done = true;
  if (!baseName_.empty()) {
    fileName_ = folder_ + baseName_ + ".MNU";
    done = LoadMenu(fileName_, kIconMainMenu);
  } else {
    fileName_.clear();
    // Marks that no file is loaded, while a menu without items has 0.
    itemCount_ = -1;
    caption_.clear();
    currentMenu_.clear();
    bar_->SetCaption("");
  }
  bar_->EndUpdate();
  return done;
}

// Works in two passes: all sections are read first and the buttons are made after that, so a bad
// section leaves an empty bar and not a half-filled one.
bool TIconsState::LoadMenu(const std::string& file, std::string_view menu) {
  if (!bar_) return true;
  lastError_.clear();
  currentMenu_ = std::string(menu);
  bar_->BeginUpdate();
  Clear();
  platform::TIniFile ini;
  (void)ini.Load(file);
  // A menu without a Name line is captioned with its section name.
  caption_ = ini.ReadString(menu, "Name", menu);
  bar_->SetCaption(caption_);
  int count = 0;
  // A count that is no number is taken as 0, and a negative one makes the loop below do nothing.
  if (!IconParseInt(ini.ReadString(menu, "Items", "0"), count)) count = 0;
  itemCount_ = count;
  // Sections are read one by one until one is missing: a huge count costs nothing more.
  for (int n = 1; n <= count; ++n) {
    // Items count from 1: the third item of MAINMENU is section MAINMENU3.
    const std::string section = std::string(menu) + std::to_string(n);
    const auto lines = IconSectionLines(ini.Bytes(), section);
    TMenuItemState item;
    // A missing or empty section below the count is an error, not the end of the list.
    bool bad = lines.empty();
    for (const auto& [key, value] : lines) {
      if (bad) break;
      const std::string k = IconLower(key);
      if (k == "name") item.name = value;
      else if (k == "hint") item.hint = value;
      else if (k == "image") item.image = value;
      else if (k == "style") item.separator = IconSameText(value, "separator");
      else if (k == "down") {
        int v = 0;
        // Text that is no whole number makes the item bad; any number other than 0 means down.
        bad = !IconParseInt(value, v);
        item.down = v != 0;
      } else if (k == "group") {
        bad = !IconParseInt(value, item.group);
      } else if (IconIsActionKey(k)) {
        // Stored in file order, which is the order a click runs them in.
        item.actions.emplace_back(k, value);
      } else {
        IconWarnKey(key, file);
      }
    }
    if (bad) {
      // Two lines: the first names the file, the second the section.
      lastError_ = IconFill(platform::ResourceString(kIconMenuFileText), platform::Utf8ToAnsi(file)) + "\n" +
                   IconFill(platform::ResourceString(kIconMenuMissingText), section);
      items_.clear();
      // The early return has to close the update too, or the bar would stay unpainted.
      bar_->EndUpdate();
      return false;
    }
    items_.emplace_back(section, std::move(item));
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const TMenuItemState& item = items_[i].second;
    if (item.separator) {
      bar_->AddSeparator();
      continue;
    }
    TIconButtonLook look;
    // The index counts separators, so it can run ahead of the button's place on the bar.
    look.tag = static_cast<int>(i);
    look.hint = item.hint;
    look.group = item.group;
    // Down has a meaning within a group only; elsewhere the button starts up.
    look.down = item.group > 0 && item.down;
    // Judged once, at loading: a mode that becomes available later does not enable the button
    // until the menu is read again.
    look.enabled = IconItemOffered(item);
    if (!item.image.empty()) {
      std::string path;
      const std::string name = folder_ + platform::AnsiToUtf8(item.image);
      // If the picture is missing the path stays empty, and the view draws its default glyph.
      if (platform::FileExists(name) && platform::ResolvePath(name, path) == 0) look.glyphPath = path;
    }
    (void)bar_->AddButton(look);
  }
  bar_->EndUpdate();
  return true;
}

// The view answers -1 for an index without a button, which counts as not down.
bool TIconsState::IsItemDown(int index) const { return bar_ && bar_->ButtonDown(index) == 1; }

bool TIconsState::ToggleItem(int index) { return bar_ && bar_->ToggleButton(index); }

void TIconsState::RunItemActions(int index, TIconActionTarget& target) {
  // Anything outside the current items is ignored, so a tag without an item does nothing.
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return;
  // The list is copied: a callmenu reloads the items only after the click, but a target may not.
  const TMenuItemState item = items_[static_cast<std::size_t>(index)].second;
  if (item.separator) return;
  // Actions run in file order, and one with a bad value is skipped without stopping those after
  // it.
  for (const auto& [key, value] : item.actions) {
    int n = 0;
    if (key == "callkavrelmenu") {
      // Outside 0..999 the sum would be some other key's code: skipped as a bad number is.
      if (!IconParseInt(value, n) || n < 0 || n > kIconCommandLimit) continue;
      // Character 3 goes in ahead of the command, and only while an input edit is active.
      if (target.InputEditActive()) target.PushChar(3);
      // Set before the key code is pushed, so that the flag is there by the time the command is
      // taken up.
      if (n == kIconOneShotCommand) target.SetCommandOneShot();
      target.PushKeyCode(static_cast<std::int16_t>(kIconCommandBase + n));
    } else if (key == "sendkavrelmacro") {
      target.PushMacroText(value);
    } else if (key == "sendkavrelkey") {
      // Sends the first byte of the value alone: "x" goes out as character 120.
      if (!value.empty()) target.PushChar(static_cast<std::uint8_t>(value.front()));
    } else if (key == "callmenu") {
      // The switch is queued, so the item's later actions still run before the menu changes.
      // Naming the menu already shown does nothing.
      if (!IconSameText(value, currentMenu_) && bar_) bar_->PostShowMenu(value);
    } else if (key == "exec") {
      target.RunFile(value);
    } else if (key == "sendkavrelvirtualkey") {
      // Codes up to 46 go out as characters and higher ones as key codes: 13 is one PushChar,
      // while 335 is a key-down and key-up of End followed by PushKeyCode(335).
      if (!IconParseInt(value, n) || !IconVirtualKeyAllowed(n)) continue;
      // Each key-down is followed by its key-up, so that the gate does not swallow the next
      // typed character as the one of a held key.
      if (n == 3) {
        // Code 3 is sent as a full Ctrl key sequence, not as a bare character.
        target.KeyDown(platform::kVkControl, kIconShiftCtrl);
        target.KeyPress(3);
        target.KeyUp(platform::kVkControl);
      } else if (n <= 46) {
        target.PushChar(static_cast<std::uint8_t>(n));
      }
      if (n == 335 || n == 339) {
        const int vk = n == 335 ? platform::kVkEnd : platform::kVkDelete;
        // These two codes get real key events first; the key code itself follows below.
        target.KeyDown(vk, 0);
        target.KeyUp(vk);
      }
      if (n > 46) target.PushKeyCode(static_cast<std::int16_t>(n));
    } else if (key == "playsound") {
      target.PlaySound(value);
    }
  }
}

// ---- The set of bars --------------------------------------------------------------------------------

std::string IconBarObjectName(std::string_view baseName) {
  std::string out = "IB";
  // Letters and digits of ASCII stay, and each other byte becomes an underscore. A two-byte UTF-8
  // letter therefore gives two: "Můj 1" becomes "IBM__j_1".
  for (char c : baseName) out += std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128 ? c : '_';
  return out;
}

// A file that fails does not stop the others: its bar stays in the list, and the errors are
// returned together, one after another.
std::string TIconBarsState::LoadBars(std::string_view folder) {
  std::vector<platform::TFolderEntry> entries;
  std::string errors;
  // With no menu files there are no bars, and that is not an error.
  if (!platform::FindFiles(IconWithSeparator(folder) + "*.MNU", 0, entries)) return errors;
  std::vector<std::string> names;
  view_.BeginDockUpdate();
  for (const platform::TFolderEntry& e : entries) {
    const unsigned char first = e.name.empty() ? 0 : static_cast<unsigned char>(e.name.front());
    // Takes only names that start with an ASCII letter.
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) continue;
    const std::string base = IconBaseName(e.name);
    // Two names that clean to the same object name would share one saved place.
    std::string objectName = IconBarObjectName(base);
    // The second of "a b" and "a_b" gets IBa_b2, as both clean to IBa_b. The number depends on the
    // order in which the files are found.
    for (int k = 2; std::find(names.begin(), names.end(), objectName) != names.end(); ++k)
      objectName = IconBarObjectName(base) + std::to_string(k);
    TIconsState* bar = view_.AddBar(objectName);
    // A bar that was not made is not listed either, so the indexes here stay equal to the view's.
    if (!bar) continue;
    names.push_back(objectName);
    // The folder has to be set before LoadFile, which builds the file's path from it.
    bar->SetFolder(folder);
    if (!bar->LoadFile(base)) errors += (errors.empty() ? "" : "\n") + bar->LastError();
    bars_.emplace_back(base, bar);
  }
  view_.EndDockUpdate();
  return errors;
}

std::string TIconBarsState::SetFolder(std::string_view folder) {
  // The same folder, or one that does not exist, leaves the present bars as they are and gives no
  // error.
  if (platform::CompareCaseFree(folder, folder_) == 0 || !platform::FolderExists(folder)) return {};
  folder_ = std::string(folder);
  // Emptied before FreeBars, as the list points to states that are destroyed with their bars.
  bars_.clear();
  view_.FreeBars();
  std::string errors = LoadBars(folder);
  // The entries still stand for the old bars until this rebuild.
  if (hasMenu_) BuildMenu(true);
  return errors;
}

// Changes the check alone, as the bar is hidden already.
void TIconBarsState::BarClosed(int index) {
  if (index >= 0 && index < BarCount()) view_.SetMenuEntryChecked(index, false);
}

void TIconBarsState::MenuItemClick(int index) {
  if (index < 0 || index >= BarCount()) return;
  // The click goes by the entry's check, not by the bar: an unchecked entry shows its bar and a
  // checked one hides it.
  const bool checked = !view_.MenuEntryChecked(index);
  view_.SetMenuEntryChecked(index, checked);
  view_.SetBarVisible(index, checked);
}

void TIconBarsState::BuildMenu(bool hasMenu) {
  if (!hasMenu) return;
  // Remembered for good, so that a later SetFolder rebuilds the submenu by itself.
  hasMenu_ = true;
  view_.ClearMenu();
  if (bars_.empty()) {
    view_.SetMenuEnabled(false);
    return;
  }
  // Entries are added in bar order, which gives an entry and its bar the same index.
  for (int i = 0; i < BarCount(); ++i) view_.AddMenuEntry(platform::Utf8ToAnsi(BarBaseName(i)), view_.IsBarVisible(i));
  view_.SetMenuEnabled(true);
}

// ---- Icon-menu switching ---------------------------------------------------------------------------

void SetContextIconsState(TIconsState* state) { contextIcons = state; }
TIconsState* ContextIconsState() { return contextIcons; }
const std::string& CurrentIconSetName() { return currentIconSet; }

// False means that no context bar is registered. A file that cannot be read still gives true, and
// its error is left in the state's LastError.
bool ActivateIconSet(std::string_view name) {
  if (!contextIcons) return false;
  (void)contextIcons->LoadFile(name);
  return true;
}

bool SwitchIconMenu(std::string_view fileName, int n) {
  TSystemVariables& sys = Sys();
  // Refused while the context-icon option is off; records count from 1.
  if (!sys.keyFileFlag || n < 1) return false;
  // The record already in use counts as success without reading the file.
  if (n == sys.iconMenuA) return true;
  std::string bytes;
  if (!platform::ReadWholeFile(platform::OemToUtf8(fileName), bytes)) return false;
  // Record 2 starts at one record size. The whole record has to be in the file, not just the name.
  const std::size_t at = static_cast<std::size_t>(n - 1) * kIconRecordSize;
  if (bytes.size() < at + kIconRecordSize) return false;
  std::string name = bytes.substr(at + kIconRecordNameOffset, kIconRecordNameLength);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  // Comes before the system record is changed, so a refused switch leaves both menu numbers as
  // they were.
  if (!ActivateIconSet(platform::OemToUtf8(name))) return false;
  // Keeps the previous number, or the new one when there was none: from -1, switching to 4 gives 4
  // and 4, and then 7 gives B 4 and A 7. B has to be set first, as the next line overwrites A.
  sys.iconMenuB = sys.iconMenuA == -1 ? static_cast<std::int16_t>(n) : sys.iconMenuA;
  sys.iconMenuA = static_cast<std::int16_t>(n);
  currentIconSet = name;
  return true;
}

}  // namespace kv
