/*
 * Works out where the menu's 20 keys sit, what their buttons show and which keystroke a click
 * stands for, then keeps the window's buttons in step with the foundation's key state. A repaint
 * enters at RepaintKeyMenu and goes on to ApplyKeys, which copies the foundation's dirty flags
 * into pending_, has them marked as painted, and then makes, frees or reconfigures the pending
 * buttons. An arrangement follows, using the two layout tables computed once in the constructor.
 * Key numbers start at 1, while arrays and tables start at 0.
 */
#include "shell/tool_windows/key_menu_window_state.h"

#include "engine/core/mode_dispatcher.h"
#include "platform/desktop/event_source.h"

namespace kv {

namespace {

// Needs n of at least 1: for 0 the cast would turn -1 into a huge index, so callers loop from 1 or
// ask IsMenuKey first.
std::size_t KeySlot(int n) { return static_cast<std::size_t>(n - 1); }

bool IsMenuKey(int n) { return n >= 1 && n <= kMenuKeys; }

// The tool tip drops the blanks the foundation pads hints with, and any control characters.
std::string TrimHint(std::string_view hint) {
  // The cast to unsigned matters where char is signed: OEM letters above 127 would compare as
  // negative and be cut off like blanks.
  std::size_t end = hint.size();
  while (end > 0 && static_cast<unsigned char>(hint[end - 1]) < 33) --end;
  return std::string(hint.substr(0, end));
}

}  // namespace

TKeyMenuLayouts BuildKeyMenuLayouts(const TKeyMenuMetrics& m) {
  TKeyMenuLayouts layouts;
  const int keysTop = m.labelHeight + 2;
  layouts.vertical.client = {0, 0, m.keyWidth, keysTop + kMenuKeys * m.rowHeight};
  layouts.horizontal.client = {0, 0, 10 * m.keyWidth, 2 * m.stripHeight};
  for (int n = 1; n <= kMenuKeys; ++n) {
    layouts.vertical.controls.push_back({0, keysTop + (n - 1) * m.rowHeight, m.keyWidth, m.rowHeight});
    const int column = n <= 10 ? n - 1 : n - 11;
    const int row = n <= 10 ? 0 : 1;
    layouts.horizontal.controls.push_back({column * m.keyWidth, row * m.stripHeight, m.keyWidth, m.stripHeight});
  }
  layouts.title = {0, 0, m.keyWidth, m.labelHeight};
  return layouts;
}

std::string KeyMenuPrefix(int n) {
  if (!IsMenuKey(n)) return {};
  const char letter = n <= 10 ? 'F' : 'S';
  // Gives 1 to 10 within each group of ten; the second % 10 below turns 10 into the character 0,
  // so key 10 reads F0 and key 20 reads S0.
  const int digit = (n - 1) % 10 + 1;
  return {letter, static_cast<char>('0' + digit % 10)};
}

TKeyMenuStroke KeyMenuClickStroke(int n) {
  if (!IsMenuKey(n)) return {};
  if (n <= 10) return {platform::kVkF1 + (n - 1), 0};
  return {platform::kVkF1 + (n - 11), platform::kShiftSetShift};
}

TKeyMenuStroke KeyMenuBackStroke() { return KeyMenuClickStroke(kMenuKeys); }

TScreenPoint PlacePictogram(int x, int y, int popupWidth, int popupHeight, int keyWidth, const TScreenArea& screen) {
  constexpr int kGap = 5;
  TScreenPoint at{x + kGap, y};
  // With a screen 1000 wide, a popup of 104 and a key of 96, x = 900 would start the popup at 905,
  // past the limit of 896, so it moves to 900 - 104 - 96 - 5 = 695. An exact fit stays on the
  // right.
  if (screen.left + screen.width - popupWidth < x + kGap) at.x = x - popupWidth - keyWidth - kGap;
  if (screen.top + screen.height - popupHeight < y) at.y = y - popupHeight;
  return at;
}

TKeyButtonLook KeyButtonLook(const TBtnState& key, int n, int splitRange) {
  TKeyButtonLook look;
  look.caption = std::string(key.label.View());
  look.prefix = KeyMenuPrefix(n);
  look.hint = TrimHint(key.hint.View());
  look.toggle = key.toggle;
  look.down = key.on;
  look.captionHighlight = key.colours[0];
  look.prefixColour = key.colours[1];
  look.prefixHighlight = key.colours[2];
  look.splitRange = splitRange;
  look.dimmed = key.mode != 0 && !IsModeAvailable(key.mode);
  return look;
}

TKeyMenuWindowState::TKeyMenuWindowState(const TKeyMenuMetrics& metrics)
    : metrics_(metrics), layouts_(BuildKeyMenuLayouts(metrics)) {}

void TKeyMenuWindowState::RepaintKeyMenu() {
  if (!KeyMenuState().updates) return;
  ApplyKeys();
}

void TKeyMenuWindowState::ApplyKeys() {
  if (view_) view_->FreePictogram();
  const TToolsState& menu = KeyMenuState();
  // Merged with "or", so a key still waiting from an earlier pass is not forgotten, and done
  // before MarkKeyMenuPainted, after which the foundation no longer reports these keys as dirty.
  for (std::size_t i = 0; i < menu.keys.size(); ++i) pending_[i] = pending_[i] || menu.keys[i].dirty;
  MarkKeyMenuPainted();
  if (!view_) return;
  for (int n = 1; n <= kMenuKeys; ++n) {
    if (!pending_[KeySlot(n)]) continue;
    const TBtnState& key = menu.keys[KeySlot(n)];
    if (!view_->HasKeyButton(n)) {
      // Nothing to take away: left pending, as it was never shown.
      if (!key.set) continue;
      view_->CreateKeyButton(n);
    } else if (!key.set) {
      view_->FreeKeyButton(n);
      pending_[KeySlot(n)] = false;
      continue;
    }
    view_->ConfigureKeyButton(n, KeyButtonLook(key, n, metrics_.prefixWidth));
    pending_[KeySlot(n)] = false;
  }
  ArrangeControls();
}

bool TKeyMenuWindowState::Pending(int n) const { return IsMenuKey(n) && pending_[KeySlot(n)]; }

void TKeyMenuWindowState::SetTitle(std::string_view oem) {
  if (oem == title_) return;
  title_ = std::string(oem);
  if (view_) view_->SetMenuTitle(title_);
}

void TKeyMenuWindowState::PointerOverKey(int n, int x, int y) {
  if (!view_) return;
  const TBtnState* key = GetKey(n);
  // GetKey's result is tested for null before use. The label goes on untrimmed, trailing blanks
  // included.
  if (key && key->set && key->enabled) {
    view_->ShowPictogram(key->label.View(), x, y);
  } else {
    view_->HidePictogram();
  }
}

void TKeyMenuWindowState::Arrange(const TLayoutTable& table, bool vertical) {
  // A plain window bound through the base has no key buttons to place.
  if (!view_ || ToolWindow() != view_) return;
  view_->SetClientSize(table.client.width, table.client.height);
  view_->PlaceMenuTitle(vertical, layouts_.title);
  for (int n = 1; n <= kMenuKeys; ++n) {
    if (view_->HasKeyButton(n)) view_->SetKeyButtonBounds(n, table.controls[KeySlot(n)]);
  }
}

}  // namespace kv
