// The kernel's polygon Booleans as the program calls them: the module loaded by name, two outlines
// of 1,000 points each that cross about 40 times, one union, intersection or difference per call
// with its loops read back.
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

#include "drivers/vadozuv32_abi.h"
#include "platform/system/dynamic_library.h"

namespace {

using kv::TVec3;
using kv::kern::TWord;

// A wavy ring: 20 waves around a circle of radius 50.
std::vector<TVec3> Outline(double phase) {
  std::vector<TVec3> loop;
  for (int i = 0; i < 1000; ++i) {
    const double t = 2 * std::numbers::pi * i / 1000;
    const double r = 50 + 3 * std::sin(20 * t + phase);
    loop.push_back({float(r * std::cos(t)), float(r * std::sin(t)), 0});
  }
  return loop;
}

void BM_PolyOp(benchmark::State& state) {
  std::int32_t error = 0;
  kv::platform::TModuleHandle module = kv::platform::LoadModule("VADOZUV32.DLL", error);
  if (module == nullptr) {
    state.SkipWithError("libvadozuv32.so not found beside the benchmark");
    return;
  }
  auto* polyOp = reinterpret_cast<kv::kern::TPolyOp*>(kv::platform::ModuleEntry(module, "KvExplode_polyOp"));
  auto* getLoop = reinterpret_cast<kv::kern::TPolyGetLoop*>(kv::platform::ModuleEntry(module, "KvExplode_polyGetLoop"));
  auto* exit = reinterpret_cast<kv::kern::TExplodeExit*>(kv::platform::ModuleEntry(module, "KvExplodeExit"));
  const std::vector<TVec3> a = Outline(0);
  const std::vector<TVec3> b = Outline(std::numbers::pi);
  const TWord op = static_cast<TWord>(state.range(0));
  for (auto _ : state) {
    TWord word = op;
    if (!polyOp(a.data(), 1000, b.data(), 1000, &word, 0.0001f) || word != kv::kern::kPolyCrossing) {
      state.SkipWithError("the outlines did not cross");
      break;
    }
    const TVec3* vertices = nullptr;
    TWord count = 0;
    int points = 0;
    while (getLoop(&vertices, &count)) points += count;
    benchmark::DoNotOptimize(points);
  }
  exit();
  kv::platform::FreeModule(module);
}
BENCHMARK(BM_PolyOp)->Arg(kv::kern::kPolyUnion)->Arg(kv::kern::kPolyIntersection)->Arg(kv::kern::kPolyDifference)
    ->Unit(benchmark::kMillisecond);

}  // namespace
