#pragma once
// The shared numbers that every unit reads instead of writing literals. Each is the Single that
// the drawing files and the computations were made with; the derived ones (TwoPi, HalfPi,
// EpsilonSq, Sqrt2, ...) are their defining expression rounded once to Single, so a result that
// uses them is the same here as wherever else they were computed.
//
// The values are compile-time constants, usable before start-up; InitGeometryConstants runs the
// derivations at run time once, at start-up, and so catches a floating-point environment that
// would compute them differently.
#include "geometry/vectors.h"

namespace kv {

inline constexpr float Zero = 0.0f;
inline constexpr float One = 1.0f;
inline constexpr float Two = 2.0f;
inline constexpr float Three = 3.0f;
inline constexpr float Four = 4.0f;
inline constexpr float Ten = 10.0f;
inline constexpr float ThirtyTwo = 32.0f;        // drawing units per inch
inline constexpr float Half = 0.5f;
inline constexpr float ThreeQuarters = 0.75f;
inline constexpr float Hundred = 100.0f;
inline constexpr float UnitsPerFoot = 384.0f;
inline constexpr float MmPerUnit = 0.79375f;     // millimetres per drawing unit
inline constexpr float UnitsPerMetre = 1259.84253f;  // 1 / MmPerUnit * 1000
inline constexpr float Ln10 = 2.30258512f;

inline constexpr float Epsilon = 1e-6f;          // a vanishing length
inline constexpr float EpsilonSq = 9.99999996e-13f;  // Epsilon * Epsilon: a vanishing squared length
inline constexpr float Pi = 3.14159274f;
inline constexpr float TwoPi = 6.28318548f;      // Two * Pi
inline constexpr float HalfPi = 1.57079637f;     // Pi * Half
inline constexpr float ThreeHalfPi = 4.71238899f;  // Pi * Three * Half
inline constexpr float Sqrt2 = 1.41421354f;
inline constexpr float Sqrt3 = 1.73205078f;

// The largest magnitude that the calculator and the macro bindings let through.
inline constexpr float HugeSingle = 1.7014e38f;
// Factors of the styled segment output for line-style kinds 3 and 4.
inline constexpr float LineStyleRatioA = 1.7f;
inline constexpr float LineStyleRatioB = 0.6f;
inline constexpr float LineStyleRatioC = 0.8f;
// Isometric views turn by pi/4 about z, then by -IsoTiltAngle (arctan sqrt 2) about x.
inline constexpr float IsoTiltAngle = 0.9553166f;

// The failure result of normalisation and of the transforms.
inline constexpr TVec3 ZeroVec{0.0f, 0.0f, 0.0f};
inline constexpr TMat4 IdentityMatrix{{1.0f, 0.0f, 0.0f, 0.0f,  //
                                       0.0f, 1.0f, 0.0f, 0.0f,  //
                                       0.0f, 0.0f, 1.0f, 0.0f,  //
                                       0.0f, 0.0f, 0.0f, 1.0f}};

// Computes every derived constant from the stored ones as the start-up always has and compares
// it with the value above: false when this process's floating-point arithmetic gives another
// Single (a changed rounding mode), which would make results differ from stored drawings.
bool InitGeometryConstants();

}  // namespace kv
