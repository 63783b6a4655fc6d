#pragma once
// What the drawing database asks of roofs, building parts, rooms and terrain: its ports, each
// naming its implementer.
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the transforms ask of the building parts (roofs, building parts, rooms and terrain): the
// bottom and top height of an entity, whatever field of its type holds them, so that a matrix can
// carry them along the z axis.
struct TEntityRecord;

class TEntityHeightsPort {
 public:
  static constexpr std::string_view kImplementer = "building";
  virtual ~TEntityHeightsPort() = default;
  virtual float GetEntityBaseZ(const TEntityRecord& record) = 0;
  virtual void SetEntityBaseZ(TEntityRecord& record, float z) = 0;
  virtual float GetEntityTopZ(const TEntityRecord& record) = 0;
  virtual void SetEntityTopZ(TEntityRecord& record, float z) = 0;
};

// The default reads and writes the fields themselves: the wall family's Bound bottom and top, the
// base and hite of the planar types, the z of a line's first and second point; any other type
// answers the z range of its extents and takes no value.
template <>
TEntityHeightsPort& DefaultPort<TEntityHeightsPort>();
inline TEntityHeightsPort& EntityHeightsPort() { return Port<TEntityHeightsPort>(); }
// nullptr restores the default.
inline void InstallEntityHeightsPort(TEntityHeightsPort* port) { InstallPort(port); }

}  // namespace kv
