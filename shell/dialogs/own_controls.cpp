/*
 * Turns text, keys and sizes into results without touching a widget. The spin functions read the
 * text as a number, with unreadable text counting as minValue, then step or clamp it and write it
 * out again, so their result is a number whatever was typed. TButtonRepeat is the one part that
 * keeps state between calls: Press starts the long delay, Tick goes on with the short one and
 * Release ends both. The edit field functions share one test of allowed characters, for typed keys
 * and whole texts alike.
 */
#include "shell/dialogs/own_controls.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace kv {

namespace {

bool ControlsIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string ControlsNumberText(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

bool ControlsAllowed(char16_t c, std::u16string_view charAllowed) {
  return c <= 28 || charAllowed.find(c) != std::u16string_view::npos;
}

}  // namespace

int SpinValueOfText(std::u16string_view text, const TSpinRange& range) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return range.minValue;
  long long value = 0;
  for (char16_t c : text) {
    if (!ControlsIsDigit(c)) return range.minValue;
    value = value * 10 + (c - u'0');
    // A number beyond an int is no integer, as the conversion refuses it.
    if (value > static_cast<long long>(INT_MAX) + 1) return range.minValue;
  }
  // The loop lets 2147483648 through so that "-2147483648" can be read; without the minus it is
  // refused below.
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return range.minValue;
  return static_cast<int>(value);
}

int ClampSpinValue(long long value, const TSpinRange& range) {
  if (range.minValue != range.maxValue) {
    // std::clamp needs its bounds in order, so a range given the wrong way round is sorted first.
    value = std::clamp<long long>(value, std::min(range.minValue, range.maxValue), std::max(range.minValue, range.maxValue));
  }
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::u16string SpinTextOnFocusChange(std::u16string_view text, const TSpinRange& range) {
  return ControlsNumberText(ClampSpinValue(SpinValueOfText(text, range), range));
}

std::u16string SpinStepText(std::u16string_view text, const TSpinRange& range, bool up) {
  // Held as long long so a step beyond the int range is clamped instead of overflowing. In 0..10
  // with increment 5, "9" gives 14 and so "10".
  const long long value = SpinValueOfText(text, range);
  return ControlsNumberText(ClampSpinValue(up ? value + range.increment : value - range.increment, range));
}

bool SpinEditAcceptsChar(char16_t code, bool editorEnabled, char16_t decimalSeparator) {
  constexpr char16_t kBackspace = 8;
  constexpr char16_t kEnter = 13;
  if (!editorEnabled && (code >= 32 || code == kBackspace || code == u'.')) return false;
  if (ControlsIsDigit(code) || code == u'+' || code == u'-' || code == decimalSeparator) return true;
  return code < 32 && code != kEnter;
}

void TButtonRepeat::Press() {
  running_ = true;
  timer_.StartRepeat(kRepeatFirstDelayMs);
}

void TButtonRepeat::Tick(bool stillHeld) {
  if (!running_) return;
  // Set before the click, so a Release during the click still stops the timer. It is also set when
  // the button is not held, so clicks resume once the pointer returns.
  timer_.StartRepeat(kRepeatNextDelayMs);
  if (!stillHeld || !click_) return;
  try {
    click_();
  } catch (const std::exception&) {
    // A failing click must not keep firing every 100 ms; the press itself goes on.
    Release();
  }
}

void TButtonRepeat::Release() {
  running_ = false;
  timer_.StopRepeat();
}

// A height of 25 gives an up button of 12 and a down button from 11 with height 14.
TSpinButtonLayout LayOutSpinButton(int width, int height) {
  TSpinButtonLayout layout;
  layout.width = std::max(width, 15);
  height = std::max(height, 0);
  const int half = height / 2;
  layout.up = {0, 0, layout.width, half};
  const int downTop = std::max(half - 1, 0);
  layout.down = {0, downTop, layout.width, height - downTop};
  return layout;
}

TEditFieldKey FilterEditFieldKey(char16_t code, std::u16string_view charAllowed) {
  constexpr char16_t kEnter = 13;
  if (code == kEnter) return {TEditFieldKeyAction::nextControl, 0};
  // Changed before the test, so a comma passes only where "." is allowed.
  if (code == u',') code = u'.';
  if (!ControlsAllowed(code, charAllowed)) return {TEditFieldKeyAction::drop, 0};
  return {TEditFieldKeyAction::pass, code};
}

std::u16string EditFieldCheckedText(std::u16string_view text, std::u16string_view previous,
                                    std::u16string_view charAllowed) {
  std::u16string checked(text);
  std::replace(checked.begin(), checked.end(), u',', u'.');
  for (char16_t c : checked) {
    // One refused character rejects the whole text.
    if (!ControlsAllowed(c, charAllowed)) return std::u16string(previous);
  }
  return checked;
}

std::optional<std::u16string> RecognizedTextFor(const TRecognizedControl& control, std::u16string_view collected) {
  if (control.kind == TRecognizedControlClass::other || control.readOnly) return std::nullopt;
  if (control.kind == TRecognizedControlClass::editField) {
    return EditFieldCheckedText(collected, control.text, control.charAllowed);
  }
  return std::u16string(collected);
}

}  // namespace kv
