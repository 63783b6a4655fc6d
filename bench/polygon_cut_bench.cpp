// The polygon cut of a 10,000 x 10,000 8-bit POF picture by a 36-vertex polygon over half of it:
// erase-inside (a copy of the whole picture, the inside filled) and cut-out (the polygon's bounding
// rectangle). Goal: 1.0 s each in a release build. Beside them the peer: ImageMagick's
//   convert big.bmp -fill black -draw "polygon ..." out.bmp
// on the same picture as an 8-bit BMP, wall time, median of 3 (counter peer_ms; left out when no
// convert can be run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"
#include "render/images/polygon_cut.h"

namespace kv {
namespace {

constexpr int kSide = 10000;

struct TBigPicture {
  testing::TTempFolder folder{"kv_cut_bench"};
  std::vector<TVec3> polygon;
  std::string pof, bmp, points;
  TBigPicture() {
    pof = folder.Path("big.pof");
    bmp = folder.Path("big.bmp");
    std::vector<char> row(kSide);
    {
      std::ofstream out(pof, std::ios::binary);
      const char header[4] = {char(kSide & 0xFF), char(kSide >> 8), char(kSide & 0xFF), char(kSide >> 8)};
      out.write(header, 4);
      for (int i = 0; i < 768; ++i) out.put(static_cast<char>(i / 3));
      for (int r = 0; r < kSide; ++r) {
        for (int c = 0; c < kSide; ++c) row[std::size_t(c)] = static_cast<char>((r + c) & 0xFF);
        out.write(row.data(), kSide);
      }
    }
    {
      // The same picture as an 8-bit BMP (rows bottom up, no padding at this width).
      std::ofstream out(bmp, std::ios::binary);
      auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF)); };
      auto u16 = [&](std::uint16_t v) { out.put(static_cast<char>(v & 0xFF)); out.put(static_cast<char>(v >> 8)); };
      const std::uint32_t data = 14 + 40 + 1024;
      out.put('B');
      out.put('M');
      u32(data + std::uint32_t(kSide) * kSide);
      u32(0);
      u32(data);
      u32(40), u32(kSide), u32(kSide), u16(1), u16(8), u32(0), u32(std::uint32_t(kSide) * kSide), u32(2835), u32(2835), u32(256), u32(0);
      for (int i = 0; i < 256; ++i) u32(std::uint32_t(i) * 0x010101u);
      for (int r = kSide - 1; r >= 0; --r) {
        for (int c = 0; c < kSide; ++c) row[std::size_t(c)] = static_cast<char>((r + c) & 0xFF);
        out.write(row.data(), kSide);
      }
    }
    // 36 vertices on an ellipse over the picture's left half.
    for (int k = 0; k < 36; ++k) {
      const double a = 2 * 3.14159265358979 * k / 36;
      const auto x = static_cast<float>(std::nearbyint(2500 + 2450 * std::cos(a)));
      const auto y = static_cast<float>(std::nearbyint(5000 + 4950 * std::sin(a)));
      polygon.push_back({x, y, 0});
      points += (k ? " " : "") + std::to_string(int(x) - 1) + "," + std::to_string(int(y) - 1);
    }
  }
};

TBigPicture& Big() {
  static TBigPicture big;
  return big;
}

void Cut(benchmark::State& state, bool cutOut) {
  TBigPicture& big = Big();
  for (auto _ : state) {
    if (CutPicturePixels(big.pof, big.folder.Path("out.pof"), cutOut, 0, 36, big.polygon.data()) != 0) {
      state.SkipWithError("the cut failed");
      return;
    }
  }
  // Debian's policy caps ImageMagick's pixel cache far below a picture of this size; the peer gets
  // room for it from a policy file of its own.
  const std::string policy = big.folder.Path("policy.xml");
  std::ofstream(policy) << "<policymap>\n"
                           "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
                           "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                           "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                           "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                           "</policymap>\n";
  const std::string command = "MAGICK_CONFIGURE_PATH=" + big.folder.Path("") + " convert " + big.bmp + " -fill black -draw \"polygon " + big.points + "\" " +
                              big.folder.Path("out.bmp") + " >/dev/null 2>&1";
  std::vector<double> times;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return;
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  state.counters["peer_ms"] = times[1];
}

void BM_PolygonEraseInside(benchmark::State& state) { Cut(state, false); }
void BM_PolygonCutOut(benchmark::State& state) { Cut(state, true); }
BENCHMARK(BM_PolygonEraseInside)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PolygonCutOut)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kv
