// Hatching: a repaint of 1,000 hatched squares of 5 m at pattern scale 200 (two families, one of
// them dashed) through the display's hatch entry with a segment callback that only counts, in
// dashes per second and milliseconds per frame (the goal is 50 ms a frame in a release build);
// the hatch of a 100 m by 100 m slab exploded into line entities, in lines created per second; and
// the reading of a pattern file of 20,000 lines (every pattern's name listed, then the last
// pattern found and its families read), which must take well under a second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "foundation/files/paths.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "platform/testing/temp_folder.h"
#include "symbols/hatch/hatch_generate.h"
#include "symbols/hatch/hatch_pattern_file.h"
#include "symbols/hatch/hatch_records.h"

namespace {

using namespace kv;

std::int64_t& Dashes() {
  static std::int64_t n = 0;
  return n;
}

void CountDash(TDisplayContext&, const TVec3&, const TVec3&, std::int16_t, const TDrawAttributes&, const TMat4&) {
  ++Dashes();
}

TEntityRecord Square(float x, float y, float side, TEntityType type) {
  TEntityRecord r;
  r.type = type;
  r.npnts = 4;
  r.poly[0] = {x, y, 0}, r.poly[1] = {x + side, y, 0}, r.poly[2] = {x + side, y + side, 0},
  r.poly[3] = {x, y + side, 0};
  SetNilAddress(r.firstHole);
  SetNilAddress(r.lastHole);
  return r;
}

// A 45 degree solid family and a 135 degree family of 2 drawn, 1 gap, both 3.175 apart.
std::vector<THatchLine> Families() {
  THatchLine solid;
  solid.angle = (Pi / 4);
  solid.offset = {0, 3.175f, 0};
  THatchLine dashed = solid;
  dashed.angle = 3 * (Pi / 4);
  dashed.dashCount = 2;
  dashed.dashes[0] = 2, dashed.dashes[1] = 1;
  dashed.pen[0] = 1;
  return {solid, dashed};
}

// Header and families stored on the entity; false when an attribute cannot be added.
bool AttachHatch(TEntityRecord& entity, float scale) {
  THatchHeader header;
  InitHatchHeader(header);
  header.scale = scale;
  TAttributeRecord attribute;
  WriteHatchHeaderAttribute(attribute, header, true);
  if (!AddAttribute(attribute, entity.attrHead, entity.attrTail)) return false;
  for (const THatchLine& family : Families()) {
    TAttributeRecord line;
    WriteHatchLineAttribute(line, family, true);
    if (!AddAttribute(line, entity.attrHead, entity.attrTail)) return false;
  }
  entity.hatched = true;
  return UpdateEntity(entity);
}

void BM_RepaintHatchedSquares(benchmark::State& state) {
  testing::TDrawingFixture drawing(1);
  std::vector<TEntityRecord> squares;
  for (int i = 0; i < 1000; ++i) {
    TEntityRecord square = Square(6000.0f * (i % 40), 6000.0f * (i / 40), 5000, TEntityType::polygon);
    if (!AddEntity(square, CurrentEntityStyle(), drawing.layers[0]) || !AttachHatch(square, 200)) {
      state.SkipWithError("the squares could not be stored");
      return;
    }
    squares.push_back(square);
  }
  TMat4 identity;
  SetIdentity(identity);
  Dashes() = 0;
  for (auto _ : state) {
    TDisplayContext ctx;
    for (const TEntityRecord& square : squares) HatchEntity(ctx, square, 1, identity, CountDash, nullptr);
  }
  state.counters["dashes/s"] = benchmark::Counter(static_cast<double>(Dashes()), benchmark::Counter::kIsRate);
  state.counters["dashes/frame"] = static_cast<double>(Dashes()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RepaintHatchedSquares)->Unit(benchmark::kMillisecond);

// 20,000 lines: patterns of a header and nine families each, the last one of 8,000 families.
void BM_ReadPatternFile20000Lines(benchmark::State& state) {
  kv::testing::TTempFolder home{"kv_hatch_bench"};
  {
    std::ofstream file(home.Path("SRAFY.PAT"), std::ios::binary);
    int lines = 0;
    for (int p = 0; lines < 12000; ++p, lines += 10) {
      file << "*P" << p << ",pattern " << p << "\r\n";
      for (int i = 0; i < 9; ++i) file << "0,0," << i * 20 << ",0,0,0,3.175,2,-1\r\n";
    }
    file << "*LAST,the long one\r\n";
    for (++lines; lines < 20000; ++lines) file << "0,0,45,0,0,0,3.175\r\n";
  }
  SetConfiguredPath(6, home.Dir() + "/");
  std::int64_t names = 0, families = 0;
  for (auto _ : state) {
    TFileChannel channel;
    if (OpenHatchPatternFile(channel) != 0) {
      state.SkipWithError("the pattern file could not be opened");
      return;
    }
    std::string name;
    while (ReadNextHatchPatternName(channel, name)) ++names;
    CloseHatchPatternFile(channel);
    OpenHatchPatternFile(channel);
    if (FindHatchPattern(channel, "LAST")) {
      THatchLine line;
      while (ReadHatchPatternLine(channel, line)) ++families;
    }
    CloseHatchPatternFile(channel);
  }
  state.counters["names"] = static_cast<double>(names) / static_cast<double>(state.iterations());
  state.counters["families"] = static_cast<double>(families) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadPatternFile20000Lines)->Unit(benchmark::kMillisecond);

void BM_ExplodeSlabHatch(benchmark::State& state) {
  std::int64_t created = 0;
  for (auto _ : state) {
    state.PauseTiming();
    testing::TDrawingFixture drawing(2);
    TEntityRecord slab = Square(0, 0, 100000, TEntityType::slab3d);
    slab.slab = true;
    if (!AddEntity(slab, CurrentEntityStyle(), drawing.layers[0])) {
      state.SkipWithError("the slab could not be stored");
      return;
    }
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterLayer(filter, drawing.layers[0]);
    const std::size_t before = drawing.Chain(drawing.layers[1]).size();
    state.ResumeTiming();
    std::int16_t breakWord = 0;
    for (const THatchLine& line : Families()) {
      THatchFamily family;
      family.line = line;
      family.line.dashCount = 2;
      family.line.dashes[0] = 10, family.line.dashes[1] = 5;
      family.line.pen[0] = 1;
      THatchRun run;
      run.attributes = CurrentEntityStyle();
      run.attributes.attr = 1;
      run.filter = &filter;
      run.family = &family;
      run.scale = 200;
      run.style = 1;
      run.layer = drawing.layers[1];
      run.boxMin = {0, 0, 0};
      run.boxMax = {100000, 100000, 0};
      run.breakWord = &breakWord;
      run.draw = false;
      HatchWithPatternLine(run);
    }
    state.PauseTiming();
    created += static_cast<std::int64_t>(drawing.Chain(drawing.layers[1]).size() - before);
    if (breakWord != 0) state.SkipWithError("the explode stopped");
    state.ResumeTiming();
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(created), benchmark::Counter::kIsRate);
  state.counters["lines"] = static_cast<double>(created) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ExplodeSlabHatch)->Unit(benchmark::kMillisecond);

}  // namespace
