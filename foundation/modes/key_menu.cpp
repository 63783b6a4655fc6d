/*
 * Holds the state of the function-key menu in the current context and asks the window port to
 * repaint it. Setters change a key and mark it dirty; RefreshKeyMenu requests the painting, and
 * MarkKeyMenuPainted takes the marks away again. Labels go through SetKeySlot, which resets a
 * key's hint, toggle state and mode, so a caller sets the label first and those three afterwards.
 * Whether a key is enabled is kept apart from its label and follows the menu mode and the enabled
 * key count.
 */
#include "foundation/modes/key_menu.h"

#include <algorithm>
#include <cstring>

#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

TToolsState& Menu() { return Ctx().State<TToolsState>(); }

// Key n, or nullptr for a number outside 1..20.
TBtnState* Key(int n) {
  // Keys count from 1 and the array from 0: key 20 lies at index 19.
  if (n < 1 || n > kMenuKeys) return nullptr;
  return &Menu().keys[static_cast<std::size_t>(n - 1)];
}

// An empty label counts as blank too, since all_of is true for an empty range.
bool IsBlank(std::string_view label) {
  return std::all_of(label.begin(), label.end(), [](char c) { return c == ' '; });
}

void SetColours(TBtnState& key, TKeyColour first, TKeyColour second, TKeyColour third) {
  key.colours = {first, second, third};
}

// A blank label takes the key out of the menu but leaves its old label, hint and toggle fields in
// place, so check set before reading them. Any other label starts the key afresh as a plain one;
// enabled is not touched.
void SetKeySlot(int n, std::string_view labelText, std::string_view hint) {
  TBtnState* key = Key(n);
  if (!key) return;
  TKeyLabel label;
  // The label is cut before the blank test, so eight blanks followed by text still clear the key.
  label.Assign(labelText);
  if (IsBlank(label.View())) {
    if (key->set) {
      key->set = false;
      key->mode = 0;
      key->dirty = true;
    }
    return;
  }
  key->set = true;
  key->toggle = false;
  key->on = false;
  key->mode = 0;
  SetColours(*key, TKeyColour::HighlightText, TKeyColour::HighlightText, TKeyColour::HighlightText);
  key->label = label;
  key->hint = TShortString(hint);
  key->hintSet = !hint.empty();
  key->dirty = true;
}

// Only the three toggle states make a toggle; any other leaves the key as it is.
void SetToggleState(int n, int state) {
  TBtnState* key = Key(n);
  if (!key) return;
  switch (state) {
    case kKeyToggleOn:
      key->on = true;
      SetColours(*key, TKeyColour::HighlightText, TKeyColour::Lime, TKeyColour::Lime);
      break;
    case kKeyToggleOff:
      key->on = false;
      SetColours(*key, TKeyColour::HighlightText, TKeyColour::Red, TKeyColour::Red);
      break;
    case kKeyToggleMarked:
      key->on = true;
      SetColours(*key, TKeyColour::Lime, TKeyColour::Red, TKeyColour::Lime);
      break;
    default:
      return;
  }
  key->toggle = true;
  key->dirty = true;
}

void SetEnabled(TBtnState& key, bool enabled) {
  // Without a change there is no dirty mark, so repeated calls cause no extra painting.
  if (key.enabled == enabled) return;
  key.enabled = enabled;
  key.dirty = true;
}

// Message m split into its label (characters 1 to 8, padded) and its hint (from character 10).
void ReadKeyLabelMessage(std::int16_t m, TShortString& label, TShortString& hint) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, m);
  const std::string_view all = text.View();
  label = TShortString(all.substr(0, kMenuKeyLabelLength));
  PadStringTo(label, kMenuKeyLabelLength, kMenuKeyLabelLength, ' ');
  // Character 9 separates label from hint and is dropped. A text of 9 characters or fewer has no
  // hint; the length test also keeps substr from throwing when the text ends before position 9.
  hint = TShortString(all.size() > kMenuKeyLabelLength + 1 ? all.substr(kMenuKeyLabelLength + 1) : std::string_view());
}

// What SaveKeyMenu keeps of key n.
TSavedKeyEntry SavedEntry(const TBtnState& key) {
  TSavedKeyEntry entry{};
  // The empty entry has label length 0, by which RestoreKeyMenu knows a key that was not set;
  // leftovers of a cleared key are not saved.
  if (!key.set) return entry;
  entry.label = key.label;
  entry.hint = key.hint;
  entry.state = key.on ? kKeyToggleOn : key.toggle ? kKeyToggleOff : kKeyPlain;
  entry.mode = key.mode;
  return entry;
}

bool SameEntry(const TSavedKeyEntry& a, const TSavedKeyEntry& b) {
  return a.label.View() == b.label.View() && a.hint == b.hint && a.state == b.state && a.mode == b.mode;
}

// Cuts first and trims second, so GetMenuTitle gives at most 8 characters, without trailing
// blanks.
void ShowTitle(std::string_view text) {
  TShortString& title = Menu().title;
  title = TShortString(text.substr(0, kMenuKeyLabelLength));
  TrimTrailingBlanks(title);
  ShowMenuName(title.View());
}

}  // namespace

// Characters past len keep their old content, so only the first len may be read.
void TKeyLabel::Assign(std::string_view text) {
  len = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), kMenuKeyLabelLength));
  std::memcpy(ch, text.data(), len);
}

const TToolsState& KeyMenuState() { return Menu(); }

const TBtnState* GetKey(int n) { return Key(n); }

void InitKeyMenu() {
  TToolsState& menu = Menu();
  menu.updates = true;
  menu.enableMode = kKeyMenuAllDisabled;
  menu.helpNumber = kKeyMenuStartHelpNumber;
  menu.enabledKeyCount = kKeyMenuStartEnabledKeys;
}

// Only raises the pending mark; the window hears of it at the next RefreshKeyMenu or
// RefreshKeyMenuIfPending.
void ClearKeyMenu() {
  TToolsState& menu = Menu();
  for (TBtnState& key : menu.keys) {
    key.set = false;
    key.mode = 0;
    key.dirty = true;
  }
  menu.repaintPending = true;
}

void ClearMenuShowExitKey() {
  ClearKeyMenu();
  ShowExitKey();
}

void ShowExitKey() {
  SetKeyLabel(kMenuKeys, kExitKeyMessage, true);
  RefreshKeyMenu();
}

void ClearKey(int n) {
  TBtnState* key = Key(n);
  if (!key || !key->set) return;
  key->set = false;
  key->mode = 0;
  key->dirty = true;
  Menu().repaintPending = true;
}

void SetKeyLabel(int n, std::int16_t m, bool enabled) {
  // With enabled false the key keeps what it had; it is neither cleared nor disabled.
  if (!enabled || !Key(n)) return;
  TShortString label, hint;
  ReadKeyLabelMessage(m, label, hint);
  SetKeyLabelText(n, label.View());
  // The hint must follow the label, because setting the label empties it.
  SetKeyHint(n, hint.View());
}

void SetToggleKeyLabel(int n, std::int16_t m, bool on, bool enabled) {
  if (!enabled || !Key(n)) return;
  TShortString label, hint;
  ReadKeyLabelMessage(m, label, hint);
  SetToggleKeyLabelText(n, label.View(), on);
  SetKeyHint(n, hint.View());
}

// Does nothing on a key that is not set, so the label has to come first; a new label puts the mode
// back to 0.
void SetKeyMode(int n, std::int16_t mode) {
  TBtnState* key = Key(n);
  if (!key || !key->set || key->mode == mode) return;
  key->mode = mode;
  key->dirty = true;
}

void SetKeyLabelText(int n, std::string_view text) { SetKeySlot(n, text, {}); }

void SetToggleKeyLabelText(int n, std::string_view text, bool on) {
  SetKeySlot(n, text, {});
  SetToggleState(n, on ? kKeyToggleOn : kKeyToggleOff);
}

void SetKeyLabelState(int n, std::string_view text, int state) {
  SetKeySlot(n, text, {});
  SetToggleState(n, state);
}

void SetKeyHint(int n, std::string_view text) {
  TBtnState* key = Key(n);
  if (!key) return;
  key->hint = TShortString(text);
  PadStringTo(key->hint, kShortStringMax, kMenuKeyHintWidth, ' ');
  key->hintSet = true;
  key->dirty = true;
}

// Unlike SetKeyHint, keeps the text unpadded.
void StoreKeyHint(int n, std::string_view text) {
  TBtnState* key = Key(n);
  if (!key) return;
  key->hint = TShortString(text);
  key->hintSet = true;
  key->dirty = true;
}

void SetKeyHintMessage(int n, std::int16_t m) {
  if (!Key(n)) return;
  TShortString text;
  AssignMessageText(text, kShortStringMax, m);
  SetKeyHint(n, text.View());
}

void SetKeyToMenuTitle(int n, int m) {
  char label[kKeyLabelLength];
  GetKeyLabelText(m, label);
  // The length is passed explicitly, so the buffer needs no closing zero.
  SetKeyLabelText(n, std::string_view(label, kKeyLabelLength));
}

void SetToggleKeyToMenuTitle(int n, int m, int state) {
  char label[kKeyLabelLength];
  GetKeyLabelText(m, label);
  SetKeyLabelState(n, std::string_view(label, kKeyLabelLength), state);
}

void SetMenuNumber(int n) {
  Menu().menuNumber = static_cast<std::int16_t>(n);
  char label[kKeyLabelLength];
  GetKeyLabelText(n, label);
  ShowTitle(std::string_view(label, kKeyLabelLength));
}

std::int16_t GetMenuNumber() { return Menu().menuNumber; }

void ShowMenuTitle(std::int16_t m) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, m);
  ShowTitle(text.View());
}

void GetMenuTitle(TShortString& text) { text = Menu().title; }

void SetKeyMenuCaption(std::string_view text) { Menu().caption = TShortString(text); }

void SetKeyMenuHelpNumber(std::int16_t n) { Menu().helpNumber = n; }

// Modes 1 and 2 enable the first enabledKeyCount keys and leave the rest as they are: with a count
// of 12, keys 13 to 20 keep their state. Any mode other than these and kKeyMenuAllDisabled is
// stored without touching a key.
void SetKeyMenuMode(int mode) {
  TToolsState& menu = Menu();
  menu.enableMode = static_cast<std::int16_t>(mode);
  if (mode == kKeyMenuAllDisabled) {
    for (TBtnState& key : menu.keys) SetEnabled(key, false);
  } else if (mode == 1 || mode == 2) {
    // The stored count may be negative or above the number of keys, so it is limited before it
    // serves as an index bound.
    const int count = std::clamp<int>(menu.enabledKeyCount, 0, kMenuKeys);
    for (int i = 0; i < count; ++i) SetEnabled(menu.keys[static_cast<std::size_t>(i)], true);
  }
}

int GetKeyMenuMode() { return Menu().enableMode; }

void SetEnabledKeyCount(int count) {
  TToolsState& menu = Menu();
  // Clamping keeps the narrowing from wrapping: 40000 is stored as 32767, not as a negative
  // number.
  menu.enabledKeyCount = static_cast<std::int16_t>(std::clamp(count, -32768, 32767));
  for (int i = 0; i < kMenuKeys; ++i) {
    SetEnabled(menu.keys[static_cast<std::size_t>(i)], menu.enableMode != kKeyMenuAllDisabled && i < count);
  }
}

void SetKeyMenuUpdate(int kind) {
  switch (kind) {
    case kKeyMenuUpdatesOff:
      // The keys are really cleared here; switching updates on again does not bring them back, so
      // a caller who needs them saves the menu beforehand.
      ClearKeyMenu();
      Menu().updates = false;
      RefreshKeyMenu();
      break;
    case kKeyMenuUpdatesOn:
      Menu().updates = true;
      RefreshKeyMenu();
      break;
    case kKeyMenuUpdatesResume:
      Menu().updates = true;
      break;
    default:
      break;
  }
}

void SaveKeyMenu(TSavedKeyMenu& saved) {
  const TToolsState& menu = Menu();
  for (int i = 0; i < kMenuKeys; ++i) saved.keys[i] = SavedEntry(menu.keys[static_cast<std::size_t>(i)]);
}

void RestoreKeyMenu(const TSavedKeyMenu& saved, bool refresh) {
  const TToolsState& menu = Menu();
  bool differs = false;
  for (int i = 0; i < kMenuKeys && !differs; ++i) {
    differs = !SameEntry(SavedEntry(menu.keys[static_cast<std::size_t>(i)]), saved.keys[i]);
  }
  // An unchanged menu is left alone, and then refresh has no effect either.
  if (!differs) return;
  ClearKeyMenu();
  for (int i = 0; i < kMenuKeys; ++i) {
    const TSavedKeyEntry& entry = saved.keys[i];
    if (entry.label.len == 0) continue;
    // The order matters: SetKeySlot resets toggle state and mode, so both are put back after it.
    // The hint goes in as saved, without new padding, so that a later comparison with the same
    // saved menu still matches.
    SetKeySlot(i + 1, entry.label.View(), entry.hint.View());
    if (entry.state > kKeyPlain) SetToggleState(i + 1, entry.state);
    SetKeyMode(i + 1, entry.mode);
  }
  if (refresh) RefreshKeyMenu();
}

void RefreshKeyMenu() {
  // Lowered before the port call, so a clearing done during that call leaves the mark raised for
  // the next refresh.
  Menu().repaintPending = false;
  KeyMenuWindowPort().RepaintKeyMenu();
}

// ClearKeyMenu and ClearKey raise the mark; the label, hint and mode setters only make a key
// dirty, so after those alone RefreshKeyMenu must be called directly.
void RefreshKeyMenuIfPending() {
  if (Menu().repaintPending) RefreshKeyMenu();
}

void MarkKeyMenuPainted() {
  for (TBtnState& key : Menu().keys) key.dirty = false;
}

}  // namespace kv
