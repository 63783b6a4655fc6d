#pragma once
// What the wall generators ask of the walls (a later subsystem): the wall's plan outline walk for
// outline mode, and an opening's library plan symbol and profile polygon.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "foundation/core/port.h"

namespace kv {

// The walk's state as the walls keep it: a plain block the caller holds on its stack, opaque here.
struct alignas(8) TWallOutlineWalk {
  std::uint8_t bytes[2048];
};

class TWallDisplayPort {
 public:
  static constexpr std::string_view kImplementer = "walls";
  virtual ~TWallDisplayPort() = default;
  // Starts the walk of the wall's full outline, or of the one opening alone, with the view's wall
  // switches (bits 1-2 of wallFlags the iterator's options, bit 3 the wall layers). False when
  // there is no outline to walk (the default): the generator draws the plain plan form.
  virtual bool BeginWallOutline(const TEntityRecord& wall, std::uint16_t wallFlags, TWallOutlineWalk& walk) = 0;
  virtual bool BeginOpeningOutline(const TEntityRecord& wall, TEntityAddress opening, std::uint16_t wallFlags,
                                   TWallOutlineWalk& walk) = 0;
  // The next record of the walk (a line, an arc, a text, an insert, a polygon); false at its end.
  virtual bool NextWallOutlineSegment(const TEntityRecord& wall, TWallOutlineWalk& walk, TEntityRecord& record) = 0;
  // The opening's parametric plan symbol as an insert; false when it has none.
  virtual bool OpeningPlanSymbol(const TEntityRecord& opening, TEntityRecord& insert) = 0;
  // The opening's profile polygon in the opening's axis coordinates: each vertex's along (y) and
  // height (z), its across unused (the edge is drawn on both faces); isln marks the edges drawn.
  // False when it has none.
  virtual bool OpeningProfile(const TEntityRecord& opening, TEntityRecord& polygon) = 0;
};
// The default has no outlines, symbols or profiles.
template <>
TWallDisplayPort& DefaultPort<TWallDisplayPort>();
inline TWallDisplayPort& WallDisplayPort() { return Port<TWallDisplayPort>(); }

}  // namespace kv
