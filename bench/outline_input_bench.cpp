// Adding one point to an outline of 10,000 vertices with the crossing check on: the vertex is
// appended and the new segment tested against every older one. The path is a zigzag, so no
// segment crosses and the whole path is walked; taking the point back again is not timed.
#include <benchmark/benchmark.h>
#include <cstdint>

#include "commands2d/polylines/outline_input.h"
#include "commands2d/polylines/point_chain.h"
#include "database/drawing/drawing_state.h"
#include "database/records/path_chains.h"
#include "database/testing/drawing_fixture.h"

namespace {

void BM_OutlinePointOnLongPath(benchmark::State& state) {
  kv::testing::TDrawingFixture drawing(1);
  const int vertices = static_cast<int>(state.range(0));
  kv::TEntityAddress head, tail;
  const kv::TChainEcho echo;
  for (int i = 0; i < vertices; ++i) {
    kv::AppendChainPoint(head, tail, {10.0f * i, (i % 2) * 10.0f, 0}, echo);
  }
  const kv::TVec3 next{10.0f * vertices, (vertices % 2) * 10.0f, 0};
  bool added = false;
  for (auto _ : state) {
    added = kv::AppendOutlinePoint(head, tail, next, true, echo);
    state.PauseTiming();
    if (added) kv::RemoveChainTail(head, tail, echo);
    state.ResumeTiming();
  }
  state.counters["added"] = added;
  state.counters["vertices"] = kv::CountPathVertices(head);
  kv::ClearChain(head, tail);
}
BENCHMARK(BM_OutlinePointOnLongPath)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
