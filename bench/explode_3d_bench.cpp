// The 3D explode of 2,000 closed cylinders of 24 segments into their faces (the sides and the two
// caps, 52,000 faces) in one run, each face a store add. Goal: 250 ms for the run in a release
// build; the floor is the adds alone, some 20 ms at access_bench's 2.6 million adds a second.
#include <benchmark/benchmark.h>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/view_state.h"
#include "database/records/entity_init.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "database/undo/undo_journal.h"
#include "engine/selection/selection_modes.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "model3d/commands/explode_3d.h"
#include "render/faces/face_generators.h"

namespace {

using namespace kv;

constexpr int kCylinders = 2000;
constexpr int kFacesEach = 26;

// n closed cylinders in a row on the first layer, each in set 8; false when the store refused one.
bool FillCylinders(testing::TDrawingFixture& drawing, int n) {
  ClearSelectionSet(kSelectionResultSet);
  for (int i = 0; i < n; ++i) {
    TEntityRecord r;
    InitEntityRecord(r, TEntityType::cylin3d);
    r.modmat = MakeTranslation(float(i % 50) * 1000, float(i / 50) * 1000, 0);
    r.rad = 400;
    r.cylLen = 1200;
    r.bang = 0;
    r.eang = TwoPi;
    r.division = 24;
    r.clos = true;
    if (!AddEntity(r, CurrentEntityStyle(), drawing.layers[0]) || !AddToSelectionSet(kSelectionResultSet, r))
      return false;
  }
  return true;
}

// One run in a new drawing, the explode alone timed; what went wrong, or nullptr.
const char* ExplodeOnce(benchmark::State& state) {
  testing::TDrawingFixture drawing(1);
  RegisterPlanFaceGenerators();
  if (!InitUndoJournals()) return "no undo journal";
  ClearUndoJournals();
  ViewState().SetMinCurveDivision(3);
  const char* error = nullptr;
  if (FillCylinders(drawing, kCylinders)) {
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kSelectionResultSet);
    state.ResumeTiming();
    const TExplodeRun run = ExplodeSelection(filter, kExplodeIntoFaces);
    state.PauseTiming();
    if (run.exploded != kCylinders || run.pieces != kCylinders * kFacesEach)
      error = "not every cylinder gave its faces";
  } else {
    error = "the store or the set is full";
  }
  CloseUndoJournals();
  return error;
}

void BM_ExplodeCylindersIntoFaces(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    if (const char* error = ExplodeOnce(state)) {
      state.SkipWithError(error);
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCylinders * kFacesEach);
}
BENCHMARK(BM_ExplodeCylindersIntoFaces)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
