// Feeds bytes as an HLI file through the reader module and the import's callbacks into a scratch
// drawing with one layer: zones, walls, openings, roof outlines, slabs, columns, lines and texts
// built from whatever the file holds, then the walls of each junction group joined. What must
// hold for any input: no crash, no undefined behaviour, no record read past its end, and a drawing
// store that the integrity check finds sound afterwards.
//
// The reader is the shipped module (libhliparsr.so beside the program). Each test run replays the
// corpus once; to fuzz for longer build the target as fuzz/hatch_fuzz.cpp tells and run
// build/fuzz/bin/hli_import_fuzz on a copy of fuzz/corpus/hli_import.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/access/entity_access.h"
#include "database/objects/integrity_check.h"
#include "database/testing/drawing_fixture.h"
#include "fuzz/scratch_state.h"
#include "links/hli/hli_link.h"

namespace {

const std::string& InputFile() {
  static const std::string name = "/tmp/kv_hli_import_fuzz_" + std::to_string(getpid()) + ".hli";
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::UseScratchStateFolder("kv_hli_import_fuzz");
  FILE* out = std::fopen(InputFile().c_str(), "wb");
  if (!out) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  std::fclose(out);
  {
    kv::testing::TDrawingFixture drawing(1);
    kv::ResetEntityStyle();
    kv::ImportHli(InputFile(), 255, size % 2 == 0);
    if (const int code = kv::CheckDrawingStore(); code != 0) {
      std::fprintf(stderr, "the import left the drawing damaged: code %d\n", code);
      std::abort();
    }
  }
  std::remove(InputFile().c_str());
  return 0;
}
