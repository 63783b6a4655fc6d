// The export through mode 3020's run, headless: a drawing of the anchor mix (100,000 lines, circles,
// arcs and closed polylines with an arc edge, on 20 layers) written by the writer module, reported
// as entities per second. Goal (Release): at most the import's 0.26 s a run, and ten times faster
// than ezdxf's saveas of the same file (about 2.7 s here). Measured on a machine shared with other
// builds (load average 15 on 8 cores): a median of 0.58 s a run beside 5.5 s for ezdxf's saveas
// (tools/dxf_peers/ezdxf_save_timing.py) at the same load; what remains is mostly writing the text
// into fresh memory and the file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/access/entity_access.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_run.h"
#include "dxf/export/solid_conversion.h"
#include "dxf/export/writer_dll.h"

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

// One element's faces as one polyface mesh through the loaded writer module, from the shared
// vertex lists to the saved file: a grid of quads whose corners are shared by up to four faces,
// near what a mesh's 16-bit counts hold (32,400 faces, 32,761 vertices; an element of more is
// written as separate faces). Compare with tools/dxf_peers/ezdxf_mesh_timing.py, which merges the
// same faces with ezdxf's MeshVertexMerger and saves them as a polyface.
void BM_ExportPolyfaceMesh(benchmark::State& state) {
  testing::TDrawingFixture drawing(1);
  constexpr int kSide = 180;  // 180 x 180 quads
  std::vector<TElementFace> faces;
  faces.reserve(kSide * kSide);
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      // A corner's height depends on the corner alone, so that neighbours share it.
      const auto corner = [](int a, int b) {
        return TVec3{static_cast<float>(a) * 10, static_cast<float>(b) * 10, static_cast<float>((a * 7 + b * 3) % 11)};
      };
      faces.push_back({corner(i, j), corner(i + 1, j), corner(i + 1, j + 1), corner(i, j + 1)});
    }
  TEntityRecord element;
  element.type = TEntityType::skewbox;
  element.layer = drawing.layers[0];
  const std::string target =
      (std::filesystem::temp_directory_path() / ("dxf_mesh_bench_" + std::to_string(getpid()) + ".dxf")).string();
  for (auto _ : state) {
    if (!LoadDxfOutDll() || DxfInitAcad("") == -1 || DxfCreateNewFile(2000) == -1) {
      state.SkipWithError("the writer module did not start");
      break;
    }
    BuildExportLayerList(kExportAllLayers);
    DxfSettoModelSpace();
    SendElementFaces(element, faces, false);
    if (DxfSaveFile(target, 2000) < 0) state.SkipWithError("the file was not written");
    DxfCloseAll();
    UnloadDxfOutDll();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(faces.size()));
  // KV_KEEP_BENCH_FILE leaves the file for a peer to read.
  if (std::getenv("KV_KEEP_BENCH_FILE") == nullptr) std::filesystem::remove(target);
}
BENCHMARK(BM_ExportPolyfaceMesh)->Unit(benchmark::kMillisecond);

}  // namespace
