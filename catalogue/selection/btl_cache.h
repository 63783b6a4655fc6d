#pragma once
// The program-wide cache of chosen components: detached copies of the windows, doors and walls
// chosen from the catalogue in this run. A copy has lost its table, node, detail levels and events,
// so it stays readable after the list and the table it came from are gone. Nothing is ever removed
// before the end of the run.
#include <functional>
#include <memory>
#include <vector>

#include "catalogue/items/btl_item.h"

namespace kv {

class TBtlCache {
 public:
  // Doors first (a door is also a window), then windows and walls; other kinds are ignored, and so
  // is an id (compared exactly) the list already holds.
  void Add(const TCommonBtlItem* item);

  std::vector<std::unique_ptr<TCommonBtlItem>> Windows, Doors, Walls;
  std::function<void(TBtlCache&)> OnChange;
};

// The run's cache, in the context.
TBtlCache& BtlCache();

}  // namespace kv
