// Pointer moves routed per second over the screen-element tree of a 640 x 480 screen with all four
// image slots showing images: each move is hit-tested down the tree and tracked (hover changes
// with their enter and leave events).
#include <benchmark/benchmark.h>

#include "engine/input/event_layer.h"
#include "engine/input/event_queue.h"
#include "engine/ports/render.h"
#include "engine/testing/event_layer_fakes.h"
#include "foundation/testing/fresh_context.h"

namespace {

using namespace kv;

class FourImages final : public testing::TPortFake<TImageSlotAreaPort> {
 public:
  bool ImageSlotArea(int slot, TIntRect& rect) override {
    rect = {20 + 110 * slot, 40, 100, 80};
    return true;
  }
};

void BM_RouteMoves(benchmark::State& state) {
  testing::FreshContext fresh;
  testing::FakeLayout layout;
  testing::FakeCursor cursor;
  FourImages images;
  if (!StartEventLayer(nullptr)) state.SkipWithError("no event layer");
  TEventRecord rebuild;
  MakeEvent(rebuild, kEventClassWindow, 5);
  RouteEvent(rebuild);
  int i = 0;
  for (auto _ : state) {
    for (int n = 0; n < 10000; ++n, ++i) {
      PostMoveEvent(static_cast<std::int16_t>((i * 7) % 640), static_cast<std::int16_t>((i * 3) % 480));
      TEventRecord r;
      while (DequeueEvent(*SharedEventQueue(), r)) RouteEvent(r);
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  StopEventLayer();
}
BENCHMARK(BM_RouteMoves)->Unit(benchmark::kMillisecond);

}  // namespace
