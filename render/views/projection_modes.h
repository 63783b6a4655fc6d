#pragma once
// The perspective (1073) and oblique view (1005) commands and the views they build.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kPerspectiveMode = 1073;
inline constexpr std::int16_t kObliqueViewMode = 1005;

// What the two commands build from besides the perspective's eye and target (the view state's
// WalkEye and WalkTarget); kept for the session.
struct TPerspectiveSettings {
  float eyeHeight = 1920, targetHeight = 1920;
  float viewAngle = 1.04719758f;  // 60 degrees
  bool fittedMode = true;         // the distance fitted to the angle and the window width
  float length = 384;
  std::int16_t obliqueForm = 0;   // 0 plan form, 1 elevation form
  float obliqueAngle = 0.523598790f;  // 30 degrees
  float obliqueFactor = 1;
  TVec3 obliqueA{}, obliqueB{1, 0, 0};
};
TPerspectiveSettings& PerspectiveSettings();

// The perspective from eye to target made current (tilt -pi/2 stored for the globe).
void BuildPerspectiveView(const TVec3& target, const TVec3& eye);
// The oblique view: the plan form about the extents centre, or seen from A towards B.
void BuildObliqueView(std::int16_t form, const TVec3& a, const TVec3& b, float angle, float factor);

void RegisterPerspectiveModes();

}  // namespace kv
