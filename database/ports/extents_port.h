#pragma once
// What the entity writer asks of the extents: widening a box by an entity's extents, for callers
// that keep a layer's or a selection's box up to date while they write. The seam stays so that
// tests can watch which entities are boxed.
#include <string_view>

#include "geometry/vectors.h"
#include "foundation/core/port.h"

namespace kv {

struct TEntityRecord;

// An axis-aligned box of drawing coordinates.
struct TExtentsBox {
  TVec3 min{};
  TVec3 max{};
};

class TExtentsPort {
 public:
  static constexpr std::string_view kImplementer = "database";  // a seam kept for tests: the service is its own folder's
  virtual ~TExtentsPort() = default;
  // Sets the box to the entity's extents (start) or widens it by them.
  virtual void ExtendExtents(const TEntityRecord& record, TExtentsBox& box, bool start) = 0;
};

// The default boxes the entity by its own extents (EntityExtents, extents.h).
template <>
TExtentsPort& DefaultPort<TExtentsPort>();
inline TExtentsPort& ExtentsPort() { return Port<TExtentsPort>(); }
// nullptr restores the default.
inline void InstallExtentsPort(TExtentsPort* port) { InstallPort(port); }

}  // namespace kv
