#pragma once
// The function-key menu window's side of the menu: the foundation keeps the 20 keys, their labels,
// toggles and pictogram flags (foundation/modes/key_menu.h); this state turns the keys that changed
// into buttons of the tool window, places them in the window's two layouts and tells which key a
// click or a pointer move stands for. It is the window's TKeyMenuWindowPort: the foundation asks it
// to repaint whenever a mode has relabelled the menu.
//
// Buttons exist only for labelled keys. A key that changed is remembered here until a button could
// be made for it, so that keys labelled before the window exists show once it does. Texts are OEM.
#include <array>
#include <string>
#include <string_view>

#include "foundation/modes/key_menu.h"
#include "foundation/ports/shell.h"
#include "shell/tool_windows/tool_bar_state.h"

namespace kv {

// The numbers the layouts are built from: the row height of a key in the vertical strip, the row
// height of the horizontal strip, the width of every key, the width of the key-name column ("MM"
// plus 4 in the window's font) and the height of the menu-name label above the vertical keys.
struct TKeyMenuMetrics {
  int rowHeight = 0;
  int stripHeight = 24;
  int keyWidth = 0;
  int prefixWidth = 0;
  int labelHeight = 0;
};

struct TKeyMenuLayouts {
  TLayoutTable vertical;    // controls[n - 1] is key n
  TLayoutTable horizontal;
  TLayoutRect title;        // the menu-name label, shown in the vertical strip only
};
TKeyMenuLayouts BuildKeyMenuLayouts(const TKeyMenuMetrics& metrics);

// The name in a key's key-name column: F1..F9, F0, S1..S9, S0; empty outside 1..20.
std::string KeyMenuPrefix(int n);

// A keystroke as the event gate takes it (platform virtual key and shift set).
struct TKeyMenuStroke {
  int virtualKey = 0;
  unsigned shiftSet = 0;
  friend bool operator==(const TKeyMenuStroke&, const TKeyMenuStroke&) = default;
};
// The key that a click on key n stands for: F1 + (n-1), keys 11 to 20 with Shift; {0, 0} outside 1..20.
TKeyMenuStroke KeyMenuClickStroke(int n);
// A right-button release on any key: Shift+F10, the key that leaves a command.
TKeyMenuStroke KeyMenuBackStroke();

// A screen rectangle in pixels.
struct TScreenArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};
struct TScreenPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TScreenPoint&, const TScreenPoint&) = default;
};
// Where the pictogram popup goes for a key whose top-right corner is at (x, y): beside the key, or
// on the other side of the key column when it would leave the screen on the right, and above the
// point when it would leave it at the bottom.
TScreenPoint PlacePictogram(int x, int y, int popupWidth, int popupHeight, int keyWidth, const TScreenArea& screen);

// What a key's button shows.
struct TKeyButtonLook {
  std::string caption;  // OEM
  std::string prefix;
  std::string hint;     // OEM, without the padding; empty: no tool tip
  bool toggle = false;
  bool down = false;
  TKeyColour captionHighlight = TKeyColour::HighlightText;
  TKeyColour prefixColour = TKeyColour::HighlightText;
  TKeyColour prefixHighlight = TKeyColour::HighlightText;
  int splitRange = 0;
  // The key leads to a mode that is not registered: its label is shown dimmed. Pressed, it still
  // reaches the engine, which reports the mode unknown.
  bool dimmed = false;
};
TKeyButtonLook KeyButtonLook(const TBtnState& key, int n, int splitRange);

// The window as the state drives it; key buttons are known by their key number.
class TKeyMenuView : public TToolWindowView {
 public:
  virtual bool HasKeyButton(int n) = 0;
  virtual void CreateKeyButton(int n) = 0;
  virtual void FreeKeyButton(int n) = 0;
  virtual void ConfigureKeyButton(int n, const TKeyButtonLook& look) = 0;
  virtual void SetKeyButtonBounds(int n, const TLayoutRect& bounds) = 0;
  virtual void SetMenuTitle(std::string_view oem) = 0;
  // shown false: the horizontal strip has no room for the label.
  virtual void PlaceMenuTitle(bool shown, const TLayoutRect& bounds) = 0;
  // The picture of that name beside screen point (x, y), the popup made when there is none.
  virtual void ShowPictogram(std::string_view oemName, int x, int y) = 0;
  virtual void HidePictogram() = 0;
  virtual void FreePictogram() = 0;
};

class TKeyMenuWindowState final : public TCustomToolBarState, public TKeyMenuWindowPort {
 public:
  explicit TKeyMenuWindowState(const TKeyMenuMetrics& metrics);

  // The state drives key buttons only through a key-menu view; any other window gets none.
  void SetToolWindow(TToolWindowView* window) override {
    view_ = dynamic_cast<TKeyMenuView*>(window);
    TCustomToolBarState::SetToolWindow(window);
  }
  const TKeyMenuMetrics& Metrics() const { return metrics_; }
  const TKeyMenuLayouts& Layouts() const { return layouts_; }

  // The foundation's repaint: nothing while the menu's updates are switched off (the keys stay
  // dirty there until a later repaint), else ApplyKeys.
  void RepaintKeyMenu() override;
  // Brings the buttons in line with the keys that changed and arranges them.
  void ApplyKeys();
  // A key changed and has not yet been shown.
  bool Pending(int n) const;

  // A changed title is stored and shown.
  void SetTitle(std::string_view oem);
  const std::string& Title() const { return title_; }

  // The pointer moved over key n's button, whose top-right corner is at screen point (x, y): the
  // key's pictogram, or none.
  void PointerOverKey(int n, int x, int y);

 protected:
  void ArrangeVertical() override { Arrange(layouts_.vertical, true); }
  void ArrangeHorizontal() override { Arrange(layouts_.horizontal, false); }
  TClientSize GetVerticalSize() const override {
    return {layouts_.vertical.client.width, layouts_.vertical.client.height};
  }
  TClientSize GetHorizontalSize() const override {
    return {layouts_.horizontal.client.width, layouts_.horizontal.client.height};
  }

 private:
  void Arrange(const TLayoutTable& table, bool vertical);

  TKeyMenuMetrics metrics_;
  TKeyMenuLayouts layouts_;
  TKeyMenuView* view_ = nullptr;
  std::array<bool, kMenuKeys> pending_{};
  std::string title_;
};

}  // namespace kv
