// Cursor moves per second with the coordinate window's state attached: each move goes the way the
// input wait sends it, through the screen-status port, and fills X, Y, W, D and the system name of
// a window that only counts what it is shown.
#include <benchmark/benchmark.h>

#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "engine/ports/shell.h"
#include "foundation/core/system_variables.h"
#include "shell/tool_windows/coord_window_state.h"

namespace {

using namespace kv;

class CountingCoordView final : public TCoordView {
 public:
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetClientSize(int, int) override {}
  int ChildCount() override { return kCoordControlCount; }
  void SetChildBounds(int, const TLayoutRect&) override {}
  void ShowValue(int, std::string_view) override { ++shown; }
  void ShowCoordSys(std::string_view) override { ++shown; }
  void ShowRowName(int, std::string_view) override {}
  void ShowDistanceRow(bool) override {}
  long shown = 0;
};

void BM_CoordCursorMoves(benchmark::State& state) {
  testing::TDrawingFixture drawing;
  CountingCoordView view;
  TCoordState coord(TCoordMetrics{20, 120, 24, 22, 33, 110, 14});
  coord.SetToolWindow(&view);
  BindCoordState(&coord);
  InstallCoordPorts();
  CoordReadout().systemNames = {"SVET", "", "", ""};
  DrawingSettings().SetShort(coord_at::kCoordinateTracking, 3);
  DrawingSettings().SetFlag(coord_at::kSignFlag, true);
  if (!ScreenStatusPort().CoordinateDisplayOn()) state.SkipWithError("the readout is off");
  int i = 0;
  for (auto _ : state) {
    for (int n = 0; n < 10000; ++n, ++i) {
      Sys().echoPoint[0] = static_cast<float>((i * 7) % 6400) - 3200;
      Sys().echoPoint[1] = static_cast<float>((i * 3) % 4800) - 2400;
      ScreenStatusPort().RefreshStatusPanels();
    }
  }
  benchmark::DoNotOptimize(view.shown);
  state.SetItemsProcessed(state.iterations() * 10000);
  UninstallCoordPorts();
  BindCoordState(nullptr);
}
BENCHMARK(BM_CoordCursorMoves)->Unit(benchmark::kMillisecond);

}  // namespace
