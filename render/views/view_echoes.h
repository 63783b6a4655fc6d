#pragma once
// The echo figures of the view commands, drawn at the cursor in exclusive-or from the echo's
// anchor (the base point): 28 the observer (a sight line with its arrowhead, the picture line and
// the height scale behind the observer), 29 the viewing cone of a perspective, 30 the oblique
// direction, 35 the circle of the view globe being placed.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kEchoObserver = 28;
inline constexpr std::int16_t kEchoViewCone = 29;
inline constexpr std::int16_t kEchoObliqueDirection = 30;
inline constexpr std::int16_t kEchoGlobeCircle = 35;

// What the cone figure is drawn with: the viewing angle (radians) and whether the distance is
// fitted to it and the window width.
struct TConeEchoSettings {
  float viewAngle = 1.04719758f;  // 60 degrees
  bool fitted = true;
};
TConeEchoSettings& ConeEchoSettings();

void DrawCameraEcho(const TVec3& cursor);
void DrawConeEcho(const TVec3& cursor);
void DrawObliqueEcho(const TVec3& cursor);
void DrawGlobeCircleEcho(const TVec3& cursor);
// The cone of a perspective in plan (z ignored), in exclusive-or: the sight line, the two edge
// rays and the picture line. Nothing when the points share a plan position in the fitted form, or
// for an angle outside (1e-6, pi - 1e-6), whose fitted distance would be infinite or zero.
void DrawPerspectiveCone(const TVec3& eye, const TVec3& target, bool fitted, float angle);

// Registers the four echo drawers.
void RegisterViewEchoes();

}  // namespace kv
