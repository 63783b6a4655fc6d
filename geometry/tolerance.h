#pragma once
// The tolerances that follow the current output: two points are the same when they are less than
// one device pixel apart, but never more than one drawing unit.
namespace kv {

struct TGeometryState {
  // The world length of one device pixel of the current output; the display keeps it. It starts
  // at 1, so point comparisons are tolerant before any view exists.
  float WorldPixelSize = 1.0f;
};

TGeometryState& GeometryState();

// The square of the point tolerance: 1 when a pixel is one drawing unit or more, else the
// squared pixel size.
float PointToleranceSq();

// The angle tolerance of arc-range tests and the relative parallelism tolerance of line and
// plane intersection.
constexpr float SmallTolerance() { return 0.0001f; }

}  // namespace kv
