// The terrain model from a survey points file: 10,000 and 100,000 points into 50 x 50 and
// 100 x 100 grids, wall time from reading the file to the last triangle stored (skirts included).
// The points are a rolling terrain over 1 km x 800 m, written once per size as the builder's
// points file and as CSV (x,y,z) beside it, for bench/terrain_peer.sh to hand the same points to
// gdal_grid. The triangles of one run are deleted, untimed, before the next.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>
#include <string>

#include "building/terrain/terrain_builder.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"

namespace {

constexpr float kMetre = 1000 / 0.79375f;

// The points files of n points: "<folder>/terrain_<n>.txt" and ".csv".
std::string PointsFile(int n) {
  const std::string folder = (std::filesystem::temp_directory_path() / "kv_terrain_bench").string();
  std::filesystem::create_directories(folder);
  const std::string name = folder + "/terrain_" + std::to_string(n);
  if (std::filesystem::exists(name + ".txt") && std::filesystem::exists(name + ".csv")) return name + ".txt";
  std::mt19937 random(173);
  std::uniform_real_distribution<float> unit(0, 1);
  std::ofstream txt(name + ".txt"), csv(name + ".csv");
  csv << "x,y,z\n";
  char line[96];
  for (int i = 0; i < n; ++i) {
    const float x = 1000 * kMetre * unit(random), y = 800 * kMetre * unit(random);
    const float z = kMetre * (20 * std::sin(x / (150 * kMetre)) + 15 * std::cos(y / (90 * kMetre)) + 0.005f * x / kMetre);
    std::snprintf(line, sizeof line, "%.2f %.2f %.2f\n", x, y, z);
    txt << line;
    std::snprintf(line, sizeof line, "%.2f,%.2f,%.2f\n", x, y, z);
    csv << line;
  }
  return name + ".txt";
}

void DeleteAll(kv::TEntityAddress layer) {
  kv::TEntityFilter f;
  kv::InitEntityFilter(f);
  kv::SetFilterLayer(f, layer);
  std::vector<kv::TEntityRecord> all;
  kv::TEntityRecord r;
  for (kv::TEntityAddress a = kv::FirstFilteredEntity(f); kv::ReadEntity(r, a); a = kv::NextFilteredEntity(r, f))
    all.push_back(r);
  for (const kv::TEntityRecord& e : all) kv::DeleteEntity(e);
}

void BM_TerrainFromFile(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  const std::string file = PointsFile(points);
  kv::testing::TDrawingFixture drawing(1);
  kv::TTerrainSettings settings;
  settings.nx = settings.ny = static_cast<std::int16_t>(state.range(1));
  settings.smoothing = 5;
  std::int16_t error = 0;
  for (auto _ : state) {
    kv::TTerrainParams params;
    params.source = kv::kTerrainFromFile;
    params.fileName = kv::TShortString(file);
    bool cancelled = false;
    kv::BuildTerrainModelWith(params, settings, cancelled);
    error = params.error;
    state.PauseTiming();
    DeleteAll(drawing.layers[0]);
    state.ResumeTiming();
  }
  state.counters["error"] = error;
}
BENCHMARK(BM_TerrainFromFile)
    ->Args({10000, 50})
    ->Args({10000, 100})
    ->Args({100000, 50})
    ->Args({100000, 100})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
