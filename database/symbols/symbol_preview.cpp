/*
 * Keeps a block of fixed-width text lines and turns window points into preview cell numbers, both
 * from state held in the current context. AllocSymbolListBuffer has to succeed before text can be
 * stored; without a buffer, reads give an empty string and writes are dropped. The grid has to be
 * filled in through SymbolPreviewGrid before PointToGridCell is called.
 */
#include "database/symbols/symbol_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "database/ports/symbols.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"

namespace kv {
namespace {

struct TSymbolListBuffer {
  std::vector<char> lines;  // empty until allocated
};

TSymbolListBuffer& ListBuffer() { return Ctx().State<TSymbolListBuffer>(); }

bool HasLine(int n) { return n >= 0 && n < kSymbolListLines && !ListBuffer().lines.empty(); }

char* Line(int n) { return ListBuffer().lines.data() + static_cast<std::size_t>(n) * kSymbolListLineLength; }

}  // namespace

bool AllocSymbolListBuffer() {
  try {
    ListBuffer().lines.assign(static_cast<std::size_t>(kSymbolListLines) * kSymbolListLineLength, ' ');
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void FreeSymbolListBuffer() { std::vector<char>().swap(ListBuffer().lines); }

void ClearSymbolListBuffer() {
  std::vector<char>& lines = ListBuffer().lines;
  std::fill(lines.begin(), lines.end(), ' ');
}

TShortString GetSymbolListLine(int n) {
  if (!HasLine(n)) return TShortString();
  return TShortString(std::string_view(Line(n), kSymbolListLineLength));
}

void SetSymbolListLine(int n, std::string_view text) {
  if (!HasLine(n)) return;
  char* line = Line(n);
  const std::size_t used = std::min<std::size_t>(text.size(), kSymbolListLineLength);
  std::memset(line, ' ', kSymbolListLineLength);
  if (used > 0) std::memcpy(line, text.data(), used);
}

TSymbolPreviewGrid& SymbolPreviewGrid() { return Ctx().State<TSymbolPreviewGrid>(); }

int PointToGridCell(const TVec3& point) {
  const TSymbolPreviewGrid& g = SymbolPreviewGrid();
  if (point.x <= g.min.x) return -1;
  const double column = std::trunc((double(point.x) - g.min.x) / ((double(g.max.x) - g.min.x) / g.nx));
  const double row = std::trunc((double(point.y) - g.min.y) / ((double(g.max.y) - g.min.y) / g.ny));
  // A window without width or height, or without cells, has no cell to give.
  if (!std::isfinite(column) || !std::isfinite(row)) return -1;
  const double cell = double(g.nx) * (double(g.ny) - row - 1) + column;
  // Converting a double outside the int range is undefined, so the range is tested before the
  // cast.
  if (cell < -2147483648.0 || cell > 2147483647.0) return -1;
  return static_cast<int>(cell);
}

}  // namespace kv
