#pragma once
// What the drawing database asks of the command engine: its ports, each naming its implementer.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "geometry/vectors.h"

namespace kv {

// What the entity filter asks of the command engine: whether an entity lies in a box or in a
// polygon. Both judge an entity by what its vectorisation produces; the engine may install its own
// answers (in the view's coordinates), the default gives them in the plan.
class TEntityWindowPort {
 public:
  static constexpr std::string_view kImplementer = "engine";
  virtual ~TEntityWindowPort() = default;
  // Without crossing: the whole entity lies strictly inside the box in x and y; with it: a part of
  // it lies inside or crosses the box's edge. Unless ordered, the corners are put in order first.
  virtual bool IsEntityInsideBox(const TEntityRecord& record, const TVec3& a, const TVec3& b, bool crossing,
                                 bool ordered) = 0;
  // The same for a polygon of count points, with the reference point and bound that
  // NormalisePolygon gave for it.
  virtual bool IsEntityInWindow(const TEntityRecord& record, const TVec3* points, std::int16_t count,
                                bool crossing, const TVec3& reference, const TVec3& bound) = 0;
};

// The default judges by the vectoriser (EntityInsideBox, EntityInPolygon: entity_window.h).
template <>
TEntityWindowPort& DefaultPort<TEntityWindowPort>();
inline TEntityWindowPort& EntityWindowPort() { return Port<TEntityWindowPort>(); }
// nullptr restores the default.
inline void InstallEntityWindowPort(TEntityWindowPort* port) { InstallPort(port); }

}  // namespace kv
