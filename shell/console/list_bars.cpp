/*
 * Draws the selection bar and scroll bars of list-like text windows as characters and attributes
 * in window cells. Each bar is split by SplitScrollBar into track, thumb and track, which BarRun
 * writes one after another along a shared running coordinate; the arrows follow. The tracks are
 * placed by the view's fields but the arrows by the window's size, so they meet only if the window
 * is textWidth + 2 wide and viewHeight + 3 high.
 */
#include "shell/console/list_bars.h"

#include <cmath>

namespace kv {
namespace {

// The frame's line characters, which an arrow turned off gives back.
constexpr std::uint8_t kBarSingleVertical = 179;
constexpr std::uint8_t kBarDoubleVertical = 186;
constexpr std::uint8_t kBarSingleHorizontal = 196;
constexpr std::uint8_t kBarDoubleHorizontal = 205;

std::uint8_t BarFrameVertical(const TTextListView& view) {
  return TextWindowDoubleFrame(view) ? kBarDoubleVertical : kBarSingleVertical;
}
std::uint8_t BarFrameHorizontal(const TTextListView& view) {
  return TextWindowDoubleFrame(view) ? kBarDoubleHorizontal : kBarSingleHorizontal;
}

// To the nearest integer, halves to the even neighbour (the default rounding mode).
int BarNearest(float value) { return static_cast<int>(std::lrint(value)); }

// count cells of ch from *at on, along a column (vertical) or a row.
void BarRun(const TTextListView& view, bool vertical, int fixed, int& at, int count, std::uint8_t ch) {
  // at is the caller's own variable and ends one past the last cell written, so the next run
  // continues there. A count of 0 or less writes nothing.
  for (int i = 0; i < count; ++i, ++at) {
    if (vertical) {
      WriteCharInTextWindow(view, fixed, at, ch);
    } else {
      WriteCharInTextWindow(view, at, fixed, ch);
    }
  }
}

}  // namespace

// Position and thumb are scaled by length / total and rounded, and the rest goes to after, so the
// three parts add up to length. Length 19, scale 20, position 30 and total 100 give 5.7 and 3.8,
// thus 6, 4 and 9.
TBarSplit SplitScrollBar(int length, int thumbScale, int position, int total) {
  // A total of 0 has nothing to scroll: the thumb alone, at the start.
  const float ratio = total > 0 ? static_cast<float>(length) / static_cast<float>(total) : 0.0F;
  TBarSplit split;
  split.before = BarNearest(static_cast<float>(position) * ratio);
  split.thumb = BarNearest(static_cast<float>(thumbScale) * ratio);
  split.after = length - split.before - split.thumb;
  // A long list can round the thumb to nothing, so it gets one cell taken from the track. With
  // length 19, scale 20 and total 1000, position 400 gives 8, 0, 11 and becomes 8, 1, 10; position
  // 980 gives 19, 0, 0 and becomes 18, 1, 0.
  if (split.thumb == 0) {
    split.thumb = 1;
    if (split.after > 0) {
      --split.after;
    } else {
      --split.before;
    }
  }
  return split;
}

// Both cases run the same loop with the current colours; the push and pop around it keep the
// selection scheme from reaching the caller.
void HighlightTextRow(const TTextListView& view, int row, bool on) {
  if (on) {
    PushCrtColors();
    SetCrtColorScheme(kCrtSchemeSelection);
  }
  for (int x = 1; x <= view.textWidth; ++x) PaintTextWindowAttr(view, x, row);
  if (on) PopCrtColors();
}

void DrawScrollUpArrow(const TTextListView& view, bool on) {
  WriteCharInTextWindow(view, TextWindowWidth(view) - 1, 1, on ? kBarArrowUp : BarFrameVertical(view));
}

void DrawScrollDownArrow(const TTextListView& view, bool on) {
  WriteCharInTextWindow(view, TextWindowWidth(view) - 1, TextWindowHeight(view) - 2,
                        on ? kBarArrowDown : BarFrameVertical(view));
}

void DrawScrollLeftArrow(const TTextListView& view, bool on) {
  WriteCharInTextWindow(view, 1, TextWindowHeight(view) - 1, on ? kBarArrowLeft : BarFrameHorizontal(view));
}

void DrawScrollRightArrow(const TTextListView& view, bool on) {
  WriteCharInTextWindow(view, TextWindowWidth(view) - 2, TextWindowHeight(view) - 1,
                        on ? kBarArrowRight : BarFrameHorizontal(view));
}

void DrawVerticalScrollBar(const TTextListView& view) {
  const int h = view.viewHeight;
  const int column = view.textWidth + 1;
  int row = 2;
  // Content shorter than the view: nothing to scroll, the track dark throughout.
  if (view.rowsInUse != h) {
    BarRun(view, true, column, row, h - 2, kBarThumb);
    DrawScrollUpArrow(view, false);
    DrawScrollDownArrow(view, false);
    return;
  }
  // With h 20, position 30 and total 100 the split is 6, 4 and 9: track in rows 2..7, thumb in
  // 8..11, track in 12..20.
  const TBarSplit split = SplitScrollBar(h - 1, h, view.verticalPosition, view.verticalTotal);
  BarRun(view, true, column, row, split.before, kBarTrack);
  BarRun(view, true, column, row, split.thumb, kBarThumb);
  BarRun(view, true, column, row, split.after, kBarTrack);
  DrawScrollUpArrow(view, view.verticalPosition > 0);
  // At the last position, 80 for h 20 and total 100, the sum equals the total and the frame's line
  // returns.
  DrawScrollDownArrow(view, view.verticalPosition + h != view.verticalTotal);
}

void DrawHorizontalScrollBar(const TTextListView& view) {
  const int w = view.textWidth;
  const int row = view.viewHeight + 2;
  int column = 2;
  if (view.horizontalOff == -1) {
    BarRun(view, false, row, column, w - 2, kBarThumb);
    DrawScrollLeftArrow(view, false);
    DrawScrollRightArrow(view, false);
    return;
  }
  // The track lies between the arrows in columns 1 and w. With w 40, position 10 and total 80 the
  // split is 5, 19 and 14: columns 2..6, 7..25 and 26..39.
  const TBarSplit split = SplitScrollBar(w - 2, w, view.horizontalPosition, view.horizontalTotal);
  BarRun(view, false, row, column, split.before, kBarTrack);
  BarRun(view, false, row, column, split.thumb, kBarThumb);
  BarRun(view, false, row, column, split.after, kBarTrack);
  DrawScrollLeftArrow(view, view.horizontalPosition > 0);
  // Here 10 + 40 is below 80, so the arrow shows; from position 40 on it is off.
  DrawScrollRightArrow(view, view.horizontalPosition + w < view.horizontalTotal);
}

}  // namespace kv
