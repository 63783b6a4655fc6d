// The 2D and 3D generation of one storey: 1,000 walls of 0.3 m, 4 m long, each with a door and a
// window, on a zone's construction layer. The 2D generation runs with hatching on (the walls carry
// a hatched component), the 3D one makes the walls' faces through the built solid kernel; both
// report the entities made per second. Goals (Release): the 2D run under 1.5 s, the 3D run under
// 3 s. No outside program generates plans from this model; the export of the same walls to DXF
// (the landed writer module) is measured beside them for scale.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/testing/fake_ports.h"
#include "database/testing/undo_fixture.h"
#include "database/records/wall_items.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_run.h"
#include "foundation/files/paths.h"
#include "geometry/wall_axis.h"
#include "model3d/kern_dll.h"
#include "platform/testing/temp_folder.h"
#include "walls/generate/generate_2d.h"
#include "walls/generate/generate_3d.h"
#include "walls/generate/generation_settings.h"
#include "walls/wall_services.h"

namespace {

using namespace kv;

constexpr int kWalls = 1000;
constexpr float kLength = 5039.4f;  // 4 m
constexpr float kTop = 3149.6f;     // 2.5 m

struct TStorey : testing::TUndoFixture {
  TStorey() {
    InstallWallServices();
    InstallSolidKernel();
    SetPath(6, home.Path(""));
    home.Write("SRAFY.PAT", "*CROSS,two families\n1,1,45,0,0,0,40\n1,1,135,0,0,0,40\n");
    catalogue.namedInt = 1;
    TCatalogueSymbolNames names;
    names.hatchPattern = "CROSS";
    names.hatchSpacing = 1;
    catalogue.symbols[1] = names;
    ok = CreateZoneLayer("EG", "CON", 0, kTop) && ActivateZoneConstructionLayer("EG");
    con = DrawingSettings().CurrentLayer();
    for (int i = 0; ok && i < kWalls; ++i) {
      const float x = static_cast<float>(i % 40) * (kLength + 1000), y = static_cast<float>(i / 40) * 2000;
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, {x, y, 0}, {x + kLength, y, kTop});
      wall.Bound.width = 378;
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      ok = AddEntity(wall, CurrentEntityStyle(), con);
      for (int k = 0; ok && k < 2; ++k) {
        TEntityRecord o;
        o.type = TEntityType::wallOpen;
        o.Kind = static_cast<std::int16_t>(k == 0 ? 1 : 3);
        o.Bound = wall.Bound;
        o.Bound.back = 600 + k * 2400;
        o.Bound.front = o.Bound.back + 1100;
        ok = AddWallItem(o, wall) && StoreEntity(wall, false, false, true);
      }
    }
  }
  ~TStorey() { InstallWallServicesPort(nullptr); }
  std::int64_t Made(std::initializer_list<std::string_view> kinds) const {
    std::int64_t n = 0;
    for (std::string_view kind : kinds) {
      TLayerRecord l;
      if (FindZoneLayer(l, "EG", kind, false)) n += l.cnt;
    }
    return n;
  }

  testing::TTempFolder home{"kv_gen_bench"};
  testing::FakeCatalogue catalogue;
  TEntityAddress con;
  bool ok = false;
};

void BM_Generate2DStorey(benchmark::State& state) {
  TStorey storey;
  if (!storey.ok) {
    state.SkipWithError("the storey could not be built");
    return;
  }
  TGenerate2DSettings settings = DefaultGenerate2DSettings();
  settings.SetFlag(generation_at::kHatchAreas, true);
  std::int64_t made = 0;
  for (auto _ : state) {
    Generate2DLayers(storey.con, "", settings);
    ClearUndoJournals();
    made += storey.Made({"PL2", "PLA", "PLH", "PLS"});
  }
  state.SetItemsProcessed(made);
}
BENCHMARK(BM_Generate2DStorey)->Unit(benchmark::kMillisecond);

void BM_Generate3DFacesOfStorey(benchmark::State& state) {
  TStorey storey;
  if (!storey.ok) {
    state.SkipWithError("the storey could not be built");
    return;
  }
  std::int64_t made = 0;
  for (auto _ : state) {
    RunGenerate3D({});
    ClearUndoJournals();
    made += storey.Made({"PL3", "SM3"});
  }
  state.SetItemsProcessed(made);
}
BENCHMARK(BM_Generate3DFacesOfStorey)->Unit(benchmark::kMillisecond);

void BM_DxfExportOfStorey(benchmark::State& state) {
  TStorey storey;
  if (!storey.ok) {
    state.SkipWithError("the storey could not be built");
    return;
  }
  const std::string target = (std::filesystem::temp_directory_path() /
                              ("generation_bench_" + std::to_string(getpid()) + ".dxf"))
                                 .string();
  for (auto _ : state) {
    BuildExportLayerList(kExportAllLayers);
    if (RunDxfExport(target) != TDxfExportResult::written) state.SkipWithError("the file was not written");
  }
  state.SetItemsProcessed(state.iterations() * kWalls);
  std::filesystem::remove(target);
}
BENCHMARK(BM_DxfExportOfStorey)->Unit(benchmark::kMillisecond);

}  // namespace
