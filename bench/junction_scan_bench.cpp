// The end scan of the tee junction: every line of a layer of 100,000 lines read and its two ends
// tested against a small window that holds two of them, in milliseconds per scan (goal: 30 ms).
#include <benchmark/benchmark.h>

#include "commands2d/junctions/junction_runs.h"
#include "database/access/entity_access.h"
#include "database/testing/drawing_fixture.h"

namespace {

using namespace kv;

constexpr int kLines = 100000;

struct TScanDrawing {
  TScanDrawing() : d(1) {
    for (int i = 0; i < kLines; ++i) {
      TEntityRecord r = testing::TDrawingFixture::Line(float(i % 1000) * 10, float(i / 1000) * 10);
      if (!AddEntity(r, CurrentEntityStyle(), d.layers[0])) break;
      ++lines;
    }
  }
  testing::TDrawingFixture d;
  int lines = 0;
};

void BM_TeeEndScan(benchmark::State& state) {
  static TScanDrawing drawing;
  if (drawing.lines != kLines) state.SkipWithError("the store refused a line");
  // The end of the line from (5000, 0) and the start of the next one, at (5010, 0).
  const TJunctionWindow w = MakeJunctionWindow(MakeVec(5000.5f, -0.5f, 0), MakeVec(5010.5f, 1.5f, 0));
  TJunctionTable table;
  for (auto _ : state) {
    if (!ScanLineEnds(w, 2, table) || table.count != 2) state.SkipWithError("not two ends in the window");
    benchmark::DoNotOptimize(table.count);
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_TeeEndScan)->Unit(benchmark::kMillisecond);

}  // namespace
