// One repaint of a drawing of 100,000 lines, arcs and polylines into a 1920 x 1080 window through
// VEZUR32, walked entity by entity (the null display list) or replayed from VUVEZU32's recording:
// milliseconds per frame. The walk is timed on the wall clock by one thread (threads:1), by the band
// pool as the program sizes it (threads:0: the machine's threads the load leaves free,
// display/pipeline/redraw_bands) and by eight bands (threads:8); goal: one 60 Hz frame (16.7 ms).
// On a loaded machine the wall clock shows the load: "CPU" is then the calling thread's time (the
// first band and all that is not banded), "all_threads_ms" the process's time over every thread.
// The recording reports what the list then holds ("list_kb", "primitives": 9,631 kB and 100,000, one
// primitive an entity, a polyline's edges and chords kept as one). Counted by callgrind, one
// recording after the first takes 578 million instructions, 1.21 times a one-thread regeneration's
// 477 million (it was 604 million, 1.27 times, before the recording tested its points against the
// viewport's spans and kept a polyline in one pass); on the clock 1.39 to 1.50 times at a low load.
// The bird's-eye inset's picture of the same recording (a 320 x 240 rectangle): its replay, framed
// and outlined (request 1, as when the drawing changed), what a repaint of an unchanged drawing asks
// of it (request 6: the kept picture put back and outlined) and the outline moved over the kept
// picture (request 2); goal: below a tenth of the walk's repaint, which the inset is set against.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>


#include "bench/mixed_drawing.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/drawing_fixture.h"
#include "display/devices/display_list_driver.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/redraw_bands.h"
#include "display/testing/headless_display.h"
#include "display/views/birds_eye_inset.h"
#include "foundation/core/system_variables.h"

namespace {

using namespace kv;

using bench::kEntities;
using bench::kHeight;
using bench::kPages;
using bench::kWidth;

double ProcessCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct TScreen {
  testing::TDrawingFixture drawing{1, kPages};
  testing::THeadlessDisplay display;
  explicit TScreen(bool displayList) : display(kWidth, kHeight, displayList) {
    ZoomTable().SetOrigin(0, 0);
    ZoomTable().SetCurrentFactor(1);
  }
  // A third each of lines, arcs and four-vertex polylines with one arc edge, spread over the window.
  bool Fill() { return bench::FillMixedDrawing(drawing.layers[0], kEntities, kWidth, kHeight); }
};

void BM_RepaintDrawing(benchmark::State& state) {
  TScreen screen(false);
  if (!screen.Fill()) state.SkipWithError("the store is full");
  SetRedrawThreads(static_cast<int>(state.range(0)));
  RepaintDrawing(1);  // the walk that indexes the layer
  const std::uint64_t banded = BandedLayerWalks();
  const double cpu = ProcessCpuMilliseconds();
  for (auto _ : state) RepaintDrawing(1);
  state.counters["all_threads_ms"] = (ProcessCpuMilliseconds() - cpu) / static_cast<double>(state.iterations());
  state.counters["bands"] = static_cast<double>(RedrawThreads());
  state.counters["banded"] = static_cast<double>(BandedLayerWalks() - banded) / static_cast<double>(state.iterations());
  SetRedrawThreads(0);
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RepaintDrawing)->ArgName("threads")->Arg(1)->Arg(0)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RepaintRecordingTheDisplayList(benchmark::State& state) {
  TScreen screen(true);
  if (Sys().displayListMode != 2) state.SkipWithError("no display list");
  if (!screen.Fill()) state.SkipWithError("the store is full");
  for (auto _ : state) RepaintDrawing(1);
  TDisplayListStatus status{};
  DisplayListStatus(status);
  state.counters["list_kb"] = status[0];
  state.counters["primitives"] = status[3];
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RepaintRecordingTheDisplayList)->Unit(benchmark::kMillisecond);

void BM_ReplayDisplayList(benchmark::State& state) {
  TScreen screen(true);
  if (Sys().displayListMode != 2) state.SkipWithError("no display list");
  if (!screen.Fill()) state.SkipWithError("the store is full");
  RepaintDrawing(1);
  for (auto _ : state) RedrawDrawingWindow();
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_ReplayDisplayList)->Unit(benchmark::kMillisecond);

// request 6 replays the recording, 2 moves the outline over the picture kept.
void BM_BirdsEyeInset(benchmark::State& state) {
  TScreen screen(true);
  if (Sys().displayListMode != 2) state.SkipWithError("no display list");
  if (!screen.Fill()) state.SkipWithError("the store is full");
  RepaintDrawing(1);
  TBirdsEyeShowRecord show;
  show.rect = {20, 20, 340, 260};
  show.shown = 1;
  if (BirdsEyeInsetRequest(kBirdsEyeShow, &show, sizeof show) != kBirdsEyeDone) state.SkipWithError("no inset");
  TBirdsEyeRefreshRecord refresh;
  refresh.rect = show.rect;
  TBirdsEyeUpdateRecord update;
  update.rect = show.rect;
  const auto code = static_cast<std::int16_t>(state.range(0));
  for (auto _ : state) {
    if (code == kBirdsEyeShow) {
      BirdsEyeInsetRequest(code, &show, sizeof show);
    } else if (code == kBirdsEyeRefresh) {
      BirdsEyeInsetRequest(code, &refresh, sizeof refresh);
    } else {
      BirdsEyeInsetRequest(code, &update, sizeof update);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_BirdsEyeInset)
    ->ArgName("request")
    ->Arg(kBirdsEyeShow)
    ->Arg(kBirdsEyeRefresh)
    ->Arg(kBirdsEyeUpdate)
    ->Unit(benchmark::kMillisecond);

// The inset after one change, as a repaint that follows it asks for it (request 6): an entity
// added, an entity moved (erased, changed and drawn again under its pick id) or, for the inset's
// whole replay, the drawing recorded again and the inset shown anew (request 1). The change itself
// is not timed.
void BM_BirdsEyeInsetAfterChange(benchmark::State& state) {
  TScreen screen(true);
  if (Sys().displayListMode != 2) state.SkipWithError("no display list");
  if (!screen.Fill()) state.SkipWithError("the store is full");
  // Lines to move about among the others.
  std::vector<TEntityRecord> moved;
  for (int i = 0; i < 256; ++i) {
    TEntityRecord r = testing::TDrawingFixture::Line(static_cast<float>(100 + 7 * i), static_cast<float>(100 + 3 * i));
    r.pt2 = {r.pt1.x + 15, r.pt1.y + 7, 0};
    r.color = static_cast<std::int16_t>(1 + i % 15);
    if (!AddEntity(r, CurrentEntityStyle(), screen.drawing.layers[0])) state.SkipWithError("the store is full");
    moved.push_back(r);
  }
  RepaintDrawing(1);
  TBirdsEyeShowRecord show;
  show.rect = {20, 20, 340, 260};
  show.shown = 1;
  if (BirdsEyeInsetRequest(kBirdsEyeShow, &show, sizeof show) != kBirdsEyeDone) state.SkipWithError("no inset");
  TBirdsEyeRefreshRecord refresh;
  refresh.rect = show.rect;
  const auto change = state.range(0);
  std::size_t step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (change == 0) {
      TEntityRecord r = testing::TDrawingFixture::Line(static_cast<float>(40 + step % 1800), 500);
      r.pt2 = {r.pt1.x + 15, 507, 0};
      r.color = static_cast<std::int16_t>(1 + step % 15);
      if (!AddEntity(r, CurrentEntityStyle(), screen.drawing.layers[0])) state.SkipWithError("the store is full");
      DrawEntity(r, 1, true);
    } else if (change == 1 && !moved.empty()) {
      TEntityRecord& r = moved[step % moved.size()];
      DrawEntity(r, 0, true);
      r.pt1.x += step % 2 == 0 ? 40.f : -40.f;
      r.pt2.x += step % 2 == 0 ? 40.f : -40.f;
      if (!UpdateEntity(r)) state.SkipWithError("no update");
      DrawEntity(r, 1, true);
    } else {
      RepaintDrawing(1);
    }
    ++step;
    state.ResumeTiming();
    if (change == 2) {
      BirdsEyeInsetRequest(kBirdsEyeShow, &show, sizeof show);
    } else {
      BirdsEyeInsetRequest(kBirdsEyeRefresh, &refresh, sizeof refresh);
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_BirdsEyeInsetAfterChange)->ArgName("change")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
