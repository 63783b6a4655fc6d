// The building-model import of generated files of 500 to 2,000 walls (each with a window and a
// door, the walls of a floor joined by group), which must stay linear in the walls and under 1 s for
// 2,000 (no outside program reads the format to compare with), and the DWF export of a view of
// 2,000 walls through the shipped writer module, beside the print of the same view to a PDF file
// through the Qt print library (offscreen), which the export must not be slower than.
//
// The import three ways: without a display (the drawing's own vectoriser draws walls with nothing,
// so every pick of the join ties), on a headless display without a display list, and as the
// started program runs it, with the display list (its mapping is left at the first status line the
// join writes, so but for one pick of each floor the join's picks go to the wall grid). Release,
// minimum CPU time of five, two rounds interleaved with the build before walls drawn with nothing
// were answered by the grid, on the shared machine at load 25 to 31 (wall time there 1.5 to 3 times
// the CPU time), for 500, 1,000 and 2,000 walls:
//   BM_HliImport                     before 156, 194, 369 ms   after 18.7, 34.5, 70.6 ms
//   BM_HliImportOnScreen/n/1         180 ms for 2,000 (195 after: the same code, noise)
//   BM_HliImportWithDisplayList      51, 91, 183 ms before; 41, 89, 188 ms after
//
// The export against the print, release, median of five, on an idle machine: DWF 63 ms, PDF 66 ms.
// The page's numbers were then appended in place rather than joined from temporary strings: the
// benchmark process counted by callgrind went from 779 to 615 million instructions (the export's
// own share about a quarter less); at load 11 the export's CPU time was 94-98 ms against the
// print's 96-120 ms in the same rounds (114-123 ms before).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstring>
#include <memory>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "annotation/testing/shipped_messages.h"
#include "bench/wall_grid.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/view_window.h"
#include "display/testing/headless_display.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "links/dwf/dwf_export.h"
#include "links/hli/hli_link.h"
#include "database/access/picking.h"
#include "output/output_services.h"
#include "output/plot/plot_driver.h"
#include "output/plot/plot_run.h"
#include "output/plot/plot_stream.h"
#include "output/print/print_settings.h"
#include "platform/devices/print_library.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/files/files.h"
#include "platform/testing/temp_folder.h"

namespace {

using nlohmann::json;

// Walls in rows of 50 on floors of 500, millimetres.
std::string WriteModel(int walls) {
  const std::string name =
      (std::filesystem::temp_directory_path() / ("kv_hli_bench_" + std::to_string(getpid()) + ".hli")).string();
  json floors = json::array();
  for (int f = 0; f * 500 < walls; ++f) {
    json list = json::array();
    for (int i = 0; i < 500 && f * 500 + i < walls; ++i) {
      const double x = (i % 50) * 5000.0, y = (i / 50) * 5000.0;
      json elements = json::array({{{"floor", f + 1}, {"second", 1}, {"number", 1}, {"type", 200}, {"wall", i + 1},
                                    {"start", 500.0}, {"sill", 900.0}, {"placement", 2}, {"depth", 300.0},
                                    {"width", 1200.0}, {"height", 1500.0}, {"swing", 0}},
                                   {{"floor", f + 1}, {"second", 1}, {"number", 2}, {"type", 100}, {"wall", i + 1},
                                    {"start", 2500.0}, {"sill", 0.0}, {"placement", 2}, {"depth", 300.0},
                                    {"width", 900.0}, {"height", 2100.0}, {"swing", 0}}});
      list.push_back({{"floor", f + 1}, {"second", 1}, {"number", i + 1}, {"start", {x, y, 0.0}},
                      {"end", {x + 4500.0, y, 0.0}}, {"width", 300.0}, {"height", 2500.0},
                      {"axisOffset", -150.0}, {"group", 1700}, {"elements", elements}});
    }
    floors.push_back({{"number", f + 1}, {"second", 1}, {"height", 2500.0}, {"name", "F"}, {"walls", list}});
  }
  const json doc = {{"format", "HLI"}, {"header", {{"program", "bench"}, {"unit", 1}, {"angle", 1}}}, {"floors", floors}};
  std::ofstream(name) << doc.dump();
  return name;
}

void BM_HliImport(benchmark::State& state) {
  const std::string file = WriteModel(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<kv::testing::TDrawingFixture> drawing(std::in_place, 1);
    kv::ResetEntityStyle();
    state.ResumeTiming();
    benchmark::DoNotOptimize(kv::ImportHli(file, 255, true));
    state.PauseTiming();
    drawing.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove(file);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HliImport)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// One import a round on a fresh engine harness and headless display, whose vectoriser draws the
// walls for the join's picks. With the display list, the display-list driver is loaded as the main
// window loads it (display-list mode 2) and the new drawing shown once, so that the list is recorded
// when the import begins and the join's picks may go to it.
void ImportOnScreen(benchmark::State& state, bool gridDisabled, bool displayList) {
  const std::string file = WriteModel(static_cast<int>(state.range(0)));
  std::int64_t gridPicks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<kv::testing::TEngineHarness> drawing(std::in_place, 1);
    std::optional<kv::testing::THeadlessDisplay> display(std::in_place, 1024, 768, displayList);
    if (displayList && kv::Sys().displayListMode != 2) {
      state.SkipWithError("no display list");
      break;
    }
    kv::ResetEntityStyle();
    kv::SetWallPickIndexDisabled(gridDisabled);
    if (displayList) kv::RepaintDrawing(1);
    const std::int64_t before = kv::WallPickIndexAnswers();
    state.ResumeTiming();
    benchmark::DoNotOptimize(kv::ImportHli(file, 255, true));
    state.PauseTiming();
    gridPicks = kv::WallPickIndexAnswers() - before;
    display.reset();
    drawing.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove(file);
  state.counters["grid picks"] = static_cast<double>(gridPicks);
  state.SetComplexityN(state.range(0));
}

// Without a display list. Second argument 0: every pick walks the layer's walls, as before the picks
// had a grid.
void BM_HliImportOnScreen(benchmark::State& state) { ImportOnScreen(state, state.range(1) == 0, false); }
BENCHMARK(BM_HliImportOnScreen)
    ->ArgsProduct({{500, 1000, 2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// As the started program runs it.
void BM_HliImportWithDisplayList(benchmark::State& state) { ImportOnScreen(state, false, true); }
BENCHMARK(BM_HliImportWithDisplayList)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

class TFixedName final : public kv::platform::TFileDialog {
 public:
  kv::platform::TFileDialogAnswer RunFileDialog(const kv::platform::TFileDialogRequest&) override {
    return {true, name, 1};
  }
  std::string name;
};

// The first 20 rows of the walls' grid, each wall with a window; false when the store is full.
bool FillTwoThousandWalls(kv::TEntityAddress layer) {
  for (int i = 0; i < 2000; ++i) {
    const float x = (i % kv::bench::kWallColumns) * kv::bench::kWallPitch;
    const float y = (i / kv::bench::kWallColumns) * kv::bench::kWallPitch + 5;
    kv::TEntityRecord wall;
    wall.type = kv::TEntityType::wall;
    wall.Bound = kv::InitAxis();
    kv::MakeLineAxis(wall.Bound, {x, y, 0}, {x + 9, y, 250});
    wall.Bound.width = 2;
    kv::SetNilAddress(wall.firstItem);
    kv::SetNilAddress(wall.lastItem);
    if (!kv::AddEntity(wall, kv::CurrentEntityStyle(), layer) || !kv::bench::AddGridOpening(wall, 1, x + 1)) return false;
  }
  return true;
}

void BM_DwfExportOf2000Walls(benchmark::State& state) {
  kv::testing::TDrawingFixture drawing(1);
  kv::testing::THeadlessDisplay display(1024, 768, false);
  if (!FillTwoThousandWalls(drawing.layers[0])) state.SkipWithError("the walls cannot be stored");
  TFixedName dialog;
  dialog.name = (std::filesystem::temp_directory_path() / ("kv_dwf_bench_" + std::to_string(getpid()) + ".dwf")).string();
  kv::platform::TFileDialog* before = kv::platform::InstallFileDialog(&dialog);
  for (auto _ : state) benchmark::DoNotOptimize(kv::ExportDwf());
  kv::platform::InstallFileDialog(before);
  std::filesystem::remove(dialog.name);
}
BENCHMARK(BM_DwfExportOf2000Walls)->Unit(benchmark::kMillisecond);

// The same walls in the same view printed to a PDF file, as the print dialog's driver does it: the
// plot run over the view's world window, one to one on the paper.
void BM_PdfPrintOf2000Walls(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "hli_dwf_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  const std::unique_ptr<kv::platform::TPrintLibrary> qtLibrary = kv::platform::MakeQtPrintLibrary();
  kv::testing::TTempFolder temp{"kv_pdf_bench"};
  kv::testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  kv::testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  kv::InitConfigFileNames();
  std::filesystem::create_directories(kv::HomeDirectory());
  std::ofstream(kv::platform::SystemForm(kv::HomeDirectory() + kv::kPlotPenListName)) << "001  0.25 000 000 000 4 4 99\r\n";
  kv::testing::TEngineHarness h(1);
  kv::Hooks().messageText = [texts = kv::testing::ShippedMessageTexts()](int n) {
    const auto found = texts.find(n);
    return found == texts.end() ? std::string() : found->second;
  };
  kv::testing::THeadlessDisplay display(1024, 768, false);
  kv::RegisterOutputModes();
  kv::InstallOutputServices();
  if (!FillTwoThousandWalls(h.layers[0])) {
    state.SkipWithError("the walls cannot be stored");
    return;
  }
  // The view the export redraws: its world window once it is shown.
  kv::TViewRecord view;
  kv::CaptureCurrentView(view);
  kv::ActivateView(view, true);
  kv::UseViewWorldWindow();
  const kv::TDeviceMapping window = kv::DeviceMapping();
  const kv::TVec3 low{static_cast<float>(std::min(window.worldX1, window.worldX2)),
                      static_cast<float>(std::min(window.worldY1, window.worldY2)), 0};
  const kv::TVec3 high{static_cast<float>(std::max(window.worldX1, window.worldX2)),
                       static_cast<float>(std::max(window.worldY1, window.worldY2)), 0};
  kv::Sys().plottersInConfig = 0;
  std::memcpy(kv::Dev().curPlotterName, "WDRIVER ", 8);
  kv::Dev().plotCurrent = 1;
  kv::Dev().curPort = static_cast<std::int16_t>(kv::kPlotKindWindows);
  kv::platform::TPrintLibrary* before = kv::platform::InstallPrintLibrary(qtLibrary.get());
  kv::PrintSetup().Scale = kv::kRouteToFile;
  kv::PrintSetup().PrnNameTo = kv::platform::kPdfPrinterName;
  const std::string out = temp.Path("view.pdf");
  const int width = static_cast<int>(std::ceil(high.x - low.x)), height = static_cast<int>(std::ceil(high.y - low.y));
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    kv::TPlotContext job;
    if (!kv::QueryPlotDriver() || kv::PlotBeginJob(5, 0, true, job, 1, out, width, height) != 0) {
      state.SkipWithError("the print job does not begin");
      break;
    }
    kv::TPlotRunRequest request;
    request.Context = &job;
    request.PaperMax = {high.x - low.x, high.y - low.y, 0};
    request.WorldMin = low;
    request.WorldMax = high;
    h.Run(kv::kPlotRunModeNumber, &request);
    kv::PlotEndJob(job);
    std::error_code error;
    bytes = std::filesystem::file_size(out, error);
  }
  kv::platform::InstallPrintLibrary(before);
  state.counters["file kB"] = static_cast<double>(bytes) / 1e3;
}
BENCHMARK(BM_PdfPrintOf2000Walls)->Unit(benchmark::kMillisecond);

}  // namespace
