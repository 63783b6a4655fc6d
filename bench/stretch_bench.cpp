// One stretch run over 100,000 lines of which 1,000 have an end in the window: the whole drawing
// is walked and tested, the 1,000 are journalled and rewritten in one undo step (goal 150 ms).
// Every tenth line carries a visible attribute, whose text is tested against the window as well.
#include <benchmark/benchmark.h>

#include "commands2d/change/stretch_entities.h"
#include "database/access/entity_access.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"

namespace {

using namespace kv;

constexpr int kStretchDrawing = 100000;
constexpr int kStretchAttributeEvery = 10;

// A short visible name just above the line's start.
bool AddStretchAttribute(TEntityAddress at) {
  TEntityRecord r;
  if (!ReadEntity(r, at)) return false;
  TAttributeRecord a;
  InitAttribute(a, kAttrString);
  a.name = "C";
  a.str = TShortString("1");
  a.visible = 1;
  a.positn = MakeVec(r.pt1.x, r.pt1.y + 0.1f, 0);
  a.txtsize = 0.2f;
  a.txtaspect = 1;
  return AddAttribute(a, r.attrHead, r.attrTail) && UpdateEntity(r);
}

void BM_StretchRun(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      // A grid of 1000 by 100 start points; the window takes the first ten columns.
      for (int i = 0; i < kStretchDrawing; ++i) {
        const TEntityAddress at = drawing.AddLine(drawing.layers[0], float(i % 1000), float(i / 1000));
        if (i % kStretchAttributeEvery == 0 && !AddStretchAttribute(at)) state.SkipWithError("no attribute");
      }
      TStretchRun run;
      run.vector = MakeVec(0.25f, 0.5f, 0);
      SetStretchWindow(run, MakeVec(-0.5f, -0.5f, 0), MakeVec(9.5f, 99.5f, 0));
      state.ResumeTiming();
      StretchEntities(run);
      state.PauseTiming();
      if (run.stretchedCount != 1000) state.SkipWithError("the window took another count");
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StretchRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
