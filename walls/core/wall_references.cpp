/*
 * Turns entities into layer name and number pairs and back, and uses such pairs to tie dimensions
 * to walls. A lookup goes from the name to the layer's address, then to the layer record, then to
 * the entity, either by walking the layer's chain or through a shared index. That index is one
 * static object, used only while a TReferenceIndexScope lives and emptied when the last one ends.
 * Dimension links store the pair from GetEntityReference, and removal compares against a pair made
 * the same way.
 */
#include "walls/core/wall_references.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "database/access/entity_access.h"
#include "database/layers/layer_name_lookup.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/records/wall_items.h"

namespace kv {

namespace {

// Where the numbered entities of one layer were when it was last walked. The addresses are hints:
// FindIndexed reads the entity again before it answers with one.
struct TLayerIndex {
  bool built = false;
  std::int32_t lastNumber = 0;  // the layer's last number when the index was built
  std::unordered_map<std::int32_t, TEntityAddress> byNumber;
};

struct TReferenceIndex {
  int depth = 0;
  std::unordered_map<std::string, TEntityAddress> layers;  // by upper-cased trimmed name
  std::unordered_map<std::uint32_t, TLayerIndex> numbers;  // by layer address
};

TReferenceIndex& Index() {
  static TReferenceIndex index;
  return index;
}

std::uint32_t LayerKey(TEntityAddress a) {
  // Going through uint16_t keeps the sign bits of a negative offset out of the block's half: block
  // 1 with offset -1 gives 0x0001FFFF.
  return (std::uint32_t(std::uint16_t(a.block)) << 16) | std::uint16_t(a.offset);
}

std::string_view TrimmedName(const char (&layerName)[kLayerNameLength]) {
  std::string_view name(layerName, kLayerNameLength);
  // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the view
  // is empty. The view points into the caller's array.
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

bool FindLayerAddress(std::string_view name, TEntityAddress& address) {
  TReferenceIndex& index = Index();
  if (index.depth == 0) return FindLayerByNameCaseless(name, address);
  std::string key(name);
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (auto it = index.layers.find(key); it != index.layers.end()) {
    address = it->second;
    return true;
  }
  // Only names that were found are remembered, so a layer created while a scope lives can still be
  // found.
  if (!FindLayerByNameCaseless(name, address)) return false;
  index.layers.emplace(std::move(key), address);
  return true;
}

// The layer's chain from its first entity, with a first hit at `number` answered at once.
bool WalkLayerFor(const TLayerRecord& layer, std::int32_t number, TEntityRecord& record, TLayerIndex* into) {
  // Bounds the walk, so a chain that loops back on itself still ends.
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = layer.first;
  bool found = false;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    TEntityRecord r;
    if (!ReadEntity(r, at)) break;
    // emplace keeps the first address of a repeated number, the same entity a plain walk answers
    // with. Entities without a number stay out.
    if (into != nullptr && r.index != 0) into->byNumber.emplace(r.index, r.addr);
    if (!found && r.index == number) {
      record = r;
      found = true;
      if (into == nullptr) return true;
    }
    at = r.next;
  }
  return found;
}

bool FindIndexed(TEntityRecord& record, const TLayerRecord& layer, std::int32_t number) {
  TLayerIndex& entry = Index().numbers[LayerKey(layer.addr)];
  if (entry.built) {
    const auto it = entry.byNumber.find(number);
    if (it == entry.byNumber.end()) {
      // Nobody had it, and nobody has been given a number since.
      if (entry.lastNumber == layer.lastindex) return false;
    } else if (ReadEntity(record, it->second) && record.index == number && SameAddress(record.layer, layer.addr)) {
      return true;
    }
  }
  // The old map must go first, because emplace would not replace its outdated addresses. The walk
  // that refills it also gives the answer.
  entry = TLayerIndex();
  entry.built = true;
  entry.lastNumber = layer.lastindex;
  return WalkLayerFor(layer, number, record, &entry);
}

}  // namespace

TReferenceIndexScope::TReferenceIndexScope() { ++Index().depth; }

TReferenceIndexScope::~TReferenceIndexScope() {
  TReferenceIndex& index = Index();
  if (--index.depth == 0) {
    index.layers.clear();
    index.numbers.clear();
  }
}

namespace {

bool NamesEntity(const TEntityRecord& link, const char (&layerName)[kLayerNameLength], std::int32_t number) {
  // Compares all the name's bytes, blanks and case included. That fits because both names are
  // copies of the layer's stored name.
  return link.Index == number && std::memcmp(link.LyrNm, layerName, kLayerNameLength) == 0;
}

}  // namespace

void GetEntityReference(TEntityRecord& entity, char (&layerName)[kLayerNameLength], std::int32_t& number) {
  // Must come before index is read below, as the entity may get its number only here.
  EnsureEntityNumber(entity);
  TLayerRecord layer;
  // On failure only number is set and layerName keeps what it held, which is why RemoveWallDimLink
  // tests number before it compares names.
  if (!ReadLayer(entity.layer, layer)) {
    number = 0;
    return;
  }
  std::copy(layer.name, layer.name + kLayerNameLength, layerName);
  number = entity.index;
}

bool FindEntityByReference(TEntityRecord& record, const char (&layerName)[kLayerNameLength], std::int32_t number) {
  // An entity not yet numbered has index 0, so a walk for 0 would match the first of those.
  if (number == 0) return false;
  const std::string_view name = TrimmedName(layerName);
  TEntityAddress address;
  TLayerRecord layer;
  if (name.empty() || !FindLayerAddress(name, address) || !ReadLayer(address, layer)) return false;
  if (Index().depth > 0) return FindIndexed(record, layer, number);
  return WalkLayerFor(layer, number, record, nullptr);
}

bool AddWallDimLink(TEntityRecord& wall, TEntityRecord& dimension) {
  TEntityRecord link;
  link.type = TEntityType::wallDimLink;
  // An item of the wall's chain takes the wall's colour, as its openings and junctions do.
  link.color = wall.color >= 1 && wall.color <= 256 ? wall.color : std::int16_t{1};
  GetEntityReference(dimension, link.LyrNm, link.Index);
  // Links already there are not looked for, so adding the same dimension twice leaves two links.
  if (!AddWallItem(link, wall)) return false;
  return StoreEntity(wall, false, false, true);
}

void RemoveWallDimLink(TEntityRecord& wall, TEntityRecord& dimension) {
  char name[kLayerNameLength];
  std::int32_t number = 0;
  GetEntityReference(dimension, name, number);
  if (number == 0) return;
  // Unlinking frees the item under the walk, so each removal starts the walk again.
  const std::int32_t limit = WallItemWalkLimit(wall);
  // Each pass removes at most one link, and a pass that finds none ends the loop. Links a, b, a
  // take two passes to lose both a's and a third to find nothing.
  bool removed = true;
  for (std::int32_t i = 0; removed && i < limit; ++i) {
    removed = false;
    ForEachWallItem(wall, [&](const TEntityRecord& item) {
      if (item.type != TEntityType::wallDimLink || !NamesEntity(item, name, number)) return true;
      TEntityRecord doomed = item;
      UnlinkWallItem(doomed, wall);
      StoreEntity(wall, false, false, true);
      removed = true;
      return false;
    });
  }
}

}  // namespace kv
