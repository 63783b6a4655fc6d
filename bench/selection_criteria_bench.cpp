// The selection criteria thinning selection set 8: 20,000 lines, every other one of a colour the
// criteria refuse, each member read, tested and the refused ones taken out, in members per second.
#include <benchmark/benchmark.h>
#include <vector>

#include "database/access/entity_access.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "engine/selection_criteria.h"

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

// Argument 0: the refused members are taken out one by one, each removal walking the set from its
// start (quadratic in the set's size). Argument 1: the set is emptied and the kept members put
// back, in one pass each.
void ThinSelectionSet(benchmark::State& state) {
  TCriteriaDrawing& drawing = CriteriaDrawing();
  const bool rebuild = state.range(0) != 0;
  std::int64_t members = 0;
  std::vector<TEntityRecord> refused, kept;
  for (auto _ : state) {
    state.PauseTiming();
    ClearSelectionSet(8);
    for (const TEntityAddress a : drawing.lines) {
      TEntityRecord r;
      if (ReadEntity(r, a)) AddToSelectionSet(8, r);
    }
    refused.clear();
    kept.clear();
    state.ResumeTiming();
    TSelectionCursor cursor;
    for (TEntityAddress a = FirstSelectionMember(8, cursor); !IsNilAddress(a); a = NextSelectionMember(cursor)) {
      TEntityRecord r;
      if (!ReadEntity(r, a)) continue;
      ++members;
      (TestSelectionCriteria(r, drawing.criteria) ? kept : refused).push_back(r);
    }
    if (rebuild) {
      ClearSelectionSet(8);
      for (TEntityRecord& r : kept) {
        r.ss = static_cast<std::uint16_t>(r.ss & ~(1u << 8));  // the emptied set cleared the stored bit only
        AddToSelectionSet(8, r);
      }
    } else {
      for (TEntityRecord& r : refused) RemoveFromSelectionSet(8, r);
    }
    if (SelectionSetCount(8) != kMembers / 2) state.SkipWithError("the criteria kept another half");
  }
  state.SetItemsProcessed(members);
}
BENCHMARK(ThinSelectionSet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
