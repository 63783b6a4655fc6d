// Wall dimensions drawn and rebuilt.
// - Repaint: 1,000 wall dimensions of three rows over walls of six openings and two T-joints each,
//   every part through the drawing's generators to the segment callback (texts in ROMAN when
//   KV_SOURCE_DIR names the checkout). Goal: faster than LibreCAD's dxf2pdf on the same plan
//   exported as DXF (KV_WALL_DIMENSION_DXF=file writes it; timed beside it, see
//   docs/ARCHITECTURE.md).
// - Rebuild: 200 walls carrying three wall dimensions each moved in one undo step; the step's end
//   rebuilds the 600 wall dimensions from their walls. Goal: under 100 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "annotation/testing/shipped_fonts.h"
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
#include "display/generators/dimension_generators.h"
#include "display/pipeline/vectorise.h"
#include "display/ports/exchange.h"
#include "foundation/testing/port_fake.h"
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
  r.style.Font = "ROMAN";
  r.style.TextOffset = 0.3f;  // in units of Size, as the command gives them
  r.style.Overshut = 0.5f;
  return r;
}

// Walls of 1,200 along x, one row of them per 400, each with six openings and two T-joints, and
// `perWall` wall dimensions of three rows.
std::vector<TEntityRecord> Plan(TWallFixture& d, int walls, int perWall) {
  InstallWallServices();
  InstallPort<TWallDimLayoutPort>(&WallDimLayoutService());
  RegisterDisplayGenerators();
  // With the checkout known (KV_SOURCE_DIR), the texts are drawn in the shipped ROMAN font; else
  // their glyphs are not to be had and they cost only their layout.
  if (std::getenv("KV_SOURCE_DIR")) testing::UseShippedFonts();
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

// With KV_WALL_DIMENSION_DXF naming a file, the plan is written there as plain R12 DXF for the
// peer's side of the comparison: each wall's two faces as lines and every part of its wall
// dimension as the generator exports it (lines, arcs, texts).
class TDxfParts final : public testing::TPortFake<TExportWriterPort> {
 public:
  explicit TDxfParts(std::ofstream& out) : out_(out) {}
  void ExportEntityRecord(const TEntityRecord& p) override { Write(p); }
  void ExportTextWithFace(const TEntityRecord& p, std::string_view) override { Write(p); }
  void Line(const TVec3& a, const TVec3& b) {
    out_ << "0\nLINE\n8\n0\n10\n" << a.x << "\n20\n" << a.y << "\n30\n0\n11\n" << b.x << "\n21\n" << b.y
         << "\n31\n0\n";
  }

 private:
  void Write(const TEntityRecord& p) {
    switch (p.type) {
      case TEntityType::line: Line(p.pt1, p.pt2); break;
      case TEntityType::arc:
        out_ << "0\nARC\n8\n0\n10\n" << p.Center.x << "\n20\n" << p.Center.y << "\n30\n0\n40\n" << p.Radius
             << "\n50\n" << p.Startang * 57.29578f << "\n51\n" << p.Endang * 57.29578f << "\n";
        break;
      case TEntityType::chars:
        out_ << "0\nTEXT\n8\n0\n10\n" << p.start.x << "\n20\n" << p.start.y << "\n30\n0\n40\n" << p.txtsiz
             << "\n50\n" << p.ang * 57.29578f << "\n1\n" << p.txt.Str() << "\n";
        break;
      default: break;
    }
  }
  std::ofstream& out_;
};

void WritePlanDxf(const std::vector<TEntityRecord>& dims, const char* file) {
  std::ofstream out(file);
  out << "0\nSECTION\n2\nENTITIES\n";
  TDxfParts parts(out);
  for (const TEntityRecord& dim : dims) {
    TEntityRecord wall;
    if (WallServicesPort().FindEntityByLayerAndIndex(wall, dim.WallLyr, dim.WallLyrIndex)) {
      for (float across : {-wall.Bound.width / 2, wall.Bound.width / 2}) {
        parts.Line(AxisLocalToWorld(wall.Bound, {wall.Bound.dis + across, wall.Bound.back, 0}),
                   AxisLocalToWorld(wall.Bound, {wall.Bound.dis + across, wall.Bound.front, 0}));
      }
    }
    DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsExported);
    TDisplayContext ctx;
    VectoriseEntity(ctx, dim, 0, nullptr, nullptr, IdentityMatrix, false);
    DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsDrawn);
  }
  out << "0\nENDSEC\n0\nEOF\n";
}

void BM_RepaintWallDimensions(benchmark::State& state) {
  TWallFixture d;
  std::vector<TEntityRecord> dims = Plan(d, 1000, 1);
  for (TEntityRecord& dim : dims) dim = testing::Fresh(dim);
  if (const char* file = std::getenv("KV_WALL_DIMENSION_DXF")) WritePlanDxf(dims, file);
  DrawingSettings().SetShort(kDimensionTargetAt, kDimensionPartsDrawn);
  testing::TGeneratorRecord record;
  TDisplayContext ctx = testing::RecordingContext(record);
  ctx.drawingFlagD = 1;
  ctx.textBoxes = 0;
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
