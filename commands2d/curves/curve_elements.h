#pragma once
// The arc by curve elements (mode 379): a calculator for one circular curve. The user gives any of
// its thirteen elements in any order, and after every entry the solver derives whatever follows
// from the known ones; once the eight main elements are known the arc can be created. Mode 380
// asks for one point of the curve and marks it known; mode 381 shows a known point with the
// reference marker until a key is pressed.
//
// The curve runs from its start point P1 clockwise about its centre P0 to its end point P2; its
// tangents at P1 and P2 meet in P3. The arc entity holds it counter-clockwise, from the end radial
// direction to the start radial direction.
#include <cstdint>

#include "foundation/modes/mode_requests.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kCurveElementsMode = 379;
inline constexpr std::int16_t kCurvePointMode = 380;
inline constexpr std::int16_t kCurvePointMarkMode = 381;

// The drawing-settings byte that mode 380 sets to 1 while it waits for its point (and puts back
// when it ends). No stored layout names it.
inline constexpr int kCurvePointInputAt = 1395;

// The elements, in the order of their known flags. The values are Δ onwards, in radians and
// drawing units.
enum TCurveElement : std::uint8_t {
  kCentre,            // P0
  kStartPoint,        // P1
  kEndPoint,          // P2
  kTangentMeet,       // P3
  kCentralAngle,      // Δ
  kRadius,            // R
  kTangentLength,     // T, from P1 or P2 to P3
  kChord,             // C, from P1 to P2
  kArcLength,         // L
  kStartTangent,      // the direction of travel at P1
  kEndTangent,        // the direction of travel at P2
  kStartRadial,       // the direction from P0 to P1
  kEndRadial,         // the direction from P0 to P2
  kCurveElementCount,
};
inline constexpr int kCurvePointCount = 4;
inline constexpr int kCurveValueCount = kCurveElementCount - kCurvePointCount;

// What is known of the curve. Plain data: it lies in the mode's state record.
struct TCurveElements {
  TVec3 point[kCurvePointCount];
  float value[kCurveValueCount];  // value[e - kCurvePointCount] for element e
  std::uint8_t known[kCurveElementCount];
  std::uint8_t error;     // a division by (nearly) nothing was avoided
  std::uint8_t create;    // the user asked for the arc
  std::uint8_t complete;  // P1, P2, P3, Δ, R, T, C and L are known

  float& Value(TCurveElement e) { return value[e - kCurvePointCount]; }
  float Value(TCurveElement e) const { return value[e - kCurvePointCount]; }
};

// Nothing known: every flag, the points' x and y and every value cleared.
void ResetCurveElements(TCurveElements& c);
// Derives every element that follows from the known ones, until nothing more follows or a rule
// would divide by less than 1e-6 (the error flag is set then); complete is set from the flags.
void SolveCurveElements(TCurveElements& c);

// Mode 380's block: the point goes to target and its flag to 1 when one is given.
struct TCurvePointRequest {
  TVec3* target = nullptr;
  std::uint8_t* known = nullptr;
  std::int16_t prompt = 0;
  std::int16_t menu = 0;
};
// Mode 381's block: the point to be shown.
struct TCurvePointMarkRequest {
  TVec3 point{};
};

void RequestCurvePoint(TVec3* target, std::uint8_t* known, std::int16_t prompt, std::int16_t menu,
                       TCurvePointRequest& block, std::int16_t& result);
void RequestCurvePointMark(const TVec3& point, TCurvePointMarkRequest& block, std::int16_t& result);

// Registers modes 379, 380 and 381.
void RegisterCurveElementModes();

}  // namespace kv
