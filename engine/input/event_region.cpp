/*
 * Tests whether a point lies in a region and searches the region tree by id.
 */
#include "engine/input/event_region.h"

namespace kv {

bool RegionContains(const TEventRegion& region, int x, int y) {
  // Right and bottom edges lie outside, so zero width contains nothing.
  return region.x <= x && x < region.x + region.width && region.y <= y && y < region.y + region.height;
}

TEventRegion* FindRegion(TEventRegion* list, std::int16_t id) {
  for (TEventRegion* node = list; node != nullptr; node = node->next) {
    if (node->id == id) return node;
    if (TEventRegion* found = FindRegion(node->firstChild, id)) return found;
  }
  return nullptr;
}

}  // namespace kv
