// The pixel zoom's magnification per pointer move: DrawPixelZoom at scale 4 in a window of 200 x 200
// pixels, on VEZUR32 over a headless 640 x 480 window, the pointer walking over the screen; with the
// stretch blits and with the replication of pixels that a driver without them gets. Goal: 500 us a
// move.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/pipeline/screen_areas.h"
#include "display/views/pixel_zoom.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"

namespace {

using namespace kv;

struct TScreen {
  testing::FreshContext fresh;
  THeadlessWindow window{640, 480};
  TGdtDevice device{window.Id()};
  TScreen() {
    device.LoadGraphicsDriver("VEZUR32");
    SetCurrentGraphicsDevice(&device);
    std::int16_t status = 0;
    DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
    Sys().graphicsOpen = 1;
    Sys().screenAreas[kAreaDevice] = TRect16{0, 0, 639, 479};
    Sys().screenAreas[kAreaDrawingWindow] = TRect16{0, 0, 639, 479};
    std::vector<std::uint8_t> bits(640 * 480);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i * 7 % 251);
    DevicePutBits(0, 479, 639, 0, bits);
    AllocPixelZoom();
    PixelZoomRecord()->driverZoom = 0;
    SetPixelZoomRect(400, 240, 599, 439);
    SetPixelZoomScale(4);
    SetPixelZoomOn(true);
  }
  ~TScreen() { SetCurrentGraphicsDevice(nullptr); }
};

void Magnify(benchmark::State& state, bool stretch) {
  TScreen screen;
  screen.device.EntryTable()->canStretch = stretch;
  int i = 0;
  for (auto _ : state) {
    const int x = 20 + i % 300, y = 20 + (i / 300) % 200;
    ++i;
    DrawPixelZoom(x, y);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PixelZoomByStretching(benchmark::State& state) { Magnify(state, true); }
void BM_PixelZoomByReplicating(benchmark::State& state) { Magnify(state, false); }

}  // namespace

BENCHMARK(BM_PixelZoomByStretching)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PixelZoomByReplicating)->Unit(benchmark::kMicrosecond);
