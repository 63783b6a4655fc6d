#pragma once
// What extents, picking and the window tests ask of the display's vectorisers: the points and the
// segments an entity is drawn with, in a display context of the kind asked for, and drawing one
// entity on the screen.
//
// Until the display installs its vectorisers the default (basic_vectoriser.h) draws lines,
// circles, arcs, points, texts, polygons, polylines and symbol inserts with their members in the
// plan; every other type gives nothing.
#include <cstdint>
#include <functional>
#include <string_view>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"
#include "foundation/core/port.h"

namespace kv {

enum class TDisplayContextKind : std::uint8_t {
  screen,      // drawing on the screen
  pick,        // the distance of entities from a picked point
  bounds,      // extents: no projection, 16 segments to a full circle
  selectTest,  // window and polygon tests
};

// The part of a display context that the database reads; the display keeps the rest behind it.
struct TDisplayContext {
  TDisplayContextKind kind = TDisplayContextKind::screen;
  std::int16_t projKind = 0;      // 0 the plan
  bool secondProjection = false;  // the view state's second projection switch
  bool sectionBox = false;
};

// Every point is handed with the transform of the symbol inserts it lies in (the identity outside
// them); the receiver transforms it.
using TProbePointSink = std::function<void(const TVec3& point, const TMat4& matrix)>;
using TSegmentSink = std::function<void(const TVec3& from, const TVec3& to, const TMat4& matrix)>;

class TVectoriserPort {
 public:
  static constexpr std::string_view kImplementer = "display";
  virtual ~TVectoriserPort() = default;
  virtual void InitDisplayContext(TDisplayContext& context, TDisplayContextKind kind) = 0;
  // Every point the entity is drawn with.
  virtual void ProbeEntity(const TDisplayContext& context, const TEntityRecord& record,
                           const TProbePointSink& point) = 0;
  // Every segment the entity is drawn with.
  virtual void VectoriseEntity(const TDisplayContext& context, const TEntityRecord& record,
                               const TSegmentSink& segment) = 0;
  virtual void DrawEntityInContext(const TDisplayContext& context, const TEntityRecord& record) = 0;
  // Drawn without the view's projection (the plan matrix).
  virtual void DrawEntityUntransformed(const TEntityRecord& record) = 0;
};

template <>
TVectoriserPort& DefaultPort<TVectoriserPort>();
inline TVectoriserPort& VectoriserPort() { return Port<TVectoriserPort>(); }
// nullptr restores the default.
inline void InstallVectoriserPort(TVectoriserPort* port) { InstallPort(port); }

}  // namespace kv
