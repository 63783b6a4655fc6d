// 500 wall faces trimmed at the roof of a 60-gon (60 faces): each wall runs radially under one roof
// face and up through it; the roof face above its middle cuts it, the whole roof is the set.
// Goal: under 0.5 s for the 500 (no other program trims at a roof: the goal is absolute).
#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

#include "building/roof/roof_generator.h"
#include "building/roofgeometry/roof_trim.h"
#include "building/testing/roof_outline.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/records/entity_init.h"
#include "database/regions/slab_planes.h"
#include "database/selection/selection_sets.h"
#include "database/testing/drawing_fixture.h"
#include "geometry/slab_planes.h"
#include "geometry/tolerance.h"

namespace {

using namespace kv;

constexpr std::int16_t kBenchRoofSet = 6;

// Each iteration builds its own drawing, roof and 500 walls with the clock paused, then times the
// trims. The roof faces are kept twice: in the selection set that the trim is given, and in a
// vector searched for the face over each wall.
void BM_TrimWallsAtRoof(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Layer 0 takes the outline, 1 and 2 the generated roof, 3 the walls.
    testing::TDrawingFixture drawing(4);
    GeometryState().WorldPixelSize = 0.1f;
    std::vector<testing::TPathPoint> pts;
    for (int i = 0; i < 60; ++i) {
      const double a = 2 * std::numbers::pi * i / 60;
      pts.push_back({static_cast<float>(1000 * std::cos(a)), static_cast<float>(1000 * std::sin(a))});
    }
    TEntityRecord outline;
    testing::AddRoofOutline(outline, pts, drawing.layers[0]);
    testing::AddRoofSlopes(outline, 60, static_cast<float>(std::numbers::pi / 4));
    GenerateRoof(outline, drawing.layers[1], drawing.layers[2], false);
    ClearSelectionSet(kBenchRoofSet);
    std::vector<TEntityRecord> faces;
    TLayerRecord layer;
    // Read after GenerateRoof, since the walk below starts from the record's first entity.
    ReadLayer(drawing.layers[1], layer);
    for (TEntityAddress at = layer.first; !IsNilAddress(at);) {
      TEntityRecord r;
      if (!ReadEntity(r, at)) break;
      at = r.next;
      AddToSelectionSet(kBenchRoofSet, r);
      faces.push_back(r);
    }
    struct TWall {
      TEntityRecord wall, face;
      TVec3 side;
    };
    std::vector<TWall> walls;
    for (int i = 0; i < 500; ++i) {
      // Walls stand 0.72 degrees apart, starting at 0.36. The half step keeps them off the
      // outline's corners, which lie every 6 degrees: without it wall 25 would point at 18
      // degrees, straight at a corner.
      const double a = 2 * std::numbers::pi * (i + 0.5) / 500;
      const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
      TWall w;
      InitEntityRecord(w.wall, TEntityType::polygon);
      w.wall.npnts = 4;
      // An upright rectangle from radius 300 to 900 and from height 0 to 1500, its corners in
      // order round the edge.
      w.wall.poly[0] = {300 * c, 300 * s, 0};
      w.wall.poly[1] = {900 * c, 900 * s, 0};
      w.wall.poly[2] = {900 * c, 900 * s, 1500};
      w.wall.poly[3] = {300 * c, 300 * s, 1500};
      for (int k = 0; k < 4; ++k) w.wall.isln[k] = true;
      AddEntity(w.wall, CurrentEntityStyle(), drawing.layers[3]);
      // Midpoint of the wall's foot, (300 + 900) / 2 = 600 from the centre; it picks the roof face
      // and is also handed to the trim.
      w.side = {600 * c, 600 * s, 0};
      for (const TEntityRecord& f : faces)
        if (ClassifyPointInSlab(f, w.side, false, kProjectDropZ) >= 0) {
          w.face = f;
          break;
        }
      walls.push_back(w);
    }
    state.ResumeTiming();
    int done = 0;
    for (TWall& w : walls) {
      TEntityRecord out;
      done += TrimElementAtRoof(w.wall, w.side, w.face, out, kBenchRoofSet) == kTrimDone ? 1 : 0;
    }
    state.PauseTiming();
    // Assigned, not added up, so the counter shows the last iteration's count out of 500.
    state.counters["trimmed"] = done;
    ClearSelectionSet(kBenchRoofSet);
    GeometryState().WorldPixelSize = 1;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TrimWallsAtRoof)->Unit(benchmark::kMillisecond);

}  // namespace
