#include "macro/vm/vm_layer_rows.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "database/drawing/drawing_state.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/ports/shell.h"
#include "database/records/entity_io.h"

namespace kv {
namespace {

constexpr int kLayerWalkLimit = 1000;

std::string VmTrimmedUpper(std::string_view text) {
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t lead = 0;
  while (lead < s.size() && s[lead] == ' ') ++lead;
  s.erase(0, lead);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEntityAddress VmAddressOf(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  TEntityAddress a;
  a.block = static_cast<std::int16_t>(u & 0xFFFF);
  a.offset = static_cast<std::int16_t>(u >> 16);
  return a;
}

std::int32_t VmAddressValue(TEntityAddress address) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(address.block)) |
                                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(address.offset)) << 16);
}

bool VmIsDrawingLayer(TEntityAddress address) {
  if (IsNilAddress(address)) return false;
  TEntityAddress at = DrawingState().firstLayer;
  for (int i = 0; i < kLayerWalkLimit && !IsNilAddress(at); ++i) {
    if (AddressKey(at) == AddressKey(address)) return true;
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) return false;
    at = layer.next;
  }
  return false;
}

bool VmLayerName(TEntityAddress address, std::string& name) {
  TLayerRecord layer;
  if (!VmIsDrawingLayer(address) || !ReadLayer(address, layer)) return false;
  name.assign(layer.name, kLayerNameSize);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return true;
}

bool VmRenameLayer(TEntityAddress address, std::string_view text) {
  TLayerRecord layer;
  if (!VmIsDrawingLayer(address) || !ReadLayer(address, layer) || !IsLayerEditableFor(address)) return false;
  char name[kLayerNameSize];
  std::memset(name, ' ', sizeof name);
  std::memcpy(name, text.data(), std::min<std::size_t>(text.size(), kLayerNameSize));
  const std::string_view candidate(name, kLayerNameSize);
  const int check = CheckShortLayerName(candidate);
  const bool own = check == kLayerNameTaken &&
                   VmTrimmedUpper(candidate) == VmTrimmedUpper(std::string_view(layer.name, kLayerNameSize));
  if (check != kLayerNameValid && !own) return false;
  std::memcpy(layer.name, name, kLayerNameSize);
  return WriteLayer(layer);
}

bool VmNextLayer(TEntityAddress address, TEntityAddress& next) {
  TLayerRecord layer;
  if (!VmIsDrawingLayer(address) || !ReadLayer(address, layer)) return false;
  next = layer.next;
  return true;
}

void VmCloseLayerGroup() {
  TLayerRecord layer;
  if (!ReadCurrentLayer(layer) || IsNilAddress(layer.last) || !IsLayerEditable(layer)) return;
  SetStoredGroupEnd(LayerStore(layer), layer.last, true);
}

void VmShowLayerStatus() {
  TLayerRecord layer;
  if (ReadCurrentLayer(layer)) LayerStatusPort().ShowLayerStatus(layer);
}

}  // namespace kv
