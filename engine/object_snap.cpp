/*
 * Keeps at most one snap marker in the current context's state, where setting replaces it and
 * freeing empties it.
 */
#include "engine/object_snap.h"

#include <optional>

#include "foundation/core/context.h"
#include "geometry/rounding.h"

namespace kv {
namespace {

struct TSnapMarkerHolder {
  std::optional<TSnapPoint> marker;
};
TSnapMarkerHolder& SnapMarkerHolder() { return Ctx().State<TSnapMarkerHolder>(); }

}  // namespace

void SetSnapMarker(const TVec3& point, std::int16_t kind) {
  // Freed before the check, so a point with a bad coordinate leaves no marker instead of the
  // previous one.
  FreeSnapMarker();
  if (!IsSaneSingle(point.x) || !IsSaneSingle(point.y) || !IsSaneSingle(point.z)) return;
  TSnapPoint marker;
  marker.point = point;
  marker.kind = kind;
  SnapMarkerHolder().marker = marker;
}

void FreeSnapMarker() { SnapMarkerHolder().marker.reset(); }

const TSnapPoint* GetSnapMarker() {
  const auto& marker = SnapMarkerHolder().marker;
  return marker ? &*marker : nullptr;
}

void DrawSnapMarker(const TSnapPoint&) {}

}  // namespace kv
