// The undo journal: deleting every second entity of a layer of 20,000 and 40,000 lines in one
// step, journalled, and undoing that step, in entities per second. Undo puts each entity back in
// its place in the layer's chain and finds the entities it names by their number, so its time per
// entity must not grow with the layer.
#include <benchmark/benchmark.h>

#include "database/access/entity_access.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "foundation/text/message_numbers.h"

namespace {

using namespace kv;

// A drawing whose first layer holds n lines, with the journals ready.
class TBenchDrawing {
 public:
  explicit TBenchDrawing(int n) : drawing_(1) {
    ok_ = InitUndoJournals();
    ClearUndoJournals();
    for (int i = 0; ok_ && i < n; ++i) ok_ = !IsNilAddress(drawing_.AddLine(drawing_.layers[0], float(i)));
  }
  ~TBenchDrawing() { CloseUndoJournals(); }
  bool Ok() const { return ok_; }
  TEntityAddress Layer() const { return drawing_.layers[0]; }

 private:
  testing::TDrawingFixture drawing_;
  bool ok_ = false;
};

// Deletes every second entity of the layer in one step; the number deleted.
int DeleteEverySecond(TEntityAddress layerAddress) {
  BeginUndoStep();
  TLayerRecord layer;
  int deleted = 0;
  if (ReadLayer(layerAddress, layer)) {
    TEntityRecord r;
    bool odd = false;
    for (TEntityAddress at = layer.first; ReadEntity(r, at); odd = !odd) {
      at = r.next;
      if (!odd) continue;
      JournalEntityDeleted(r);
      if (DeleteEntity(r)) ++deleted;
    }
  }
  EndUndoStep(Msg(3279));
  return deleted;
}

void DeleteHalf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      TBenchDrawing drawing(n);
      if (!drawing.Ok()) state.SkipWithError("the drawing cannot be made");
      state.ResumeTiming();
      if (DeleteEverySecond(drawing.Layer()) != n / 2) state.SkipWithError("not every second line was deleted");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (n / 2));
}
BENCHMARK(DeleteHalf)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

void UndoDeleteHalf(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      TBenchDrawing drawing(n);
      if (!drawing.Ok() || DeleteEverySecond(drawing.Layer()) != n / 2) {
        state.SkipWithError("the drawing cannot be made");
      }
      state.ResumeTiming();
      Undo();
      state.PauseTiming();
      TLayerRecord layer;
      if (!ReadLayer(drawing.Layer(), layer) || layer.cnt != n) state.SkipWithError("the undo lost lines");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (n / 2));
}
BENCHMARK(UndoDeleteHalf)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
