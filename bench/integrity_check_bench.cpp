// The integrity check over a damaged drawing of 1 MB (256 blocks of lines on ten layers) with the
// trace on, as a user would run it on a file that came back broken: every third line with a
// line-type factor that is not a number, every fifth with a colour out of range, and a layer count
// that does not match the list. None of that is repaired, so every run checks the same drawing.
// In drawings checked per second, and entities per second.
#include <benchmark/benchmark.h>
#include <limits>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/entity_io.h"
#include "database/records/wall_items.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/core/trace.h"

namespace {

using namespace kv;

constexpr int kLayers = 10;
constexpr int kBlocks = 256;

struct TDamagedDrawing {
  TDamagedDrawing() : d(kLayers) {
    while (d.Store().BlockCount < kBlocks) {
      TEntityRecord r = testing::TDrawingFixture::Line(float(lines), 0);
      if (!AddEntity(r, CurrentEntityStyle(), d.layers[static_cast<std::size_t>(lines % kLayers)])) break;
      if (lines % 3 == 0) r.factor = std::numeric_limits<float>::quiet_NaN();
      if (lines % 5 == 0) r.color = 300;
      if ((lines % 3 == 0 || lines % 5 == 0) && !WriteEntityPieces(r)) break;
      ++lines;
    }
    ++DrawingState().layerCount;
    // The trace goes to the fixture's private folder, written as the program writes it.
    InstallTraceHook();
    InitTrace();
  }
  testing::TDrawingFixture d;
  int lines = 0;
};

void CheckDamagedDrawing(benchmark::State& state) {
  TDamagedDrawing drawing;
  if (drawing.d.Store().BlockCount < kBlocks) state.SkipWithError("the drawing could not be built");
  for (auto _ : state) {
    const int result = CheckDrawingStore();
    if (result == kCheckSound) state.SkipWithError("the damage was not found");
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * drawing.lines);
}
BENCHMARK(CheckDamagedDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
