// Repaints of curved entities into a 1920 x 1080 window through VEZUR32, walked entity by entity:
// segments per second for 1,000 tori of 24 x 12 divisions, 10,000 B-splines of 8 points, and, for
// comparison, 100,000 lines. The goal is at least half the lines' segment rate.
#include <benchmark/benchmark.h>

#include "bench/mixed_drawing.h"
#include "database/access/entity_access.h"
#include "database/drawing/zoom_table.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/redraw.h"
#include "display/testing/headless_display.h"
#include "geometry/matrices.h"

namespace {

using namespace kv;

using bench::kHeight;
using bench::kPages;
using bench::kWidth;

constexpr int kTori = 1000;
constexpr int kSplines = 10000;
constexpr int kLines = 100000;
// In plan a flat torus shows the upper half of its tube: 7 rings of 24 segments and 6 x 25
// meridians.
constexpr int kTorusSegments = 7 * 24 + 6 * 25;
constexpr int kSplineSegments = 25;

struct TCurveScreen {
  testing::TDrawingFixture drawing{1, kPages};
  testing::THeadlessDisplay display{kWidth, kHeight, false};
  TCurveScreen() {
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
  }
  bool Add(TEntityRecord& r) {
    const bool added = AddEntity(r, CurrentEntityStyle(), drawing.layers[0]);
    CloseLayerGroup(drawing.layers[0]);
    return added;
  }
};

// Spread over the window on a grid of the count's square root.
void PlaceOnGrid(int i, int count, float& x, float& y) {
  int side = 1;
  while (side * side < count) ++side;
  x = (i % side + 0.5f) * kWidth / side;
  y = (i / side + 0.5f) * kHeight / side;
}

void Measure(benchmark::State& state, std::int64_t segmentsPerRepaint) {
  for (auto _ : state) RepaintDrawing(1);
  state.counters["segments"] =
      benchmark::Counter(static_cast<double>(segmentsPerRepaint * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RepaintTori(benchmark::State& state) {
  TCurveScreen screen;
  for (int i = 0; i < kTori; ++i) {
    TEntityRecord torus;
    InitEntityRecord(torus, TEntityType::torus3d);
    float x = 0, y = 0;
    PlaceOnGrid(i, kTori, x, y);
    torus.modmat = MakeTranslation(x, y, 0);
    torus.rad1 = 20;
    torus.rad2 = 6;
    torus.eang1 = torus.eang2 = 6.2831855f;
    torus.division1 = 24;
    torus.division2 = 12;
    if (!screen.Add(torus)) state.SkipWithError("the store is full");
  }
  Measure(state, std::int64_t{kTori} * kTorusSegments);
}
BENCHMARK(BM_RepaintTori)->Unit(benchmark::kMillisecond);

void BM_RepaintBSplines(benchmark::State& state) {
  TCurveScreen screen;
  for (int i = 0; i < kSplines; ++i) {
    TEntityRecord spline;
    InitEntityRecord(spline, TEntityType::bSpline);
    float x = 0, y = 0;
    PlaceOnGrid(i, kSplines, x, y);
    spline.num = 8;
    spline.ordr = 3;
    for (int k = 0; k < 8; ++k) spline.control[k] = TVec3{x + 2.0f * k, y + ((k % 2) ? 6.0f : -6.0f), 0};
    if (!screen.Add(spline)) state.SkipWithError("the store is full");
  }
  Measure(state, std::int64_t{kSplines} * kSplineSegments);
}
BENCHMARK(BM_RepaintBSplines)->Unit(benchmark::kMillisecond);

void BM_RepaintLines(benchmark::State& state) {
  TCurveScreen screen;
  for (int i = 0; i < kLines; ++i) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    float x = 0, y = 0;
    PlaceOnGrid(i, kLines, x, y);
    line.pt1 = TVec3{x, y, 0};
    line.pt2 = TVec3{x + 5, y + 3, 0};
    if (!screen.Add(line)) state.SkipWithError("the store is full");
  }
  Measure(state, kLines);
}
BENCHMARK(BM_RepaintLines)->Unit(benchmark::kMillisecond);

}  // namespace
