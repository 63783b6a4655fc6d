// The projected view as a flat drawing (mode 1007): 80,000 lines at heights seen in the isometric
// view, every segment the view shows stored as a flat line on a fresh image layer and drawn. In
// milliseconds per image; goal 320 ms (400 ms for 100,000: one regeneration of such a drawing and a
// store add per line, with room). A drawing store of the largest size holds about 173,000 lines,
// so 100,000 lines and their image do not fit in one: 80,000 and theirs do. The lines lie flat at
// their heights, so each shows as one segment; a line whose ends differ in height shows as the
// outline of its upright face (four segments) and would need a smaller drawing. The image layer is
// emptied and freed between images, outside the timing.
#include <benchmark/benchmark.h>

#include <string>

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

constexpr int kLines = 80000;
constexpr int kWidth = 1920, kHeight = 1080;
// The largest store: room for the drawing and one image of it.
constexpr int kPages = 4096;

struct TIsometricDrawing {
  testing::TDrawingFixture drawing{1, kPages};
  testing::THeadlessDisplay display{kWidth, kHeight, false};
  bool filled = true;
  TIsometricDrawing() {
    ZoomTable().SetOrigin(-kWidth / 2.0f, -kHeight / 2.0f);
    ZoomTable().SetCurrentFactor(1);
    for (int i = 0; i < kLines && filled; ++i) {
      TEntityRecord r = testing::TDrawingFixture::Line(float(i % 400) * 2 - 400, float(i / 400) * 2 - 200);
      r.pt1.z = r.pt2.z = float(i % 7) * 10;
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
    const bool made = ProjectViewToLayer(image.addr, TVec3{}, count);
    lines += count;
    state.PauseTiming();
    DeleteAllLayerEntities(image.addr);
    FreeLayerRecord(image);
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError(("a line was not stored after " + std::to_string(count)).c_str());
      break;
    }
  }
  state.counters["lines"] = static_cast<double>(lines) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_ProjectIsometricViewToLayer)->Unit(benchmark::kMillisecond);

}  // namespace
