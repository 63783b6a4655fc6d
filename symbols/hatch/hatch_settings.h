#pragma once
// The hatch settings a drawing keeps: the current pattern's name, the style, scale, angle and
// origin of new hatches, and whether the boundary's outline is hidden under a new hatch.
#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/vectors.h"

namespace kv {

// The origin of new hatches is the drawing's settings blob 45 (version 1, three f32): no bytes of the
// settings record are left for it. A drawing without the blob has the origin (0, 0, 0); one that
// refuses the blob keeps the origin for the program's run, told once.
inline constexpr int kHatchOriginBlob = 45;

// Trailing blanks removed; at most 8 characters.
std::string HatchPatternName();
void SetHatchPatternName(std::string_view name);
// 1..3 exploded hatching (the pairing rule), 4 associative.
std::int16_t HatchStyle();
void SetHatchStyle(std::int16_t style);
float HatchScale();
void SetHatchScale(float scale);
float HatchAngle();  // radians
void SetHatchAngle(float angle);
TVec3 HatchOrigin();
void SetHatchOrigin(const TVec3& origin);
bool HatchOutlineHidden();
void SetHatchOutlineHidden(bool hidden);

}  // namespace kv
