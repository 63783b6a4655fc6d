// The wall explode as the wall faces will call it: the module loaded by name, a wall 6 m long and
// 2.8 m high with two windows, two doors and a roof cut, exploded over five joined stretches.
// Goal: 5,000 walls a second.
#include <benchmark/benchmark.h>
#include <vector>

#include "drivers/vadozuv32_abi.h"
#include "platform/system/dynamic_library.h"

namespace {

using kv::TVec3;
using kv::kern::TWord;

std::vector<TVec3> Rect(float u0, float v0, float u1, float v1) {
  return {{u0, v0, 0}, {u1, v0, 0}, {u1, v1, 0}, {u0, v1, 0}};
}

extern "C" void CountFace(TWord count, const TVec3*, const std::uint8_t*, void* context) {
  *static_cast<int*>(context) += count;
}

void BM_ExplodeWall(benchmark::State& state) {
  std::int32_t error = 0;
  kv::platform::TModuleHandle module = kv::platform::LoadModule("VADOZUV32.DLL", error);
  if (module == nullptr) {
    state.SkipWithError("libvadozuv32.so not found beside the benchmark");
    return;
  }
  auto entry = [&](const char* name) { return kv::platform::ModuleEntry(module, name); };
  auto* init = reinterpret_cast<kv::kern::TExplodeInit*>(entry("KvExplodeInit"));
  auto* solid = reinterpret_cast<kv::kern::TAddBlock*>(entry("KvExplode_addSolidBlock"));
  auto* hole = reinterpret_cast<kv::kern::TAddBlock*>(entry("KvExplode_addHoleBlock"));
  auto* partial = reinterpret_cast<kv::kern::TCalcPartial*>(entry("KvExplode_calcPartial"));
  auto* exit = reinterpret_cast<kv::kern::TExplodeExit*>(entry("KvExplodeExit"));
  // Units of 1/32 inch: 6 m is about 7,559, 2.8 m about 3,528, 30 cm about 378.
  const std::vector<TVec3> wall = Rect(0, -3528, 7559, 0);
  const std::vector<std::vector<TVec3>> openings = {Rect(600, -2600, 1800, -1100), Rect(2200, -2650, 3300, 0),
                                                    Rect(4000, -2600, 5200, -1100), Rect(5800, -2650, 6900, 0),
                                                    {{0, -3528, 0}, {7559, -3528, 0}, {7559, -3000, 0}}};
  const std::uint8_t flags[36] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  const float cuts[6] = {0, 1500, 3000, 4500, 6000, 7559};
  for (auto _ : state) {
    int points = 0;
    bool ok = init(&CountFace, &points, 0.001f, 1) && solid(wall.data(), flags, 4, 189, -189);
    for (const auto& opening : openings) ok = ok && hole(opening.data(), flags, TWord(opening.size()), 200, -200);
    for (int s = 0; s < 5 && ok; ++s) ok = partial(cuts[s], s > 0, 1, cuts[s + 1], s < 4, 1);
    exit();
    if (!ok) {
      state.SkipWithError("the kernel refused the wall");
      break;
    }
    benchmark::DoNotOptimize(points);
  }
  state.counters["walls"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  kv::platform::FreeModule(module);
}
BENCHMARK(BM_ExplodeWall)->Unit(benchmark::kMicrosecond);

}  // namespace
