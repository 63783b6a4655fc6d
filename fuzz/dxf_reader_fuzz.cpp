// Feeds bytes as a DXF file to the reader module (compiled in, so that the fuzzer sees inside it)
// through every entry in the order an import calls them: open, unit factor, header, move vector,
// layers, line types and their texts, fonts and their styles, hatch patterns, line-type scale,
// both extents, the move, blocks, paper space and model space record by record (a block's base for
// each insert, the hatches bound to each light-weight polyline), close. What must hold: no crash,
// no undefined behaviour, no read outside a block the module handed out, every block freed (the
// leak check), and an end for any input.
//
// The input's size picks the unit factor (1 or 1000) and whether the proposed move is passed back.
//
// Each test run replays the corpus once; to fuzz for longer build the target as fuzz/length_fuzz.cpp
// tells and run build/fuzz/bin/dxf_reader_fuzz on a copy of fuzz/corpus/dxf_reader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drivers/dxf_reader_abi.h"
#include "drivers/rududor/reader_walk.h"

using namespace kv::dxfin;

extern "C" {
TInitAcad InitAcad;
TCloseAll CloseAll;
TReadHeaderInfo ReadHeaderInfo;
TReadBlocks ReadBlocks;
TReadSpace ReadSpace;
TGetEntity GetEntity;
TFreeEntity FreeEntity;
TGetAcadLayers GetAcadLayers;
TFreeLayerMem FreeLayerMem;
TGetAcadLineTypes GetAcadLineTypes;
TFreeLineTypeMem FreeLineTypeMem;
TGetFontList GetFontList;
TFreeFontList FreeFontList;
TGetHatchList GetHatchList;
TFreeHatchList FreeHatchList;
TSetDxfFactor SetDxfFactor;
TSetLtScale SetLtScale;
TGetLtScale GetLtScale;
TGetMoveVec GetMoveVec;
TSetMoveVec SetMoveVec;
TGetMinMax GetMinMax;
TReadBlockBase ReadBlockBase;
TGetLtypeSeg GetLtypeSeg;
TGetStyleFont GetStyleFont;
ThasAssociativeHatch hasAssociativeHatch;
TFreeLwHatch FreeLwHatch;
Tgetcenterradius getcenterradius;
}

namespace {

const TDxfReaderEntries kEntries = {
    InitAcad,      CloseAll,     ReadHeaderInfo,   ReadBlocks,          ReadSpace,   GetEntity,       FreeEntity,
    GetAcadLayers, FreeLayerMem, GetAcadLineTypes, FreeLineTypeMem,     GetFontList, FreeFontList,    GetHatchList,
    FreeHatchList, SetDxfFactor, SetLtScale,       GetLtScale,          GetMoveVec,  SetMoveVec,      GetMinMax,
    ReadBlockBase, GetLtypeSeg,  GetStyleFont,     hasAssociativeHatch, FreeLwHatch, getcenterradius,
};

const std::string& InputFile() {
  static const std::string name = "/tmp/kv_dxf_reader_fuzz_" + std::to_string(getpid()) + ".dxf";
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FILE* out = std::fopen(InputFile().c_str(), "wb");
  if (!out) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  std::fclose(out);
  kv::dxf::TWalkOptions options;
  options.factor = size % 3 == 0 ? 1000.0f : 1.0f;
  options.move = size % 2 == 1;
  options.text = false;
  kv::dxf::WalkDxfReader(kEntries, InputFile(), options);
  std::remove(InputFile().c_str());
  return 0;
}
