#pragma once
// Free curves by control points: a Bezier curve (372) or a B-spline curve (373) of three to eight
// control points. Both are thin entries into the one working mode 374, which collects the points,
// stores a curve when the user asks or when the eighth point arrives, and starts the next curve at
// once, so that several curves are drawn without leaving it.
//
// The rubber-band switch of the drawing settings chooses the echo while points are given: on, each
// point gets a marker and a curve through the points follows the cursor; off, the curve itself is
// redrawn after every point. A stored curve is one undo step and one group of the current layer; a
// curve the layer refuses is reported and the next one starts.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kBezierCurveMode = 372;
inline constexpr std::int16_t kBSplineCurveMode = 373;
inline constexpr std::int16_t kFreeCurveMode = 374;

// The one-byte block of mode 374.
inline constexpr std::uint8_t kFreeCurveBezier = 1;
inline constexpr std::uint8_t kFreeCurveBSpline = 0;

// Registers modes 372, 373 and 374.
void RegisterFreeCurveModes();

}  // namespace kv
