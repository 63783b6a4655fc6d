// A plot run of 100,000 entities (lines, arcs and polylines with an arc edge on 10 layers) through
// the HP-GL/2 driver module to a file, once whole and once as a six-sheet layout, and through the
// print dialog's driver to a PDF of the Qt print library (offscreen): seconds, entities per second
// and file size. Goal: under 5 s and 20 MB in a release build.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "annotation/testing/shipped_messages.h"
#include "bench/mixed_drawing.h"
#include "display/display_services.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "output/output_services.h"
#include "output/plot/plot_driver.h"
#include "output/plot/plot_run.h"
#include "output/plot/plot_stream.h"
#include "output/print/print_settings.h"
#include "platform/files/files.h"
#include "platform/devices/print_library.h"
#include "platform/testing/temp_folder.h"

namespace {

using namespace kv;

// Also the divisor that shares kEntities out over the layers. It has to divide kEntities evenly,
// because the reported rate counts all of kEntities.
constexpr int kPlotLayers = 10;

// Splits the drawing into three columns and two rows of sheets, numbered from the lower left. The
// sheet with index 4, for example, has column 4 % 3 = 1 and row 4 / 3 = 1, so its window starts at
// a third of the width and half the height.
std::string SixSheets(int width, int height) {
  std::string text = "REFERENCE_SCALE = 100\n";
  for (int sheet = 0; sheet < 6; ++sheet) {
    const int x0 = (sheet % 3) * width / 3, y0 = (sheet / 3) * height / 2;
    const std::string w = "WORLD_LEFT = " + std::to_string(x0) + "\nWORLD_BOTTOM = " + std::to_string(y0) +
                          "\nWORLD_RIGHT = " + std::to_string(x0 + width / 3) +
                          "\nWORLD_TOP = " + std::to_string(y0 + height / 2) + "\n";
    std::string p = w;
    // The paper window repeats the world window's numbers under other keywords, so each sheet
    // lands where its part lies in the whole drawing. Skipping six characters drops "WORLD_",
    // which turns WORLD_LEFT into PAPER_LEFT.
    for (const char* from : {"WORLD_LEFT", "WORLD_BOTTOM", "WORLD_RIGHT", "WORLD_TOP"}) {
      const std::string to = std::string("PAPER_") + (from + 6);
      p.replace(p.find(from), std::strlen(from), to);
    }
    text += "[SHEET " + std::to_string(sheet + 1) + "]\nSHEET_SCALE = 100\n" + w + p + "[LAYERS 1]\n";
    for (int l = 0; l < kPlotLayers; ++l) text += "L" + std::to_string(l) + "\n";
  }
  return text + "[END]\n";
}

// 0 HP-GL/2 whole, 1 HP-GL/2 in six sheets, 2 PDF through the print library.
void PlotRun(benchmark::State& state) {
  const bool layout = state.range(0) == 1;
  const bool pdf = state.range(0) == 2;
  // QApplication keeps references to argc and argv and may exist only once per process, while this
  // function runs for each argument; hence the statics.
  static int argc = 1;
  static char name[] = "plot_bench";
  static char* argv[] = {name, nullptr};
  // Qt reads the platform name when the application is constructed, so this has to come first.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication application(argc, argv);
  const std::unique_ptr<platform::TPrintLibrary> qtLibrary = platform::MakeQtPrintLibrary();
  testing::TTempFolder temp{"kv_plot_bench"};
  // Set before the configuration names are initialised, so that paths taken from these variables
  // fall in the temporary folder.
  testing::TScopedEnv config{"XDG_CONFIG_HOME", temp.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", temp.Path("data")};
  InitConfigFileNames();
  std::filesystem::create_directories(HomeDirectory());
  std::ofstream(platform::SystemForm(HomeDirectory() + kPlotPenListName)) << "001  0.25 000 000 000 4 4 99\r\n";
  testing::TEngineHarness h(kPlotLayers);
  // The layout's keywords are the shipped message texts.
  Hooks().messageText = [texts = testing::ShippedMessageTexts()](int n) {
    const auto found = texts.find(n);
    return found == texts.end() ? std::string() : found->second;
  };
  RegisterDisplayGenerators();
  RegisterOutputModes();
  InstallOutputServices();
  for (int l = 0; l < kPlotLayers; ++l) {
    if (!bench::FillMixedDrawing(h.layers[l], bench::kEntities / kPlotLayers, bench::kWidth, bench::kHeight)) {
      state.SkipWithError("the drawing cannot be made");
      return;
    }
  }
  Sys().plottersInConfig = pdf ? 0 : 1;
  // Both names are padded to exactly eight characters, and no terminator is copied.
  std::memcpy(Dev().curPlotterName, pdf ? "WDRIVER " : "HPGL2D  ", 8);
  Dev().plotCurrent = 1;
  Dev().curPort = static_cast<std::int16_t>(pdf ? kPlotKindWindows : kPlotKindFile);
  platform::TPrintLibrary* before = nullptr;
  if (pdf) {
    before = platform::InstallPrintLibrary(qtLibrary.get());
    PrintSetup().Scale = kRouteToFile;
    PrintSetup().PrnNameTo = platform::kPdfPrinterName;
  }
  const std::string layoutFile = temp.Path("six.lay");
  std::ofstream(layoutFile) << SixSheets(bench::kWidth, bench::kHeight);
  const std::string out = temp.Path(pdf ? "plot.pdf" : "plot.plt");
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    TPlotContext job;
    if (!QueryPlotDriver() || PlotBeginJob(5, 0, true, job, 1, out, bench::kWidth, bench::kHeight) != 0) {
      state.SkipWithError("the plot job does not begin");
      return;
    }
    TPlotRunRequest request;
    request.Context = &job;
    request.PaperMax = {static_cast<float>(bench::kWidth), static_cast<float>(bench::kHeight), 0};
    request.WorldMax = request.PaperMax;
    if (layout) request.LayoutFile = TShortString(layoutFile);
    h.Run(kPlotRunModeNumber, &request);
    // The job is ended before the file is measured, so the size is that of the finished plot.
    PlotEndJob(job);
    std::error_code error;
    // With an error code the call does not throw; a failure returns the largest value of the type,
    // which shows as an absurdly large file MB.
    bytes = std::filesystem::file_size(out, error);
  }
  // The installed pointer refers to qtLibrary, which is destroyed on return, so the previous
  // library goes back first.
  if (pdf) platform::InstallPrintLibrary(before);
  // The rate divides by CPU time, as UseRealTime is not set: 100,000 entities in 4 s give 25,000.
  state.counters["entities/s"] =
      benchmark::Counter(static_cast<double>(bench::kEntities) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(PlotRun)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
