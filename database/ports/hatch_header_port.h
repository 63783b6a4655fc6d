#pragma once
// What the transforms ask of the hatching (symbols, hatching, line types and pens): a hatched
// entity's hatch header (its pattern's origin and angle, kept in an attribute) carried by the
// matrix that moved, turned, scaled or mirrored the entity.
#include <string_view>

#include "geometry/vectors.h"
#include "foundation/core/port.h"

namespace kv {

struct TEntityRecord;

class THatchHeaderPort {
 public:
  static constexpr std::string_view kImplementer = "symbols";
  virtual ~THatchHeaderPort() = default;
  // When the record is hatched and its header can be read: the pattern angle turned as a direction
  // and the origin carried by the matrix, and the header written back.
  virtual void TransformHatchHeader(const TEntityRecord& record, const TMat4& matrix) = 0;
};

// The default knows no hatch headers and changes nothing.
template <>
THatchHeaderPort& DefaultPort<THatchHeaderPort>();
inline THatchHeaderPort& HatchHeaderPort() { return Port<THatchHeaderPort>(); }
// nullptr restores the default.
inline void InstallHatchHeaderPort(THatchHeaderPort* port) { InstallPort(port); }

}  // namespace kv
