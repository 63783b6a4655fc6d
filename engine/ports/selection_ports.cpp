// The defaults of the element search's ports and their listing.
#include "engine/ports/port_list.h"
#include "engine/ports/selection.h"

namespace kv {
namespace {

class TEmptyElementSheet final : public TElementSheetPort {
 public:
  void DataSheetItemValue(int, TShortString& text) override { text = TShortString(); }
  bool DataSheetBlock(int, TElementAttributeBlock&) override { return false; }
};
TEmptyElementSheet emptyElementSheet;

class TNoElementValues final : public TElementValuesPort {
 public:
  bool GetElementValue(int, const TEntityRecord&, double&) override { return false; }
  bool GetPolylineValue(int, const TEntityRecord&, double&) override { return false; }
};
TNoElementValues noElementValues;

}  // namespace

template <>
TElementSheetPort& DefaultPort<TElementSheetPort>() {
  return emptyElementSheet;
}

template <>
TElementValuesPort& DefaultPort<TElementValuesPort>() {
  return noElementValues;
}

void ListSelectionPorts(TPortList& list) {
  ListPort<TElementSheetPort>(list, "TElementSheetPort", "engine");
  ListPort<TElementValuesPort>(list, "TElementValuesPort", "engine");
}

}  // namespace kv
