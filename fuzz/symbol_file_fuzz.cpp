// Reads one input as a symbol file, and then as a layer file, into a drawing that already holds a
// definition, a line and an insert: a damaged file (truncated, forged addresses and counts, colours out of range, a counts
// piece that matches a forged check block) must be refused or read whole. What must hold for any
// input: no crash, no undefined behaviour, no walk without end, and a drawing store that the
// integrity check finds sound afterwards, whatever the reader answered. The layer file's preview
// draws the same bytes: its walk of the entity chain must end within the file's slots.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target symbol_file_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/symbol_file_fuzz -max_total_time=3600 <copy> fuzz/corpus/symbol_file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/objects/integrity_check.h"
#include "database/store/record_store.h"
#include "files/layers/layer_files_modes.h"
#include "foundation/ports/engine.h"
#include "foundation/testing/port_fake.h"
#include "foundation/core/system_variables.h"
#include "database/testing/symbol_fixture.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/layer_files.h"
#include "symbols/library/symbol_files.h"

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The file formats' own texts as shipped, so that a well-formed input gets past the identification;
// every other message reads as its number.
std::string FormatText(int n) {
  switch (n) {
    case 15: return ".SM6";
    case 308: return ".LY6";
    case 2172: return "KAVREL - soubor hladiny V";
    case 2173: return "KAVREL - soubor symbolu V";
    default: return "{" + std::to_string(n) + "}";
  }
}

// Notes each poll of the break check: the preview polls once per entity drawn.
class TDrawnEntities final : public testing::TPortFake<TBreakPort> {
 public:
  int CheckBreak() override {
    ++drawn;
    return kBreakNone;
  }
  bool KeyPressed() override { return false; }
  std::int16_t ReadKey() override { return 0; }
  std::int64_t drawn = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::TSymbolFixture drawing;
  Hooks().messageText = FormatText;
  const TEntityAddress own = drawing.Define("OWN");
  drawing.AddMember(own, drawing.Line(1, 2));
  drawing.Place("OWN");
  Check(CheckDrawingStore() == kCheckSound);

  const std::string base = drawing.Folder().Path("in");
  testing::WriteFileBytes(base + ".SM6", std::string(reinterpret_cast<const char*>(data), size));
  // Into a new name, and over the drawing's own definition.
  for (const char* name : {"FUZZ", "OWN"}) {
    TSymbolDefRecord def;
    ReadSymbolFile(def, base, name);
    Check(CheckDrawingStore() == kCheckSound);
  }
  // The same bytes as a layer file, added behind the layer's own entities and replacing them.
  testing::WriteFileBytes(LayerFileName(base), std::string(reinterpret_cast<const char*>(data), size));
  for (const bool replace : {false, true}) {
    ReadLayerFile(drawing.layers[0], base, replace, false);
    Check(CheckDrawingStore() == kCheckSound);
  }
  TDrawnEntities drawn;
  DrawLayerFilePreview(LayerFileName(base), true, true, 80);
  Check(drawn.drawn <= static_cast<std::int64_t>(GetMaxBlockCount()) * 128);
  Check(CheckDrawingStore() == kCheckSound);
  return 0;
}
