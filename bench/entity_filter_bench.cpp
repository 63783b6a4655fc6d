// The entity filter walking a drawing of 100,000 lines by each scope: one layer, the visible
// layers, all layers, a chain and a selection set, unrestricted (links only) and with a type test
// (every candidate read), in entities per second.
#include <benchmark/benchmark.h>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"

namespace {

using namespace kv;

constexpr int kLines = 100000;
constexpr int kLayers = 10;

// One drawing for every run: the lines of layer 0 first (so that scope 0 walks all of them when
// asked for one layer), then the others spread over the layers; every line in selection set 0.
struct TDrawing {
  TDrawing() : d(kLayers) {
    for (int i = 0; i < kLines; ++i) {
      const bool one = i < kLines / 2;
      TEntityRecord r = testing::TDrawingFixture::Line(float(i), 0);
      if (!AddEntity(r, CurrentEntityStyle(), d.layers[one ? 0 : i % kLayers])) break;
      AddToSelectionSet(0, r);
      ++lines;
    }
  }
  testing::TDrawingFixture d;
  int lines = 0;
};

TDrawing& Drawing() {
  static TDrawing drawing;
  return drawing;
}

void Walk(benchmark::State& state) {
  TDrawing& drawing = Drawing();
  const int scope = static_cast<int>(state.range(0));
  const bool typed = state.range(1) != 0;
  std::int64_t walked = 0;
  for (auto _ : state) {
    TEntityFilter f;
    InitEntityFilter(f);
    switch (scope) {
      case 0: SetFilterLayer(f, drawing.d.layers[0]); break;
      case 3: SetFilterChain(f, drawing.d.Layer(drawing.d.layers[0]).first); break;
      case 4: SetFilterSelectionSet(f, 0); break;
      default: SetFilterScope(f, static_cast<std::int16_t>(scope)); break;
    }
    if (typed) FilterAllowType(f, 1);
    TEntityRecord r;
    // The walk's own record: only its links and layer are needed to go on.
    for (TEntityAddress a = FirstFilteredEntity(f); !IsNilAddress(a);) {
      ++walked;
      r.addr = a;
      r.next = GetStoredNext(DrawingStore(), a);
      r.layer = GetStoredLayer(DrawingStore(), a);
      a = NextFilteredEntity(r, f);
    }
  }
  state.SetItemsProcessed(walked);
  state.counters["lines"] = drawing.lines;
}
BENCHMARK(Walk)
    ->ArgNames({"scope", "typed"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
