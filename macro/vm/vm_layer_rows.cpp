/*
 * Answers a macro's requests about the drawing's layers: walking the list, reading and changing
 * names, ending a group, showing the status. Functions that take a layer address send it through
 * VmIsDrawingLayer before reading the record, so a number that is no layer fails a key comparison.
 * The keys come from a list kept per context and walked again once the stores' write generation
 * has moved. The last two functions take no address and work on the current layer.
 */
#include "macro/vm/vm_layer_rows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/layers/layer_names.h"
#include "database/layers/layers.h"
#include "database/ports/shell.h"
#include "database/records/entity_io.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "foundation/core/context.h"

namespace kv {
namespace {

// Ends the walk even when the next links run in a ring; a layer beyond this many is not found and
// so counts as no layer.
constexpr int kLayerWalkLimit = 1000;

std::string VmTrimmedUpper(std::string_view text) {
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t lead = 0;
  while (lead < s.size() && s[lead] == ' ') ++lead;
  s.erase(0, lead);
  // toupper is undefined for negative values, which a plain char above 127 can be, hence the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

TEntityAddress VmAddressOf(std::int32_t value) {
  // Unsigned, so that the shift brings in zeros: 0x00210003 gives block 3, offset 33.
  const auto u = static_cast<std::uint32_t>(value);
  TEntityAddress a;
  a.block = static_cast<std::int16_t>(u & 0xFFFF);
  a.offset = static_cast<std::int16_t>(u >> 16);
  return a;
}

std::int32_t VmAddressValue(TEntityAddress address) {
  // Through uint16 first, or a negative block would spread its sign over the offset's half: block
  // -1, offset 2 gives 0x0002FFFF.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(address.block)) |
                                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(address.offset)) << 16);
}

namespace {

// The drawing's layers as the last walk of the list found them. Any write to a store may change
// the list, so the walk is kept only while the stores' write generation stands; a macro stepping
// through entities writes nothing and walks the list once.
struct TVmLayerList {
  std::uint64_t generation = 0;
  bool walked = false;
  std::vector<std::uint32_t> keys;
  // The layer last found in the list: a walk asks about the same layer again and again.
  bool hasFound = false;
  std::uint32_t found = 0;
};

const std::vector<std::uint32_t>& DrawingLayerKeys(TVmLayerList& list) {
  const std::uint64_t generation = StoreWriteGeneration();
  if (list.walked && list.generation == generation) return list.keys;
  // The remembered hit belongs to the old list and goes with it.
  list.hasFound = false;
  list.keys.clear();
  TEntityAddress at = DrawingState().firstLayer;
  for (int i = 0; i < kLayerWalkLimit && !IsNilAddress(at); ++i) {
    // The key goes in before the record is read, so an unreadable layer is still listed; callers
    // therefore test ReadLayer as well.
    list.keys.push_back(AddressKey(at));
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) break;
    at = layer.next;
  }
  list.walked = true;
  list.generation = generation;
  return list.keys;
}

}  // namespace

bool VmIsDrawingLayer(TEntityAddress address) {
  if (IsNilAddress(address)) return false;
  TVmLayerList& list = Ctx().State<TVmLayerList>();
  const std::uint32_t key = AddressKey(address);
  // The short way needs the same generation too: after a write the remembered layer may have left
  // the list.
  if (list.hasFound && list.found == key && list.walked && list.generation == StoreWriteGeneration()) return true;
  const std::vector<std::uint32_t>& keys = DrawingLayerKeys(list);
  if (std::find(keys.begin(), keys.end(), key) == keys.end()) return false;
  list.hasFound = true;
  list.found = key;
  return true;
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
  // The check is not told which layer is being renamed, so its own name comes back as taken;
  // comparing without case lets "ABCDEFGH" become "abcdefgh".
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
  // Undone with the step, as CloseLayerGroup's group end is.
  if (&LayerStore(layer) == &DrawingStore()) JournalGroupEndBefore(layer.last);
  // Set after the journal entry, which is made only for a layer of the drawing's own store.
  SetStoredGroupEnd(LayerStore(layer), layer.last, true);
}

void VmShowLayerStatus() {
  TLayerRecord layer;
  if (ReadCurrentLayer(layer)) LayerStatusPort().ShowLayerStatus(layer);
}

}  // namespace kv
