#pragma once
// The preview grid of the current symbol list: screen area 3 beside the drawing, one cell per
// entry, each showing its symbol fitted into the cell and keeping a label (the symbol list
// buffer, database/symbols/symbol_preview.h) that the status line shows while the pointer moves
// over the cell.
//
// Cell n of C columns and R rows lies in column n mod C and row n div C, rows counted from the y2
// side of the area; its picture is inset by a tenth of its width and height on every side.
#include <cstdint>

#include "database/symbols/symbol_defs.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kTileErased = 0;
inline constexpr std::int16_t kTileDrawn = 1;
inline constexpr std::int16_t kTileNoCell = -1;
inline constexpr std::int16_t kTileBroken = 100;

// The grid area's device rectangle (screen area 3) as reals.
struct TGridArea {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
TGridArea SymbolGridArea();

// The device corners of cell n's picture; false when the grid has no cell n.
bool SymbolGridCell(int n, TVec3& low, TVec3& high);
// The cell under a device point of the grid area, or -1 (outside the area, or no such cell).
int GridCellAtDevice(double x, double y);
// The same for a point of the drawing, mapped to the device as the drawing is shown.
int GridCellAtPoint(const TVec3& point);
// Whether a point of the drawing lies in the grid area while the grid is shown; notes the
// answer in the symbol globals' grid pointer flag.
bool PointInSymbolGrid(const TVec3& point);

// Widens the extents to the cells' aspect ratio, the minimum corner kept. False when the symbol is
// under 1/32 inch in both directions (not drawable).
bool FitExtentsToCell(const TVec3& min, TVec3& max);

// Draws (mode 1) or erases (mode 0) a definition in cell n from its own store and sets its label.
// -1 no such cell, 0, or 100 when the user broke off.
std::int16_t DrawSymbolTile(TSymbolDefRecord def, int n, std::int16_t mode);

// The label a definition gives its cell: its first attribute's value ("SYMVERSION" skipped), or
// its name when there is none, it is "longname1" or its value is empty.
TShortString SymbolTileLabel(const TSymbolDefRecord& def);

// Clears and draws the whole grid from the current list; the grid counts as shown afterwards.
void BuildSymbolGrid();
// The grid no longer shown: the drawing gets its whole window back.
void HideSymbolGrid();

// Serves the point input and the repaint: the grid's cells and labels, the panel drawn again.
void InstallSymbolGridPort();

}  // namespace kv
