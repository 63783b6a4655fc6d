// Filling the font chooser from the system's fonts: the first list asks the font library for every
// family; later fills take the families from the list kept for the run and try each TrueType face
// once. Goal: a fill from the kept list under 1 ms for a few dozen families.
#include <benchmark/benchmark.h>

#include "annotation/styles/font_lists.h"
#include "engine/font_choice/font_choice.h"

namespace {

using namespace kv;

void FirstList(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ListWindowsFonts().size());
}
BENCHMARK(FirstList)->Iterations(1)->Unit(benchmark::kMillisecond);

void FillFromKeptList(benchmark::State& state) {
  const std::vector<std::string>& fonts = ListWindowsFonts();
  for (auto _ : state) {
    const auto items = FillFontCombo(fonts, [](std::string_view face) { return IsDrawableTrueTypeFont(face, 25); });
    benchmark::DoNotOptimize(items.size());
  }
  state.counters["families"] = static_cast<double>(fonts.size());
}
BENCHMARK(FillFromKeptList)->Unit(benchmark::kMillisecond);

}  // namespace
