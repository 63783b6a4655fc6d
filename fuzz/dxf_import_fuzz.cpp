// Feeds bytes as a DXF file through the reader module (compiled in) and converts every record it
// delivers, paper space and model space, into a fresh drawing as the import does: polylines and
// their vertices, meshes, multilines, hatches, texts, blocks and dimensions among them. What must
// hold for any input: no crash, no undefined behaviour, no walk without end, and a drawing store
// that the integrity check finds sound afterwards, with no polyline left pending.
//
// The input's size picks the unit factor (1 or 1000).
//
// Each test run replays the corpus once; to fuzz for longer build the target as fuzz/hatch_fuzz.cpp
// tells and run build/fuzz/bin/dxf_import_fuzz on a copy of fuzz/corpus/dxf_import.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "database/objects/integrity_check.h"
#include "database/testing/drawing_fixture.h"
#include "drivers/dxf_reader_abi.h"
#include "dxf/import/entity_convert.h"
#include "dxf/import/polyline_import.h"
#include "dxf/mapping/mapping_file.h"
#include "fuzz/scratch_state.h"

using namespace kv::dxfin;

extern "C" {
TInitAcad InitAcad;
TCloseAll CloseAll;
TReadHeaderInfo ReadHeaderInfo;
TReadBlocks ReadBlocks;
TReadSpace ReadSpace;
TGetEntity GetEntity;
TFreeEntity FreeEntity;
TSetDxfFactor SetDxfFactor;
}

namespace {

const std::string& ImportInputFile() {
  static const std::string name = "/tmp/kv_dxf_import_fuzz_" + std::to_string(getpid()) + ".dxf";
  return name;
}

// A length-prefixed string followed by its zero, as the module reads names.
std::string ModuleName(const std::string& text) {
  std::string s(1, static_cast<char>(text.size()));
  s += text;
  s.push_back('\0');
  return s;
}

void ConvertSpace(const char* space, kv::TEntityAddress layer, char* error) {
  const std::string name = ModuleName(space);
  if (ReadSpace(reinterpret_cast<const std::uint8_t*>(name.data()), error) == -1) return;
  for (int n = 0; n < 1000000; ++n) {
    std::int16_t unused = 0;
    TDxfEntityRecord* record = GetEntity(&unused);
    if (record == nullptr) break;
    kv::DxfConvertState().blockOffset = kv::TVec3{};
    kv::TEntityRecord entity;
    kv::ConvertDxfEntity(*record, entity, layer, 0, record->lineTypeScale, 1);
    FreeEntity(record);
  }
  kv::ReleasePendingPolyline();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::UseScratchStateFolder("kv_dxf_import_fuzz");
  FILE* out = std::fopen(ImportInputFile().c_str(), "wb");
  if (!out) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  std::fclose(out);
  {
    kv::testing::TDrawingFixture drawing(1);
    kv::SetIdentityColourMap(kv::DxfColourMap());
    kv::DxfConvertState() = kv::TDxfConvertState{};
    char error[kErrorBufferSize] = {};
    const std::string file = ModuleName(ImportInputFile());
    const std::string folder = ModuleName("/tmp/");
    if (InitAcad(reinterpret_cast<const std::uint8_t*>(file.data()), reinterpret_cast<const std::uint8_t*>(folder.data()),
                 error) != -1) {
      SetDxfFactor(size % 3 == 0 ? 1000.0f : 1.0f);
      TDxfHeaderInfo header{};
      if (ReadHeaderInfo(error, &header) != -1) {
        std::int16_t unused = 0;
        ReadBlocks(&unused);
        ConvertSpace("*PAPER_SPACE", drawing.layers[0], error);
        ConvertSpace("*MODEL_SPACE", drawing.layers[0], error);
      }
      CloseAll(error);
    }
    if (kv::CheckDrawingStore() != kv::kCheckSound) std::abort();
  }
  std::remove(ImportInputFile().c_str());
  return 0;
}
