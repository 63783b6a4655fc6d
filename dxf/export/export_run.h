#pragma once
// One whole export through the writer module: open, settings, header, layers, entities, save,
// close, with the module unloaded on every path after a successful load. The file is saved only
// when the module says it wrote it.
#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/dxf_writer_abi.h"

namespace kv {

inline constexpr std::int16_t kExportStartMessage = 2838;
inline constexpr std::int16_t kExportDoneMessage = 2820;
inline constexpr std::int16_t kExportProgressMessage = 1909;
inline constexpr std::int16_t kExportPercentMessage = 957;
inline constexpr std::int16_t kExportLoopMessage = 1910;
inline constexpr int kExportSupportPathSlot = 6;
inline constexpr std::string_view kExportRegistryKey = "RUDUDO";

enum class TDxfExportResult { written, notLoaded, notStarted, cancelled, stopped, notSaved };

// The version of "DXFOUT_VERSION": 12, 13, 14 or 2000, anything else 14.
std::int16_t DxfOutVersionSetting();
// The header's unit format code for the drawing's unit format word.
std::int16_t DxfHeaderUnitFormat(std::int16_t word);
// Drawing units per export unit for the drawing's length unit system, with the unit's message.
double DxfOutUnitDivisor(std::int16_t unitSystem, std::int16_t* message = nullptr);

// How a run differs from the file menu's export: the facility-management export has no settings
// dialog (the line-type and font lists stay empty), no move vector and no shape file, and its own
// version and scopes.
struct TDxfExportOptions {
  bool settingsDialog = true;
  bool moveVector = true;
  bool shapeFile = true;
  std::int16_t version = 0;   // 0: the setting
  int dimensionScope = 0;     // 0: as the entity scope
  int entityScope = 0;        // 0: as the settings say
};

// Writes the open drawing into the target (OEM name), its layers those of the export layer list as
// built (BuildExportLayerList) and corrected; the list is emptied afterwards.
TDxfExportResult RunDxfExport(std::string_view target);
// The same with the module loaded already (DxfOutDll); it is unloaded at the end.
TDxfExportResult RunDxfExportLoaded(std::string_view target, const TDxfExportOptions& options = {});

// The header of the export running, from the drawing; sets the unit divisor and shows its message.
dxfout::TDxfOutHeader BuildDxfExportHeader();

// The entity loop of an export (scope 2 all layers, 1 the visible ones); false when stopped.
bool ExportEntities(int scope);

}  // namespace kv
