/*
 * Walks the drawing's chained layer records into one list held in the program context, then
 * answers name and membership lookups from it by layer address. BuildExportLayerList has to run
 * first, because the lookups and ExportLayerNodes see only what the list holds at that moment.
 * KeepExportLayers narrows and reorders that same list, so later lookups follow the change.
 */
#include "dxf/export/export_layers.h"

#include <algorithm>

#include "database/drawing/drawing_state.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "dxf/export/writer_records.h"
#include "foundation/core/context.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {
namespace export_layers {

struct TExportLayersState {
  std::vector<TExportLayer> layers;
};

std::string Trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

bool DxfNameChar(char c) {
  return c == '$' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

// The 16-bit casts keep a sign bit of one half out of the other; block 2, offset 5 gives
// 0x00020005.
std::uint32_t AddressWord(TEntityAddress a) {
  return static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.block)) << 16 |
         static_cast<std::uint16_t>(a.offset);
}

}  // namespace export_layers
}  // namespace

std::vector<TExportLayer>& ExportLayerList() { return Ctx().State<export_layers::TExportLayersState>().layers; }

// Works byte by byte after the cut, so blanks and dots change too: "Wall 1.5" becomes "Wall_1_5".
std::string CleanLayerName(std::string_view longName) {
  std::string out(longName.substr(0, kExportLayerNameMax));
  for (char& c : out)
    if (!export_layers::DxfNameChar(c)) c = '_';
  return out;
}

// A blank inside the name still fails: " A B " is trimmed to "A B" and refused.
bool IsValidDxfLayerName(std::string_view name) {
  const std::string t = export_layers::Trimmed(name);
  return std::all_of(t.begin(), t.end(), export_layers::DxfNameChar);
}

void BuildExportLayerList(int mode) {
  std::vector<TExportLayer>& list = ExportLayerList();
  list.clear();
  TEntityAddress at = DrawingState().firstLayer;
  // Caps the walk so that a chain linking back on itself still ends: a layerCount of 3 allows at
  // most 5 records.
  const int bound = std::max<int>(DrawingState().layerCount, 0) + 1;
  for (int i = 0; i <= bound && !IsNilAddress(at); ++i) {
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) break;
    if (mode == kExportAllLayers || layer.Visible) {
      TExportLayer node;
      node.layer = at;
      TShortString longName;
      GetLayerLongName(at, longName);
      // Under 7 characters the record's own name is used, trimmed but not cleaned, so it can still
      // fail IsValidDxfLayerName.
      node.longName = longName.len >= kLongLayerNameFrom;
      node.name = node.longName ? CleanLayerName(longName.Str())
                                : export_layers::Trimmed(std::string_view(layer.name, kLayerNameSize));
      node.colour = layer.color;
      node.visible = layer.Visible;
      node.group = layer.group;
      list.push_back(std::move(node));
    }
    at = layer.next;
  }
}

std::string ExportLayerName(TEntityAddress layer) {
  for (const TExportLayer& node : ExportLayerList())
    if (node.layer.block == layer.block && node.layer.offset == layer.offset) return node.name;
  return "0";
}

bool IsExportedLayer(TEntityAddress layer) {
  for (const TExportLayer& node : ExportLayerList())
    if (node.layer.block == layer.block && node.layer.offset == layer.offset) return true;
  return false;
}

std::vector<dxfout::TDxfOutLayer> ExportLayerNodes() {
  std::vector<TDxfLayerEntry> entries;
  for (const TExportLayer& node : ExportLayerList())
    entries.push_back({node.name, export_layers::AddressWord(node.layer), node.colour, node.visible, node.group});
  return DxfLayerList(entries);
}

void KeepExportLayers(const std::vector<std::string>& names) {
  std::vector<TExportLayer> kept;
  const std::vector<TExportLayer>& old = ExportLayerList();
  // A name matching no node is dropped, and a repeated one is kept twice. Only a node's first 80
  // characters are compared.
  for (auto name = names.rbegin(); name != names.rend(); ++name)
    for (const TExportLayer& node : old)
      if (node.name.substr(0, 80) == *name) {
        kept.push_back(node);
        break;
      }
  // Replaced only after the loop, since old refers to this same list.
  ExportLayerList() = std::move(kept);
}

}  // namespace kv
