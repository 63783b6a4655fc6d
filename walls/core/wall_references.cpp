#include "walls/core/wall_references.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "database/access/entity_access.h"
#include "database/layers/layer_name_lookup.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/records/wall_items.h"

namespace kv {

namespace {

bool NamesEntity(const TEntityRecord& link, const char (&layerName)[kLayerNameLength], std::int32_t number) {
  return link.Index == number && std::memcmp(link.LyrNm, layerName, kLayerNameLength) == 0;
}

}  // namespace

void GetEntityReference(TEntityRecord& entity, char (&layerName)[kLayerNameLength], std::int32_t& number) {
  EnsureEntityNumber(entity);
  TLayerRecord layer;
  if (!ReadLayer(entity.layer, layer)) {
    number = 0;
    return;
  }
  std::copy(layer.name, layer.name + kLayerNameLength, layerName);
  number = entity.index;
}

// The layer is walked from its first entity: references are resolved rarely enough (undo, junction
// upkeep) that no index of numbers is kept yet.
bool FindEntityByReference(TEntityRecord& record, const char (&layerName)[kLayerNameLength], std::int32_t number) {
  if (number == 0) return false;
  std::string_view name(layerName, kLayerNameLength);
  name = name.substr(0, name.find_last_not_of(' ') + 1);
  TEntityAddress address;
  TLayerRecord layer;
  if (name.empty() || !FindLayerByNameCaseless(name, address) || !ReadLayer(address, layer)) return false;
  const std::int32_t limit = StoreWalkLimit(DrawingStore());
  TEntityAddress at = layer.first;
  for (std::int32_t i = 0; i < limit && !IsNilAddress(at); ++i) {
    if (!ReadEntity(record, at)) return false;
    if (record.index == number) return true;
    at = record.next;
  }
  return false;
}

bool AddWallDimLink(TEntityRecord& wall, TEntityRecord& dimension) {
  TEntityRecord link;
  link.type = TEntityType::wallDimLink;
  GetEntityReference(dimension, link.LyrNm, link.Index);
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
