// Repaints of walls and solids through the display's own generators: milliseconds per repaint of
// 10,000 walls with two openings each, in plan (the aim is under 100 ms on one core) and in a
// parallel view, and entities per second for 100,000 slabs and cones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/mixed_drawing.h"
#include "bench/wall_grid.h"
#include "database/drawing/view_state.h"
#include "database/drawing/zoom_table.h"
#include "database/store/record_store.h"
#include "database/testing/drawing_fixture.h"
#include "display/generators/solid_generators.h"
#include "display/pipeline/redraw.h"
#include "display/testing/headless_display.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/single.h"
#include "walls/wall_services.h"

namespace {

// ---- Walls ----------------------------------------------------------------------------------

// The wall grid in a 1000 x 800 window through VEZUR32, in the view kind given: 0 plan (the sides
// broken at the openings), 1 a parallel view (the sides whole, the openings over them).
void RepaintWallGrid(benchmark::State& state, std::int16_t viewKind) {
  using namespace kv;
  testing::TDrawingFixture drawing{1, bench::kPages};
  testing::THeadlessDisplay display(1000, 800, false);
  InstallWallServices();
  ViewState().SetViewKind(viewKind);
  ZoomTable().SetOrigin(0, 0);
  ZoomTable().SetCurrentFactor(0.8f);
  std::vector<TEntityRecord> walls;
  if (!bench::FillWallGrid(drawing.layers[0], walls)) state.SkipWithError("the store is full");
  for (auto _ : state) RepaintDrawing(1);
  state.SetItemsProcessed(state.iterations() * bench::kGridWalls);
}

void BM_RepaintWallsInPlan(benchmark::State& state) { RepaintWallGrid(state, 0); }
BENCHMARK(BM_RepaintWallsInPlan)->Unit(benchmark::kMillisecond);

void BM_RepaintWallsInAView(benchmark::State& state) { RepaintWallGrid(state, 1); }
BENCHMARK(BM_RepaintWallsInAView)->Unit(benchmark::kMillisecond);

// ---- Slabs and cones ------------------------------------------------------------------------

// Half of them six-sided slabs on a grid, leaning a little so that tops and uprights are drawn, and
// half cones of 24 stations on a quarter of their base left open; vectorised with a plan context
// into a callback that only counts, so that the figure is the generators' own.
constexpr int kSolids = 100000;
constexpr std::int16_t kConeDivision = 24;

std::vector<kv::TEntityRecord> SlabsAndCones() {
  using namespace kv;
  std::vector<TEntityRecord> solids(kSolids);
  for (int i = 0; i < kSolids; ++i) {
    TEntityRecord& e = solids[static_cast<std::size_t>(i)];
    const float x = static_cast<float>(i % 300) * 50, y = static_cast<float>(i / 300) * 50;
    if (i % 2 == 0) {
      e.type = TEntityType::slab3d;
      e.npnts = 6;
      for (int k = 0; k < 6; ++k) {
        const double a = k * TwoPi / 6;
        e.poly[k] = {x + Single(20 * std::cos(a)), y + Single(20 * std::sin(a)), 0};
        e.isln[k] = true;
      }
      e.thick = {e.poly[0].x + 1, e.poly[0].y, 30};
      SetNilAddress(e.firstHole);
      SetNilAddress(e.lastHole);
    } else {
      e.type = TEntityType::cone3d;
      e.modmat = MakeTranslation(x, y, 0);
      e.division = kConeDivision;
      e.rad = 20;
      e.cent = {0, 0, 40};
      e.bang = 0;
      e.eang = 1.5f * Pi;
      e.clos = true;
    }
    e.linetype = 1;
    e.width = 1;
  }
  return solids;
}

std::int64_t solidSegments = 0;

void CountSolidSegment(kv::TDisplayContext&, const kv::TVec3&, const kv::TVec3&, std::int16_t,
                       const kv::TDrawAttributes&, const kv::TMat4&) {
  ++solidSegments;
}

void BM_SlabsAndCones(benchmark::State& state) {
  using namespace kv;
  testing::FreshContext fresh;
  const std::vector<TEntityRecord> solids = SlabsAndCones();
  TDisplayContext ctx;
  ctx.pixelSize = 1;
  ctx.directText = 0;
  solidSegments = 0;
  for (auto _ : state) {
    for (const TEntityRecord& e : solids) {
      if (e.type == TEntityType::slab3d) {
        VectoriseSlab(ctx, e, 1, nullptr, CountSolidSegment, IdentityMatrix);
      } else {
        VectoriseCone(ctx, e, 1, nullptr, CountSolidSegment, IdentityMatrix);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kSolids);
  state.counters["segments per solid"] =
      static_cast<double>(solidSegments) / (static_cast<double>(state.iterations()) * kSolids);
}
BENCHMARK(BM_SlabsAndCones)->Unit(benchmark::kMillisecond);

}  // namespace
