// The export through mode 3020's run, headless: a drawing of the anchor mix (100,000 lines, circles,
// arcs and closed polylines with an arc edge, on 20 layers) written by the writer module, reported
// as entities per second. Goal (Release): at most the import's 0.26 s a run, and ten times faster
// than ezdxf's saveas of the same file (about 2.7 s here). Measured on a machine shared with other
// builds (load average 15 on 8 cores): a median of 0.58 s a run beside 5.5 s for ezdxf's saveas
// (tools/dxf_peers/ezdxf_save_timing.py) at the same load; what remains is mostly writing the text
// into fresh memory and the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "database/access/entity_access.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_run.h"

namespace {

using namespace kv;

constexpr int kEntities = 100000;
constexpr int kLayers = 20;

bool FillAnchorMix(const std::vector<TEntityAddress>& layers) {
  for (int i = 0; i < kEntities; ++i) {
    const float x = static_cast<float>(i % 1000) * 40, y = static_cast<float>(i / 1000) * 30;
    TEntityRecord r;
    switch (i % 4) {
      case 0:
        r = testing::TDrawingFixture::Line(x, y);
        r.pt2 = {x + 15, y + 7, 0};
        break;
      case 1:
      case 2:
        r.type = i % 4 == 1 ? TEntityType::circle : TEntityType::arc;
        r.Center = {x, y, 0};
        r.Radius = 8;
        r.Startang = 0;
        r.Endang = i % 4 == 1 ? 6.2831855f : 2.5f;
        break;
      default: {
        const testing::TPathChain path = testing::BuildPath({{x, y}, {x + 12, y, 0.3f}, {x + 12, y + 9}, {x, y + 9}});
        r.type = TEntityType::polyline;
        r.firstVertex = path.head;
        r.lastVertex = path.tail;
        r.pclos = true;
      }
    }
    r.color = static_cast<std::int16_t>(1 + i % 7);
    if (!AddEntity(r, CurrentEntityStyle(), layers[static_cast<std::size_t>(i % kLayers)])) return false;
  }
  return true;
}

void BM_ExportAnchorMix(benchmark::State& state) {
  testing::TDrawingFixture drawing(kLayers);
  if (!FillAnchorMix(drawing.layers)) {
    state.SkipWithError("the drawing could not be filled");
    return;
  }
  const std::string target =
      (std::filesystem::temp_directory_path() / ("dxf_export_bench_" + std::to_string(getpid()) + ".dxf")).string();
  for (auto _ : state) {
    BuildExportLayerList(kExportAllLayers);
    if (RunDxfExport(target) != TDxfExportResult::written) state.SkipWithError("the file was not written");
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
  std::filesystem::remove(target);
}
BENCHMARK(BM_ExportAnchorMix)->Unit(benchmark::kMillisecond);

}  // namespace
