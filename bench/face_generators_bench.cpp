// Faces of the 3D primitives handed to a counting callback: faces per second for 10,000 tori of
// 24 x 12 segments and for 10,000 slabs with two holes.
#include <benchmark/benchmark.h>

#include <vector>

#include "database/access/display_context.h"
#include "database/drawing/view_state.h"
#include "database/records/holes.h"
#include "database/testing/drawing_fixture.h"
#include "display/faces/flat_solid_faces.h"
#include "display/faces/round_solid_faces.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/matrices.h"

namespace {

using namespace kv;

constexpr int kFaceBenchCount = 10000;
// Running total that both benchmarks share: CountFace adds to it, Report reads it, and each
// benchmark sets it to zero before its timed loop.
std::int64_t gFaceBenchFaces = 0;

void CountFace(TDisplayContext&, const TEntityRecord&, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
               const TMat4&) {
  ++gFaceBenchFaces;
}

// kIsRate divides the value by the measured time of the whole run, so the total must cover all
// iterations and is not to be reset inside the loop.
void Report(benchmark::State& state) {
  state.counters["faces"] = benchmark::Counter(static_cast<double>(gFaceBenchFaces), benchmark::Counter::kIsRate);
}

void BM_TorusFaces(benchmark::State& state) {
  testing::FreshContext fresh;
  TDisplayContext ctx;
  ctx.projKind = 1;
  TMat4 view = MakeRotation(0, 0.9f);
  std::vector<TEntityRecord> tori(kFaceBenchCount);
  for (int i = 0; i < kFaceBenchCount; ++i) {
    TEntityRecord& t = tori[i];
    t.type = TEntityType::torus3d;
    // A grid of 100 to a row, 30 apart: i = 250 lands in column 50 of row 2, at (1500, 60, 0).
    t.modmat = MakeTranslation(static_cast<float>(i % 100) * 30, static_cast<float>(i / 100) * 30, 0);
    t.rad1 = 10;
    t.rad2 = 3;
    t.division1 = 24;
    t.division2 = 12;
    t.eang1 = t.eang2 = 6.2831855f;
    t.clos = true;
  }
  // The library may call this function several times while it settles the iteration count, so
  // faces from an earlier call must not carry over.
  gFaceBenchFaces = 0;
  for (auto _ : state)
    for (const TEntityRecord& t : tori) TorusFaces(ctx, t, view, false, CountFace);
  Report(state);
}
BENCHMARK(BM_TorusFaces)->Unit(benchmark::kMillisecond);

void BM_SlabFacesWithTwoHoles(benchmark::State& state) {
  testing::FreshContext fresh;
  testing::TDrawingFixture drawing{1, 4096};
  TDisplayContext ctx;
  ctx.projKind = 1;
  TMat4 view = MakeRotation(0, 0.9f);
  std::vector<TEntityRecord> slabs(kFaceBenchCount);
  for (int i = 0; i < kFaceBenchCount; ++i) {
    TEntityRecord& s = slabs[i];
    s.type = TEntityType::slab3d;
    s.npnts = 4;
    const float x = static_cast<float>(i % 100) * 30, y = static_cast<float>(i / 100) * 30;
    const TVec3 p[4] = {{x, y, 0}, {x + 20, y, 0}, {x + 20, y + 20, 0}, {x, y + 20, 0}};
    for (int k = 0; k < 4; ++k) {
      s.poly[k] = p[k];
      s.isln[k] = true;
    }
    // Holds the first corner's own x and y, so it is a position 5 above that corner and not an
    // offset.
    s.thick = {x, y, 5};
    // Both ends start nil, an empty chain, before AllocHoleRecord is handed them for the first
    // hole.
    SetNilAddress(s.firstHole);
    SetNilAddress(s.lastHole);
    // The holes span x + 2 to x + 7 and x + 12 to x + 17, inside the 20 wide outline and 5 apart.
    for (const float at : {2.0f, 12.0f}) {
      TEntityRecord hole;
      hole.npnts = 4;
      const TVec3 q[4] = {{x + at, y + 2, 0}, {x + at + 5, y + 2, 0}, {x + at + 5, y + 7, 0}, {x + at, y + 7, 0}};
      for (int k = 0; k < 4; ++k) {
        hole.poly[k] = q[k];
        hole.isln[k] = true;
      }
      InitHoleFromOwner(s, hole);
      // A failure here does not leave the setup: the filling goes on, and the timed loop then runs
      // no iterations.
      if (!AllocHoleRecord(hole, s.firstHole, s.lastHole, DrawingStore())) state.SkipWithError("no hole stored");
    }
  }
  gFaceBenchFaces = 0;
  for (auto _ : state)
    for (const TEntityRecord& s : slabs) SlabFaces(ctx, s, view, false, CountFace);
  Report(state);
}
BENCHMARK(BM_SlabFacesWithTwoHoles)->Unit(benchmark::kMillisecond);

}  // namespace
