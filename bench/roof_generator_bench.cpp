// The roof generator on a rectangle, an L, a 50-gon and a 199-point star, each edge with 1, 3 or 9
// slope steps (a "%" group of rising, flattening steps), the roof written to two layers of a new
// drawing each time. Goal: under 1 ms for the rectangle and under 250 ms for the star with 9 steps.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "building/roof/roof_generator.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "database/testing/path_builder.h"
#include "geometry/tolerance.h"

namespace {

using namespace kv;

std::vector<testing::TPathPoint> Shape(int which) {
  switch (which) {
    case 0: return {{0, 0}, {2000, 0}, {2000, 1000}, {0, 1000}};
    case 1: return {{0, 0}, {3000, 0}, {3000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}};
    default: {
      const int n = which == 2 ? 50 : 199;
      std::vector<testing::TPathPoint> pts;
      for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        const double r = which == 2 ? 1000 : (i % 2 ? 600 : 1000);
        pts.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
      }
      return pts;
    }
  }
}

void AddString(TEntityRecord& outline, const std::string& name, const std::string& value) {
  TAttributeRecord a;
  InitAttribute(a, kAttrString);
  a.name = TShortString(name);
  a.str = TShortString(value);
  AddAttribute(a, outline.attrHead, outline.attrTail);
  UpdateEntity(outline);
}

// Every edge names group G; G's k steps rise from 50 degrees down to 20, 100 units apart.
void Steps(TEntityRecord& outline, int edges, int k) {
  std::string list(74, '\0');
  const std::int16_t count = static_cast<std::int16_t>(k);
  std::memcpy(&list[0], &count, 2);
  for (int m = 0; m < k; ++m) {
    const float angle = static_cast<float>((50 - 30.0 * m / 9) * std::numbers::pi / 180);
    const float height = static_cast<float>(100 * m);
    std::memcpy(&list[2 + 4 * m], &angle, 4);
    std::memcpy(&list[38 + 4 * m], &height, 4);
  }
  AddString(outline, "%G", list);
  std::string ref(14, '\0');
  ref[12] = 1;
  ref[13] = 'G';
  for (int e = 1; e <= edges; ++e) {
    char name[16];
    std::snprintf(name, sizeof name, "~%05d", e);
    AddString(outline, name, ref);
  }
}

void BM_Roof(benchmark::State& state) {
  const int shape = static_cast<int>(state.range(0)), steps = static_cast<int>(state.range(1));
  const std::vector<testing::TPathPoint> pts = Shape(shape);
  for (auto _ : state) {
    state.PauseTiming();
    testing::TDrawingFixture drawing(3);
    GeometryState().WorldPixelSize = 0.1f;
    const testing::TPathChain path = testing::BuildPath(pts);
    TEntityRecord outline;
    outline.type = TEntityType::polyline;
    outline.pclos = true;
    outline.firstVertex = path.head;
    outline.lastVertex = path.tail;
    AddEntity(outline, CurrentEntityStyle(), drawing.layers[0]);
    Steps(outline, static_cast<int>(pts.size()), steps);
    state.ResumeTiming();
    benchmark::DoNotOptimize(GenerateRoof(outline, drawing.layers[1], drawing.layers[2], false));
    state.PauseTiming();
    GeometryState().WorldPixelSize = 1;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Roof)
    ->ArgNames({"shape", "steps"})
    ->ArgsProduct({{0, 1, 2, 3}, {1, 3, 9}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
