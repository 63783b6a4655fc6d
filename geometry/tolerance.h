#pragma once
// The tolerances that follow the current output: two points are the same when they are less than
// one device pixel apart, but never more than one drawing unit.
#include <cstdint>

namespace kv {

struct TGeometryState {
  // The world length of one device pixel of the current output; the display keeps it. It starts
  // at 1, so point comparisons are tolerant before any view exists.
  float WorldPixelSize = 1.0f;
  // The length tolerance that the 3D commands compare against, and its square kept beside it; the
  // 3D debug settings change them for the run. The kernel's own constexpr Epsilon stays fixed, so
  // that nothing stored depends on them.
  float Tolerance = 1e-6f;
  float ToleranceSq = 1e-12f;
  // A program-wide integer of the 3D debug settings, kept for the run only.
  std::int16_t DebugInteger = 0;
};

// The range a typed tolerance must lie in: beyond it every comparison would pass or fail.
inline constexpr double kLeastTolerance = 1e-9;
inline constexpr double kGreatestTolerance = 1e-2;
// Sets the tolerance and its square; false, nothing changed, outside the range (or not a number).
bool SetGeometricTolerance(double tolerance);

TGeometryState& GeometryState();

// The square of the point tolerance: 1 when a pixel is one drawing unit or more, else the
// squared pixel size.
float PointToleranceSq();

// The angle tolerance of arc-range tests and the relative parallelism tolerance of line and
// plane intersection.
constexpr float SmallTolerance() { return 0.0001f; }

}  // namespace kv
