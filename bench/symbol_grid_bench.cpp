// The preview grid of a symbol list: 48 symbol files of 200 lines each, listed as a 6 x 8 grid,
// built beside a 1000 x 800 drawing window (the side panel 300 pixels wide), every symbol file
// opened, its lines fitted into its cell and drawn, in grids per second. Goal: faster than
// python3-ezdxf's drawing add-on (with python3-matplotlib, Debian) rendering the same 48 blocks,
// read from a DXF file, into thumbnails: bench/symbol_grid_peer.py, timed side by side.
//
// The symbols' lines are those the peer draws: line k of symbol s runs from (k mod 100, (k * 7 + s) mod
// 100) to (100 - k mod 100, (k * 13 + 3 * s) mod 100), in a 100 x 100 box.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/testing/shipped_messages.h"
#include "database/drawing/drawing_header.h"
#include "database/symbols/symbol_defs.h"
#include "database/symbols/symbol_preview.h"
#include "database/testing/symbol_fixture.h"
#include "display/pipeline/screen_areas.h"
#include "display/testing/headless_display.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "platform/testing/temp_folder.h"
#include "symbols/grid/symbol_grid.h"
#include "symbols/library/symbol_files.h"
#include "symbols/lists/symbol_list_file.h"

namespace {

using namespace kv;

constexpr int kColumns = 6, kRows = 8, kSymbols = kColumns * kRows, kMembers = 200;

// The shipped texts: the symbol files' extension is one of them.
void UseShippedMessages() {
  Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
    const auto it = texts.find(n);
    return it != texts.end() ? it->second : std::string();
  };
}

// The symbol files GRID\S00 .. GRID\S47 under the symbol folder and the list naming them; false
// when something could not be written.
bool WriteSymbols(const testing::TTempFolder& folder, std::string& listFile) {
  std::vector<std::string> entries;
  for (int s = 0; s < kSymbols; ++s) {
    testing::TSymbolFixture drawing;
    UseShippedMessages();
    const std::string name = "S" + std::string(s < 10 ? "0" : "") + std::to_string(s);
    const TEntityAddress at = drawing.Define(name);
    for (int k = 0; k < kMembers; ++k) {
      TEntityRecord line = drawing.Line(0, 0);
      line.pt1 = TVec3{float(k % 100), float((k * 7 + s) % 100), 0};
      line.pt2 = TVec3{float(100 - k % 100), float((k * 13 + 3 * s) % 100), 0};
      if (IsNilAddress(drawing.AddMember(at, line))) return false;
    }
    TSymbolDefRecord def = testing::TSymbolFixture::Def(at);
    def.min = TVec3{0, 0, 0};
    def.max = TVec3{100, 100, 0};
    if (!WriteSymbolDef(def) || WriteSymbolFile(def, folder.Path("GRID/" + name)) != kSymbolFileWritten) return false;
    entries.push_back("SYM\\GRID\\" + name);
  }
  std::vector<std::string> lines = NewSymbolListLines(kColumns, kRows, {});
  lines.insert(lines.end(), entries.begin(), entries.end());
  listFile = folder.Path("GRID.SEZ");
  return WriteSymbolList(listFile, lines);
}

void BM_BuildSymbolGrid(benchmark::State& state) {
  testing::TTempFolder folder("kv_symbol_grid_bench");
  if (!std::filesystem::create_directories(folder.Path("GRID"))) {
    state.SkipWithError("the symbol folder was not made");
    return;
  }
  std::string listFile;
  if (!WriteSymbols(folder, listFile)) {
    state.SkipWithError("the symbol files were not written");
    return;
  }
  // The drawing the grid stands beside, a context of its own: the symbol folder is set in it.
  testing::TSymbolFixture drawing;
  UseShippedMessages();
  SetConfiguredPath(kPathSlotSymbols, folder.Dir());
  testing::THeadlessDisplay display(1000, 800, false);
  Sys().screenAreas[kAreaSidePanel] = TRect16{700, 0, 1000, 800};
  AllocSymbolListBuffer();
  SymbolGlobals().SetListFile(listFile);
  SymbolGlobals().SetGridColumns(kColumns);
  SymbolGlobals().SetGridRows(kRows);
  for (auto _ : state) BuildSymbolGrid();
  // Every cell was given its label: its symbol's file was found and drawn.
  for (int n = 0; n < kSymbols; ++n) {
    if (GetSymbolListLine(n).View().find_first_not_of(' ') == std::string_view::npos) {
      state.SkipWithError("a cell was left empty");
      break;
    }
  }
  state.counters["members"] = benchmark::Counter(double(state.iterations()) * kSymbols * kMembers,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildSymbolGrid)->Unit(benchmark::kMillisecond);

}  // namespace
