#pragma once
// The diameter (mode 303) and radius (mode 304) dimensions: one state machine with the kind. A
// circle or arc is picked (also a curved wall's side or a polyline's arc segment), its value offered
// for editing, and the dimension stored as ordinary entities on the current layer, one undo step and
// one closed group: dimension lines, terminators, the centre mark and the value texts. The text stands
// in the middle when it fits there; otherwise, and always without DimAutoTextPlace, the user points
// where it goes and a short horizontal landing carries it.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kDiameterDimensionMode = 303;
inline constexpr std::int16_t kRadiusDimensionMode = 304;

// The length the radius mode's short line starts with: one metre.
inline constexpr float kDefaultShortLineLength = 1259.84f;

// Where the dimension line through the point at the direction leaves the box of a text of the width
// about the anchor (DimTextSize x 1.5 high either side, x 2 with DimLimits, slanted): of the box's
// horizontal and vertical pairs of sides that both cross the line, the pair whose crossings lie
// closer together. False when neither pair crosses it: there is no gap to place the text by.
bool FindLineTextGap(const TVec3& point, float direction, const TVec3& anchor, float width, TVec3& first,
                     TVec3& second);

void RegisterRoundDimensionModes();

}  // namespace kv
