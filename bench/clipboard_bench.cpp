// Copying 100,000 lines to the clipboard as the copy mode does: the extents pass, the divisor,
// the drawing pass into the metafile and the SVG, both encodings finished. The PNG the program
// offers besides is rendered by the toolkit from the SVG and is not counted here.
//
// Measured beside python3-ezdxf's drawing add-on writing the same lines as SVG through matplotlib
// (bench/clipboard_ezdxf.py prints its milliseconds); the goal is to be faster than it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "output/clipboard/kv_clipboard.h"

namespace {

constexpr int kLines = 100000;

// A fan of lines over a 60,000 x 40,000 area in eight colours, white among them.
void Line(int i, std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2) {
  x1 = (i * 37) % 60000;
  y1 = (i * 91) % 40000;
  x2 = (x1 + 500 + i % 900) % 60000;
  y2 = (y1 + 300 + i % 700) % 40000;
}

void BM_CopyLinesToClipboard(benchmark::State& state) {
  static constexpr std::uint8_t colours[8][3] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                                 {255, 255, 0},   {0, 255, 255}, {255, 0, 255}, {128, 128, 128}};
  for (auto _ : state) {
    kv::TKvClipboard clipboard;
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    for (int i = 0; i < kLines; ++i) {
      Line(i, x1, y1, x2, y2);
      clipboard.AddExtents(x1, y1, x2, y2);
    }
    clipboard.BeginClipboardMetafile();
    for (int i = 0; i < kLines; ++i) {
      Line(i, x1, y1, x2, y2);
      const auto& c = colours[(i / 1000) % 8];
      clipboard.ClipboardLine(x1, y1, x2, y2, c[0], c[1], c[2], 1);
    }
    const kv::platform::TClipboardPicture picture = clipboard.Picture();
    benchmark::DoNotOptimize(picture.svg.data());
    benchmark::DoNotOptimize(picture.wmf.data());
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CopyLinesToClipboard)->Unit(benchmark::kMillisecond);

}  // namespace
