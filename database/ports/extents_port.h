#pragma once
// What the entity writer asks of the extents: widening a box by an entity's extents, for callers
// that keep a layer's or a selection's box up to date while they write. The seam stays so that
// tests can watch which entities are boxed.
#include "geometry/vectors.h"

namespace kv {

struct TEntityRecord;

// An axis-aligned box of drawing coordinates.
struct TExtentsBox {
  TVec3 min{};
  TVec3 max{};
};

class TExtentsPort {
 public:
  virtual ~TExtentsPort() = default;
  // Sets the box to the entity's extents (start) or widens it by them.
  virtual void ExtendExtents(const TEntityRecord& record, TExtentsBox& box, bool start) = 0;
};

// The default boxes the entity by its own extents (EntityExtents, extents.h).
TExtentsPort& ExtentsPort();
// nullptr restores the default.
void InstallExtentsPort(TExtentsPort* port);

}  // namespace kv
