// The program's own writer, headless: 100,000 lines through mode 572's export into a DXF file,
// and 100,000 faces (a 250 x 200 grid of slabs' quads) into a VRML file, reported in ms and items
// per second. Goals (Release): the lines ten times faster than ezdxf writing the same lines
// (tools/dxf_peers/ezdxf_line_timing.py), the faces faster than view3dscene's tovrmlx3d reading and
// writing the VRML file again (time `tovrmlx3d FILE > /dev/null` on the file KV_KEEP_BENCH_FILE
// keeps).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/access/entity_access.h"
#include "database/records/entity_init.h"
#include "database/testing/drawing_fixture.h"
#include "display/display_services.h"
#include "dxf/ownwriter/own_dxf_export.h"
#include "dxf/vrml/vrml_export.h"
#include "model3d/kern_dll.h"

namespace {

using namespace kv;

constexpr int kLines = 100000;
constexpr int kFaceSide = 250;  // quads along x; 200 along y

std::string Target(const char* stem, const char* extension) {
  return (std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(getpid()) + extension))
      .string();
}

void BM_OwnWriterLines(benchmark::State& state) {
  testing::TDrawingFixture drawing(1);
  for (int i = 0; i < kLines; ++i) {
    const float x = static_cast<float>(i % 1000) * 40, y = static_cast<float>(i / 1000) * 30;
    TEntityRecord r = testing::TDrawingFixture::Line(x, y);
    r.pt2 = {x + 15, y + 7, 0};
    if (!AddEntity(r, CurrentEntityStyle(), drawing.layers[0])) {
      state.SkipWithError("the drawing could not be filled");
      return;
    }
  }
  InstallDisplayServices();
  const std::string target = Target("own_writer_bench_", ".dxf");
  for (auto _ : state)
    if (ExportDxfDwg(target, 3, 384, 384, 384) != TOwnDxfResult::written) state.SkipWithError("not written");
  state.SetItemsProcessed(state.iterations() * kLines);
  if (std::getenv("KV_KEEP_BENCH_FILE") == nullptr) std::filesystem::remove(target);
}
BENCHMARK(BM_OwnWriterLines)->Unit(benchmark::kMillisecond);

void BM_OwnWriterVrmlFaces(benchmark::State& state) {
  testing::TDrawingFixture drawing(1);
  for (int i = 0; i < kFaceSide; ++i)
    for (int j = 0; j < kFaceSide * 4 / 5; ++j) {
      TEntityRecord p;
      InitEntityRecord(p, TEntityType::polygon);
      p.npnts = 4;
      const float x = static_cast<float>(i) * 32, y = static_cast<float>(j) * 32;
      p.poly[0] = {x, y, 0};
      p.poly[1] = {x + 32, y, 0};
      p.poly[2] = {x + 32, y + 32, 0};
      p.poly[3] = {x, y + 32, 0};
      for (int k = 0; k < 4; ++k) p.isln[k] = true;
      if (!AddEntity(p, CurrentEntityStyle(), drawing.layers[0])) {
        state.SkipWithError("the drawing could not be filled");
        return;
      }
    }
  InstallDisplayServices();
  InstallSolidKernel();
  const std::string target = Target("own_writer_bench_", ".wrl");
  for (auto _ : state)
    if (!ExportVrmlFile(target)) state.SkipWithError("not written");
  state.SetItemsProcessed(state.iterations() * kFaceSide * (kFaceSide * 4 / 5));
  if (std::getenv("KV_KEEP_BENCH_FILE") == nullptr) std::filesystem::remove(target);
}
BENCHMARK(BM_OwnWriterVrmlFaces)->Unit(benchmark::kMillisecond);

}  // namespace
