// The nearest drawn edge (the line input's second method) on a drawing of 100,000 lines of which 20
// lie within the pick aperture of the point: every pick draws each entity into its segments as a
// pick shows them and measures each one, so it costs a walk of the whole drawing. In milliseconds
// per pick; the goal is an answer within a frame at 50 Hz (20 ms). The object snap over the same
// drawing (object_snap_bench) walks it once too and is measured beside it.
#include <benchmark/benchmark.h>

#include "database/access/entity_access.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "engine/testing/view_fakes.h"
#include "geometry/tolerance.h"
#include "model3d/inputs/edge_plane_input.h"

namespace {

using namespace kv;

constexpr int kPickLines = 100000;
constexpr int kNearPickLines = 20;

struct TPickDrawing {
  TPickDrawing() : d(1) {
    for (int i = 0; i < kPickLines; ++i) {
      TEntityRecord r = testing::TDrawingFixture::Line(float(i % 1000) * 20, 100 + float(i / 1000) * 20);
      if (i < kNearPickLines) {  // a fan of lines through the pick's neighbourhood
        r.pt1 = {-10, float(i) * 0.2f - 2, 0};
        r.pt2 = {10, 2 - float(i) * 0.2f, 0};
      }
      if (!AddEntity(r, CurrentEntityStyle(), d.layers[0])) break;
    }
    DrawingSettings().SetShort(kPickApertureAt, 5);
    GeometryState().WorldPixelSize = 1;
  }
  testing::TDrawingFixture d;
};

void NearestEdgeAmongManyLines(benchmark::State& state) {
  // Kept to the end of the process, as the object snap's drawing is.
  static TPickDrawing* drawing = new TPickDrawing;
  benchmark::DoNotOptimize(drawing);
  testing::FakeViewVectoriser vectoriser;
  std::int64_t found = 0;
  for (auto _ : state) {
    TVec3 a{}, b{};
    found += FindNearestEdge({0.3f, 0.1f, 0}, a, b) ? 1 : 0;
    benchmark::DoNotOptimize(a);
  }
  if (found != state.iterations()) state.SkipWithError("a pick found nothing");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(NearestEdgeAmongManyLines)->Unit(benchmark::kMillisecond);

}  // namespace
