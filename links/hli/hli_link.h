#pragma once
// HLI building-model exchange: the reader module (HLIPARSR.dll) parses a file and hands every object
// to the program's callbacks, which build walls, openings, roof outlines, slabs, columns, lines and
// texts on the layers of zones made from the floor numbers; the writer module (hliwrite.dll) gets the
// records the program fills from the "CON" and "FLO" layers of the drawing's zones.
//
// The modules exchange lengths in the file's unit; the export always writes millimetres.
#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/hli_abi.h"
#include "foundation/files/dll_case.h"
#include "foundation/text/message_numbers.h"

namespace kv {

inline constexpr const char* kHliReaderModuleName = "HLIPARSR.dll";
inline constexpr const char* kHliWriterModuleName = "hliwrite.dll";

inline constexpr std::int16_t kHliNoReaderMessage = Msg(6602);
inline constexpr std::int16_t kHliFilterMessage = Msg(6603);
inline constexpr std::int16_t kHliZoneTemplateMessage = Msg(6607);
inline constexpr std::int16_t kHliWallKeyMessage = Msg(6611);    // point attribute: wall, floor, second
inline constexpr std::int16_t kHliSwingNameMessage = Msg(6612);  // attribute name of the swing side
inline constexpr std::int16_t kHliSwingValueMessage = Msg(6613);
inline constexpr std::int16_t kHliSwingValueMessage2 = Msg(6614);
inline constexpr std::int16_t kHliJoinGroupMessage = Msg(6615);  // point attribute: junction group
inline constexpr std::int16_t kHliWallKindsMessage = Msg(6619);
inline constexpr std::int16_t kHliColumnNameMessage = Msg(6622);
inline constexpr std::int16_t kHliColumnLeftOutMessage = Msg(6624);
inline constexpr std::int16_t kHliRoofNameMessage = Msg(6625);
inline constexpr std::int16_t kHliSurfaceNameMessage = Msg(6626);
inline constexpr std::int16_t kHliEdgeNameMessage = Msg(6627);
inline constexpr std::int16_t kHliOpeningNameMessage = Msg(6628);
inline constexpr std::int16_t kHliMarkMessage = Msg(6632);  // layer text attribute: imported

// Polyline kind words (the polyline's Typ) of what the import makes.
inline constexpr std::int16_t kRoofPolylineKind = 2;
inline constexpr std::int16_t kColumnPolylineKind = 3;

// Millimetres per drawing unit: the export's factor.
inline constexpr double kHliExportFactor = 0.79375;

class THliDll final : public TDllCase {
 public:
  explicit THliDll(std::string name = kHliReaderModuleName);
  hliabi::THliOpen* HLI_Open = nullptr;
  hliabi::THliRead* HLI_Read = nullptr;
  hliabi::THliClose* HLI_Close = nullptr;
  hliabi::THliGetLastError* HLI_GetLastError = nullptr;
  hliabi::THliGetErrorMessage* HLI_GetErrorMessage = nullptr;
  hliabi::THliSetCallBack* HLI_SetCallBack = nullptr;
  hliabi::THliGetRoofSurface* HLI_GetRoofSurface = nullptr;
  hliabi::THliGetRoofEdge* HLI_GetRoofEdge = nullptr;
  hliabi::THliGetRoofOpening* HLI_GetRoofOpening = nullptr;
  hliabi::THliAttributeOpen* HLI_AttributeOpen = nullptr;
  hliabi::THliAttributeClose* HLI_AttributeClose = nullptr;
  hliabi::THliGetAttribute* HLI_GetAttribute = nullptr;
  hliabi::THliGetAttributeInt* HLI_GetAttributeInt = nullptr;

 protected:
  void BindEntryPoints() override;
};

class THliWriteDll final : public TDllCase {
 public:
  explicit THliWriteDll(std::string name = kHliWriterModuleName);
  hliabi::THliWriteOpen* HLI_Open = nullptr;
  hliabi::THliWriteClose* HLI_Close = nullptr;
  hliabi::THliWrite* WriteHeader = nullptr;
  hliabi::THliWrite* WriteProject = nullptr;
  hliabi::THliWrite* WriteFloor = nullptr;
  hliabi::THliWrite* WriteWall = nullptr;
  hliabi::THliWrite* WriteElement = nullptr;
  hliabi::THliWrite* Write2DLine = nullptr;
  hliabi::THliWrite* Write2DText = nullptr;
  hliabi::THliWriteRoof* WriteRoof = nullptr;
  hliabi::THliWriteRoofSurface* WriteRoofSurface = nullptr;
  hliabi::THliWrite* WriteRoofOpening = nullptr;
  hliabi::THliWrite* WriteRoofEdge = nullptr;
  hliabi::THliWrite* WriteColumnSquare = nullptr;
  hliabi::THliWrite* WriteColumnCircle = nullptr;
  hliabi::THliWrite* WriteColumnArc = nullptr;
  hliabi::THliWrite* WriteColumnPolygon = nullptr;
  hliabi::THliWriteFooter* WriteFooter = nullptr;
  hliabi::THliWrite* WriteAttribute = nullptr;
  hliabi::THliSetAttribCallBack* SetAttribCallBack = nullptr;
  hliabi::THliEndAttributeWriting* EndAttributeWriting = nullptr;

 protected:
  void BindEntryPoints() override;
};

// The module files; tests name stand-ins. Empty names put the defaults back.
void SetHliModuleNames(const std::string& reader, const std::string& writer);

// The context of one import.
struct HliImportContext {
  std::int32_t unitCode = 0;
  std::int32_t angleCode = 0;
  std::int32_t third = 0;
  std::uint8_t join = 0;  // per-wall joining while reading: always off
};
static_assert(sizeof(HliImportContext) == 16);

// File units per drawing unit.
double HliLengthFactor(std::int32_t unitCode);
double HliAngleToRadians(std::int32_t angleCode, double value);
// The zone name of a floor: message 6607 with the numbers' digits put in, at most 8 characters.
std::string MakeFloorZoneName(std::int32_t first, std::int32_t second);
// The opening side code of a swing value (0..3) for an opening kind; the export's inverse.
std::int16_t HliSwingSideCode(std::int16_t openingKind, std::int32_t swing);
std::int32_t HliSwingOfSide(std::int16_t openingKind, std::int16_t sideCode);

bool LoadHliDll();
void UnloadHliDll();

// Imports a file into the drawing; with join the walls of each junction group are joined after.
// False when the reader is missing or refuses the file.
bool ImportHli(const std::string& fileName, std::int32_t maxLength, bool join);

struct THliExportResult {
  bool written = false;
  std::int32_t floors = 0;
  bool columnLeftOut = false;
};
THliExportResult ExportHli(const std::string& fileName);

// Modes 3011 (import) and 3012 (export).
void RegisterHliModes();

}  // namespace kv
