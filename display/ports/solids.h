#pragma once
// What the area fills ask of 3D modelling's solid kernel: a polygon with holes split into faces
// without holes.
#include <string_view>
#include <vector>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"

namespace kv {

class TPolygonSplitPort {
 public:
  static constexpr std::string_view kImplementer = "model3d";
  virtual ~TPolygonSplitPort() = default;
  // faces := polygons of at most 36 points that cover the polygon less its holes; false when the
  // kernel cannot split it.
  virtual bool SplitPolygonHoles(const TEntityRecord& polygon, std::vector<TEntityRecord>& faces) = 0;
};
// The default cannot split: such polygons are not filled.
template <>
TPolygonSplitPort& DefaultPort<TPolygonSplitPort>();
inline TPolygonSplitPort& PolygonSplitPort() { return Port<TPolygonSplitPort>(); }

}  // namespace kv
