// Tracing the outline of one cell in the middle of a square grid of lines (half of them across,
// half along, 10 units apart), with 1,000 and 10,000 lines in the drawing. Each call reads every
// line once and walks the cell's four sides; freeing the outline is not timed.
#include <benchmark/benchmark.h>
#include <cstdint>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/regions/contour_trace.h"
#include "database/testing/drawing_fixture.h"

namespace {

void AddGridLine(const kv::TVec3& a, const kv::TVec3& b, kv::TEntityAddress layer) {
  kv::TEntityRecord r;
  kv::InitEntityRecord(r, kv::TEntityType::line);
  r.pt1 = a;
  r.pt2 = b;
  kv::AddEntity(r, kv::CurrentEntityStyle(), layer);
}

void BM_TraceBoundaryGrid(benchmark::State& state) {
  kv::testing::TDrawingFixture drawing(1);
  const int perSide = static_cast<int>(state.range(0)) / 2;
  const float size = 10.0f * (perSide - 1);
  for (int i = 0; i < perSide; ++i) {
    const float c = 10.0f * i;
    AddGridLine({0, c, 0}, {size, c, 0}, drawing.layers[0]);
    AddGridLine({c, 0, 0}, {c, size, 0}, drawing.layers[0]);
  }
  kv::TEntityFilter filter;
  kv::InitEntityFilter(filter);
  const float middle = 10.0f * (perSide / 2) + 4.0f;
  std::int16_t result = 0;
  for (auto _ : state) {
    kv::TEntityAddress head, tail;
    result = kv::TraceBoundary({middle, middle + 2, 0}, head, tail, filter);
    state.PauseTiming();
    kv::FreePathChain(kv::DrawingStore(), head, tail);
    state.ResumeTiming();
  }
  state.counters["result"] = result;
}
BENCHMARK(BM_TraceBoundaryGrid)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
