#pragma once
// The function-key menu: the 20 keys on which every mode offers its choices. Keys 1 to 10 are F1
// to F10, keys 11 to 20 Shift+F1 to Shift+F10 (foundation/function_keys.h); key 20 is by
// convention the back key. A mode clears the menu, labels keys by message number, marks some as
// on/off toggles and asks for input; the key pressed comes back as its function-key code.
//
// This is the menu's state and its programming interface, headless. The shell's tool window only
// draws it: it is asked to repaint through TKeyMenuWindowPort, reads KeyMenuState()
// and calls MarkKeyMenuPainted once it has drawn the dirty keys. The menu's title goes to the
// menu-name label through the status port (TStatusPort).
//
// Key numbers outside 1..20 (macros pass them) are ignored by every operation. Texts are OEM.
#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kMenuKeys = 20;
inline constexpr int kMenuKeyLabelLength = 8;
// A hint set with SetKeyHint is padded with blanks to this width.
inline constexpr int kMenuKeyHintWidth = 60;
// The help number and enabled key count of a fresh menu.
inline constexpr std::int16_t kKeyMenuStartHelpNumber = 274;
inline constexpr std::int16_t kKeyMenuStartEnabledKeys = 15;
// The label of the back key that ShowExitKey puts on key 20.
inline constexpr std::int16_t kExitKeyMessage = Msg(3480);

// The states of a key in SetKeyLabelState, SetToggleKeyToMenuTitle and TSavedKeyMenu: a plain key,
// a toggle that is on or off, and a toggle shown marked (the layer menus' current layer).
inline constexpr int kKeyPlain = 0;
inline constexpr int kKeyToggleOn = 1;
inline constexpr int kKeyToggleOff = 2;
inline constexpr int kKeyToggleMarked = 3;

// The enable modes: 0 every key disabled; 1 and 2 keys 1 to the enabled key count enabled.
inline constexpr int kKeyMenuAllDisabled = 0;

// SetKeyMenuUpdate kinds.
inline constexpr int kKeyMenuUpdatesOff = 0;     // clear the keys, updates off, repaint
inline constexpr int kKeyMenuUpdatesOn = 1;      // updates on, repaint
inline constexpr int kKeyMenuUpdatesResume = 2;  // updates on, no repaint

// The three text colours of a key; the window maps them to its own.
enum class TKeyColour : std::uint8_t { HighlightText, Lime, Red };

// A label: at most 8 characters.
struct TKeyLabel {
  std::uint8_t len = 0;
  char ch[kMenuKeyLabelLength] = {};

  std::string_view View() const { return {ch, len}; }
  void Assign(std::string_view text);  // cut to 8 characters
};

struct TBtnState {
  TKeyLabel label;
  TShortString hint;
  bool hintSet = false;  // the hint is to be shown
  bool set = false;      // the key has a label
  bool enabled = false;
  bool toggle = false;   // an on/off key
  bool on = false;
  bool dirty = false;    // to be repainted
  // The mode the key leads to, when the menu that labelled it knows (SetKeyMode); 0 otherwise. A
  // new label drops it, so it never outlives the menu that set it.
  std::int16_t mode = 0;
  std::array<TKeyColour, 3> colours{TKeyColour::HighlightText, TKeyColour::HighlightText, TKeyColour::HighlightText};
};

struct TToolsState {
  std::array<TBtnState, kMenuKeys> keys{};
  std::int16_t menuNumber = 0;
  TShortString title;    // what the menu-name label shows, at most 8 characters
  TShortString caption;
  std::int16_t helpNumber = kKeyMenuStartHelpNumber;
  std::int16_t enableMode = kKeyMenuAllDisabled;
  std::int16_t enabledKeyCount = kKeyMenuStartEnabledKeys;
  bool repaintPending = false;
  bool updates = true;   // the window repaints only while this is set
};

// The menu as a mode saves it around a sub-mode. Plain data: it lies in mode state records, which
// are dropped without destructors.
struct TSavedKeyEntry {
  TKeyLabel label;      // empty for a key without a label
  TShortString hint;
  std::int16_t state = kKeyPlain;  // kKeyPlain, kKeyToggleOn or kKeyToggleOff
  std::int16_t mode = 0;
};
struct TSavedKeyMenu {
  TSavedKeyEntry keys[kMenuKeys];
};
static_assert(std::is_trivially_copyable_v<TSavedKeyMenu>);

// The menu, for the window and the tests; key n (1..20) by GetKey, nullptr for any other n.
const TToolsState& KeyMenuState();
const TBtnState* GetKey(int n);

// Start-up: updates on, enable mode 0, help number 274, enabled key count 15; the keys stay.
void InitKeyMenu();

// Every key unset and dirty; repaint pending.
void ClearKeyMenu();
// ClearKeyMenu, then ShowExitKey.
void ClearMenuShowExitKey();
// The back label (message 3480) on key 20, and a repaint.
void ShowExitKey();
// If key n is set: unset and dirty, repaint pending.
void ClearKey(int n);

// Message m holds the label in characters 1 to 8 (a shorter text is padded with blanks) and the
// hint from character 10 on. Only when enabled: the label (SetKeyLabelText) and the hint
// (SetKeyHint) go to key n; otherwise the key stays as it is.
void SetKeyLabel(int n, std::int16_t m, bool enabled);
// The same as a toggle (SetToggleKeyLabelText).
void SetToggleKeyLabel(int n, std::int16_t m, bool on, bool enabled);
// The mode that a set key n leads to (0: none known); dirty, so that the window can show whether
// that mode is there. Set after the label: a new label drops it.
void SetKeyMode(int n, std::int16_t mode);

// The label, cut to 8 characters, with an empty hint. A label of nothing but blanks unsets a set
// key and leaves an unset one untouched; any other makes key n a plain key, set and dirty.
void SetKeyLabelText(int n, std::string_view text);
// SetKeyLabelText, then the toggle state on or off.
void SetToggleKeyLabelText(int n, std::string_view text, bool on);
// SetKeyLabelText, then the toggle state (kKeyToggleOn, kKeyToggleOff, kKeyToggleMarked; any
// other state leaves a plain key).
void SetKeyLabelState(int n, std::string_view text, int state);
// The text padded with blanks to 60 characters; dirty.
void SetKeyHint(int n, std::string_view text);
// The hint as it stands, without padding (the list menus keep their hints whole); dirty.
void StoreKeyHint(int n, std::string_view text);
// SetKeyHint with the text of message m.
void SetKeyHintMessage(int n, std::int16_t m);
// The label of menu m (GetKeyLabelText) on key n, plain or in a toggle state.
void SetKeyToMenuTitle(int n, int m);
void SetToggleKeyToMenuTitle(int n, int m, int state);

// The menu number; the menu-name label shows menu n's title (GetKeyLabelText).
void SetMenuNumber(int n);
std::int16_t GetMenuNumber();
// The first 8 characters of message m in the menu-name label; the menu number stays.
void ShowMenuTitle(std::int16_t m);
// The title shown, at most 8 characters, without trailing blanks.
void GetMenuTitle(TShortString& text);
void SetKeyMenuCaption(std::string_view text);
void SetKeyMenuHelpNumber(std::int16_t n);

// Mode 0 disables every enabled key; modes 1 and 2 enable the disabled keys among 1 to the enabled
// key count. Any change marks the key dirty.
void SetKeyMenuMode(int mode);
int GetKeyMenuMode();
// In mode 0 every key disabled; otherwise keys 1 to count enabled and the rest disabled.
void SetEnabledKeyCount(int count);

// kKeyMenuUpdatesOff, kKeyMenuUpdatesOn or kKeyMenuUpdatesResume; any other kind does nothing.
// The main window's menu commands bracket the key sequences they post with kinds 0 and 2.
void SetKeyMenuUpdate(int kind);

void SaveKeyMenu(TSavedKeyMenu& saved);
// Puts the saved menu back when it differs from the current one (label, hint or state of any key):
// ClearKeyMenu, then every saved key with a label; with refresh, a repaint. A menu equal to the
// saved one is left alone, so nothing is repainted.
void RestoreKeyMenu(const TSavedKeyMenu& saved, bool refresh);

// Repaints the menu window; no repaint is pending afterwards.
void RefreshKeyMenu();
void RefreshKeyMenuIfPending();
// For the window, once it has drawn: no key is dirty.
void MarkKeyMenuPainted();

}  // namespace kv
