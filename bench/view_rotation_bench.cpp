// Frames per second of the view rotation panel's turn and of the walk-through's step over 100,000
// quadrilateral faces (a 250 x 400 grid on a wavy surface, every edge shown) in a 1920 x 1080
// headless drawing window, one core, null display list: each frame is the turn or the step and the
// redraw it makes. "Kept" frames draw the layer's model-space segments through the new view (the
// cache warm, as from the second frame of a turn on); "first" frames walk and vectorise the drawing
// and keep its segments (the first frame after a change); "uncached" frames walk the drawing with
// the cache switched off, as every frame did before. items_per_second is the frame rate.
//
// The goal is 25 frames per second for the turn and the step, and at least the rate of FreeCAD
// 0.20 (Debian freecad) turning the same faces by the same step (bench/view_rotation_peer.sh:
// this benchmark writes them as an STL file; FreeCAD shows them in its Wireframe style under Xvfb
// 1920 x 1080, Mesa llvmpipe with LP_NUM_THREADS=1, a macro turns the camera 100 times by the
// panel's step with Gui.updateGui() after each; rate = 100 / time).
//
// Release build, 8 cores shared by several builds (one used), load average 15-17, wall time
// (process time in brackets): BM_PanelTurnKept 43.0 ms (38.6) a frame, 23.2 frames/s;
// BM_WalkStepKept 71.9 ms (61.7), 13.9 frames/s; BM_PanelTurnFirstFrame 102 ms (94),
// BM_PanelTurnUncached 79.8 ms (73), BM_WalkStepUncached 122 ms (103); FreeCAD 0.20.2 Wireframe
// 0.71 frames/s (100 turns in 141 s, one run). On a loaded machine the frames wait for the CPU: at
// load 30-33 a kept turn took 256-260 ms wall for 63-67 ms of process time.
//
// The same machine kind without the builds (bench/view_rotation_peer.sh, the benchmark pinned to one
// core, medians of 5, load average 2-5 from other benchmarks on other cores), wall time equal to
// process time within 0.1 ms:
//   BM_PanelTurnKept          12.8 ms a frame, 78.2 frames/s
//   BM_WalkStepKept           23.8 ms a frame, 42.1 frames/s
//   BM_PanelTurnFirstFrame    35.7 ms, BM_PanelTurnUncached 29.0 ms, BM_WalkStepUncached 42.9 ms
//   FreeCAD 0.20.2, Wireframe 7.51 frames/s (median of 8.00 6.22 8.70 6.80 7.51; 100 turns in
//   11.5-16.1 s, 200,000 facets, its view 1638 x 913)
// Both kept rates meet the 25 frames a second and are five to ten times FreeCAD's; so does the first
// frame of a turn. The walk's perspective shows the grid larger and clips every segment at the near
// plane, which is why its step costs twice a turn; most of what remains is the device's line drawing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_defaults.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/testing/drawing_fixture.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/segment_cache.h"
#include "display/pipeline/view_window.h"
#include "display/testing/headless_display.h"
#include "model3d/views/rotation_panel_mode.h"
#include "render/render_services.h"
#include "render/views/projection_modes.h"
#include "render/views/walk_through_mode.h"

namespace {

using namespace kv;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kColumns = 400;  // along x
constexpr int kRows = 250;     // along y
constexpr int kPages = 4096;
constexpr int kZoomStep = 9;
constexpr std::int16_t kForwardKey = 316, kBackKey = 315;  // F2 and F1 of the walk-through

struct TFaces {
  float x0 = 0, y0 = 0, cell = 0, wave = 0;

  TVec3 Vertex(int i, int j) const {
    const float x = x0 + static_cast<float>(i) * cell, y = y0 + static_cast<float>(j) * cell;
    const double u = static_cast<double>(i) / 25, v = static_cast<double>(j) / 25;
    return TVec3{x, y, static_cast<float>(wave * std::sin(u) * std::cos(v))};
  }
};

struct TFacesScreen {
  testing::TDrawingFixture drawing{1, kPages};
  testing::THeadlessDisplay display{kWidth, kHeight, false};
  TFaces faces;

  TFacesScreen() {
    DefaultViewState(ViewState());
    DefaultZoomTable(ZoomTable());
    DrawingSettings().SetShort(settings_at::kZoomEntries, static_cast<std::int16_t>(kZoomSteps));
    ZoomTable().SetStep(kZoomStep);
    const float zoom = ZoomTable().Factor(kZoomStep);
    ZoomTable().SetCurrentFactor(zoom);
    ZoomTable().SetOrigin(-kWidth / 2 / zoom, -kHeight / 2 / zoom);
    UpdateViewWindow();
    InstallRenderServices();
    SetSegmentCacheEnabled(true);
  }
  ~TFacesScreen() { SetSegmentCacheEnabled(true); }

  // The grid over the middle of the window, its waves a tenth of its width high.
  bool Fill() {
    const TViewWindow& v = ViewWindow();
    const float w = std::fabs(v.xmax - v.xmin);
    faces.cell = 0.8f * w / kColumns;
    faces.x0 = (v.xmin + v.xmax) / 2 - faces.cell * kColumns / 2;
    faces.y0 = (v.ymin + v.ymax) / 2 - faces.cell * kRows / 2;
    faces.wave = 0.1f * w;
    for (int i = 0; i < kColumns; ++i) {
      for (int j = 0; j < kRows; ++j) {
        TEntityRecord face;
        face.type = TEntityType::polygon;
        face.npnts = 4;
        face.poly[0] = faces.Vertex(i, j);
        face.poly[1] = faces.Vertex(i + 1, j);
        face.poly[2] = faces.Vertex(i + 1, j + 1);
        face.poly[3] = faces.Vertex(i, j + 1);
        for (int k = 0; k < 4; ++k) face.isln[k] = true;
        SetNilAddress(face.firstHole);
        SetNilAddress(face.lastHole);
        face.color = static_cast<std::int16_t>(1 + (i / 25 + j / 25) % 15);
        if (!AddEntity(face, CurrentEntityStyle(), drawing.layers[0])) return false;
      }
    }
    return true;
  }

  // The faces as a binary STL file (two triangles each), for the peer.
  void WriteStl() const {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kv_view_rotation_bench";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "faces.stl").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    char header[80] = "kavrel view rotation benchmark faces";
    std::fwrite(header, 1, sizeof header, f);
    const std::uint32_t count = 2u * kColumns * kRows;
    std::fwrite(&count, 4, 1, f);
    const auto triangle = [&](const TVec3& a, const TVec3& b, const TVec3& c) {
      const float record[12] = {0, 0, 0, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z};
      std::fwrite(record, 4, 12, f);
      const std::uint16_t attribute = 0;
      std::fwrite(&attribute, 2, 1, f);
    };
    for (int i = 0; i < kColumns; ++i) {
      for (int j = 0; j < kRows; ++j) {
        triangle(faces.Vertex(i, j), faces.Vertex(i + 1, j), faces.Vertex(i + 1, j + 1));
        triangle(faces.Vertex(i, j), faces.Vertex(i + 1, j + 1), faces.Vertex(i, j + 1));
      }
    }
    std::fclose(f);
  }

  bool Prepare(benchmark::State& state) {
    if (!Fill()) {
      state.SkipWithError("the store is full");
      return false;
    }
    return true;
  }

  // The parallel view tilted as the panel's first turns leave it.
  static void ParallelView() {
    SetDisplayMode(1);
    const float step = ViewState().ViewRotationStep();
    RotateViewStep(0, 1, false, 2 * step);
  }

  // The perspective from the front, looking at the grid's middle from a little above it.
  void EyeView() const {
    const TVec3 middle = faces.Vertex(kColumns / 2, kRows / 2);
    const float depth = faces.cell * kRows;
    BuildPerspectiveView(TVec3{middle.x, middle.y, 0}, TVec3{middle.x, middle.y - 1.5f * depth, 0.5f * depth});
    ViewState().SetWalkTarget(TVec3{middle.x, middle.y, 0});
    ViewState().SetWalkEye(TVec3{middle.x, middle.y - 1.5f * depth, 0.5f * depth});
    ViewState().SetWalkStep(faces.cell * 4);
  }
};

void Walk(std::int16_t key) {
  TVec3 eye = ViewState().WalkEye(), target = ViewState().WalkTarget();
  if (!WalkMove(key, eye, target)) return;
  ViewState().SetWalkEye(eye);
  ViewState().SetWalkTarget(target);
  SetWalkPerspective(eye, target, ViewState().PerspectiveTilt());
}

void CountFrames(benchmark::State& state, std::size_t replaysBefore, bool kept) {
  state.SetItemsProcessed(state.iterations());
  const std::size_t replays = SegmentCacheReplays() - replaysBefore;
  if (kept && replays < static_cast<std::size_t>(state.iterations())) state.SkipWithError("a frame was not kept");
}

// One panel turn about the vertical in model axes by the panel's step, from the second frame on.
void BM_PanelTurnKept(benchmark::State& state) {
  TFacesScreen screen;
  if (!screen.Prepare(state)) return;
  screen.WriteStl();
  TFacesScreen::ParallelView();
  const float step = ViewState().ViewRotationStep();
  const std::size_t before = SegmentCacheReplays();
  for (auto _ : state) RotateViewStep(2, 2, true, step);
  CountFrames(state, before, true);
}
BENCHMARK(BM_PanelTurnKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// One walk step, forward and back in turn.
void BM_WalkStepKept(benchmark::State& state) {
  TFacesScreen screen;
  if (!screen.Prepare(state)) return;
  screen.EyeView();
  Walk(kForwardKey);  // the first frame of the perspective keeps its segments
  const std::size_t before = SegmentCacheReplays();
  bool forward = false;
  for (auto _ : state) {
    Walk(forward ? kForwardKey : kBackKey);
    forward = !forward;
  }
  CountFrames(state, before, true);
}
BENCHMARK(BM_WalkStepKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame of a turn: the drawing walked and vectorised, its segments kept.
void BM_PanelTurnFirstFrame(benchmark::State& state) {
  TFacesScreen screen;
  if (!screen.Prepare(state)) return;
  TFacesScreen::ParallelView();
  const float step = ViewState().ViewRotationStep();
  for (auto _ : state) {
    DropSegmentCache();
    RotateViewStep(2, 2, true, step);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanelTurnFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Turns and steps with the cache off: every frame walks and vectorises the drawing.
void BM_PanelTurnUncached(benchmark::State& state) {
  TFacesScreen screen;
  if (!screen.Prepare(state)) return;
  SetSegmentCacheEnabled(false);
  TFacesScreen::ParallelView();
  const float step = ViewState().ViewRotationStep();
  for (auto _ : state) RotateViewStep(2, 2, true, step);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PanelTurnUncached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WalkStepUncached(benchmark::State& state) {
  TFacesScreen screen;
  if (!screen.Prepare(state)) return;
  SetSegmentCacheEnabled(false);
  screen.EyeView();
  bool forward = true;
  for (auto _ : state) {
    Walk(forward ? kForwardKey : kBackKey);
    forward = !forward;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WalkStepUncached)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
