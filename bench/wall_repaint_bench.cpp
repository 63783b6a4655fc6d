// Repaints of walls and solids through the display's own generators: milliseconds per repaint of
// 10,000 walls with two openings each, in plan (the aim is under 100 ms on one core) and in a
// parallel view, and entities per second for 100,000 slabs and cones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "database/store/record_store.h"
#include "display/generators/solid_generators.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace {

// ---- Walls ----------------------------------------------------------------------------------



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
