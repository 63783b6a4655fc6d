/*
 * Shows the current symbol list as a grid of small pictures in the side panel and tells which cell
 * and label lie under a point. BuildSymbolGrid clears the labels, draws the frame and reads the
 * list entry by entry; each definition comes from the drawing or, failing that, from its symbol
 * file, and DrawSymbolTile fits it to its cell, draws it and stores its label. Drawing and
 * pointing both work from SymbolGridArea and the column and row counts in the symbol globals, so a
 * change to the cell layout must be made in both directions. The installed port answers questions
 * about cells and labels from that same state.
 */
#include "symbols/grid/symbol_grid.h"

#include <cmath>
#include <string>

#include "database/access/display_context.h"
#include "database/drawing/drawing_header.h"
#include "database/ports/display.h"
#include "database/records/attributes.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/layers/layers.h"
#include "database/symbols/symbol_preview.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "display/pipeline/view_window.h"
#include "display/pipeline/world_primitives.h"
#include "engine/ports/point_input.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/rounding.h"
#include "symbols/library/symbol_files.h"
#include "symbols/lists/symbol_list_file.h"

namespace kv {

namespace {
namespace symbol_grid {

// Taken off on every side, so the picture has 0.8 of the cell's width and height: a cell of 100 is
// drawn from 10 to 90.
constexpr double kGridInset = 0.1;
constexpr std::int16_t kGridBuildingGrid = Msg(1499);
constexpr std::int16_t kGridDrawingCell = Msg(14);
constexpr std::int16_t kGridFullStop = Msg(278);
constexpr std::int16_t kGridFrameColour = 7;
// A cell's number is also the number of its label line, so the list is read no further than the
// label buffer has lines.
constexpr int kGridMaxCells = kSymbolListLines;
constexpr std::string_view kGridVersionAttribute = "SYMVERSION";
constexpr std::string_view kGridLongNameAttribute = "longname1";

std::int16_t GridColumns() { return SymbolGlobals().GridColumns(); }
std::int16_t GridRows() { return SymbolGlobals().GridRows(); }

// Also guards the divisions by columns and rows: GridCellFrame has no check of its own and must
// only be called for a cell accepted here.
bool GridHasCell(int n) {
  const int c = GridColumns(), r = GridRows();
  return c > 0 && r > 0 && n >= 0 && n < c * r;
}

// The cell's whole rectangle, before the inset.
void GridCellFrame(int n, double& x1, double& y1, double& x2, double& y2) {
  const TGridArea a = SymbolGridArea();
  const int c = GridColumns(), r = GridRows();
  // Example: area (400, 0) to (700, 200), 3 columns, 2 rows. Cell 4 is column 1, row 1, which
  // gives x 500 to 600 and y 0 to 100.
  const int col = n % c, row = n / c;
  const double w = a.x2 - a.x1, h = a.y2 - a.y1;
  x1 = a.x1 + col * w / c;
  // The same expression as the next column's x1, so neighbouring cells meet without a gap.
  x2 = a.x1 + (col + 1) * w / c;
  y1 = a.y1 + (r - 1 - row) * h / r;
  y2 = a.y1 + (r - row) * h / r;
}

// Replaces an unusable extent by 0. If that leaves the symbol without size, FitExtentsToCell turns
// it down.
float GridSane(float v) { return IsSaneSingle(v) ? v : 0.0f; }

// What drawing into a cell changes: the active area and the mapping.
class GridTGridDrawKeep {
 public:
  GridTGridDrawKeep() : area_(Sys().activeArea), mapping_(DeviceMapping()) {}
  ~GridTGridDrawKeep() {
    // The area is selected first and the saved mapping put back after it, so whatever the
    // selection does to the mapping is overwritten. The view window is worked out last, from the
    // restored values.
    SelectScreenArea(area_);
    DeviceMapping() = mapping_;
    UpdateViewWindow();
  }
  // A copy would restore the same state a second time, perhaps over newer settings.
  GridTGridDrawKeep(const GridTGridDrawKeep&) = delete;
  GridTGridDrawKeep& operator=(const GridTGridDrawKeep&) = delete;

 private:
  std::int16_t area_;
  TDeviceMapping mapping_;
};

// The members of the definition drawn from its own store; true when the user broke off.
bool GridDrawMembers(const TSymbolDefRecord& def, std::int16_t mode) {
  // A definition without a store of its own has its members in the drawing.
  TRecordStore& store = def.store != nullptr ? *def.store : DrawingStore();
  TDisplayContext ctx;
  InitScreenDisplayContext(ctx);
  // Tiles are shown in plan, without section or highlight, whatever the screen context was set up
  // with.
  ctx.projKind = kProjectionPlan;
  ctx.sectionBox = 0;
  ctx.sectionFlags = 0;
  ctx.highlight = 0;
  // Bounds the walk, so that a damaged chain leading back into itself still ends.
  const std::int32_t limit = StoreWalkLimit(store);
  TEntityAddress at = def.first;
  for (std::int32_t steps = 0; steps < limit && !IsNilAddress(at); ++steps) {
    TEntityRecord entity;
    // An unreadable member ends the walk quietly: what is drawn so far stays, and the result is
    // not a break.
    if (!ReadEntityFrom(entity, at, store)) break;
    VectoriseEntity(ctx, entity, mode, DrawViewMarker, DrawStyledSegment, IdentityMatrix, false);
    FillPort().FillEntityArea(entity, nullptr, mode);
    // Asked after each member, so a break takes effect between members and never halfway through
    // one.
    if (BreakPort().CheckBreak() != 0) return true;
    // The definition's last member ends the walk even when its next address is not nil.
    if (SameAddress(at, def.last)) break;
    at = entity.next;
  }
  return false;
}

}  // namespace symbol_grid
}  // namespace

using namespace symbol_grid;

// Read afresh on each call, so a moved or resized panel is followed at once.
TGridArea SymbolGridArea() {
  const TRect16& r = Sys().screenAreas[kAreaSidePanel];
  return TGridArea{double(r.left), double(r.top), double(r.right), double(r.bottom)};
}

bool SymbolGridCell(int n, TVec3& low, TVec3& high) {
  if (!GridHasCell(n)) return false;
  double x1, y1, x2, y2;
  GridCellFrame(n, x1, y1, x2, y2);
  // Both differences keep their sign, so the inset also points inwards when y2 is smaller than y1.
  const double dx = (x2 - x1) * kGridInset, dy = (y2 - y1) * kGridInset;
  low = TVec3{float(x1 + dx), float(y1 + dy), 0};
  high = TVec3{float(x2 - dx), float(y2 - dy), 0};
  return true;
}

int GridCellAtDevice(double x, double y) {
  const TGridArea a = SymbolGridArea();
  const int c = GridColumns(), r = GridRows();
  // The negated comparisons also turn away NaN, and testing the area first keeps the conversions
  // to int below within range.
  if (c <= 0 || r <= 0 || !(x > a.x1) || !(x < a.x2) || !(y >= std::min(a.y1, a.y2)) ||
      !(y <= std::max(a.y1, a.y2)) || a.x2 <= a.x1 || a.y2 == a.y1) {
    return -1;
  }
  const int col = static_cast<int>((x - a.x1) / ((a.x2 - a.x1) / c));
  // Counted from the y1 side, then flipped, because cells are numbered from the y2 side. In an
  // area (400, 0) to (700, 200) of 3 x 2 cells, point (650, 150) gives column 2 and fromY1 1,
  // hence (2 - 1 - 1) x 3 + 2 = cell 2.
  const int fromY1 = static_cast<int>((y - a.y1) / ((a.y2 - a.y1) / r));
  // A point exactly on y2 passes the area test but gives fromY1 = r, and so has no cell.
  if (col < 0 || col >= c || fromY1 < 0 || fromY1 >= r) return -1;
  return (r - 1 - fromY1) * c + col;
}

int GridCellAtPoint(const TVec3& point) {
  double x = 0, y = 0;
  WorldToDevice(point.x, point.y, x, y);
  return GridCellAtDevice(x, y * PixelAspect());
}

// The edges count as inside here, whereas GridCellAtDevice leaves out the left and right ones: a
// point on the border can be in the grid and still have no cell. The pointer flag is written on
// every call, also when the grid is hidden.
bool PointInSymbolGrid(const TVec3& point) {
  bool in = false;
  if (SymbolGlobals().GridShown()) {
    double x = 0, y = 0;
    WorldToDevice(point.x, point.y, x, y);
    y *= PixelAspect();
    const TGridArea a = SymbolGridArea();
    in = x >= a.x1 && x <= a.x2 && y >= std::min(a.y1, a.y2) && y <= std::max(a.y1, a.y2);
  }
  SymbolGlobals().SetGridPointer(in);
  return in;
}

bool FitExtentsToCell(const TVec3& min, TVec3& max) {
  TVec3 low, high;
  // Every cell has the size of cell 1 (of cell 0 in a grid of one).
  if (!SymbolGridCell(GridHasCell(1) ? 1 : 0, low, high)) return false;
  const double W = double(high.x) - low.x, H = std::fabs(double(high.y) - low.y);
  const double w = std::fabs(double(max.x) - min.x), h = std::fabs(double(max.y) - min.y);
  // A size below 1 in one direction only is still drawable; the other direction then sets the
  // scale.
  if (!std::isfinite(w) || !std::isfinite(h) || (w < 1 && h < 1)) return false;
  if (!(W > 0) || !(H > 0)) return false;
  if (w >= 1 && h >= 1) {
    // The direction that fills its side of the cell first keeps its size and the other one grows.
    // For 400 x 100 in a cell of 80 x 80, 0.8 > 0.2, so the height becomes 400 x 80 / 80 = 400.
    if (H / h > W / w) {
      max.y = float(min.y + w * H / W);
    } else {
      max.x = float(min.x + h * W / H);
    }
  } else if (w >= 1) {
    max.y = float(min.y + w * H / W);
  } else {
    max.x = float(min.x + h * W / H);
  }
  // Narrowing to float can give infinity for huge extents. The maximum has been changed by then,
  // so a caller must not use it after false.
  return std::isfinite(max.x) && std::isfinite(max.y);
}

TShortString SymbolTileLabel(const TSymbolDefRecord& def) {
  TRecordStore& store = def.store != nullptr ? *def.store : DrawingStore();
  TAttributeRecord first;
  TShortString label;
  bool found = !IsNilAddress(def.attrHead) && ReadAttributeIn(first, store, def.attrHead);
  if (found && SameSymbolName(first.name.View(), kGridVersionAttribute)) {
    found = !IsNilAddress(first.next) && ReadAttributeIn(first, store, first.next);
  }
  if (found && !SameSymbolName(first.name.View(), kGridLongNameAttribute)) FormatAttributeValue(first, label);
  // Reached with an empty label in each fallback case: no attribute, an unreadable one, the long
  // name attribute, or an empty value.
  if (label.len == 0) {
    GetSymbolLongName(def, def.name.View(), label);
  }
  return label;
}

// The definition is taken by value, so cleaning its extents does not touch the caller's record. A
// symbol that can't be fitted returns 0 with no label set; with graphics closed nothing is drawn,
// but the label is still stored.
std::int16_t DrawSymbolTile(TSymbolDefRecord def, int n, std::int16_t mode) {
  if (!GridHasCell(n)) return kTileNoCell;
  def.min = TVec3{GridSane(def.min.x), GridSane(def.min.y), def.min.z};
  def.max = TVec3{GridSane(def.max.x), GridSane(def.max.y), def.max.z};
  TVec3 low, high, fitted = def.max;
  SymbolGridCell(n, low, high);
  if (!FitExtentsToCell(def.min, fitted)) return 0;
  bool broken = false;
  if (Sys().graphicsOpen) {
    GridTGridDrawKeep keep;
    SelectScreenArea(kAreaSidePanel);
    // The inset cell and the widened extents have the same aspect ratio, so mapping one onto the
    // other does not distort the symbol.
    SetDeviceWindow(low.x, low.y, high.x, high.y);
    SetWorldWindow(def.min.x, def.min.y, fitted.x, fitted.y);
    TGdtDevice* device = CurrentGraphicsDevice();
    if (device != nullptr) device->BeginDraw();
    broken = GridDrawMembers(def, mode);
    // A break comes back as a result rather than leaving early, so each BeginDraw gets its
    // EndDraw.
    if (device != nullptr) device->EndDraw();
  }
  if (mode != kTileErased) SetSymbolListLine(n, SymbolTileLabel(def).View());
  return broken ? kTileBroken : 0;
}

void BuildSymbolGrid() {
  TSymbolGlobals& globals = SymbolGlobals();
  TShortString info;
  AssignMessageText(info, kShortStringMax, kGridBuildingGrid);
  AppendText(info, kShortStringMax, globals.ListFile().View());
  AppendMessageText(info, kShortStringMax, kGridFullStop);
  ShowInfoText(info.View());
  // Without this, cells beyond the end of a shorter list would keep the labels of the list shown
  // before.
  ClearSymbolListBuffer();
  Sys().sidePanelShown = 1;
  TSymbolListText list;
  // The header has to be read before the entries. If either step fails, the panel still gets its
  // outer frame but no cells.
  const bool opened = OpenSymbolList(globals.ListFile().View(), list) && ReadSymbolListHeader(list) == 0;
  const std::int16_t c = globals.GridColumns(), r = globals.GridRows();
  TSymbolPreviewGrid& grid = SymbolPreviewGrid();
  const TGridArea a = SymbolGridArea();
  grid.min = TVec3{float(a.x1), float(a.y1), 0};
  grid.max = TVec3{float(a.x2), float(a.y2), 0};
  grid.nx = c;
  grid.ny = r;
  {
    GridTGridDrawKeep keep;
    if (Sys().graphicsOpen) {
      SelectScreenArea(kAreaSidePanel);
      ClearActiveScreenArea();
      // A unit square, so the dividing lines lie at plain fractions: with 3 columns at 1/3 and
      // 2/3.
      SetWorldWindow(0, 0, 1, 1);
      DrawWorldLine(kGridFrameColour, kDrawDraw, 0, 0, 0, 1);
      DrawWorldLine(kGridFrameColour, kDrawDraw, 0, 1, 1, 1);
      DrawWorldLine(kGridFrameColour, kDrawDraw, 1, 1, 1, 0);
      DrawWorldLine(kGridFrameColour, kDrawDraw, 1, 0, 0, 0);
      if (opened && c > 0 && r > 0) {
        for (int i = 1; i < c; ++i) DrawWorldLine(kGridFrameColour, kDrawDraw, double(i) / c, 0, double(i) / c, 1);
        for (int i = 1; i < r; ++i) DrawWorldLine(kGridFrameColour, kDrawDraw, 0, double(i) / r, 1, double(i) / r);
      }
    }
  }
  if (opened) {
    TShortString line, shown, picked;
    bool broken = false;
    // The number goes up for each entry read, even one whose symbol is not found: its cell stays
    // empty and later symbols keep their places.
    for (int n = 0; n < kGridMaxCells && !broken && ReadListEntry(list, line, shown, picked); ++n) {
      TShortString status;
      AssignMessageText(status, kShortStringMax, kGridDrawingCell);
      AppendText(status, kShortStringMax, shown.View());
      AppendMessageText(status, kShortStringMax, kGridFullStop);
      ShowInputLine(status.View());
      TSymbolDefRecord def;
      // The drawing's own definition comes first; the symbol file is opened only when the drawing
      // has none.
      if (FindSymbolDefByLongName(DrawingStore(), FirstSymbolDef(), shown.View(), def)) {
        broken = DrawSymbolTile(def, n, kTileDrawn) == kTileBroken;
        continue;
      }
      TRecordStore& store = AuxiliaryStore();
      if (!OpenSymbolFileForPreview(shown.View(), store, def)) continue;
      broken = DrawSymbolTile(def, n, kTileDrawn) == kTileBroken;
      // Closed only after the tile is done, since members and label are read from this store, and
      // before the next entry uses it again. A break also passes through here before the loop
      // ends.
      CloseRecordStoreEx(store, false, false);
    }
  }
  ShowDefaultInfoMessage();
  // Set last, so SymbolLabelAt gives no label while the grid is being built. A broken or unopened
  // list still counts as shown.
  globals.SetGridShown(true);
}

void HideSymbolGrid() {
  SymbolGlobals().SetGridShown(false);
  // Cleared as well, or the flag would go on saying that the pointer is over a grid no longer
  // shown.
  SymbolGlobals().SetGridPointer(false);
  Sys().sidePanelShown = 0;
  ClearSymbolListBuffer();
}

namespace {
namespace symbol_grid {

class TSymbolGridService final : public TSymbolGridPort {
 public:
  bool SymbolGridShown() override { return SymbolGlobals().GridShown(); }
  bool SymbolCellAt(TVec3& point) override {
    const int n = GridCellAtPoint(point);
    return n >= 0 && GridHasCell(n);
  }
  int SymbolLabelAt(const TVec3& point, std::string& label) override {
    if (!SymbolGlobals().GridShown()) return -1;
    const int n = GridCellAtPoint(point);
    if (n < 0 || !GridHasCell(n)) return -1;
    // Kept in a local because the text view below points into it.
    const TShortString line = GetSymbolListLine(n);
    std::string_view text = line.View();
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // A line of blanks gives an empty label, yet the cell number is still returned. On -1 the
    // caller's label is left as it was.
    label = std::string(text);
    return n;
  }
};

}  // namespace symbol_grid
}  // namespace

void InstallSymbolGridPort() {
  // Static, so the pointer handed to the port stays valid after this function returns.
  static TSymbolGridService service;
  InstallPort<TSymbolGridPort>(&service);
}

}  // namespace kv
