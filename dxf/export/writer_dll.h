#pragma once
// The binding of the DXF writer module (RudUdoW.dll, librududow.so here), loaded for the length
// of one export: its eighteen entries, every one mandatory, so that a module lacking one does
// not load (TDllCase's box per missing name) and the export ends as for a missing module. No
// wrapper is reached with an entry left nil.
//
// The wrappers copy the arguments into the module's form: strings length-prefixed with the
// trailing zero counted in the length (a text too long for the length byte is refused, never
// cut), block names zero-terminated in a 34-byte field, 16-bit numbers, records by value. The
// error buffer is the binding's own, zero-filled by InitAcad.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/dxf_writer_abi.h"
#include "foundation/files/dll_case.h"

namespace kv {

inline constexpr const char* kDxfOutModuleName = "RudUdoW.dll";

class TDxfOutRecord;

// Open to descendants so that tests can stand in a module that records what it is given.
class TDxfOutDll : public TDllCase {
 public:
  explicit TDxfOutDll(std::string_view fileName = kDxfOutModuleName);

  dxfout::TInitAcad* InitAcad = nullptr;
  dxfout::TCreateNewFile* CreateNewFile = nullptr;
  dxfout::TAddVxadHeader* AddVxadHeader = nullptr;
  dxfout::TAddVxadLayers* AddVxadLayers = nullptr;
  dxfout::TUpdateLayers* UpdateLayers = nullptr;
  dxfout::TAddVxadEntity* AddVxadEntity = nullptr;
  dxfout::TSettoModelSpace* SettoModelSpace = nullptr;
  dxfout::TAddVxadDimStyle* AddVxadDimStyle = nullptr;
  dxfout::TAddComplexLinetype* AddComplexLinetype = nullptr;
  dxfout::TAddLinetype* AddLinetype = nullptr;
  dxfout::TAddStyleFont* AddStyleFont = nullptr;
  dxfout::TSaveFile* SaveFile = nullptr;
  dxfout::TCloseAll* CloseAll = nullptr;
  dxfout::TCreateNewBlock* CreateNewBlock = nullptr;
  dxfout::TEndBlock* EndBlock = nullptr;
  dxfout::TSetKoordExact* SetKoordExact = nullptr;
  dxfout::TSetGradExact* SetGradExact = nullptr;
  dxfout::TSetMoveVec* SetMoveVec = nullptr;

  // The module's error text, filled with zeros by InitAcad.
  char errorText[dxfout::kErrorBufferSize] = {};
  std::string ErrorText() const;

 protected:
  void BindEntryPoints() override;
};

// The instance of the export that runs; nil otherwise.
extern std::unique_ptr<TDxfOutDll> DxfOutDll;

// Creates DxfOutDll and loads the module; false (after TDllCase's box) when the module or one of
// its entries is missing, DxfOutDll then staying until UnloadDxfOutDll.
bool LoadDxfOutDll(std::string_view fileName = kDxfOutModuleName);
void UnloadDxfOutDll();

// A length-prefixed copy of text with its counted trailing zero; false when it would not fit the
// length byte.
bool PrefixedString(std::string_view text, std::vector<std::uint8_t>& out);

// The wrappers, one per entry; with no module loaded (or a text refused) each answers failure
// (-1, or nothing) without a call.
std::int32_t DxfInitAcad(std::string_view supportFolder);
std::int32_t DxfCreateNewFile(std::int16_t version);
void DxfAddVxadHeader(const dxfout::TDxfOutHeader& header);
void DxfAddVxadLayers(const std::vector<dxfout::TDxfOutLayer>& layers, bool withDimensions);
void DxfUpdateLayers(const std::vector<dxfout::TDxfOutLayer>& layers);
void DxfAddVxadEntity(const TDxfOutRecord& record);
void DxfSettoModelSpace();
std::int32_t DxfAddVxadDimStyle(const dxfout::TDxfOutDimStyle& style, std::int16_t number);
void DxfAddComplexLinetype(const dxfout::TDxfOutLineType& lineType);
bool DxfAddLinetype(std::string_view name, std::string_view definition);
bool DxfAddStyleFont(std::string_view style, std::string_view font);
std::int32_t DxfSaveFile(std::string_view target, std::int16_t version);
void DxfCloseAll();
std::int32_t DxfCreateNewBlock(std::string_view name);
void DxfEndBlock();
void DxfSetKoordExact(std::int16_t precision);
void DxfSetGradExact(std::int16_t precision);
void DxfSetMoveVec(double x, double y, double z);

}  // namespace kv
