#pragma once
// What the probe of a wall dimension asks of the wall-dimension drawing (built later in the
// display): the distances of its three dimension lines from the dimensioned face, as the drawing
// lays them out (text scale, extension lengths, which line lies nearest the wall), and the item
// records of its chains.
#include <cstdint>
#include <string_view>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/core/port.h"

namespace kv {

struct TRecordStore;

// Signed distances of the inner, parts and outer lines from the face; 0 for a line not drawn.
struct TWallDimLineDistances {
  float inner = 0, parts = 0, outer = 0;
};

// One record of a wall dimension's inner or parts chain (InnerChainHead and PartsChainHead, wall_dim_subs.h).
// The chain's last record (next nil) is no item: it carries the settings of the line's last
// segment. Walking from the dimension's back the chain meets edge B first, then edge A.
struct TWallDimItem {
  TEntityAddress next;
  float edgeA = 0, edgeB = 0;  // along positions
  float bottom = 0, top = 0;
  std::int16_t kind = 0;  // 4 to 7 recess items, else openings
  std::int16_t flags = 0;  // 0: skipped by the parts line
  float markOffset = 0;  // of the item's own width dimension, away from the face
  float recessTextX = 0, recessTextY = 0, recessTextAngle = 0;
  std::int16_t widthFlags = 0;  // bit 0: the item's own width dimension
  std::int16_t recessFlags = 0;  // bit 0: the recess-depth dimension
  std::int16_t recessKind = 0;  // bit 3: no recess-depth points
  float recessDepth = 0;  // signed
};

class TWallDimLayoutPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TWallDimLayoutPort() = default;
  // The context tells a plot from the screen (the text scale follows the plot's scale).
  virtual TWallDimLineDistances WallDimLineDistances(const TDisplayContext& context,
                                                     const TEntityRecord& dimension) = 0;
  // False when no item record can be read at the address.
  virtual bool ReadWallDimItem(TWallDimItem& item, TEntityAddress address, TRecordStore& store) = 0;
};
// The default lays every line on the face and reads no item.
template <>
TWallDimLayoutPort& DefaultPort<TWallDimLayoutPort>();
inline TWallDimLayoutPort& WallDimLayoutPort() { return Port<TWallDimLayoutPort>(); }

}  // namespace kv
