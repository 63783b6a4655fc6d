#pragma once
// The perspective (1073) and oblique view (1005) commands and the views they build.
#include <cstdint>

#include "geometry/vectors.h"
#include "render/views/projection_settings.h"

namespace kv {

inline constexpr std::int16_t kPerspectiveMode = 1073;
inline constexpr std::int16_t kObliqueViewMode = 1005;

// The perspective from eye to target made current (tilt -pi/2 stored for the globe).
void BuildPerspectiveView(const TVec3& target, const TVec3& eye);
// The oblique view: the plan form about the extents centre, or seen from A towards B.
void BuildObliqueView(std::int16_t form, const TVec3& a, const TVec3& b, float angle, float factor);

void RegisterPerspectiveModes();

}  // namespace kv
