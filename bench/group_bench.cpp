// Gathering 10,000 lines of another layer into one new group at the end of the current layer, in
// one undo step: each is journalled, moved behind the run and highlighted (goal 200,000 entities/s).
#include <benchmark/benchmark.h>

#include <vector>

#include "commands2d/groups/new_group.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"

namespace {

using namespace kv;

constexpr int kGroupEntities = 10000;

void BM_GatherGroup(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(2);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      std::vector<TEntityAddress> lines;
      lines.reserve(kGroupEntities);
      for (int i = 0; i < kGroupEntities; ++i)
        lines.push_back(drawing.AddLine(drawing.layers[1], float(i % 100), float(i / 100)));
      CloseAllLayerGroups();
      TGroupRun run;
      state.ResumeTiming();
      BeginUndoStep();
      for (TEntityAddress a : lines) GatherIntoRun(run, a);
      const int gathered = run.count;
      CloseGroupRun(run, false);
      EndUndoStep(kNewGroupLabel);
      state.PauseTiming();
      if (gathered != kGroupEntities) state.SkipWithError("not every line was gathered");
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kGroupEntities);
}
BENCHMARK(BM_GatherGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
