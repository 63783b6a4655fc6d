#pragma once
// What the element search and the selection modes ask of the walls: the data sheet that names what
// is sought, and the openings and junctions that go with picked walls.
#include <cstdint>
#include <string_view>

#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

// One attribute block of the data sheet: an attribute name (after the element prefix), its kind
// and its two text parts.
struct TElementAttributeBlock {
  TShortString name;
  std::int16_t kind = 0;
  TShortString text1, text2;
};

// The element data sheet of the walls' identification dialog: its items by number (the operator
// texts and the reference values of the rows) and its two attribute blocks. The walls install it;
// the default sheet is empty.
class TElementSheetPort {
 public:
  static constexpr std::string_view kImplementer = "walls";
  virtual ~TElementSheetPort() = default;
  // The text of item n; empty when the sheet has none.
  virtual void DataSheetItemValue(int item, TShortString& text) = 0;
  // Block 1 or 2; false when the sheet has no such block.
  virtual bool DataSheetBlock(int block, TElementAttributeBlock& out) = 0;
};
template <>
TElementSheetPort& DefaultPort<TElementSheetPort>();
inline TElementSheetPort& ElementSheetPort() { return Port<TElementSheetPort>(); }
inline void InstallElementSheetPort(TElementSheetPort* port) { InstallPort(port); }

// The pseudo-types of a pick of wall items, which a filter's type flags (codes 0..37) cannot hold:
// 39 takes the one item picked, 38 every like item of its wall.
struct TWallItemPick {
  bool singleItem = false;  // 39
  bool likeItems = false;   // 38
};

// The walls' share of a selection: set n filled from the filter's entities, with the openings
// (type 33) and the junctions (type 34) of the walls among them when asked. The walls install it;
// the default takes the filter's entities alone.
class TWallSelectionPort {
 public:
  static constexpr std::string_view kImplementer = "walls";
  virtual ~TWallSelectionPort() = default;
  // False when an entity could not join set n (no room): the set then holds part of the selection.
  virtual bool CollectWallSelection(TEntityFilter& filter, const TVec3& pickedPoint, int n, bool junctions,
                                    bool openings, const TWallItemPick& pick) = 0;
};
template <>
TWallSelectionPort& DefaultPort<TWallSelectionPort>();
inline TWallSelectionPort& WallSelectionPort() { return Port<TWallSelectionPort>(); }

}  // namespace kv
