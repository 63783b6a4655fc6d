// Symbol definitions carried into a drawing: 2,000 definitions of a library store, each with a few
// lines and an insert of the one before it, imported into a drawing that has none of them, in
// definitions per second (every name is looked up in the target list before its copy, and the
// copies' inserts are bound by name after). And a layer of about 16 MiB (150,000 lines) written
// into a layer file and read back into an empty layer of a new drawing, in entities per second
// each way. And the preview of a layer file of 50,000 lines on the screen (1000 x 800, the view
// fitted to it), in entities drawn per second; goal: faster than LibreCAD's "librecad dxf2pdf"
// (Debian librecad) drawing the same layer exported as DXF, timed side by side.
#include <benchmark/benchmark.h>

#include <string>

#include "database/drawing/drawing_header.h"
#include "database/records/entity_copy.h"
#include "database/store/record_store.h"
#include "database/testing/symbol_fixture.h"
#include "display/testing/headless_display.h"
#include "files/layers/layer_files_modes.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/port_fake.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/layer_files.h"
#include "symbols/library/symbol_store_copy.h"

namespace {

using namespace kv;

// The library: n definitions "D0".."Dn-1" in the auxiliary store, Dk holding three lines and,
// from D1 on, an insert of Dk-1. False when a store refused something.
bool MakeLibrary(testing::TSymbolFixture& s, int n, TEntityAddress& head) {
  // Made in the drawing first, where the fixture's helpers work, then carried over whole.
  for (int k = 0; k < n; ++k) {
    const TEntityAddress def = s.Define("D" + std::to_string(k));
    for (int i = 0; i < 3; ++i) s.AddMember(def, s.Line(float(i), float(k)));
    if (k > 0) s.AddMember(def, s.Insert("D" + std::to_string(k - 1)));
  }
  if (!CreateRecordStore(s.Folder().Path("library.sm6"), AuxiliaryStore())) return false;
  TEntityAddress tail;
  SetNilAddress(head);
  SetNilAddress(tail);
  std::int16_t count = 0;
  TEntityAddress at = SymbolGlobals().Head();
  for (int k = 0; k < n && !IsNilAddress(at); ++k) {
    TSymbolDefRecord def, copy;
    if (!ReadSymbolDef(def, at) || !CopySymbolDef(def, copy, AuxiliaryStore(), {head, tail, count})) return false;
    at = def.next;
  }
  RelinkInsertsInStore(AuxiliaryStore(), head);
  // The drawing forgets its own: the import finds none of the names.
  while (!IsNilAddress(SymbolGlobals().Head())) {
    TSymbolDefRecord def;
    if (!ReadSymbolDef(def, SymbolGlobals().Head())) return false;
    DeleteSymbolDef(def);
  }
  return true;
}

void BM_ImportDefinitions(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      testing::TSymbolFixture s;
      TEntityAddress head;
      if (!MakeLibrary(s, n, head)) state.SkipWithError("the library could not be made");
      TEntityAddress dHead = SymbolGlobals().Head(), dTail = SymbolGlobals().Tail();
      std::int16_t dCount = SymbolGlobals().Count();
      bool ok = true;
      state.ResumeTiming();
      ImportSymbolDefs(head, AuxiliaryStore(), DrawingStore(), {dHead, dTail, dCount}, ok);
      state.PauseTiming();
      if (!ok || dCount != n) state.SkipWithError("not every definition came in");
      CloseRecordStore(AuxiliaryStore(), true);
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ImportDefinitions)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kLayerLines = 150000;

// A layer of n lines in its own drawing, written into the file at `name`; the write alone timed
// when asked.
bool WriteBigLayer(const std::string& name, int n, benchmark::State& state, bool timed) {
  testing::TDrawingFixture drawing(1);
  for (int i = 0; i < n; ++i) {
    if (IsNilAddress(drawing.AddLine(drawing.layers[0], float(i % 1000), float(i / 1000)))) return false;
  }
  if (timed) state.ResumeTiming();
  const std::int16_t result = WriteLayerFile(drawing.layers[0], name);
  if (timed) state.PauseTiming();
  return result == kLayerFileDone;
}

void BM_WriteLayerFile(benchmark::State& state) {
  testing::TTempFolder folder("kv_layer_bench");
  for (auto _ : state) {
    state.PauseTiming();
    if (!WriteBigLayer(folder.Path("big"), kLayerLines, state, true)) state.SkipWithError("the layer file was not written");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLayerLines);
}
BENCHMARK(BM_WriteLayerFile)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadLayerFile(benchmark::State& state) {
  testing::TTempFolder folder("kv_layer_bench");
  for (auto _ : state) {
    state.PauseTiming();
    if (!WriteBigLayer(folder.Path("big"), kLayerLines, state, false)) state.SkipWithError("the layer file was not written");
    {
      testing::TDrawingFixture drawing(1);
      state.ResumeTiming();
      const std::int16_t result = ReadLayerFile(drawing.layers[0], folder.Path("big"), false, false);
      state.PauseTiming();
      if (result != kLayerFileDone) state.SkipWithError("the layer file was not read");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLayerLines);
}
BENCHMARK(BM_ReadLayerFile)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kPreviewLines = 50000;

// Counts the polls of the break check and never breaks.
class TDrawnLines final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override {
    ++polls;
    return kBreakNone;
  }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  std::int64_t polls = 0;
};

void BM_PreviewLayerFile(benchmark::State& state) {
  testing::TTempFolder folder("kv_layer_bench");
  if (!WriteBigLayer(folder.Path("preview"), kPreviewLines, state, false)) {
    state.SkipWithError("the layer file was not written");
    return;
  }
  testing::TDrawingFixture drawing(1);
  testing::THeadlessDisplay display(1000, 800, false);
  const std::string file = LayerFileName(folder.Path("preview"));
  TDrawnLines drawn;
  for (auto _ : state) DrawLayerFilePreview(file, true, true, 100);
  // The break check is polled once per entity drawn: every line was.
  if (drawn.polls != state.iterations() * kPreviewLines) state.SkipWithError("not every line was drawn");
  state.SetItemsProcessed(state.iterations() * kPreviewLines);
}
BENCHMARK(BM_PreviewLayerFile)->Unit(benchmark::kMillisecond);

}  // namespace
