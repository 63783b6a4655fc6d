#pragma once
// The screen buttons: the items of the macro dialog box and of the four-pane view layout, drawn
// with bars and texts of the display.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"

namespace kv {

inline constexpr int kButtonLabelMax = 3;
inline constexpr int kButtonTextMax = 16;

// Flag bits.
inline constexpr std::uint16_t kButtonMarkMask = 3;  // 1 a "*" mark, 3 a "$" mark, 2 none
inline constexpr std::uint16_t kButtonErase = 32;
inline constexpr std::uint16_t kButtonDisabled = 64;
inline constexpr std::uint16_t kButtonInvalidate = 128;

// The arrow glyphs of the OEM code page: a text of one of them draws an arrow.
inline constexpr char kArrowUpChar = 24;
inline constexpr char kArrowLeftChar = 27;
enum TArrowDirection : int { kArrowUp = 0, kArrowDown = 1, kArrowRight = 2, kArrowLeft = 3 };

struct TScreenButton {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // inclusive pixels
  TShortString hotkeyLabel;
  TShortString text;
  TShortString help;
  std::int16_t bevel = 0;
  std::uint8_t pressed = 0;
  std::uint16_t flags = 0;
  std::uint8_t highlighted = 0;
  std::int16_t code = 0;  // the item code
};

// The colours of one button state.
struct TButtonColours {
  int face = 7;
  int light = 15;
  int dark = 8;
  int text = 0;
  int textBackground = 7;
};

// The look of the buttons, which the screen layout sets.
enum TButtonColourGroup : int {
  kButtonsPressedHighlighted,
  kButtonsPressedStar,
  kButtonsPressedUnmarked,
  kButtonsPressed,
  kButtonsHighlighted,
  kButtonsNormal,
  kButtonColourGroups
};
struct TScreenButtonStyle {
  bool flat = false;
  int labelWidth = 0;   // characters; the hotkey labels are shown beyond 10
  int background = 0;   // what an erased button is filled with (black when flat)
  int dots = 8;         // the pattern over a disabled button
  TButtonColours groups[kButtonColourGroups];
  TButtonColours flatNormal;
  TButtonColours flatHighlighted = {15, 15, 8, 0, 15};
};
TScreenButtonStyle& ScreenButtonStyle();

void InitScreenButton(TScreenButton& button, int x, int y, std::string_view hotkeyLabel, std::int16_t code, int bevel,
                      int height, int width);
// Shortens the text until 0.4 of its width in screen characters, plus 4 pixels, fits the button; a
// button too narrow for any keeps none.
void SetScreenButtonText(TScreenButton& button, std::string_view text, std::string_view help);
void DrawScreenButton(TScreenButton& button);
// A filled triangle pointing `direction`, centred in the box x, y, width, height, a fifth smaller
// than its smaller side.
void DrawArrow(int x, int y, int width, int colour, int direction, int height);

}  // namespace kv
