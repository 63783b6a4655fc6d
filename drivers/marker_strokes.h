#pragma once
// The device markers as strokes around their centre pixel, each pixel drawn once so that drawing a
// marker twice in exclusive-or mode leaves nothing: kinds 0 and 1 a square of side 5, 2 a cross
// of side 7, 3 a diamond of diagonal 7, 4 a dot; other kinds nothing. Shared by the display-list
// driver and the display's own marker output without a display list.
#include <cstdint>

namespace kv {

template <class Line>
void MarkerStrokes(std::int32_t kind, std::int32_t cx, std::int32_t cy, Line line) {
  switch (kind) {
    case 0:
    case 1:  // each side stops short of the next corner
      line(cx - 2, cy - 2, cx + 1, cy - 2);
      line(cx + 2, cy - 2, cx + 2, cy + 1);
      line(cx + 2, cy + 2, cx - 1, cy + 2);
      line(cx - 2, cy + 2, cx - 2, cy - 1);
      break;
    case 2:  // the second diagonal in two halves, so the centre is drawn once
      line(cx - 3, cy - 3, cx + 3, cy + 3);
      line(cx - 3, cy + 3, cx - 1, cy + 1);
      line(cx + 1, cy - 1, cx + 3, cy - 3);
      break;
    case 3:
      line(cx, cy + 3, cx + 2, cy + 1);
      line(cx + 3, cy, cx + 1, cy - 2);
      line(cx, cy - 3, cx - 2, cy - 1);
      line(cx - 3, cy, cx - 1, cy + 2);
      break;
    case 4:
      line(cx, cy, cx, cy);
      break;
    default:
      break;
  }
}

}  // namespace kv
