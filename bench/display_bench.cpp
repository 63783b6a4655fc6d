// Segments per second through the styled segment output into VEZUR32 on a headless 640 x 480
// window: plain, dashed, and a dashed line 1 km long at 1 mm per pixel of which the view shows 64 cm.
#include <benchmark/benchmark.h>

#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/world_primitives.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/matrices.h"

namespace {

using namespace kv;

// Members are built in the order written, so the window exists when the device takes its id; they
// are destroyed in reverse.
struct TScreen {
  testing::FreshContext fresh;
  THeadlessWindow window{640, 480};
  TGdtDevice device{window.Id()};
  TDisplayContext ctx;
  TMat4 identity{};
  TScreen() {
    device.LoadGraphicsDriver("VEZUR32");
    SetCurrentGraphicsDevice(&device);
    std::int16_t status = 0;
    DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
    Sys().graphicsOpen = 1;
    // Both windows span 0 to 639 by 0 to 479, so one world unit is one pixel until Segments sets
    // another scale.
    SetDeviceWindow(0, 0, 639, 479);
    SetWorldWindow(0, 0, 639, 479);
    ctx.pixelSize = ctx.widthStep = 1;
    ctx.viewMin = TVec3{0, 0, 0};
    ctx.viewMax = TVec3{639, 479, 0};
    ctx.lineTypes = 1;
    SetIdentity(identity);
  }
  // Runs before the members are destroyed, so the current device is reset while the device object
  // still exists.
  ~TScreen() { SetCurrentGraphicsDevice(nullptr); }
};

void Segments(benchmark::State& state, std::int16_t lineType, float x1, float x2, float pixel) {
  TScreen screen;
  // Pixel size, world window and view limits must change together: at 0.001 units a pixel the view
  // shrinks to 0.639 by 0.479 units.
  screen.ctx.pixelSize = screen.ctx.widthStep = pixel;
  SetWorldWindow(0, 0, 639 * pixel, 479 * pixel);
  screen.ctx.viewMax = TVec3{639 * pixel, 479 * pixel, 0};
  TDrawAttributes a;
  a.color = 5;
  a.linetype = lineType;
  a.factor = 16 * pixel;
  int i = 0;
  for (auto _ : state) {
    // The start climbs one pixel row a pass and wraps after 480; the end lies 40 rows higher, so
    // from row 440 on it passes the view's top at 479.
    const float y = static_cast<float>(i++ % 480) * pixel;
    DrawStyledSegment(screen.ctx, TVec3{x1, y, 0}, TVec3{x2, y + 40 * pixel, 0}, kModeDraw, a, screen.identity);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainSegment(benchmark::State& state) { Segments(state, 1, 0, 639, 1); }
void BM_DashedSegment(benchmark::State& state) { Segments(state, 3, 0, 639, 1); }
void BM_DashedKilometreAtOneMillimetrePerPixel(benchmark::State& state) { Segments(state, 3, -5e5f, 5e5f, 0.001f); }

BENCHMARK(BM_PlainSegment);
BENCHMARK(BM_DashedSegment);
BENCHMARK(BM_DashedKilometreAtOneMillimetrePerPixel);

}  // namespace
