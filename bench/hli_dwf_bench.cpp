// The building-model import of generated files of 500 to 2,000 walls (each with a window and a
// door, the walls of a floor joined by group), which must stay linear in the walls and under 1 s for
// 2,000 (no outside program reads the format to compare with), and the DWF export of a view of
// 2,000 walls through the shipped writer module.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/wall_grid.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "display/testing/headless_display.h"
#include "links/dwf/dwf_export.h"
#include "links/hli/hli_link.h"
#include "platform/dialogs/file_dialog.h"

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

class TFixedName final : public kv::platform::TFileDialog {
 public:
  kv::platform::TFileDialogAnswer RunFileDialog(const kv::platform::TFileDialogRequest&) override {
    return {true, name, 1};
  }
  std::string name;
};

void BM_DwfExportOf2000Walls(benchmark::State& state) {
  kv::testing::TDrawingFixture drawing(1);
  kv::testing::THeadlessDisplay display(1024, 768, false);
  // The first 20 rows of the walls' grid.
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
    if (!kv::AddEntity(wall, kv::CurrentEntityStyle(), drawing.layers[0]) || !kv::bench::AddGridOpening(wall, 1, x + 1))
      state.SkipWithError("the walls cannot be stored");
  }
  TFixedName dialog;
  dialog.name = (std::filesystem::temp_directory_path() / ("kv_dwf_bench_" + std::to_string(getpid()) + ".dwf")).string();
  kv::platform::TFileDialog* before = kv::platform::InstallFileDialog(&dialog);
  for (auto _ : state) benchmark::DoNotOptimize(kv::ExportDwf());
  kv::platform::InstallFileDialog(before);
  std::filesystem::remove(dialog.name);
}
BENCHMARK(BM_DwfExportOf2000Walls)->Unit(benchmark::kMillisecond);

}  // namespace
