// Sorting the layer list by name: 1,000 layers named in reverse order, the worst case of the
// sort's passes, in milliseconds. Goal: below 100 ms, and below the time LibreCAD 2.2 takes to load
// a DXF of the same 1,000 layers, whose layer list it sorts as it loads
// (tools/dxf_peers/layer_order_vs_librecad.sh times `librecad dxf2pdf` on that file).
//
// Beside it, for the record, the sort as the passes would run it on the stored list, each swap a
// move of a layer that renumbers the list and its slots (MoveLayerBefore): n² renumberings, shown
// at 100 and 200 layers, where it already costs what the whole sort of 1,000 does not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/layers/layer_list.h"
#include "database/layers/layers.h"
#include "database/testing/drawing_fixture.h"
#include "files/layers/layer_order.h"

namespace {

using namespace kv;

// A drawing whose layers are named L0999 .. L0000 (for 1,000), list order the reverse of name order.
std::unique_ptr<testing::TDrawingFixture> ReversedLayers(int count) {
  auto drawing = std::make_unique<testing::TDrawingFixture>(0);
  for (int i = count - 1; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "L%04d", i);
    drawing->NewLayer(name);
  }
  return drawing;
}

bool Sorted() {
  std::string last;
  bool sorted = true;
  ForEachListLayer([&](TEntityAddress, const TLayerRecord& layer) {
    const std::string name(layer.name, kLayerNameSize);
    sorted = sorted && last <= name;
    last = name;
    return true;
  });
  return sorted;
}

void SortLayersInMemory(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<testing::TDrawingFixture> drawing = ReversedLayers(count);
    state.ResumeTiming();
    SortLayersByName();
    state.PauseTiming();
    if (!Sorted()) state.SkipWithError("the layers are not sorted");
    drawing.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(SortLayersInMemory)->Arg(100)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

// The passes on the stored list: every swap moves the second layer in front of the first.
void SortLayersByMoves(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<testing::TDrawingFixture> drawing = ReversedLayers(count);
    state.ResumeTiming();
    for (int pass = 1; pass < count; ++pass) {
      TEntityAddress at = DrawingState().firstLayer;
      for (int k = 0; k < count - pass; ++k) {
        TLayerRecord first, second;
        if (!ReadLayer(at, first) || !ReadLayer(first.next, second)) break;
        if (std::memcmp(first.name, second.name, kLayerNameSize) > 0) {
          MoveLayerBefore(second.addr, first.addr);
        } else {
          at = second.addr;
        }
      }
    }
    state.PauseTiming();
    if (!Sorted()) state.SkipWithError("the layers are not sorted");
    drawing.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(SortLayersByMoves)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
