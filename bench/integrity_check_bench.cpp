// The integrity check over a damaged drawing of 1 MB (256 blocks of lines on ten layers) with the
// trace on, as a user would run it on a file that came back broken: every third line with a
// line-type factor that is not a number, every fifth with a colour out of range, and a layer count
// that does not match the list. None of that is repaired, so every run checks the same drawing.
// In drawings checked per second, and entities per second.
//
// A second drawing of about 1 MB is sound and made of records with chains below them: polylines
// with their vertices and sub-contours, polygons with holes, lines with attributes, walls with
// openings, and symbol definitions with their members, so that the walks of those chains are
// timed too. Entities there are those of the layers and the definitions' members.
#include <benchmark/benchmark.h>
#include <limits>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/records/entity_init.h"
#include "database/records/entity_io.h"
#include "database/records/holes.h"
#include "database/records/path_chains.h"
#include "database/records/sub_contours.h"
#include "database/records/wall_items.h"
#include "database/symbols/symbol_defs.h"
#include "database/testing/symbol_fixture.h"
#include "foundation/core/trace.h"

namespace {

using namespace kv;

constexpr int kLayers = 10;
constexpr int kBlocks = 256;

struct TDamagedDrawing {
  TDamagedDrawing() : d(kLayers) {
    while (d.Store().BlockCount < kBlocks) {
      TEntityRecord r = testing::TDrawingFixture::Line(float(lines), 0);
      if (!AddEntity(r, CurrentEntityStyle(), d.layers[static_cast<std::size_t>(lines % kLayers)])) break;
      if (lines % 3 == 0) r.factor = std::numeric_limits<float>::quiet_NaN();
      if (lines % 5 == 0) r.color = 300;
      if ((lines % 3 == 0 || lines % 5 == 0) && !WriteEntityPieces(r)) break;
      ++lines;
    }
    ++DrawingState().layerCount;
    // The trace goes to the fixture's private folder, written as the program writes it.
    InstallTraceHook();
    InitTrace();
  }
  testing::TDrawingFixture d;
  int lines = 0;
};

void CheckDamagedDrawing(benchmark::State& state) {
  TDamagedDrawing drawing;
  if (drawing.d.Store().BlockCount < kBlocks) state.SkipWithError("the drawing could not be built");
  for (auto _ : state) {
    const int result = CheckDrawingStore();
    if (result == kCheckSound) state.SkipWithError("the damage was not found");
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * drawing.lines);
}
BENCHMARK(CheckDamagedDrawing)->Unit(benchmark::kMillisecond);

struct TChildDrawing {
  TChildDrawing() {
    for (int i = 1; i < kLayers; ++i) d.layers.push_back(d.NewLayer("L" + std::to_string(i)));
    for (int step = 0; d.Store().BlockCount < kBlocks && ok; ++step) {
      const TEntityAddress layer = d.layers[static_cast<std::size_t>(step % kLayers)];
      const float x = static_cast<float>(step);
      switch (step % 5) {
        case 0: {
          TEntityRecord polyline;
          InitEntityRecord(polyline, TEntityType::polyline);
          ok = AddEntity(polyline, CurrentEntityStyle(), layer);
          for (int i = 0; i < 8 && ok; ++i) ok = Vertex(polyline.firstVertex, polyline.lastVertex, x + i);
          ok = ok && UpdateEntity(polyline);
          for (int c = 0; c < 2 && ok; ++c) {
            TEntityRecord contour;
            ok = AddSubContour(polyline, contour);
            for (int i = 0; i < 4 && ok; ++i) ok = Vertex(contour.firstVertex, contour.lastVertex, x + i);
            ok = ok && WriteSubContour(contour);
          }
          break;
        }
        case 1: {
          TEntityRecord polygon = testing::TDrawingFixture::Polygon(6, x);
          ok = AddEntity(polygon, CurrentEntityStyle(), layer);
          for (int h = 0; h < 2 && ok; ++h) {
            TEntityRecord hole = testing::TDrawingFixture::Polygon(3, x + 1);
            ok = AddHoleRecord(polygon, hole);
          }
          break;
        }
        case 2: {
          TEntityRecord line = testing::TDrawingFixture::Line(x, 0);
          ok = AddEntity(line, CurrentEntityStyle(), layer);
          for (int a = 0; a < 3 && ok; ++a) {
            TAttributeRecord attribute;
            InitAttribute(attribute, kAttrInteger);
            attribute.name = TShortString("n" + std::to_string(a));
            ok = AddAttribute(attribute, line.attrHead, line.attrTail);
          }
          ok = ok && WriteEntityPieces(line);
          break;
        }
        case 3: {
          TEntityRecord wall;
          InitEntityRecord(wall, TEntityType::wall);
          wall.Bound = testing::TDrawingFixture::StraightAxis(x, 40);
          ok = AddEntity(wall, CurrentEntityStyle(), layer);
          for (int i = 0; i < 3 && ok; ++i) {
            TEntityRecord opening;
            InitEntityRecord(opening, TEntityType::wallOpen);
            opening.Bound = testing::TDrawingFixture::StraightAxis(x + 5 + 10 * i, 5);
            ok = AddWallItem(opening, wall);
          }
          ok = ok && UpdateEntity(wall);
          break;
        }
        default: {
          // Every tenth entity a definition of ten members.
          const TEntityAddress definition = d.Define("def" + std::to_string(step));
          ok = !IsNilAddress(definition);
          for (int m = 0; m < 10 && ok; ++m) ok = !IsNilAddress(d.AddMember(definition, d.Line(x + m, 1)));
          entities += 9;
          break;
        }
      }
      ++entities;
    }
  }
  static bool Vertex(TEntityAddress& head, TEntityAddress& tail, float x) {
    TPathCursor vertex;
    InitPathCursor(vertex);
    vertex.pnt = {x, x / 2, 0};
    return AppendPathVertex(vertex, head, tail);
  }
  testing::TSymbolFixture d;
  int entities = 0;
  bool ok = true;
};

void CheckDrawingWithChains(benchmark::State& state) {
  TChildDrawing drawing;
  if (!drawing.ok) state.SkipWithError("the drawing could not be built");
  InstallTraceHook();
  InitTrace();
  for (auto _ : state) {
    const int result = CheckDrawingStore();
    if (result != kCheckSound) state.SkipWithError("a sound drawing was called damaged");
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * drawing.entities);
}
BENCHMARK(CheckDrawingWithChains)->Unit(benchmark::kMillisecond);

}  // namespace
