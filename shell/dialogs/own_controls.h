#pragma once
// The rules of the program's own controls, kept apart from their Qt widgets (own_controls_qt.h):
// the spin edit's value and keys, the repeat of a held spin button, the character filter of
// TEdit_Field and which control a recognised text may change.
//
// Texts are UTF-16 as the widgets hold them; a "character" is one UTF-16 unit, codes as Windows
// gives them to a key press (8 Backspace, 13 Enter).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// ---- TButtonEdit --------------------------------------------------------------------------------

enum class TButtonFormat { bfNone, bfSpin, bfLink };

struct TSpinRange {
  int minValue = 0;
  int maxValue = 0;
  int increment = 1;
};

// The text as an integer ("+12", "-3", blanks around allowed); minValue when it is none.
int SpinValueOfText(std::u16string_view text, const TSpinRange& range);
// minValue == maxValue clamps nothing.
int ClampSpinValue(long long value, const TSpinRange& range);
// What the text becomes when the field is entered or left: its value, clamped.
std::u16string SpinTextOnFocusChange(std::u16string_view text, const TSpinRange& range);
// The text after the up (+increment) or down (-increment) button.
std::u16string SpinStepText(std::u16string_view text, const TSpinRange& range, bool up);

// A character typed into a spin edit: digits, "+", "-", the decimal separator and control
// characters other than Enter; with the editor disabled no printable character, no Backspace and no
// "." either. A refused character beeps.
bool SpinEditAcceptsChar(char16_t code, bool editorEnabled, char16_t decimalSeparator);

// ---- The repeat of a held spin button -------------------------------------------------------------

inline constexpr int kRepeatFirstDelayMs = 400;
inline constexpr int kRepeatNextDelayMs = 100;

// The timer a held button repeats by; the widget gives a QTimer, tests a fake.
class TRepeatTimer {
 public:
  virtual ~TRepeatTimer() = default;
  // (Re)starts with the interval.
  virtual void StartRepeat(int intervalMs) = 0;
  virtual void StopRepeat() = 0;
};

// A held button clicks first after 400 ms, then every 100 ms while it is still held (pressed and
// holding the pointer); the release gives the button's own click, which is not counted here.
class TButtonRepeat {
 public:
  TButtonRepeat(TRepeatTimer& timer, std::function<void()> click) : timer_(timer), click_(std::move(click)) {}
  void Press();
  // A tick of the timer; `stillHeld` as the widget sees it.
  void Tick(bool stillHeld);
  void Release();
  bool Running() const { return running_; }

 private:
  TRepeatTimer& timer_;
  std::function<void()> click_;
  bool running_ = false;
};

// ---- TSpinButton's layout ------------------------------------------------------------------------

struct TSpinRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TSpinRect&) const = default;
};
struct TSpinButtonLayout {
  int width = 0;  // at least 15
  TSpinRect up;
  TSpinRect down;
};
// The up button takes the top half of the height (truncated); the down button starts one pixel
// above the up button's bottom and reaches the bottom.
TSpinButtonLayout LayOutSpinButton(int width, int height);

// ---- TEdit_Field ----------------------------------------------------------------------------------

inline constexpr char16_t kEditFieldDefaultChars[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

enum class TEditFieldKeyAction { pass, drop, nextControl };
struct TEditFieldKey {
  TEditFieldKeyAction action = TEditFieldKeyAction::pass;
  char16_t code = 0;  // passed on: the character, "," made "."
};
// A typed character: "," becomes "."; a code above 28 that is not allowed is dropped silently;
// Enter moves to the next control and types nothing; everything else passes.
TEditFieldKey FilterEditFieldKey(char16_t code, std::u16string_view charAllowed);

// The text a TEdit_Field keeps when a text is put into it with the check flag set: the new text
// with each "," made "."; the previous text when a character above 28 is not allowed.
std::u16string EditFieldCheckedText(std::u16string_view text, std::u16string_view previous,
                                    std::u16string_view charAllowed);

// ---- Recognised text by control class ---------------------------------------------------------------

// The classes the form tells apart, tested in this order.
enum class TRecognizedControlClass { edit, editField, otherEdit, grid, other };

struct TRecognizedControl {
  TRecognizedControlClass kind = TRecognizedControlClass::other;
  bool readOnly = false;
  // The control's text; for a grid the current cell's.
  std::u16string text;
  // TEdit_Field only.
  std::u16string charAllowed;
};

// The text the active control gets when Enter ends a recognised text, or nullopt when it keeps
// its own. A read-only control of any class keeps its text.
std::optional<std::u16string> RecognizedTextFor(const TRecognizedControl& control, std::u16string_view collected);

}  // namespace kv
