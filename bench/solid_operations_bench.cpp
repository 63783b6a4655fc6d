// The solid operations' modeller: the difference of two upright 96-segment cylinders (radius 1 m,
// 2 m high, the second moved 1 m along x), from the parameter file to the result loaded into a
// layer: the parameter file written, vure started and waited for, its layer file read. Milliseconds
// a run. Goal (Release): faster than OpenSCAD rendering the same difference ($fn=96) to OFF, which
// BM_OpenScadDifference times beside it when openscad is installed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "files/testing/new_test_drawing.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"
#include "model3d/solids/solid_operations.h"
#include "platform/files/program_folder.h"
#include "symbols/library/layer_files.h"

namespace {

using namespace kv;

constexpr double kMetre = 1000 / 0.79375;

int RunWaited(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEntityRecord Cylinder(float x) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::cylin3d);
  r.modmat = MakeTranslation(x, 0, 0);
  r.rad = static_cast<float>(kMetre);
  r.cylLen = static_cast<float>(2 * kMetre);
  r.bang = 0;
  r.eang = 6.28318548f;
  r.division = 96;
  r.clos = true;
  return r;
}

void BM_VureDifference(benchmark::State& state) {
  testing::TStoreFixture stores(kDefaultCachePages, false);
  // The layer files' extension and identification, as the modeller writes them without a message
  // file beside it.
  Hooks().messageText = [](int n) -> std::string {
    if (n == 308) return ".LY6";
    if (n == 2172) return "KAVREL - soubor hladiny V";
    return "{" + std::to_string(n) + "}";
  };
  const std::string folder = stores.Folder().Path("");
  if (CreateDrawingStore(folder + "/plan.vx6") != 0 || !testing::MakeEmptyDrawingRecords())
    return state.SkipWithError("the drawing could not be made");
  TEntityRecord a = Cylinder(0), b = Cylinder(static_cast<float>(kMetre));
  if (!AddEntity(a, CurrentEntityStyle(), DrawingSettings().CurrentLayer()) ||
      !AddEntity(b, CurrentEntityStyle(), DrawingSettings().CurrentLayer()) || !FlushRecordStores())
    return state.SkipWithError("the cylinders could not be stored");
  TSolidParameters p;
  p.drawingFile = GetStoreFileNameText(DrawingStore());
  p.solidA = a.addr;
  p.solidB = b.addr;
  p.operation = 1;
  p.resultName = folder + "/RESULT.LY6";
  // 96 segments a turn, as OpenSCAD's $fn: the lowest precision (16) raised by the chord length,
  // 2 pi / 96 m on the unit radius, a little over so that it rounds to 96 and not 97.
  p.precision = 1;
  p.length = static_cast<float>(0.06545 * kMetre);
  p.workFile = folder + "/WORK.VX6";
  p.consoleOption = 1;
  p.epsilon = 5;
  p.smallestBox = p.largestBox = 2 * kMetre;
  const std::string program = platform::ModuleFolder() + "/vure";
  for (auto _ : state) {
    std::ofstream(folder + "/VURE.PAR", std::ios::binary) << FormatSolidParameters(p);
    const int code = RunWaited({program, folder + "/VURE.PAR"});
    if (code != 0 && code != 14) return state.SkipWithError(("the modeller ended with " + std::to_string(code)).c_str());
    TLayerRecord layer;
    if (!CreateLayerRecord(layer)) return state.SkipWithError("no layer for the result");
    if (const int read = ReadLayerFile(layer.addr, p.resultName, false, false); read != kLayerFileDone)
      return state.SkipWithError(("the result could not be read: " + std::to_string(read)).c_str());
    ReadLayer(layer.addr, layer);
    benchmark::DoNotOptimize(layer.cnt);
  }
}
BENCHMARK(BM_VureDifference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenScadDifference(benchmark::State& state) {
  if (!std::filesystem::exists("/usr/bin/openscad")) return state.SkipWithError("openscad is not installed");
  const std::string folder = std::filesystem::temp_directory_path() / ("openscad_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/difference.scad")
      << "$fn=96;\ndifference() {\n  cylinder(r=1000, h=2000);\n  translate([1000, 0, 0]) cylinder(r=1000, h=2000);\n}\n";
  for (auto _ : state) {
    if (RunWaited({"/usr/bin/openscad", "-q", "-o", folder + "/difference.off", folder + "/difference.scad"}) != 0)
      return state.SkipWithError("openscad failed");
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OpenScadDifference)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
