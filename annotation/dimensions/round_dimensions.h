#pragma once
// The diameter (mode 303) and radius (mode 304) dimensions: one state machine with the kind. A
// circle or arc is picked (also a curved wall's side or a polyline's arc segment), its value offered
// for editing, and the dimension stored as ordinary entities on the current layer, one undo step and
// one closed group: dimension lines, terminators, the centre mark and the value texts. The text stands
// in the middle when it fits there; otherwise, and always without DimAutoTextPlace, the user points
// where it goes and a short horizontal landing carries it.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kDiameterDimensionMode = 303;
inline constexpr std::int16_t kRadiusDimensionMode = 304;

// The length the radius mode's short line starts with: one metre.
inline constexpr float kDefaultShortLineLength = 1259.84f;

void RegisterRoundDimensionModes();

}  // namespace kv
