// Wall faces through the built solid kernel: walls per second through WallFaces for walls with
// four openings and a roof cut (1,000 walls), and the time of a hidden-line run of 200 such walls
// in the isometric view, their faces stored and the hidden lines removed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "database/access/display_context.h"
#include "foundation/core/system_variables.h"
#include "geometry/matrices.h"
#include "model3d/kern_dll.h"
#include "render/faces/face_sink.h"
#include "render/hidden/hidden_lines.h"
#include "walls/faces/wall_faces.h"
#include "walls/testing/wall_fixture.h"

namespace {

using namespace kv;

std::int64_t& CountedFaces() {
  static std::int64_t faces = 0;
  return faces;
}

void CountFace(TDisplayContext&, const TEntityRecord&, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
               const TMat4&) {
  ++CountedFaces();
}

// Walls of 5 m x 0.3 m x 2.5 m in rows, each with two doors, two windows and a roof cut.
std::vector<TEntityRecord> HouseWalls(kv::testing::TWallFixture& d, int count) {
  std::vector<TEntityRecord> walls;
  for (int i = 0; i < count; ++i) {
    const float y = static_cast<float>(i) * 1000;
    TWallAxis axis = InitAxis();
    MakeLineAxis(axis, {0, y, 0}, {5000, y, 2500});
    axis.width = 300;
    TEntityRecord wall = d.AddWall(axis);
    for (int k = 0; k < 4; ++k) {
      TEntityRecord opening = kv::testing::TWallFixture::Opening(wall, k < 2 ? 1 : 3, 400 + 1100.0f * k, 800);
      opening.Bound.base = k < 2 ? 0 : 900;
      opening.Bound.hite = k < 2 ? 2000 : 1800;
      d.AddItem(wall, opening);
    }
    TEntityRecord cut = kv::testing::TWallFixture::LevelRoofCut(wall, 2500, 5000, 0);
    cut.plane1 = 0.2f;  // falls from 2.5 m at the middle to 2 m at the end
    cut.plane3 = 1;
    cut.plane4 = -3000;
    d.AddItem(wall, cut);
    walls.push_back(kv::testing::Fresh(wall));
  }
  return walls;
}

void WallFacesPerSecond(benchmark::State& state) {
  kv::testing::TWallFixture d;
  InstallSolidKernel();
  const std::vector<TEntityRecord> walls = HouseWalls(d, 1000);
  std::int64_t done = 0;
  for (auto _ : state) {
    TDisplayContext ctx;
    for (const TEntityRecord& wall : walls) WallFaces(ctx, wall, IdentityMatrix, false, CountFace);
    done += static_cast<std::int64_t>(walls.size());
  }
  state.counters["walls/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
  state.counters["faces"] = static_cast<double>(CountedFaces()) / static_cast<double>(state.iterations());
}
BENCHMARK(WallFacesPerSecond)->Unit(benchmark::kMillisecond);

void HiddenLinesOfWalls(benchmark::State& state) {
  kv::testing::TWallFixture d;
  InstallSolidKernel();
  const std::vector<TEntityRecord> walls = HouseWalls(d, 200);
  InstallFaceSinkPort();
  const TMat4 matrix = NormalToZRotation(1, -1, 1);
  std::int64_t lines = 0;
  for (auto _ : state) {
    TFaceStore store;
    if (!store.Create(d.Folder().Path(""))) state.SkipWithError("no store");
    TFaceSinkSettings settings;
    TFaceSink sink(store, settings);
    PublishFaceSink(&sink);
    TDisplayContext ctx;
    Sys().renderFlag = 1;
    ctx.faceStore = 1;
    for (const TEntityRecord& wall : walls) WallFaces(ctx, wall, matrix, false, FaceSinkCallback);
    Sys().renderFlag = 0;
    PublishFaceSink(nullptr);
    THiddenLineSettings hidden;
    hidden.tolerance = 0.12;
    std::int64_t found = 0;
    RemoveHiddenLines(store, hidden, [&](const TVec3&, const TVec3&, bool, const TEntityAddress&) {
      ++found;
      return true;
    });
    lines = found;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(HiddenLinesOfWalls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
