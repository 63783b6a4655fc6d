// The DXF writer module as an export drives it: 100,000 records of the anchor mix (lines, circles,
// arcs and closed light-weight polylines of eight vertices on 20 layers) through the binding into
// a file of version 2000, reported as records per second. Goal (Release): at most 0.1 s a run.
// tools/dxf_peers/ezdxf_save_timing.py times ezdxf writing the same mix.
#include <benchmark/benchmark.h>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "dxf/export/writer_dll.h"
#include "dxf/export/writer_records.h"

namespace {

using namespace kv;

constexpr int kRecords = 100000;

std::vector<TDxfOutRecord> AnchorMix(const std::vector<std::string>& layers) {
  std::vector<TDxfOutRecord> records;
  records.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    const TDxfOutCommon common{"", 1, static_cast<std::int16_t>(1 + i % 7), 0, false, {}, layers[i % 20]};
    const float x = static_cast<float>(i % 1000) * 1.25f, y = static_cast<float>(i / 1000) * 0.75f;
    switch (i % 4) {
      case 0:
        records.push_back(DxfLine(common, {x, y, 0}, {x + 0.5f, y + 0.3f, 0}));
        break;
      case 1:
        records.push_back(DxfCircle(common, {x, y, 0}, 0.2f));
        break;
      case 2:
        records.push_back(DxfArc(common, {x, y, 0}, 0.3f, 0.25f, 2.5f));
        break;
      default: {
        std::vector<TDxfLwVertex> vertices;
        for (int k = 0; k < 8; ++k) {
          const float t = static_cast<float>(k) * 0.785398f;
          vertices.push_back({x + 0.4f * std::cos(t), y + 0.4f * std::sin(t)});
        }
        records.push_back(DxfLwPolyline(common, vertices, true, 0, 0, 0));
      }
    }
  }
  return records;
}

void BM_WriteAnchorMix(benchmark::State& state) {
  if (!LoadDxfOutDll()) {
    state.SkipWithError("librududow.so not found beside the benchmark");
    UnloadDxfOutDll();
    return;
  }
  std::vector<std::string> names;
  std::vector<TDxfLayerEntry> entries;
  for (int i = 0; i < 20; ++i) names.push_back("Vrstva" + std::to_string(i));
  for (int i = 0; i < 20; ++i) entries.push_back({names[i], static_cast<std::uint32_t>(i + 1), std::int16_t(1 + i % 7)});
  const auto layers = DxfLayerList(entries);
  const std::vector<TDxfOutRecord> records = AnchorMix(names);
  const std::string target =
      (std::filesystem::temp_directory_path() / ("dxf_writer_bench_" + std::to_string(getpid()) + ".dxf")).string();
  for (auto _ : state) {
    DxfInitAcad("/");
    DxfCreateNewFile(2000);
    DxfAddVxadLayers(layers, false);
    DxfSettoModelSpace();
    for (const TDxfOutRecord& record : records) DxfAddVxadEntity(record);
    DxfUpdateLayers(layers);
    if (DxfSaveFile(target, 2000) != 0) state.SkipWithError("the file was not written");
    DxfCloseAll();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  std::filesystem::remove(target);
  UnloadDxfOutDll();
}
BENCHMARK(BM_WriteAnchorMix)->Unit(benchmark::kMillisecond);

}  // namespace
