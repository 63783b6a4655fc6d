#pragma once
// The arc construction input: a mode that other commands call (RequestMode1037) when they need an
// arc or a circle. The user picks one of seven constructions with F1 to F7 and gives its points
// under a rubber band; the points, the centre, the angles and the radius go back in the caller's
// TArcInput block. Nothing is stored in the drawing. The construction and the direction of the
// centre arc live in the view state, so the next call starts with the one used last.
//
// The states of the constructions (the first of each in brackets):
//   kind 0 [1] centre, 2 start, 3 end       kind 4 [13] centre, 14 point on the circle
//   kind 1 [4] start, 5 end, 6 on the arc   kind 5 [15] first, 16 second end of a diameter
//   kind 2 [7] first point, 8 start, 9 end  kind 6 [17] 18 19 three points of the circle
//   kind 3 [10] tangent point, 11 corner, 12 point on the second leg
#include <cstdint>

#include "database/access/display_context.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kArcInputMode = 1037;
inline constexpr std::int16_t kEchoArcInput = 25;
inline constexpr int kArcInputKinds = 7;

// View-state fields (byte offsets in the view-state record).
inline constexpr int kViewArcConstructionKind = 318;  // i16, 0..6, the construction used last
inline constexpr int kViewArcCounterClockwise = 520;  // byte, kind 0 runs counter-clockwise
inline constexpr int kViewCurveSegments = 4;          // i16, chords of a full circle in echoes

// A constructed arc: centre, radius, angles counter-clockwise from start to end.
struct TArcInputArc {
  TVec3 centre{};
  float radius = 0;
  float start = 0, end = 0;
};

// The arc tangent at b to the direction from a and running through c. False when there is none
// (c on the tangent line through b, or c on b).
bool TangentContinuationArc(const TVec3& a, const TVec3& b, const TVec3& c, TArcInputArc& arc);
// The arc that touches the leg corner-a at a and the leg corner-c, from a to its touch point on the
// second leg. False when a, corner and c lie in a line.
bool TwoTangentArc(const TVec3& a, const TVec3& corner, const TVec3& c, TArcInputArc& arc);

// The rubber band of the last point of each construction (echo kind 25).
struct TArcConstructionEcho {
  std::int32_t EchoKind = 0;  // 1 centre arc, 2 diameter circle, 3 centre circle, 4 three-point arc,
                              // 5 two-tangent arc, 6 three-point circle, 7 tangent continuation
  std::uint8_t EchoCcw = 0;   // the centre arc's direction at the time
  TVec3 EchoP1{};
  TVec3 EchoP2{};
  TVec3 EchoCentre{};  // centre arc
  float EchoStart = 0;
  float EchoRadius = 0;
  TDisplayContext context;
};
// The record is copied (with its context prepared) as the current arc-input echo; echo word -25.
void MakeArcConstructionEchoCurrent(TArcConstructionEcho& echo);
void DrawArcConstructionEcho(const TVec3& cursor);

// Registers mode 1037 and the drawer of echo kind 25.
void RegisterArcInputModes();

}  // namespace kv
