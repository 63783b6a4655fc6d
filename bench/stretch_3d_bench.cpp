// One 3D stretch window run over 100,000 entities (3D lines, polygons and slabs in turn) of which
// 1,000 have a point in the window: every point of the drawing is taken through the view and
// tested, the 1,000 are journalled and rewritten in one undo step (goal 150 ms, the 2D stretch's
// goal on the same count).
#include <benchmark/benchmark.h>

#include "database/access/entity_access.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "geometry/matrices.h"
#include "model3d/commands/stretch_3d.h"

namespace {

using namespace kv;

constexpr int kStretch3DDrawing = 100000;

bool AddStretch3DEntity(testing::TDrawingFixture& drawing, int i) {
  const float x = float(i % 1000), y = float(i / 1000);
  TEntityRecord r;
  switch (i % 3) {
    case 0:
      InitEntityRecord(r, TEntityType::line3);
      r.pt1 = MakeVec(x, y, 0);
      r.pt2 = MakeVec(x + 0.2f, y + 0.2f, 3);
      break;
    default:
      InitEntityRecord(r, i % 3 == 1 ? TEntityType::polygon : TEntityType::slab3d);
      r.npnts = 3;
      r.poly[0] = MakeVec(x, y, 0);
      r.poly[1] = MakeVec(x + 0.2f, y, 0);
      r.poly[2] = MakeVec(x, y + 0.2f, 0);
      for (int k = 0; k < 3; ++k) r.isln[k] = true;
      r.slab = i % 3 == 2;
      r.thick = MakeVec(x, y, r.slab ? 1.0f : 0.0f);
      break;
  }
  return AddEntity(r, CurrentEntityStyle(), drawing.layers[0]);
}

void BM_Stretch3DRun(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TDrawingFixture drawing(1);
      if (!InitUndoJournals()) state.SkipWithError("no undo journal");
      ClearUndoJournals();
      for (int i = 0; i < kStretch3DDrawing; ++i)
        if (!AddStretch3DEntity(drawing, i)) state.SkipWithError("not stored");
      TStretch3DRun run;
      run.areaKind = kStretchAreaWindow;
      run.low = MakeVec(-0.5f, -0.5f, 0);
      run.high = MakeVec(9.5f, 99.5f, 0);
      run.move = MakeTranslation(0.25f, 0.5f, 1);
      state.ResumeTiming();
      RunStretch3D(run);
      state.PauseTiming();
      if (run.changed != 1000) state.SkipWithError("the window took another count");
      CloseUndoJournals();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Stretch3DRun)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
