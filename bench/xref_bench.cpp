// Opening and drawing a drawing that references 20 drawings of 4 MiB each (about 33,000 lines
// each), placed side by side: every referenced file is copied into the private folder and opened
// as a store of its own, then every line of every reference is vectorised. Reported in ms per
// opening and drawing.
//
// Goal: faster than `librecad dxf2pdf` (Debian librecad 2.2.0) on the same content as one DXF with
// the references inserted as blocks (20 blocks of 43,221 lines, 47 MB): about 10.3 s there against
// about 0.61 s here.
//
// Release build: cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF
// -DKV_BENCH=ON; cmake --build build/release --target xref_bench; build/release/bin/xref_bench.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/store/reference_stores.h"
#include "database/store/stored_bytes.h"
#include "database/testing/drawing_fixture.h"
#include "display/display_services.h"
#include "display/pipeline/vectorise.h"
#include "files/drawing_files.h"
#include "files/xref/xref_attributes.h"
#include "files/xref/xref_loading.h"
#include "files/xref/xref_services.h"
#include "geometry/matrices.h"

namespace {

using namespace kv;

constexpr int kReferences = 20;
constexpr std::int64_t kFileBytes = 4 * 1024 * 1024;

// A drawing file of one layer filled with lines until it has grown to the size.
void WriteReferenceFile(const std::string& file) {
  TRecordStore* store = nullptr;
  AllocRecordStore(store);
  CreateRecordStore(file, *store);
  TStorePage* page;
  LoadBlock(*store, 0, page, true);
  for (int slot = 1; slot < kSlotsPerBlock; ++slot) SetSlotUsed(*store, 0, slot, true);
  TEntityAddress head, tail, nil;
  SetNilAddress(head);
  SetNilAddress(tail);
  SetNilAddress(nil);
  TLayerRecord layer;
  CreateLayerIn(layer, *store, head, tail);
  std::memcpy(layer.name, "WALLS   ", kLayerNameSize);
  PutAddress(RecordPointer(*store, TEntityAddress{0, 224}, true), 0, head);
  TEntityStyle style;
  style.color = 1;
  style.linetype = 1;
  style.width = 1;
  style.factor = 384;
  for (int i = 0; store->BlockCount * static_cast<std::int64_t>(kBlockSize) < kFileBytes - kBlockSize; ++i) {
    TEntityRecord line;
    line.type = TEntityType::line;
    line.pt1 = {static_cast<float>(i % 200), static_cast<float>(i / 200), 0};
    line.pt2 = {line.pt1.x + 0.8F, line.pt1.y + 0.5F, 0};
    if (!AddEntityRecordIn(*store, line, style, layer.addr, nil, layer.cnt, layer.min, layer.max, true, layer.last,
                           layer.first, true)) {
      break;
    }
  }
  WriteLayerIn(*store, layer);
  CloseRecordStore(*store, false);
  FreeRecordStore(store);
}

long segments = 0;
void CountSegment(TDisplayContext&, const TVec3&, const TVec3&, std::int16_t, const TDrawAttributes&, const TMat4&) {
  ++segments;
}
void CountMarker(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&, const TMat4&) {}

void BM_OpenAndDrawTwentyReferences(benchmark::State& state) {
  testing::TDrawingFixture drawing(1, 64);
  RegisterDisplayGenerators();
  InstallXrefServices();
  const std::string folder = drawing.Folder().Path("refs");
  std::filesystem::create_directory(folder);
  WriteReferenceFile(folder + "/R.VX6");
  Sys().drawingName = TShortString("HOST");
  DrawingFileState().drawingPath = TShortString(folder + "/HOST");
  for (int i = 0; i < kReferences; ++i) {
    const std::string name = folder + "/R" + std::to_string(i) + ".VX6";
    std::filesystem::copy_file(folder + "/R.VX6", name);
    TEntityRecord r;
    r.type = TEntityType::xref;
    r.modmat = MakeTranslation(static_cast<float>(i % 5) * 250, static_cast<float>(i / 5) * 250, 0);
    AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer());
    ReadEntity(r, r.addr);
    AddXrefString(r, kXrefFileAttribute, name);
    AddXrefString(r, kXrefSwapAttribute, "X");
    AddXrefString(r, kXrefLayerAttribute, "WALLS");
  }
  TMat4 identity;
  SetIdentity(identity);
  for (auto _ : state) {
    LoadAllXrefs();
    segments = 0;
    TDisplayContext ctx;
    ctx.pixelSize = ctx.widthStep = 1;
    ctx.viewMin = TVec3{-1e6F, -1e6F, -1e6F};
    ctx.viewMax = TVec3{1e6F, 1e6F, 1e6F};
    WalkStoreLayers(DrawingStore(), [&](TLayerRecord& layer) {
      WalkLayerEntities(DrawingStore(), layer, [&](TEntityRecord& e) {
        VectoriseEntity(ctx, e, 1, CountMarker, CountSegment, identity, false);
        return true;
      });
      return true;
    });
    benchmark::DoNotOptimize(segments);
    CloseAllReferenceStores();
  }
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["stores"] = kReferences;
}

BENCHMARK(BM_OpenAndDrawTwentyReferences)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
