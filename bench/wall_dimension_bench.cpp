// Wall dimensions drawn and rebuilt.
// - Repaint: 1,000 wall dimensions of three rows over walls of six openings and two T-joints each,
//   every part through the drawing's generators to the segment callback. Goal: faster than
//   LibreCAD's dxf2pdf on the same plan exported as DXF (timed beside it, see docs/ARCHITECTURE.md).
// - Rebuild: 200 walls carrying three wall dimensions each moved in one undo step; the step's end
//   rebuilds the 600 wall dimensions from their walls. Goal: under 100 ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "annotation/wall_dimensions/wall_dim_association.h"
#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "database/records/entity_transform.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "display/display_services.h"
#include "display/generators/testing/generator_record.h"
#include "display/generators/wall_dimension_layout.h"
#include "display/pipeline/vectorise.h"
#include "walls/testing/wall_fixture.h"
#include "walls/wall_services.h"

namespace {

using namespace kv;
using testing::TWallFixture;

std::size_t& Segments() {
  static std::size_t count = 0;
  return count;
}
void CountSegment(TDisplayContext&, const TVec3&, const TVec3&, std::int16_t, const TDrawAttributes&, const TMat4&) {
  ++Segments();
}
void CountMarker(TDisplayContext&, const TVec3&, std::int16_t, std::int16_t, const TDrawAttributes&, const TMat4&) {}

TWallDimRequest ThreeRows() {
  TWallDimRequest r;
  InitEntityRecord(r.style, TEntityType::wallDim);
  r.style.WallAlign = 1 | 16 | 32 | 64;
  r.style.ExtType = 4 | 8;
  r.style.TextSize = 10;
  return r;
}

// Walls of 1,200 along x, one row of them per 400, each with six openings and two T-joints, and
// `perWall` wall dimensions of three rows.
std::vector<TEntityRecord> Plan(TWallFixture& d, int walls, int perWall) {
  InstallWallServices();
  InstallPort<TWallDimLayoutPort>(&WallDimLayoutService());
  RegisterDisplayGenerators();
  DrawingSettings().SetReal(settings_at::kDimTextSize, 10);
  std::vector<TEntityRecord> dims;
  BeginUndoStep();
  for (int w = 0; w < walls; ++w) {
    TWallAxis axis = TWallFixture::AlongX(0, 1200, 30);
    axis = TranslateAxis(axis, TVec3{static_cast<float>(1500 * (w % 20)), static_cast<float>(400 * (w / 20)), 0});
    TEntityRecord wall = d.AddWall(axis);
    for (int i = 0; i < 6; ++i) {
      d.AddItem(wall, TWallFixture::Opening(wall, static_cast<std::int16_t>(1 + i % 2), wall.Bound.back + 40 + 190 * i, 90));
    }
    d.AddItem(wall, TWallFixture::Junction(wall, 4, 0, wall.Bound.back + 400, wall.Bound.back + 430));
    d.AddItem(wall, TWallFixture::Junction(wall, 4, 0, wall.Bound.back + 800, wall.Bound.back + 830));
    wall = testing::Fresh(wall);
    for (int k = 0; k < perWall; ++k) {
      TEntityRecord dim;
      TWallDimRequest request = ThreeRows();
      request.plusSide = k % 2 == 0;
      if (CreateWallDimension(wall, request, dim)) dims.push_back(dim);
      wall = testing::Fresh(wall);
    }
  }
  EndUndoStep(3279);
  return dims;
}

void BM_RepaintWallDimensions(benchmark::State& state) {
  TWallFixture d;
  std::vector<TEntityRecord> dims = Plan(d, 1000, 1);
  for (TEntityRecord& dim : dims) dim = testing::Fresh(dim);
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);
  ctx.drawingFlagD = 1;
  ctx.viewMin = TVec3{-1e6f, -1e6f, 0};
  ctx.viewMax = TVec3{1e6f, 1e6f, 0};
  for (auto _ : state) {
    Segments() = 0;
    for (const TEntityRecord& dim : dims) VectoriseEntity(ctx, dim, 1, CountMarker, CountSegment, IdentityMatrix, false);
    benchmark::DoNotOptimize(Segments());
  }
  state.counters["segments"] = static_cast<double>(Segments());
  state.counters["dimensions"] = static_cast<double>(dims.size());
}
BENCHMARK(BM_RepaintWallDimensions)->Unit(benchmark::kMillisecond);

void BM_RebuildAfterMovingWalls(benchmark::State& state) {
  TWallFixture d;
  const std::vector<TEntityRecord> dims = Plan(d, 200, 3);
  std::vector<TEntityAddress> walls;
  for (std::size_t i = 0; i < dims.size(); i += 3) {
    TEntityRecord wall;
    if (WallServicesPort().FindEntityByLayerAndIndex(wall, dims[i].WallLyr, dims[i].WallLyrIndex)) walls.push_back(wall.addr);
  }
  float step = 10;
  for (auto _ : state) {
    BeginUndoStep();
    for (TEntityAddress at : walls) {
      TEntityRecord wall;
      if (!ReadEntity(wall, at)) continue;
      JournalEntityBeforeChange(wall);
      MoveEntity(wall, TVec3{0, step, 0});
      UpdateEntity(wall);
    }
    EndUndoStep(3279);
    step = -step;
  }
  state.counters["walls"] = static_cast<double>(walls.size());
  state.counters["dimensions"] = static_cast<double>(dims.size());
}
BENCHMARK(BM_RebuildAfterMovingWalls)->Unit(benchmark::kMillisecond);

}  // namespace
