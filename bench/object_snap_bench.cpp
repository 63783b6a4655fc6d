// Object snap on a drawing of 100,000 lines of which 20 lie within the aperture of the cursor:
// every snap walks the layer for its candidates, then tries end points, middles and every pair's
// intersection among the twenty. In snaps per second.
#include <benchmark/benchmark.h>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "engine/feedback/object_snap.h"
#include "engine/testing/view_fakes.h"

namespace {

using namespace kv;

constexpr int kSnapLines = 100000;
constexpr int kNearLines = 20;

struct TSnapDrawing {
  TSnapDrawing() : d(1) {
    for (int i = 0; i < kSnapLines; ++i) {
      TEntityRecord r = testing::TDrawingFixture::Line(float(i % 1000) * 20, 100 + float(i / 1000) * 20);
      if (i < kNearLines) {  // a fan of lines through the cursor's neighbourhood
        r.pt1 = {-10, float(i) * 0.2f - 2, 0};
        r.pt2 = {10, 2 - float(i) * 0.2f, 0};
      }
      if (!AddEntity(r, CurrentEntityStyle(), d.layers[0])) break;
    }
    DrawingSettings().SetShort(snap_at::kAperture, 5);
    DrawingSettings().SetWord(snap_at::kKinds, (1u << kSnapEndPoint) | (1u << kSnapMidPoint) |
                                                   (1u << kSnapIntersection));
  }
  testing::TDrawingFixture d;
};

void ObjectSnapAmongManyLines(benchmark::State& state) {
  // Built once and kept to the end of the process: freeing a store of this size trips the page
  // cache's count check today (the entity filter's benchmark shows it at its exit too).
  static TSnapDrawing* drawing = new TSnapDrawing;
  benchmark::DoNotOptimize(drawing);
  testing::FakeViewVectoriser vectoriser;
  testing::FakeViewEcho view;
  std::int64_t found = 0;
  for (auto _ : state) {
    TVec3 p{0.3f, 0.1f, 0};
    found += ObjectSnap(p) ? 1 : 0;
    benchmark::DoNotOptimize(p);
  }
  if (found != state.iterations()) state.SkipWithError("a snap found nothing");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ObjectSnapAmongManyLines)->Unit(benchmark::kMillisecond);

}  // namespace
