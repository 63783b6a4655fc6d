// The visualisation export of 200 walls, 4 m long, each with a door and a window: the whole run of
// the O2C export (the faces walked into our visualisation module, the scene written as a glTF binary
// by our preview and export module), reported as faces per second. Goal (Release): 50,000 faces per
// second. Beside it, assimp (Debian assimp-utils) rewrites the same GLB; the whole build-and-write
// must beat that rewrite.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/zone_layers.h"
#include "database/records/wall_items.h"
#include "database/testing/fake_ports.h"
#include "database/testing/undo_fixture.h"
#include "display/pipeline/display_context.h"
#include "display/pipeline/vectorise.h"
#include "display/testing/headless_display.h"
#include "geometry/matrices.h"
#include "geometry/wall_axis.h"
#include "links/visualisation/ov_visu.h"
#include "model3d/kern_dll.h"
#include "platform/dialogs/file_dialog.h"
#include "render/hidden/hidden_line_run.h"
#include "walls/wall_services.h"

namespace {

using namespace kv;

constexpr int kWalls = 200;
constexpr float kLength = 5039.4f;  // 4 m
constexpr float kTop = 3149.6f;     // 2.5 m
constexpr int kAllLayers = 1;      // the export walks every layer

// Accepts every request with the same file name, whatever the request holds, so the export runs
// with nobody at the screen and each run writes to one known path.
class TFixedFileDialog final : public platform::TFileDialog {
 public:
  explicit TFixedFileDialog(std::string file) : file_(std::move(file)) {}
  platform::TFileDialogAnswer RunFileDialog(const platform::TFileDialogRequest&) override {
    platform::TFileDialogAnswer a;
    a.accepted = true;
    a.fileName = file_;
    return a;
  }

 private:
  std::string file_;
};

// A global, because CountFace is handed over as a plain callback whose parameters have no place
// for a counter; Faces() zeroes it before each walk.
std::int64_t g_faces = 0;
void CountFace(TDisplayContext&, const TEntityRecord&, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
               const TMat4&) {
  ++g_faces;
}

// The base fixture and the members declared at the end are built before the constructor body runs,
// so the display and the catalogue already exist when the walls are added. ok ends true only if
// every checked step of the build succeeded.
struct TWalls : testing::TUndoFixture {
  TWalls() {
    InstallWallServices();
    InstallSolidKernel();  // the walls' faces come out of the solid kernel
    // The construction layer has to be active before the next line reads the current layer, since
    // that address is where all the walls go. If either call fails, ok is false and the loop adds
    // nothing.
    ok = CreateZoneLayer("EG", "CON", 0, kTop) && ActivateZoneConstructionLayer("EG");
    const TEntityAddress con = DrawingSettings().CurrentLayer();
    for (int i = 0; ok && i < kWalls; ++i) {
      // Twenty walls to a row, 1,000 units between neighbours and 2,000 from row to row: wall 25
      // has i % 20 = 5 and i / 20 = 1, so it starts at x = 5 x 6039.4 = 30197, y = 2000.
      const float x = static_cast<float>(i % 20) * (kLength + 1000), y = static_cast<float>(i / 20) * 2000;
      TEntityRecord wall;
      wall.type = TEntityType::wall;
      wall.Bound = InitAxis();
      MakeLineAxis(wall.Bound, {x, y, 0}, {x + kLength, y, kTop});
      wall.Bound.width = 378;
      SetNilAddress(wall.firstItem);
      SetNilAddress(wall.lastItem);
      ok = AddEntity(wall, CurrentEntityStyle(), con);
      for (int k = 0; ok && k < 2; ++k) {
        TEntityRecord o;
        o.type = TEntityType::wallOpen;
        o.Kind = static_cast<std::int16_t>(k == 0 ? 1 : 3);
        o.Bound = wall.Bound;
        o.Bound.back = 600 + k * 2400;
        o.Bound.front = o.Bound.back + 1100;
        // The wall is stored again after each opening, so that the stored record keeps up with the
        // item just added; a failure clears ok and ends both loops.
        ok = AddWallItem(o, wall) && StoreEntity(wall, false, false, true);
      }
    }
  }
  // Runs before the display, the catalogue and the base fixture are destroyed, and leaves no wall
  // services port installed for the next benchmark.
  ~TWalls() { InstallWallServicesPort(nullptr); }

  // The faces one export walks, counted the way the export reaches them.
  std::int64_t Faces() const {
    TDisplayContext ctx;
    InitDisplayContext(ctx);
    g_faces = 0;
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterScope(filter, kAllLayers);
    TMat4 identity;
    SetIdentity(identity);
    TEntityRecord e;
    // The walk ends at the first address ReadEntity cannot read. The step to the next entity takes
    // the record just read, so e must not be changed in the loop body.
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(e, a); a = NextFilteredEntity(e, filter))
      if (IsEdgeGeneratingType(static_cast<int>(e.type))) VectoriseEntityFaces(ctx, e, identity, false, CountFace);
    return g_faces;
  }

  testing::THeadlessDisplay display{64, 64, false};
  testing::FakeCatalogue catalogue;
  bool ok = false;
};

std::string Target(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".glb")).string();
}

void BM_VisualisationExportOfWalls(benchmark::State& state) {
  TWalls walls;
  if (!walls.ok) {
    state.SkipWithError("the walls could not be built");
    return;
  }
  const std::int64_t faces = walls.Faces();
  const std::string target = Target("vis_export_bench_");
  TFixedFileDialog dialog(target);
  // The dialog is a local object, so the earlier one is put back after the loop; a failed run
  // leaves by break and gets there too.
  platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
  for (auto _ : state) {
    const TVisualisationRun run = TViewOvrin().ExportO2C();
    if (!run.modulesLoaded || run.instances == 0) {
      state.SkipWithError(("the modules did not load (" + std::to_string(run.modulesLoaded) +
                           ") or nothing was exported: " + std::to_string(run.counted) + " counted, " +
                           std::to_string(run.instances) + " instances, " + std::to_string(faces) + " faces")
                              .c_str());
      break;
    }
  }
  platform::InstallFileDialog(before);
  state.SetItemsProcessed(state.iterations() * faces);
  state.counters["faces"] = static_cast<double>(faces);
  // The size has to be taken before the file is removed below; it is 0 if no file was written.
  state.counters["bytes"] = static_cast<double>(std::filesystem::exists(target) ? std::filesystem::file_size(target) : 0);
  std::filesystem::remove(target);
}
BENCHMARK(BM_VisualisationExportOfWalls)->Unit(benchmark::kMillisecond);

// assimp reads the exported GLB and writes it again, process start included.
void BM_AssimpRewritesTheSameGlb(benchmark::State& state) {
  if (std::system("command -v assimp > /dev/null 2>&1") != 0) {
    state.SkipWithError("assimp-utils is not installed");
    return;
  }
  const std::string source = Target("vis_export_bench_src_"), out = Target("vis_export_bench_out_");
  std::int64_t faces = 0;
  {
    // The block destroys the walls before the timing starts; only the file at source and the face
    // count outlive it.
    TWalls walls;
    faces = walls.Faces();
    TFixedFileDialog dialog(source);
    platform::TFileDialog* before = platform::InstallFileDialog(&dialog);
    TViewOvrin().ExportO2C();
    platform::InstallFileDialog(before);
  }
  const std::string command = "assimp export '" + source + "' '" + out + "' > /dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("assimp could not rewrite the file");
      break;
    }
  // Scaled by the same kind of face count as the export benchmark, so the two rates can be
  // compared directly.
  state.SetItemsProcessed(state.iterations() * faces);
  std::filesystem::remove(source);
  std::filesystem::remove(out);
}
BENCHMARK(BM_AssimpRewritesTheSameGlb)->Unit(benchmark::kMillisecond);

}  // namespace
