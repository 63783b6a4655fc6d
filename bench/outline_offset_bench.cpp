// The offset of a closed outline of 2,000 segments, lines and arcs in turn round a wavy ring
// (outlines per second), beside Clipper 6.4's ClipperOffset with miter joins on the same outline,
// its arcs flattened as the display draws them with the ring 1,000 pixels across; the goal is at
// least Clipper's rate. Storing the offset as a polyline of the drawing is measured apart.
#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/mixed_drawing.h"
#include "building/parts/outline_offset.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/records/entity_init.h"
#include "database/records/path_segments.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "display/generators/emitters.h"

namespace {

using namespace kv;

constexpr int kSegments = 2000;
constexpr double kRadius = 100000;
constexpr float kDistance = 250;
constexpr double kPixelsAcross = 1000;

// Vertices round a ring whose radius waves, every second segment an arc bowed outward.
std::vector<testing::TPathPoint> Ring() {
  std::vector<testing::TPathPoint> points;
  for (int i = 0; i < kSegments; ++i) {
    const double a = 2 * std::numbers::pi * i / kSegments;
    const double r = kRadius * (1 + 0.05 * std::sin(12 * a));
    points.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)),
                      i % 2 ? 0.2f : 0.0f});
  }
  return points;
}

TEntityRecord StoredRing() {
  const testing::TPathChain path = testing::BuildPath(Ring());
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::polyline);
  r.firstVertex = path.head;
  r.lastVertex = path.tail;
  r.pclos = true;
  AddEntity(r, CurrentEntityStyle(), DrawingSettings().CurrentLayer());
  return r;
}

void BM_OutlineOffset(benchmark::State& state) {
  testing::TDrawingFixture drawing{1, bench::kPages};
  const TEntityRecord ring = StoredRing();
  std::vector<TOutlineSegment> source(kOffsetOutlineMaxSegments), work(kOffsetOutlineMaxSegments),
      out(kOffsetOutlineMaxSegments + 1);
  int n = 0;
  if (!ReadOutlineSegments(ring, source.data(), kOffsetOutlineMaxSegments, n) || n != kSegments) {
    state.SkipWithError("the ring was not read");
    return;
  }
  for (auto _ : state) {
    work = source;
    int count = 0;
    if (!ComputeOutlineOffset(work.data(), n, kDistance, out.data(), count)) state.SkipWithError("no offset");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutlineOffset)->Unit(benchmark::kMicrosecond);

void BM_ClipperOffset(benchmark::State& state) {
  // The arcs flattened by the display's step for their radius in pixels.
  const double pixel = 2 * kRadius * 1.1 / kPixelsAcross;
  const std::vector<testing::TPathPoint> points = Ring();
  ClipperLib::Path path;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const testing::TPathPoint& p = points[i];
    const testing::TPathPoint& q = points[(i + 1) % points.size()];
    path.push_back({static_cast<ClipperLib::cInt>(std::llround(p.x)), static_cast<ClipperLib::cInt>(std::llround(p.y))});
    TArcOfBulge arc;
    if (p.bulge == 0 || !ArcFromBulge({p.x, p.y, 0}, {q.x, q.y, 0}, p.bulge, arc)) continue;
    const double step = ArcStepAngle(static_cast<float>(arc.radius / pixel));
    const double sweep = arc.endAngle - arc.startAngle;
    const int steps = static_cast<int>(sweep / step);
    for (int k = 1; k < steps; ++k) {
      const double a = arc.ccw ? arc.startAngle + k * sweep / steps : arc.endAngle - k * sweep / steps;
      path.push_back({static_cast<ClipperLib::cInt>(std::llround(arc.centre.x + arc.radius * std::cos(a))),
                      static_cast<ClipperLib::cInt>(std::llround(arc.centre.y + arc.radius * std::sin(a)))});
    }
  }
  ClipperLib::Paths solution;
  for (auto _ : state) {
    ClipperLib::ClipperOffset offset(2.0);
    offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    offset.Execute(solution, kDistance);
    benchmark::DoNotOptimize(solution.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["points"] = static_cast<double>(path.size());
}
BENCHMARK(BM_ClipperOffset)->Unit(benchmark::kMicrosecond);

void BM_OffsetPolylineStored(benchmark::State& state) {
  testing::TDrawingFixture drawing{1, bench::kPages};
  const TEntityRecord ring = StoredRing();
  for (auto _ : state) {
    TEntityRecord result;
    if (!OffsetPolyline(ring, result, kDistance)) state.SkipWithError("no offset");
    state.PauseTiming();
    DeleteEntity(result);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OffsetPolylineStored)->Unit(benchmark::kMicrosecond);

}  // namespace
