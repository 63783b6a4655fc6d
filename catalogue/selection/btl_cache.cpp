/*
 * Sorts a chosen item by its dynamic type into one of three lists and keeps a copy cut loose from
 * its source. The copy is made by a function picked together with the list, so it has the same
 * concrete type as the item's kind.
 */
#include "catalogue/selection/btl_cache.h"

#include "foundation/core/context.h"

namespace kv {
namespace {

template <class T>
std::unique_ptr<TCommonBtlItem> DetachedBtlCopy(const TCommonBtlItem& item) {
  std::unique_ptr<T> copy = CreateBtlItem<T>(nullptr);
  // Clearing comes after Assign, so no handler or pointer it brings over from the source can
  // remain in the copy.
  copy->Assign(item);
  copy->OnNewId = nullptr;
  copy->OnChange = nullptr;
  copy->OnRecordUpdated = nullptr;
  copy->Table = nullptr;
  copy->Node = nullptr;
  copy->Details = nullptr;
  return copy;
}

}  // namespace

void TBtlCache::Add(const TCommonBtlItem* item) {
  if (item == nullptr) return;
  std::vector<std::unique_ptr<TCommonBtlItem>>* list = nullptr;
  std::unique_ptr<TCommonBtlItem> (*copyOf)(const TCommonBtlItem&) = nullptr;
  if (dynamic_cast<const TDoorItem*>(item) != nullptr) {
    list = &Doors;
    copyOf = &DetachedBtlCopy<TDoorItem>;
  } else if (dynamic_cast<const TWindowItem*>(item) != nullptr) {
    list = &Windows;
    copyOf = &DetachedBtlCopy<TWindowItem>;
  } else if (dynamic_cast<const TWallItem*>(item) != nullptr) {
    list = &Walls;
    copyOf = &DetachedBtlCopy<TWallItem>;
  } else {
    return;
  }
  // A known ID returns before copying: the first copy stays as it was and OnChange is not called.
  for (const auto& held : *list) {
    if (held->ID == item->ID) return;
  }
  list->push_back(copyOf(*item));
  if (OnChange) OnChange(*this);
}

TBtlCache& BtlCache() { return Ctx().State<TBtlCache>(); }

}  // namespace kv
