// Reads one input as a symbol file into a drawing that already holds a definition, a line and an
// insert: a damaged file (truncated, forged addresses and counts, colours out of range, a counts
// piece that matches a forged check block) must be refused or read whole. What must hold for any
// input: no crash, no undefined behaviour, no walk without end, and a drawing store that the
// integrity check finds sound afterwards, whatever the reader answered.
//
// Each test run replays the corpus once. To fuzz for longer (clang): cmake -S . -B build/fuzz -G Ninja
// -DKV_FUZZ=ON -DKV_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++, then
// cmake --build build/fuzz --target symbol_file_fuzz and, with a copy of the corpus to grow,
// build/fuzz/bin/symbol_file_fuzz -max_total_time=3600 <copy> fuzz/corpus/symbol_file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/objects/integrity_check.h"
#include "database/testing/symbol_fixture.h"
#include "platform/testing/temp_folder.h"
#include "symbols/library/symbol_files.h"

namespace {

using namespace kv;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::TSymbolFixture drawing;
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
  return 0;
}
