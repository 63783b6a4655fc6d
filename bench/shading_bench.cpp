// Shaded pictures of 16,667 boxes (100,002 faces) in a parallel (isometric) view at 1920 x 1080 on
// the headless VEZUR32 device through our shading driver KVSHADE32: the measuring pass over every
// face, then the picture begun, every face shaded, mapped and sent, and finished. Flat and smooth.
// Goal in a release build on one core: 250 ms flat, 350 ms smooth per picture.
// The faces are made here as the box generator makes them (six per box); the walk of the drawing
// and the face vectoriser are measured by their own benchmarks. The same boxes go, as a binary STL
// file (two triangles a face), to $TMPDIR/kv_shading_bench/boxes.stl, which bench/shading_peer.sh
// renders with f3d beside us.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "geometry/matrices.h"
#include "render/shading/lev3_binding.h"
#include "render/shading/shaded_rendering.h"

namespace {

using namespace kv;

constexpr int kBoxes = 16667;
constexpr int kWidth = 1920, kHeight = 1080;

struct TFace {
  TVec3 p[4];
};

// Little-endian as STL is; the header and the triangle count, then per triangle the normal, three
// corners and an empty attribute word.
void WriteBoxesStl(const std::vector<TFace>& faces) {
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "kv_shading_bench";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::ofstream out(folder / "boxes.stl", std::ios::binary);
  char header[80] = {};
  std::strncpy(header, "Kavrel shading benchmark boxes", sizeof header - 1);
  out.write(header, sizeof header);
  const auto put = [&out](const void* p, std::size_t n) {
    out.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
  };
  const std::uint32_t count = static_cast<std::uint32_t>(faces.size() * 2);
  put(&count, 4);
  static constexpr int kTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (const TFace& f : faces) {
    for (const auto& t : kTriangles) {
      const float zero[3] = {0, 0, 0};
      put(zero, sizeof zero);
      for (int k : t) {
        const float v[3] = {f.p[k].x, f.p[k].y, f.p[k].z};
        put(v, sizeof v);
      }
      const std::uint16_t attribute = 0;
      put(&attribute, 2);
    }
  }
}

std::vector<TFace> BoxFaces(const TMat4& view) {
  std::vector<TFace> faces;
  const int side = static_cast<int>(std::ceil(std::sqrt(kBoxes)));
  for (int i = 0; i < kBoxes; ++i) {
    const float x = static_cast<float>(i % side) * 150, y = static_cast<float>(i / side) * 150;
    TVec3 c[8];
    for (int k = 0; k < 8; ++k)
      c[k] = TransformPoint(TVec3{x + (k & 1 ? 100.0f : 0.0f), y + (k & 2 ? 100.0f : 0.0f), k & 4 ? 100.0f : 0.0f}, view);
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
    for (const auto& q : quads) faces.push_back(TFace{{c[q[0]], c[q[1]], c[q[2]], c[q[3]]}});
  }
  return faces;
}

void Shading(benchmark::State& state) {
  const bool smooth = state.range(0) != 0;
  testing::FreshContext fresh;
  THeadlessWindow window{kWidth, kHeight};
  TGdtDevice device{window.Id()};
  if (!device.LoadGraphicsDriver("VEZUR32")) state.SkipWithError("no VEZUR32");
  SetCurrentGraphicsDevice(&device);
  std::int16_t status = 0;
  DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
  Sys().graphicsOpen = 1;
  if (!LoadLev3Driver("KVSHADE32")) state.SkipWithError("no KVSHADE32");
  Lev3Init();
  Lev3OpenDevice();
  Sys().shadingState = 0;
  const std::vector<TFace> faces = BoxFaces(NormalToZRotation(1, -1, 1));
  if (!smooth) {
    TMat4 model;
    SetIdentity(model);
    WriteBoxesStl(BoxFaces(model));
  }
  // The model onto the picture.
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (const TFace& f : faces)
    for (const TVec3& p : f.p) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
  const float scale = std::min((kWidth - 1) / (maxX - minX), (kHeight - 1) / (maxY - minY));
  const TVec3 light = RenderLightDirection(0);
  for (auto _ : state) {
    double zmin = 1e30, zmax = -1e30;
    for (const TFace& f : faces)
      for (const TVec3& p : f.p) zmin = std::min<double>(zmin, p.z), zmax = std::max<double>(zmax, p.z);
    double depthScale = 0, offset = 0;
    DepthScale(zmin, zmax, depthScale, offset);
    Lev3SetViewport(0, 0, kWidth - 1, kHeight - 1);
    Lev3BeginPicture();
    for (const TFace& f : faces) {
      TVec3 normal;
      if (!FaceNormal(f.p, 4, normal)) continue;
      if (normal.z < 0) normal = TVec3{-normal.x, -normal.y, -normal.z};
      const std::int16_t shade = ShadeIndex(normal, 3, light, 14, false);
      TShadedPolygon p;
      p.n = 4;
      std::int16_t colours[4];
      for (int k = 0; k < 4; ++k) {
        p.vertices[k] = TVec3{std::nearbyint((f.p[k].x - minX) * scale), std::nearbyint((f.p[k].y - minY) * scale),
                              static_cast<float>(depthScale * f.p[k].z * 0.001 + offset)};
        p.edgeFlags[k] = 1;
        colours[k] = static_cast<std::int16_t>(64 * shade);
      }
      const std::uint32_t attributes = 0x03u | 0x04u | (smooth ? 0x08u : 0u) | std::uint32_t(shade) << 8 | 0x20u << 24;
      SendShadedPolygon(p, attributes, colours);
    }
    Lev3FinishPicture();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(faces.size()));
  ShutdownLev3Driver();
  SetCurrentGraphicsDevice(nullptr);
}

BENCHMARK(Shading)->Arg(0)->Arg(1)->ArgNames({"smooth"})->Unit(benchmark::kMillisecond);

}  // namespace
