// Roof cuts of a housing estate: 2,000 walls of 4 m in a grid of 40 x 50 on the construction layer
// of a zone, under a roof of 60 sloped faces on its roof layer. Walls per second through
// ComputeRoofCuts (old cuts removed, new ones computed, one undo step), and beside it the wall faces
// of the same walls with their cuts through WallFaces. Goal: the roof cuts of the 2,000 walls in
// under 0.5 s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "database/access/display_context.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layers.h"
#include "database/records/entity_init.h"
#include "database/records/wall_items.h"
#include "geometry/matrices.h"
#include "model3d/kern_dll.h"
#include "walls/edit/roof_cuts.h"
#include "walls/faces/wall_faces.h"
#include "walls/testing/wall_fixture.h"

namespace {

using namespace kv;

constexpr int kColumns = 40, kRows = 50;
constexpr float kPitch = 500, kLength = 400, kTop = 3000;
constexpr int kFaceColumns = 10, kFaceRows = 6;

struct TEstate {
  kv::testing::TWallFixture d;
  kv::testing::TWallPicking picking;
  std::vector<TEntityAddress> walls;
  TEstate() {
    CreateZoneLayer("A", "CON", 0, kTop);
    ActivateZoneConstructionLayer("A");
    TLayerRecord roof;
    FindZoneLayer(roof, "A", "ROF", true);
    ActivateZoneConstructionLayer("A");
    SetCommandsOnAllLayers(false);
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) {
        TWallAxis axis = InitAxis();
        const float x = c * kPitch, y = r * kPitch;
        MakeLineAxis(axis, {x, y, 0}, {x + kLength, y, kTop});
        axis.width = 30;
        walls.push_back(d.AddWall(axis, DrawingSettings().CurrentLayer()).addr);
      }
    }
    // Each face falls from 3.4 m at its west edge to 2.2 m at its east edge.
    const float width = (kColumns * kPitch + 200) / kFaceColumns, depth = (kRows * kPitch + 200) / kFaceRows;
    for (int r = 0; r < kFaceRows; ++r) {
      for (int c = 0; c < kFaceColumns; ++c) {
        TEntityRecord face;
        InitEntityRecord(face, TEntityType::polygon);
        face.npnts = 4;
        const float x0 = -100 + c * width, y0 = -100 + r * depth;
        const float xs[] = {x0, x0 + width, x0 + width, x0}, ys[] = {y0, y0, y0 + depth, y0 + depth};
        for (int i = 0; i < 4; ++i) face.poly[i] = {xs[i], ys[i], 3400 - 1200 * (xs[i] - x0) / width};
        face.thick = face.poly[0];
        AddEntity(face, CurrentEntityStyle(), roof.addr);
      }
    }
  }
};

void RoofCutsOfAnEstate(benchmark::State& state) {
  TEstate estate;
  std::int64_t done = 0;
  for (auto _ : state) {
    ComputeRoofCuts(0);
    done += static_cast<std::int64_t>(estate.walls.size());
  }
  state.counters["walls/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
  std::int64_t cuts = 0;
  for (TEntityAddress at : estate.walls) {
    TEntityRecord w;
    if (ReadEntity(w, at)) cuts += static_cast<std::int64_t>(WallItemsOf(w, TEntityType::wallRoof).size());
  }
  state.counters["cuts"] = static_cast<double>(cuts);
}
BENCHMARK(RoofCutsOfAnEstate)->Unit(benchmark::kMillisecond);

std::int64_t& CountedFaces() {
  static std::int64_t faces = 0;
  return faces;
}

void CountFace(TDisplayContext&, const TEntityRecord&, const TEntityRecord&, std::uint8_t, std::uint8_t, bool,
               const TMat4&) {
  ++CountedFaces();
}

void WallFacesOfTheEstate(benchmark::State& state) {
  TEstate estate;
  InstallSolidKernel();
  ComputeRoofCuts(0);
  std::vector<TEntityRecord> walls;
  for (TEntityAddress at : estate.walls) {
    TEntityRecord w;
    ReadEntity(w, at);
    walls.push_back(w);
  }
  std::int64_t done = 0;
  for (auto _ : state) {
    TDisplayContext ctx;
    for (const TEntityRecord& wall : walls) WallFaces(ctx, wall, IdentityMatrix, false, CountFace);
    done += static_cast<std::int64_t>(walls.size());
  }
  state.counters["walls/s"] = benchmark::Counter(static_cast<double>(done), benchmark::Counter::kIsRate);
}
BENCHMARK(WallFacesOfTheEstate)->Unit(benchmark::kMillisecond);

}  // namespace
