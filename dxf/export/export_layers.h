#pragma once
// The layers of an export: the export layer list built from the drawing's layers, the DXF name an
// entity's layer is written under, and the names a DXF reader accepts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/dxf_writer_abi.h"
#include "database/store/entity_address.h"

namespace kv {

inline constexpr int kExportVisibleLayers = 1;
inline constexpr int kExportAllLayers = 2;
inline constexpr int kExportLayerNameMax = 31;
inline constexpr int kLongLayerNameFrom = 7;

struct TExportLayer {
  TEntityAddress layer;
  std::string name;  // what the layer is written under; the user may correct a short one
  bool longName = false;  // named by its cleaned long name
  std::int16_t colour = 7;
  bool visible = true;
  std::int16_t group = 0;
};

std::vector<TExportLayer>& ExportLayerList();

// The drawing's layers in their order (mode 1: the visible ones only).
void BuildExportLayerList(int mode);
// The long name's first 31 characters, each one DXF does not take in a name as "_".
std::string CleanLayerName(std::string_view longName);
// Only "$", "-", digits, ASCII letters and "_" once blanks around are gone; empty is valid.
bool IsValidDxfLayerName(std::string_view name);
// The DXF name of the layer; "0" for one not in the list.
std::string ExportLayerName(TEntityAddress layer);
bool IsExportedLayer(TEntityAddress layer);
// The list as the module takes it.
std::vector<dxfout::TDxfOutLayer> ExportLayerNodes();
// Keeps only the named layers, in the reverse order of the names, as the settings dialog's OK does.
void KeepExportLayers(const std::vector<std::string>& names);

}  // namespace kv
