// The search of chain points along a line (mode 313's CollectChainPoints with its scratch layer made
// and emptied) over a drawing of 100,000 lines that the line does not reach and 1,000 wall bodies
// that it crosses, reported as edges examined per second. The search stops when its list of 250
// items is full, with the last walls. Goal (Release): faster than python3-shapely intersecting the
// same line with a MultiLineString of the same edges; bench/chain_points_shapely.py runs both
// side by side.
#include <benchmark/benchmark.h>

#include "annotation/dimensions/chain_points.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_fixture.h"
#include "geometry/wall_axis.h"

namespace {

using namespace kv;

constexpr int kLines = 100000;
constexpr int kWalls = 1000;

// The edges, which the shapely script makes the same way: line i in a column of 100 above the
// search line, wall j standing across it.
void DrawLinesAndWalls() {
  const TEntityAddress layer = DrawingSettings().CurrentLayer();
  for (int i = 0; i < kLines; ++i) {
    TEntityRecord line;
    InitEntityRecord(line, TEntityType::line);
    const float x = static_cast<float>(i / 100) * 200, y = 10 + static_cast<float>(i % 100) * 5;
    line.pt1 = MakeVec(x, y, 0);
    line.pt2 = MakeVec(x + 50, y + 30, 0);
    AddEntity(line, CurrentEntityStyle(), layer);
  }
  for (int j = 0; j < kWalls; ++j) {
    TEntityRecord wall;
    InitEntityRecord(wall, TEntityType::wall);
    wall.Bound = InitAxis();
    wall.Bound.width = 20;
    const float x = 100 + static_cast<float>(j) * 200;
    MakeLineAxis(wall.Bound, MakeVec(x, -100, 0), MakeVec(x, 100, 300));
    AddEntity(wall, CurrentEntityStyle(), layer);
  }
}

void BM_ChainPointsAlongALine(benchmark::State& state) {
  testing::TDrawingFixture fixture(1);
  DrawLinesAndWalls();
  TChainPoint points[kMaxChainPoints];
  long edges = 0;
  int found = 0;
  for (auto _ : state) {
    TLayerRecord scratch;
    if (!CreateLayerRecord(scratch)) {
      state.SkipWithError("no scratch layer");
      break;
    }
    TChainSearch search;
    PrepareChainSearch(search, MakeVec(0, 0, 0), MakeVec(200000, 0, 0), points);
    search.scratch = scratch.addr;
    CollectChainPoints(search);
    DeleteAllLayerEntities(scratch.addr);
    if (ReadLayerOrFail(scratch.addr, scratch)) FreeLayerRecord(scratch);
    edges += search.edges;
    found = search.count;
  }
  if (found != kMaxChainPoints) state.SkipWithError("the list did not run full");
  state.counters["edges/s"] = benchmark::Counter(static_cast<double>(edges), benchmark::Counter::kIsRate);
  state.counters["edges"] = static_cast<double>(edges) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChainPointsAlongALine)->Unit(benchmark::kMillisecond);

}  // namespace
