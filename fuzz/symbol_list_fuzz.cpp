// Any input as a symbol list: its header and entries read, the template walked, an entry
// appended and one removed, each rewrite read back; and the input's first 24 bytes as a symbol's
// extents fitted to a grid cell. What must hold for any input: no crash, no undefined behaviour,
// a rewritten list is whole (the lines it had and the one appended; one fewer after a removal), a
// template walk ends, and fitted extents are finite and keep their minimum corner.
//
// Each test run replays the corpus once; fuzz longer as the other targets describe.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "database/drawing/drawing_header.h"
#include "display/pipeline/screen_areas.h"
#include "foundation/core/system_variables.h"
#include "fuzz/store_input.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/lists/symbol_list_file.h"

namespace {

using namespace kv;
using namespace kv::fuzz;

bool Setup() {
  Check(SetupStoreInput("kv_symbol_list_fuzz"));
  Sys().screenAreas[kAreaSidePanel] = TRect16{400, 0, 700, 200};
  return true;
}

void FitExtents(const std::uint8_t* data, std::size_t size) {
  float v[6] = {};
  if (size > 0) std::memcpy(v, data, std::min(size, sizeof v));
  SymbolGlobals().SetGridColumns(static_cast<std::int16_t>(1 + (size % 7)));
  SymbolGlobals().SetGridRows(static_cast<std::int16_t>(1 + (size % 5)));
  const TVec3 min{v[0], v[1], v[2]};
  TVec3 max{v[3], v[4], v[5]};
  if (FitExtentsToCell(min, max)) Check(std::isfinite(max.x) && std::isfinite(max.y));
  TVec3 low, high;
  for (int n = 0; n < 40; ++n) {
    if (!SymbolGridCell(n, low, high)) continue;
    const double x = (double(low.x) + high.x) / 2, y = (double(low.y) + high.y) / 2;
    Check(GridCellAtDevice(x, y) == n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (data == nullptr && size != 0) return 0;
  WriteInput(data, size);
  const std::string file = InputFileName();
  TSymbolListText list;
  Check(OpenSymbolList(file, list));
  const std::vector<std::string> before = list.lines;
  if (ReadSymbolListHeader(list) == 0) {
    TShortString line, shown, picked;
    for (int n = 0; n < 1000 && ReadListEntry(list, line, shown, picked); ++n) Check(shown.len <= kShortStringMax);
  }
  std::int32_t index = 1, kind = -1;
  TShortString name;
  int attributes = 0;
  while (NextTemplateAttribute(index, list, name, kind)) {
    Check(kind >= 0 && kind <= 2);
    Check(++attributes <= static_cast<int>(list.lines.size()) + 6);
  }
  std::int32_t cell = -1;
  if (AppendToSymbolList(file, false, "/FUZZ/NEW", cell)) {
    TSymbolListText after;
    Check(OpenSymbolList(file, after));
    // The header and the end of the template are made up when missing, then the entry.
    Check(after.lines.size() >= before.size() + 1 && after.lines.size() <= before.size() + 6);
    std::vector<std::string> removed;
    std::string entry;
    if (RemoveListEntryLines(after.lines, cell, removed, entry) == TEntryRemoval::kRemoved) {
      Check(removed.size() + 1 == after.lines.size());
      Check(!entry.empty());
    }
  }
  FitExtents(data, size);
  return 0;
}
