/*
 * Sets up and paints push buttons through the screen draw port, with colours and look taken from
 * one style kept in the context. InitScreenButton has to come first, because SetScreenButtonText
 * cuts the text against the rectangle it stores. DrawScreenButton then lets the flags choose
 * between erasing, invalidating and drawing, and the style between the flat and the bevelled look.
 * Both looks cut the text once more in whole characters, so what is painted can be shorter than
 * what the button stores.
 */
#include "engine/input/screen_button.h"

#include <algorithm>
#include <climits>

#include "engine/ports/display.h"
#include "foundation/core/context.h"

namespace kv {
namespace {

// The rectangle is kept in 16 bits: a corner past the range stays at its edge rather than wrapping.
std::int16_t ButtonCoordinate(long v) {
  return static_cast<std::int16_t>(std::clamp<long>(v, SHRT_MIN, SHRT_MAX));
}

// The order of the tests decides: pressed with highlighted wins over any mark. A pressed button
// with mark 2 takes the unmarked group, but once highlighted it takes the pressed-highlighted one;
// mark 0 or 3 falls to the plain pressed group.
const TButtonColours& BevelColours(const TScreenButton& b, const TScreenButtonStyle& style) {
  const int mark = b.flags & kButtonMarkMask;
  TButtonColourGroup group = kButtonsNormal;
  if (b.pressed && b.highlighted) {
    group = kButtonsPressedHighlighted;
  } else if (b.pressed && mark == 1) {
    group = kButtonsPressedStar;
  } else if (b.pressed && mark == 2) {
    group = kButtonsPressedUnmarked;
  } else if (b.pressed) {
    group = kButtonsPressed;
  } else if (b.highlighted) {
    group = kButtonsHighlighted;
  }
  return style.groups[group];
}

// The characters that fit between x and right: a text wider than its button would otherwise run
// over its neighbours, which paint over it in turn, and a narrow button would show no letter at all.
std::string_view FittingText(std::string_view text, int x, int right, int charWidth) {
  // Both ends are inclusive, hence the + 1: x 13, right 109 and 8-pixel characters give 97 / 8 =
  // 12. A right end left of x gives no positive room, which the clamp turns into an empty text.
  const int room = charWidth > 0 ? (right - x + 1) / charWidth : 0;
  return text.substr(0, static_cast<std::size_t>(std::clamp<int>(room, 0, static_cast<int>(text.size()))));
}

void DrawFlatButton(const TScreenButton& b, const TScreenButtonStyle& style) {
  TScreenDrawPort& draw = ScreenDrawPort();
  const TButtonColours& c = b.highlighted ? style.flatHighlighted : style.flatNormal;
  const int cw = draw.ScreenCharWidth();
  draw.FillScreenBar(b.x1, b.y1, b.x2, b.y2, c.face);
  const int x = b.x1 + b.bevel + 2, y = b.y1 + b.bevel;
  const bool labelShown = style.labelWidth > 10;
  const int right = b.x2 - b.bevel;
  if (labelShown) draw.DrawScreenText(x, y, FittingText(b.hotkeyLabel.View(), x, right, cw), c.text, c.textBackground);
  // The label owns three character cells, as many as kButtonLabelMax allows, and the text starts
  // after them.
  const int textX = labelShown ? x + 3 * cw : x;
  draw.DrawScreenText(textX, y, FittingText(b.text.View(), textX, right, cw), c.text, c.textBackground);
  const int mark = b.flags & kButtonMarkMask;
  if (b.pressed && (mark == 1 || mark == 3)) {
    // Drawn last, so the mark lands on the third label cell, or on the first letter of the text
    // when no label is shown.
    draw.DrawScreenText(labelShown ? x + 2 * cw : x, y, mark == 1 ? "*" : "$", c.text, c.textBackground);
  }
}

void DrawBevelledButton(const TScreenButton& b, const TScreenButtonStyle& style) {
  TScreenDrawPort& draw = ScreenDrawPort();
  const TButtonColours& c = BevelColours(b, style);
  draw.FillScreenBar(b.x1, b.y1, b.x2, b.y2, c.face);
  for (int i = 0; i < b.bevel; ++i) {
    // Each turn draws one ring a pixel further in. The light left and bottom edges come after the
    // dark ones and so take the corners they share with them; only the top right corner stays
    // dark.
    draw.FillScreenBar(b.x2 - i, b.y1 + i, b.x2 - i, b.y2 - i, c.dark);
    draw.FillScreenBar(b.x1 + i, b.y1 + i, b.x2 - i, b.y1 + i, c.dark);
    draw.FillScreenBar(b.x1 + i, b.y1 + i, b.x1 + i, b.y2 - i, c.light);
    draw.FillScreenBar(b.x1 + i, b.y2 - i, b.x2 - i, b.y2 - i, c.light);
  }
  const int fx1 = b.x1 + b.bevel, fy1 = b.y1 + b.bevel, fx2 = b.x2 - b.bevel, fy2 = b.y2 - b.bevel;
  const char first = b.text.Length() == 1 ? b.text.At(1) : 0;
  // Only a text of exactly one character can become an arrow. Its distance from kArrowUpChar is
  // the direction, so 25 gives 1, down; the glyph range and TArrowDirection must keep the same
  // order.
  if (first >= kArrowUpChar && first <= kArrowLeftChar) {
    DrawArrow(fx1, fy1, fx2 - fx1 + 1, c.text, first - kArrowUpChar, fy2 - fy1 + 1);
  } else {
    const int cw = draw.ScreenCharWidth();
    const std::string_view shown = FittingText(b.text.View(), fx1, fx2, cw);
    const int width = static_cast<int>(shown.size()) * cw;
    // Centred on the whole button, not on the face: pixels 0 to 39 and two 8-pixel characters give
    // (40 - 16) / 2 = 12.
    draw.DrawScreenText(b.x1 + (b.x2 - b.x1 + 1 - width) / 2, fy1, shown, c.text, c.textBackground);
  }
  if (!(b.flags & kButtonDisabled)) return;
  // Runs after the text or arrow so that the pattern lies over it, and stays inside the bevel.
  for (int y = fy1; y <= fy2; ++y) {
    for (int x = fx1; x <= fx2; ++x) {
      // A checkerboard plus every ninth column and row. It follows screen coordinates, not the
      // button's corner.
      if (x % 2 == y % 2 || x % 9 == 0 || y % 9 == 0) draw.FillScreenBar(x, y, x, y, style.dots);
    }
  }
}

}  // namespace

TScreenButtonStyle& ScreenButtonStyle() { return Ctx().State<TScreenButtonStyle>(); }

void InitScreenButton(TScreenButton& button, int x, int y, std::string_view hotkeyLabel, std::int16_t code, int bevel,
                      int height, int width) {
  // Starts from a default button, so text, help, flags and the pressed state of an earlier use are
  // gone.
  button = TScreenButton{};
  button.x1 = ButtonCoordinate(x);
  button.y1 = ButtonCoordinate(y);
  // The far corner is inclusive, so a button covers width + 1 by height + 1 pixels: x 10 and width
  // 100 give 10 to 110, 101 pixels.
  button.x2 = ButtonCoordinate(static_cast<long>(x) + width);
  button.y2 = ButtonCoordinate(static_cast<long>(y) + height);
  button.hotkeyLabel = TShortString(hotkeyLabel.substr(0, kButtonLabelMax));
  button.bevel = ButtonCoordinate(bevel);
  button.code = code;
}

void SetScreenButtonText(TScreenButton& button, std::string_view text, std::string_view help) {
  const double charWidth = ScreenDrawPort().ScreenCharWidth();
  std::string_view kept = text.substr(0, kButtonTextMax);
  // Stops at the empty text at the latest, even where x2 lies left of x1. The 0.4 factor is looser
  // than the drawing, which counts full character widths.
  while (!kept.empty() && button.x2 < button.x1 + 4 + 0.4 * static_cast<double>(kept.size()) * charWidth) {
    kept.remove_suffix(1);
  }
  button.text = TShortString(kept);
  button.help = TShortString(help);
}

void DrawScreenButton(TScreenButton& button) {
  const TScreenButtonStyle& style = ScreenButtonStyle();
  // Erase is tested before invalidate, so with both set the corners survive. Neither flag is
  // cleared here: the button is treated the same at each draw until the caller changes the flags.
  if (button.flags & kButtonErase) {
    ScreenDrawPort().FillScreenBar(button.x1, button.y1, button.x2, button.y2, style.flat ? 0 : style.background);
    return;
  }
  if (button.flags & kButtonInvalidate) {
    // The old corners are lost; the button needs InitScreenButton or new corners before it can be
    // drawn in its place again.
    button.x1 = button.y1 = button.x2 = button.y2 = -1;
    return;
  }
  if (style.flat) {
    DrawFlatButton(button, style);
  } else {
    DrawBevelledButton(button, style);
  }
}

void DrawArrow(int x, int y, int width, int colour, int direction, int height) {
  const int side = std::min(width, height);
  // Integer division: a side of 16 gives 16 - 3 = 13, while sides below 5 are not reduced.
  const int size = side - side / 5;
  if (size <= 0) return;
  const int left = x + (width - size) / 2, top = y + (height - size) / 2;
  const int half = size / 2;
  TScreenDrawPort& draw = ScreenDrawPort();
  // One bar per row (up, down) or column (right, left), widening from the tip to the base.
  for (int i = 0; i < size; ++i) {
    // Grows from 0 at the tip to half at the base: with size 13 the last bar reaches 6 to each
    // side, 13 pixels in all. The max keeps a size of 1 from dividing by zero.
    const int reach = half * i / std::max(size - 1, 1);
    const int mid = (direction == kArrowUp || direction == kArrowDown) ? left + half : top + half;
    switch (direction) {
      case kArrowUp: draw.FillScreenBar(mid - reach, top + i, mid + reach, top + i, colour); break;
      case kArrowDown: draw.FillScreenBar(mid - reach, top + size - 1 - i, mid + reach, top + size - 1 - i, colour); break;
      case kArrowRight: draw.FillScreenBar(left + size - 1 - i, mid - reach, left + size - 1 - i, mid + reach, colour); break;
      case kArrowLeft: draw.FillScreenBar(left + i, mid - reach, left + i, mid + reach, colour); break;
      default: return;
    }
  }
}

}  // namespace kv
