// The selection criteria thinning selection set 8: 20,000 lines, every other one of a colour the
// criteria refuse, in members per second.
#include <benchmark/benchmark.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/access/entity_filter.h"
#include "engine/selection/selection_criteria.h"
#include "engine/selection/selection_modes.h"

namespace {

using namespace kv;

constexpr int kMembers = 20000;

struct TCriteriaDrawing {
  TCriteriaDrawing() : d(1) {
    for (int i = 0; i < kMembers; ++i) {
      TEntityRecord r = testing::TDrawingFixture::Line(float(i), 0);
      r.color = static_cast<std::int16_t>(i % 2 == 0 ? 3 : 5);
      if (!AddEntity(r, CurrentEntityStyle(), d.layers[0])) break;
      r.color = static_cast<std::int16_t>(i % 2 == 0 ? 3 : 5);
      UpdateEntity(r);
      lines.push_back(r.addr);
    }
    criteria.colourOn = true;
    criteria.colourSet = 1u << 3;
  }
  testing::TDrawingFixture d;
  std::vector<TEntityAddress> lines;
  TSelectionCriteria criteria;
};

TCriteriaDrawing& CriteriaDrawing() {
  static TCriteriaDrawing drawing;
  return drawing;
}

// The selection mode's own thinning: the filter walks set 8 and the members the criteria refuse
// leave it (the set is built again from the ones that pass).
void ThinSelectionSet(benchmark::State& state) {
  TCriteriaDrawing& drawing = CriteriaDrawing();
  for (auto _ : state) {
    state.PauseTiming();
    ClearSelectionSet(8);
    for (const TEntityAddress a : drawing.lines) {
      TEntityRecord r;
      if (ReadEntity(r, a)) AddToSelectionSet(8, r);
    }
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, 8);
    state.ResumeTiming();
    if (!ApplySelectionCriteria(filter, 8, true, drawing.criteria)) state.SkipWithError("the set refused a member");
    if (SelectionSetCount(8) != kMembers / 2) state.SkipWithError("the criteria kept another half");
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(ThinSelectionSet)->Unit(benchmark::kMillisecond);

}  // namespace
