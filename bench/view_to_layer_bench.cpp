// The projected view as a flat drawing (mode 1007): 100,000 lines with heights seen in the
// isometric view, every segment the view shows stored as a flat line on a fresh image layer and
// drawn. In milliseconds per image; goal 400 ms (one regeneration of such a drawing and 100,000
// store adds, with room). The image layer is emptied and freed between images, outside the timing.
#include <benchmark/benchmark.h>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/testing/drawing_fixture.h"
#include "display/testing/headless_display.h"
#include "geometry/matrices.h"
#include "model3d/views/view_to_layer_mode.h"

namespace {

using namespace kv;

constexpr int kLines = 100000;
constexpr int kWidth = 1920, kHeight = 1080;
// Room for the drawing and one image of it.
constexpr int kPages = 8192;

struct TIsometricDrawing {
  testing::TDrawingFixture drawing{1, kPages};
  testing::THeadlessDisplay display{kWidth, kHeight, false};
  bool filled = true;
  TIsometricDrawing() {
    ZoomTable().SetOrigin(-kWidth / 2.0f, -kHeight / 2.0f);
    ZoomTable().SetCurrentFactor(1);
    for (int i = 0; i < kLines && filled; ++i) {
      TEntityRecord r = testing::TDrawingFixture::Line(float(i % 500) * 2 - 500, float(i / 500) * 2 - 200);
      r.pt2.z = float(i % 7) * 10;
      filled = AddEntity(r, CurrentEntityStyle(), drawing.layers[0]);
    }
    ViewState().SetViewKind(1);
    TMat4 iso;
    SetIdentity(iso);
    RotateMatrix(iso, 2, 0.78539816f);
    RotateMatrix(iso, 0, -0.9553166f);
    TViewMatrices m;
    ViewDisplayPort().GetViewMatrices(m);
    m.parallel = m.effective = iso;
    InvertMatrix(iso, m.inverse);
    ViewDisplayPort().SetViewMatrices(m);
  }
};

void BM_ProjectIsometricViewToLayer(benchmark::State& state) {
  TIsometricDrawing d;
  if (!d.filled) state.SkipWithError("the store is full");
  std::int64_t lines = 0;
  for (auto _ : state) {
    TLayerRecord image;
    if (!CreateImageLayer(image)) {
      state.SkipWithError("no image layer");
      break;
    }
    std::int32_t count = 0;
    if (!ProjectViewToLayer(image.addr, TVec3{}, count)) state.SkipWithError("a line was not stored");
    lines += count;
    state.PauseTiming();
    DeleteAllLayerEntities(image.addr);
    FreeLayerRecord(image);
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_ProjectIsometricViewToLayer)->Unit(benchmark::kMillisecond);

}  // namespace
