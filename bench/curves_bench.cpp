// The faces of a B-spline of 20 control points and order 20, the most a drawing holds: the whole
// face through TessellateCurve, and its 25 samples alone.
#include <benchmark/benchmark.h>
#include <cmath>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "database/regions/curve_faces.h"
#include "geometry/curves.h"
#include "geometry/matrices.h"

namespace {

// Builds the same spline for both benchmarks, so the whole-face time and the samples-only time can
// be compared.
kv::TEntityRecord LongSpline() {
  kv::TEntityRecord r;
  r.type = kv::TEntityType::bSpline;
  r.num = 20;
  r.ordr = 20;
  // Radians, so the points zigzag within 300 of the x axis: point 1 is (100, 252), point 19 has x
  // 1900.
  for (int i = 0; i < 20; ++i) r.control[i] = {static_cast<float>(i * 100), static_cast<float>(300 * std::sin(i)), 0};
  return r;
}

void BM_TessellateLongSpline(benchmark::State& state) {
  const kv::TEntityRecord spline = LongSpline();
  kv::TDisplayContext context;
  kv::TMat4 matrix;
  kv::SetIdentity(matrix);
  float sum = 0;
  const kv::TCurveFaceOutput output = [&sum](kv::TDisplayContext&, const kv::TEntityRecord& face,
                                             const kv::TEntityRecord&, const kv::TMat4&) {
    // Reading one coordinate of each face gives the callback a result that DoNotOptimize can hold
    // after the loop, at the cost of one addition per face.
    sum += face.poly[12].x;
    return true;
  };
  for (auto _ : state) kv::TessellateCurve(context, spline, matrix, output);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_TessellateLongSpline);

void BM_LongSplineSamples(benchmark::State& state) {
  const kv::TEntityRecord spline = LongSpline();
  for (auto _ : state) {
    for (int i = 0; i < 25; ++i) {
      // The divisor must stay a double: i / 25 would be 0 for every i. The parameter runs from 0
      // to 0.96, so 1 itself is not sampled.
      benchmark::DoNotOptimize(kv::BSplinePoint(spline.control, 20, 20, i / 25.0));
    }
  }
}
BENCHMARK(BM_LongSplineSamples);

}  // namespace
