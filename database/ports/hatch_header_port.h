#pragma once
// What the transforms ask of the hatching (symbols, hatching, line types and pens): a hatched
// entity's hatch header (its pattern's origin and angle, kept in an attribute) carried by the
// matrix that moved, turned, scaled or mirrored the entity.
#include "geometry/vectors.h"

namespace kv {

struct TEntityRecord;

class THatchHeaderPort {
 public:
  virtual ~THatchHeaderPort() = default;
  // When the record is hatched and its header can be read: the pattern angle turned as a direction
  // and the origin carried by the matrix, and the header written back.
  virtual void TransformHatchHeader(const TEntityRecord& record, const TMat4& matrix) = 0;
};

// The default knows no hatch headers and changes nothing.
THatchHeaderPort& HatchHeaderPort();
// nullptr restores the default.
void InstallHatchHeaderPort(THatchHeaderPort* port);

}  // namespace kv
