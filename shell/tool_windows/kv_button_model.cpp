#include "shell/tool_windows/kv_button_model.h"

#include <algorithm>
#include <limits>

namespace kv {
namespace {

int HeldToInt16(int value) {
  return std::clamp(value, int{std::numeric_limits<std::int16_t>::min()}, int{std::numeric_limits<std::int16_t>::max()});
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

template <typename T>
void TKVButtonModel::Change(T& field, const T& value) {
  if (field == value) return;
  field = value;
  view_.RepaintButton();
}

void TKVButtonModel::SetCaption(std::u16string_view caption) { Change(caption_, std::u16string(caption)); }

void TKVButtonModel::SetPrefix(std::u16string_view prefix) {
  std::size_t length = 0;
  for (std::size_t chars = 0; chars < kKVPrefixLength && length < prefix.size(); ++chars) {
    length += IsHighSurrogate(prefix[length]) && length + 1 < prefix.size() ? 2 : 1;
  }
  Change(prefix_, std::u16string(prefix.substr(0, length)));
}

void TKVButtonModel::SetSplitRange(int range) {
  range = HeldToInt16(range);
  if (range == splitRange_) return;
  splitRange_ = range;
  // Without a prefix there is no column whose edge could move.
  if (!prefix_.empty()) view_.RepaintButton();
}

void TKVButtonModel::SetButtonStyle(TKVButtonStyle style) {
  if (style == style_) return;
  style_ = style;
  // A normal button cannot stay down: it would have no way back up.
  down_ = false;
  sunken_ = false;
  view_.RepaintButton();
}

void TKVButtonModel::SetDown(bool down) {
  const bool changed = down != down_ || down != sunken_;
  down_ = down;
  sunken_ = down;
  if (changed) view_.RepaintButton();
  // Sent also when the button was down already, so that a group never ends with two down.
  if (down && group_ > 0) view_.ReleaseGroup(group_);
}

void TKVButtonModel::SetDimmed(bool dimmed) { Change(dimmed_, dimmed); }

void TKVButtonModel::SetGroupIndex(int group) { group_ = HeldToInt16(group); }

void TKVButtonModel::SetColor(const TKVColor& color) { Change(color_, color); }
void TKVButtonModel::SetColorCaption(const TKVColor& color) { Change(colorCaption_, color); }
void TKVButtonModel::SetColorPrefix(const TKVColor& color) { Change(colorPrefix_, color); }
void TKVButtonModel::SetColorPrefixHighlight(const TKVColor& color) { Change(colorPrefixHighlight_, color); }

void TKVButtonModel::SetColorToggle(const TKVColor& color) {
  if (style_ == TKVButtonStyle::toggle) Change(colorToggle_, color);
}

void TKVButtonModel::SetColorCaptionHighlight(const TKVColor& color) {
  if (style_ == TKVButtonStyle::toggle) Change(colorCaptionHighlight_, color);
}

void TKVButtonModel::LeftPressed() { Change(sunken_, true); }

void TKVButtonModel::LeftReleased(bool inside) {
  // Dragged off before the release: the press is taken back, as with any push button, so a toggle
  // never changes its state without the click its window acts on.
  if (!inside) {
    Change(sunken_, down_);
    return;
  }
  if (style_ == TKVButtonStyle::toggle) {
    // The one button of a group that is down stays down: a group always shows its choice.
    SetDown(group_ > 0 && down_ ? true : !down_);
  } else {
    Change(sunken_, false);
  }
  view_.ButtonClicked();
}

void TKVButtonModel::GroupPressed(int group, const TKVButtonModel& sender) {
  if (&sender == this || group_ <= 0 || group != group_ || !down_) return;
  SetDown(false);
}

}  // namespace kv
