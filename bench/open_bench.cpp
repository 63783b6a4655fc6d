// Opening a drawing of 100,000 lines, arcs and polylines saved at a stored view, into a 1920 x 1080
// window through VEZUR32 with VUVEZU32's display list when it loads: the opening as mode 532 runs
// it once the password is settled (the file taken, copied into the work file, the store opened and
// the drawing shown at its stored view), milliseconds per opening; and then the whole drawing shown
// (its extents zoomed to, the list recorded anew), milliseconds per show.
#include <benchmark/benchmark.h>
#include <string>

#include "bench/mixed_drawing.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/named_views.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/store/record_store.h"
#include "database/testing/store_fixture.h"
#include "display/pipeline/redraw.h"
#include "display/testing/headless_display.h"
#include "display/views/zoom_pan.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/open_drawing.h"
#include "files/testing/new_test_drawing.h"
#include "foundation/core/system_variables.h"

namespace {

using namespace kv;

using bench::kEntities;
using bench::kHeight;
using bench::kPages;
using bench::kWidth;
// The stored view: zoom step 7, panned away from the default origin.
constexpr std::int16_t kStoredStep = 7;
constexpr float kStoredX = 350.5f;
constexpr float kStoredY = -120.25f;

struct TOpenBench {
  testing::TStoreFixture stores{kPages, false};
  testing::THeadlessDisplay display{kWidth, kHeight, true};
  std::string path = stores.Folder().Path("plan");

  // The drawing at rest as plan.vx6, saved as the save does it: the view into its slot, the header,
  // every page.
  bool MakeDrawing() {
    if (CreateDrawingStore(path + ".vx6") != 0 || !testing::MakeEmptyDrawingRecords()) return false;
    if (!bench::FillMixedDrawing(DrawingSettings().CurrentLayer(), kEntities, kWidth, kHeight)) return false;
    TZoomTable& zoom = ZoomTable();
    zoom.SetStep(kStoredStep);
    zoom.SetCurrentFactor(zoom.Factor(kStoredStep));
    zoom.SetOrigin(kStoredX, kStoredY);
    SaveCurrentView();
    if (!WriteDrawingHeader()) return false;
    CloseRecordStore(DrawingStore(), false);
    DefaultZoomTable(ZoomTable());
    DrawingFileState().drawingPath = TShortString(path);
    Sys().drawingName = "plan";
    return true;
  }

  // Mode 532's opening of a drawing without a password.
  bool Open() {
    TShortString atRest, inUse, work;
    if (!MakeDrawingFileName(atRest, 274) || !MakeDrawingFileName(inUse, 2361) || !GetWorkFileName(work)) return false;
    if (TakeDrawingFile(atRest.View(), inUse.View()) != kTakeOk) return false;
    if (OpenDrawingCopy(inUse.View(), work.View()) != kOpenCopyOk || !EnsureCurrentLayer()) return false;
    AfterOpenInit();
    return true;
  }

  bool AtStoredView() const {
    const TZoomTable& zoom = ZoomTable();
    return zoom.Step() == kStoredStep && zoom.OriginX() == kStoredX && zoom.OriginY() == kStoredY;
  }
};

void BM_OpenAtStoredView(benchmark::State& state) {
  TOpenBench bench;
  if (!bench.MakeDrawing()) return state.SkipWithError("the drawing could not be made");
  for (auto _ : state) {
    if (!bench.Open()) return state.SkipWithError("the drawing did not open");
    state.PauseTiming();
    if (!bench.AtStoredView()) return state.SkipWithError("not opened at the stored view");
    CloseDrawingFiles();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_OpenAtStoredView)->Unit(benchmark::kMillisecond);

void BM_ShowWholeDrawing(benchmark::State& state) {
  TOpenBench bench;
  if (!bench.MakeDrawing()) return state.SkipWithError("the drawing could not be made");
  if (!bench.Open()) return state.SkipWithError("the drawing did not open");
  if (Sys().displayListMode != 2) state.SkipWithError("no display list");
  for (auto _ : state) {
    state.PauseTiming();
    // Back at the stored view, recorded there, so that the whole drawing is recorded anew.
    ShowViewAt(ViewSlotAddress(ViewState().ViewKind()));
    RepaintDrawing(1);
    state.ResumeTiming();
    TVec3 min, max, centre;
    GetDrawingExtents(min, max, centre, false);
    ZoomToBox(min, max, true);
  }
  CloseDrawingFiles();
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_ShowWholeDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
