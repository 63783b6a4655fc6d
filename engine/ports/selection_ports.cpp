// The defaults of the selection's ports and their listing.
#include "database/access/entity_access.h"
#include "database/selection/selection_sets.h"
#include "engine/ports/port_list.h"
#include "engine/ports/selection.h"

namespace kv {
namespace {

class TEmptyElementSheet final : public TElementSheetPort {
 public:
  // Assigns an empty string instead of leaving text alone, so a caller that reuses one variable
  // never sees the previous item's text.
  void DataSheetItemValue(int, TShortString& text) override { text = TShortString(); }
  bool DataSheetBlock(int, TElementAttributeBlock&) override { return false; }
};
TEmptyElementSheet emptyElementSheet;

class TPlainWallSelection final : public TWallSelectionPort {
 public:
  // The picked point, both flags and the pick are ignored, so no openings or junctions join the
  // set.
  bool CollectWallSelection(TEntityFilter& filter, const TVec3&, int n, bool, bool, const TWallItemPick&) override {
    TEntityRecord r;
    // The record just read also drives the step to the next address, and the loop ends at the
    // first address that cannot be read.
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
      if (!AddToSelectionSet(n, r)) return false;
    return true;
  }
};
TPlainWallSelection plainWallSelection;

}  // namespace

template <>
TElementSheetPort& DefaultPort<TElementSheetPort>() {
  return emptyElementSheet;
}

template <>
TWallSelectionPort& DefaultPort<TWallSelectionPort>() {
  return plainWallSelection;
}

void ListSelectionPorts(TPortList& list) {
  ListPort<TElementSheetPort>(list, "TElementSheetPort", "engine");
  ListPort<TWallSelectionPort>(list, "TWallSelectionPort", "engine");
}

}  // namespace kv
