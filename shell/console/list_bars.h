#pragma once
// The selection bar and the scroll bars that list-like text windows (the help viewer, the text file
// browser, the table browser) draw into their frames. The bars take the place of the frame's own
// characters: the vertical one in the column right of the text, the horizontal one in the row under
// the view, each with an arrow cell at either end that shows whether there is more that way.
#include <cstdint>

#include "shell/console/crt_text.h"

namespace kv {

// A text window with the fields its list keeps for the bars.
struct TTextListView : TTextWindow {
  std::int16_t highlightRow = 0;   // the selected row is this + 1
  std::int16_t textWidth = 0;      // w: the vertical bar stands in window column w + 1
  std::int16_t viewHeight = 0;     // h: the horizontal bar stands in window row h + 2
  std::int16_t rowsInUse = 0;      // the vertical bar has a thumb only while this equals h
  std::int16_t horizontalOff = 0;  // -1: the content does not scroll sideways
  std::int16_t verticalPosition = 0;
  std::int16_t verticalTotal = 0;
  std::int16_t horizontalPosition = 0;
  std::int16_t horizontalTotal = 0;
};

// Bar characters (OEM): the shades of the track and the thumb, the four arrows.
inline constexpr std::uint8_t kBarTrack = 176;
inline constexpr std::uint8_t kBarThumb = 178;
inline constexpr std::uint8_t kBarArrowUp = 30;
inline constexpr std::uint8_t kBarArrowDown = 31;
inline constexpr std::uint8_t kBarArrowLeft = 17;
inline constexpr std::uint8_t kBarArrowRight = 16;

// On: window columns 1..w of the row take the selection scheme (6), the caller's colours kept.
// Off: they take the caller's current colours.
void HighlightTextRow(const TTextListView& view, int row, bool on);
// The arrow cells on the frame: an arrow when on, else the frame's own line character back.
void DrawScrollUpArrow(const TTextListView& view, bool on);
void DrawScrollDownArrow(const TTextListView& view, bool on);
void DrawScrollLeftArrow(const TTextListView& view, bool on);
void DrawScrollRightArrow(const TTextListView& view, bool on);
// The track, the thumb where the position stands (to the nearest cell, halves to the even one)
// and the arrows; every cell keeps the frame's attribute.
void DrawVerticalScrollBar(const TTextListView& view);
void DrawHorizontalScrollBar(const TTextListView& view);

// How a bar of `length` cells splits for a position within a total, as the bars draw it: cells
// before the thumb, of the thumb, after it. `thumbScale` is the length the thumb's share is taken
// of (the bars take the thumb from a length one or two cells longer than their track).
struct TBarSplit {
  int before = 0;
  int thumb = 0;
  int after = 0;
};
TBarSplit SplitScrollBar(int length, int thumbScale, int position, int total);

}  // namespace kv
