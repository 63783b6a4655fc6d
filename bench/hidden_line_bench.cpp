// Hidden-line removal of 100,000 faces in the isometric view, as 4,167 circles with two heights
// (24 side faces each) and as 25,000 squares of lines with heights (four walls each), at 1 x 1 and
// 4 x 4 tiles: faces per second and seconds per run. Goal: each within 10 s at 4 x 4 tiles in a
// release build. The last two rows merge the found lines as well, as the merge option asks: each
// within 5 s, and the rows without merging no slower for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "database/testing/store_fixture.h"
#include "geometry/matrices.h"
#include "render/faces/face_generators.h"
#include "render/faces/face_sink.h"
#include "render/hidden/hidden_lines.h"
#include "render/hidden/line_merge.h"

namespace {

using namespace kv;

constexpr int kCircles = 4167;
constexpr int kSquares = 25000;

void Feed(TDisplayContext& ctx, bool circles, const TMat4& matrix) {
  const int count = circles ? kCircles : kSquares;
  const int side = static_cast<int>(std::ceil(std::sqrt(count)));
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>(i % side) * 300, y = static_cast<float>(i / side) * 300;
    if (circles) {
      TEntityRecord circle;
      circle.type = TEntityType::circle;
      circle.Center = TVec3{x, y, 0};
      circle.Radius = 100;
      circle.base = 0;
      circle.hite = 250;
      CircleArcFaces(ctx, circle, matrix, false, FaceSinkCallback);
      continue;
    }
    const TVec3 c[4] = {{x, y, 0}, {x + 200, y, 0}, {x + 200, y + 200, 0}, {x, y + 200, 0}};
    for (int k = 0; k < 4; ++k) {
      TEntityRecord line;
      line.type = TEntityType::line;
      line.pt1 = c[k];
      line.pt2 = c[(k + 1) % 4];
      line.pt2.z = 250;
      LineFaces(ctx, line, matrix, false, FaceSinkCallback);
    }
  }
}

void HiddenLines(benchmark::State& state) {
  const bool circles = state.range(0) == 0;
  const int tiles = static_cast<int>(state.range(1));
  const bool merging = state.range(2) != 0;
  kv::testing::TStoreFixture fixture;
  const TMat4 matrix = NormalToZRotation(1, -1, 1);
  // The model's extent in view coordinates, for the tile windows.
  const float far = 300.0f * static_cast<float>(std::ceil(std::sqrt(circles ? kCircles : kSquares)));
  TVec3 lo{1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, 0};
  for (const TVec3 corner : {TVec3{-200, -200, 0}, TVec3{far, -200, 0}, TVec3{-200, far, 0}, TVec3{far, far, 0},
                             TVec3{-200, -200, 300}, TVec3{far, far, 300}, TVec3{far, -200, 300}, TVec3{-200, far, 300}}) {
    const TVec3 p = TransformPoint(corner, matrix);
    lo = TVec3{std::min(lo.x, p.x), std::min(lo.y, p.y), 0};
    hi = TVec3{std::max(hi.x, p.x), std::max(hi.y, p.y), 0};
  }
  std::int64_t faces = 0;
  std::int64_t merged = 0;
  for (auto _ : state) {
    TFaceStore store;
    if (!store.Create(fixture.Folder().Path(""))) state.SkipWithError("no store");
    std::int64_t lines = 0;
    std::vector<TMergeLine> found;
    for (int column = 0; column < tiles; ++column) {
      for (int row = 0; row < tiles; ++row) {
        store.Clear();
        TFaceSinkSettings settings;
        settings.clip = tiles > 1;
        settings.tileMin = TVec3{lo.x + (hi.x - lo.x) * column / tiles, lo.y + (hi.y - lo.y) * row / tiles, 0};
        settings.tileMax =
            TVec3{lo.x + (hi.x - lo.x) * (column + 1) / tiles, lo.y + (hi.y - lo.y) * (row + 1) / tiles, 0};
        TFaceSink sink(store, settings);
        PublishFaceSink(&sink);
        TDisplayContext ctx;
        ctx.fixedSegments = 1;
        ctx.curveSegs = 24;
        ctx.faceStore = 0;
        store.run = TFaceRun{};
        TEntityRecord entity;
        sink.BeginFaceEntity(entity, false);
        Feed(ctx, circles, matrix);
        sink.FinishFaceEntity();
        PublishFaceSink(nullptr);
        faces += store.run.records;
        THiddenLineSettings hidden;
        hidden.tolerance = 0.12;
        hidden.clip = settings.clip;
        hidden.tileMin = settings.tileMin;
        hidden.tileMax = settings.tileMax;
        RemoveHiddenLines(store, hidden, [&](const TVec3& s, const TVec3& e, bool, const TEntityAddress&) {
          TMergeLine line;
          line.start = s;
          line.end = e;
          found.push_back(line);
          return true;
        });
      }
    }
    // With the merge option the run's lines are merged too.
    lines = static_cast<std::int64_t>(merging ? MergeLines(found, false, nullptr).size() : found.size());
    merged = lines;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(merged);
  state.counters["faces/s"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsRate);
}

BENCHMARK(HiddenLines)
    ->Args({0, 1, 0})
    ->Args({0, 4, 0})
    ->Args({1, 1, 0})
    ->Args({1, 4, 0})
    ->Args({0, 4, 1})
    ->Args({1, 4, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
