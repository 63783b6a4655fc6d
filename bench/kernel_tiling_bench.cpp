// The kernel's tiles as the program calls them: the module loaded by name, a wavy 500-point
// outline with 20 square holes of 8 points each in a grid, cut into triangles (n = 3) and into
// convex tiles of at most 36 points. Goal: under 5 ms a cut.
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

#include "drivers/vadozuv32_abi.h"
#include "platform/system/dynamic_library.h"

namespace {

using kv::TVec3;
using kv::kern::TWord;

std::vector<TVec3> Outline() {
  std::vector<TVec3> loop;
  for (int i = 0; i < 500; ++i) {
    const double t = 2 * std::numbers::pi * i / 500;
    const double r = 100 + 4 * std::sin(25 * t);
    loop.push_back({float(r * std::cos(t)), float(r * std::sin(t)), 0});
  }
  return loop;
}

// Holes of 8 points (a square with its edge midpoints) on a 5 x 4 grid well inside the outline.
std::vector<std::vector<TVec3>> Holes() {
  std::vector<std::vector<TVec3>> holes;
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) {
      const float x = -50 + 25 * i, y = -40 + 25 * j;
      holes.push_back({{x, y, 0}, {x + 5, y, 0}, {x + 10, y, 0}, {x + 10, y + 5, 0}, {x + 10, y + 10, 0},
                       {x + 5, y + 10, 0}, {x, y + 10, 0}, {x, y + 5, 0}});
    }
  }
  return holes;
}

extern "C" void CountTile(TWord count, const TVec3*, const std::uint8_t*, void* context) {
  *static_cast<int*>(context) += count;
}

void BM_Tiles(benchmark::State& state) {
  std::int32_t error = 0;
  kv::platform::TModuleHandle module = kv::platform::LoadModule("VADOZUV32.DLL", error);
  if (module == nullptr) {
    state.SkipWithError("libvadozuv32.so not found beside the benchmark");
    return;
  }
  auto* init = reinterpret_cast<kv::kern::TInitPolygon*>(kv::platform::ModuleEntry(module, "InitPolygon"));
  auto* addHole = reinterpret_cast<kv::kern::TAddHoleToPolygon*>(kv::platform::ModuleEntry(module, "AddHoleToPolygon"));
  auto* triangulate = reinterpret_cast<kv::kern::TTriangulate*>(kv::platform::ModuleEntry(module, "KvMisc_Triangulate"));
  auto* release = reinterpret_cast<kv::kern::TFreePolygon*>(kv::platform::ModuleEntry(module, "FreePolygon"));
  const std::vector<TVec3> outline = Outline();
  const std::vector<std::vector<TVec3>> holes = Holes();
  const std::vector<std::uint8_t> flags(500, 1);
  const TWord most = static_cast<TWord>(state.range(0));
  for (auto _ : state) {
    std::int32_t handle = 0;
    init(&handle, 500, outline.data(), flags.data(), 20, 660);
    for (const auto& hole : holes) addHole(handle, 8, hole.data(), flags.data());
    int points = 0;
    if (!triangulate(handle, most, &CountTile, &points)) {
      state.SkipWithError("the kernel refused the outline");
      release(handle);
      break;
    }
    release(handle);
    benchmark::DoNotOptimize(points);
  }
  kv::platform::FreeModule(module);
}
BENCHMARK(BM_Tiles)->Arg(3)->Arg(36)->Unit(benchmark::kMillisecond);

}  // namespace
