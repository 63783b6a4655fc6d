#pragma once
// Two small services of the symbol library's preview that live with the symbol definitions: the
// symbol list buffer, which the preview fills with the entries of the current symbol list, and
// the grid of preview cells over the preview window.
#include <cstdint>
#include <string_view>

#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr int kSymbolListLines = 250;
inline constexpr int kSymbolListLineLength = 80;

// A start-up step: 250 lines of 80 blanks. False when memory runs out.
bool AllocSymbolListBuffer();
void FreeSymbolListBuffer();
// Every line blank.
void ClearSymbolListBuffer();
// Line n as 80 characters; empty for n outside 0..249 or without a buffer.
TShortString GetSymbolListLine(int n);
// The text blank-padded or cut to 80 characters; nothing for n outside 0..249 or without a buffer.
void SetSymbolListLine(int n, std::string_view text);

// The preview grid: nx columns and ny rows over the window from (xmin, ymin) to (xmax, ymax).
struct TSymbolPreviewGrid {
  TVec3 min{}, max{};
  std::int16_t nx = 0, ny = 0;
};
TSymbolPreviewGrid& SymbolPreviewGrid();

// The cell of the point, counted row by row from the top row: nx x (ny - row - 1) + column. -1
// for a point not right of the window's left edge, and where no cell can be computed (a window
// without width or height). Only the left bound is tested.
int PointToGridCell(const TVec3& point);

}  // namespace kv
