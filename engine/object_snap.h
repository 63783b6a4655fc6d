#pragma once
// Object snap: a point the user gave replaced by the nearest characteristic point of an entity near
// it, and the snap marker that shows the point found.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

// The marker of the last snap point; at most one exists.
struct TSnapPoint {
  TVec3 point{};
  std::int32_t colour = 8;      // refreshed from the highlight colour before every draw
  std::int32_t rings = 1;
  std::int32_t minRingSize = 3;  // marker size from which extra rings are drawn
  std::int16_t kind = 0;         // the snap kind that found the point
};

// Replaces the marker by one at the point, when all three coordinates are sane singles.
void SetSnapMarker(const TVec3& point, std::int16_t kind);
void FreeSnapMarker();
// nullptr when there is none.
const TSnapPoint* GetSnapMarker();
// In exclusive-or: drawing it a second time erases it.
void DrawSnapMarker(const TSnapPoint& marker);

}  // namespace kv
