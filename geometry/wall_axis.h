#pragma once
// The axis of a wall segment: a straight line or a circular arc in the x-y plane, a range along it,
// a thickness across it and a height range. Every entity of the wall family carries one as its
// geometry, so walls, openings, junctions, roof cuts and wall dimensions are all computed in the
// axis' own coordinates.
//
// Axis coordinates are held in a TVec3 as (across, along, z):
// - straight (curved = 0): the unit normal n = (vecx, vecy), the line n.p = dis. across = n.p,
//   along = t.p with the tangent t = n turned by +90 degrees; the axis runs along t.
// - arc (curved != 0): centre (vecx, vecy), signed radius r = dis (positive counter-clockwise,
//   negative clockwise). across = the distance from the centre with the sign of r (so it is r on
//   the circle), along = angle * r. A clockwise arc has a range of negative arc lengths that still
//   increases from back to front.
// The body spans across dis -+ width/2, along back .. front, height base .. hite; bit 0 of hinge
// flips across, bit 1 flips along.
//
// Failures are results: an operation that meets bad geometry sets the error word and returns a
// defined value (zeros, an unchanged copy, a clamped value). A caller clears the word, runs its
// sequence of axis operations and then takes the word. The word is one per process, so such
// brackets must not interleave.
//
// Fields are Singles, as stored; intermediate results are double and rounded once where stored.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

struct TWallAxis {
  std::uint8_t curved;  // 0 straight, anything else an arc
  float vecx, vecy;     // unit normal (straight) or centre (arc)
  float dis;            // offset of the line along its normal, or the signed radius
  float width;
  float back, front;    // along values of start and end
  float base, hite;     // bottom and top height
  std::uint16_t hinge;  // bit 0 across flip, bit 1 along flip
};

// The bits of hinge.
inline constexpr std::uint16_t kHingeAcross = 1;
inline constexpr std::uint16_t kHingeAlong = 2;

// The local box of a wall segment in axis coordinates; the minimum face lies at acrossMin.
struct TAxisBox {
  float acrossMin, acrossMax, bottom, top;
  float startMin, endMin, startMax, endMax;
  std::uint8_t faces[6];  // set to 1 by every builder here
};

// The coincidence and intersection tolerance of the axis routines (radii, lengths and crossings
// use Epsilon).
inline constexpr float AxisTolerance = 1e-7f;

// Codes of the error word (9 is not used).
enum : std::uint16_t {
  kAxisOk = 0,
  kAxisZeroRadius = 1,      // GetArcAxisParams: radius within -+Epsilon
  kAxisChordTooLong = 2,    // ChordToArcLength: chord longer than the diameter
  kAxisSideAmbiguous = 3,   // IntersectAxes: side 0, or against the sense of the crossing
  kAxisNoIntersection = 4,  // concentric arcs, a line missing the circle, parallel lines
  kAxisNoTurningSense = 5,  // a radius within -+1e-6 where a turning sense is needed
  kAxisParallel = 6,        // AxisCrossingSine: parallel lines or concentric arcs
  kAxisPointAtCentre = 7,   // GetAxisNormal
  kAxisOffsetFlipsArc = 8,  // OffsetAxis: the radius would vanish or change sign
  kAxisNegativeRoot = 10,   // MitreShift
};

// The error word; it keeps the last code set until cleared or taken.
std::uint16_t& AxisError();
void ClearAxisError();
void SetAxisError(std::uint16_t code);
// Returns the word and resets it to 0.
std::uint16_t TakeAxisError();

// v when s > 0, -v when s < 0, 0 when s is 0 (or NaN).
float SignLike(float v, float s);

// --- Construction and fields ---

// Straight, n = (1, 0), dis 1, width 0, range 0 .. 1, heights 0 .. 1, hinge 0.
TWallAxis InitAxis();
// Makes the axis straight and running along d (x and y): n = d turned by -90 degrees, normalised;
// (1, 0) when d is not longer than Epsilon. The other fields are kept.
void SetAxisDirection(TWallAxis& axis, const TVec3& d);
// The straight axis from p to q: offset and back from p, front from q, base = p.z, hite = q.z.
// Width and hinge are kept.
void MakeLineAxis(TWallAxis& axis, const TVec3& p, const TVec3& q);
// The arc about centre (base = hite = centre.z) from angle a to angle b: counter-clockwise when
// b >= a, else clockwise with a negative radius. Width and hinge are kept.
void MakeArcAxis(TWallAxis& axis, const TVec3& centre, float radius, float a, float b);
// Centre (x, y, base), radius, start and end angle and the turning sense of an arc axis. A radius
// within -+Epsilon sets error 1 and gives zeros and false.
void GetArcAxisParams(const TWallAxis& axis, TVec3& centre, float& radius, float& startAngle,
                      float& endAngle, bool& counterClockwise);
// The world points of back at base height and of front at hite height; the inverse of
// MakeLineAxis.
void GetAxisEndPoints(const TWallAxis& axis, TVec3& start, TVec3& end);
void SetAxisBottom(TWallAxis& axis, float value);
void SetAxisTop(TWallAxis& axis, float value);
void SetAxisStart(TWallAxis& axis, float value);
void SetAxisEnd(TWallAxis& axis, float value);
void SetAxisWidth(TWallAxis& axis, float value);
// front := back + |length|.
void SetAxisLength(TWallAxis& axis, float length);
// front - back.
float GetAxisLength(const TWallAxis& axis);

// --- Coordinates ---

// World point to (across, along, z). On an arc the angle is taken in the turn centred on the
// middle of the range, so points beyond either end lie outside back .. front by at most half a
// turn (a tie rounds to the even turn). An arc of radius 0 (a damaged record) gives (0, 0, z).
TVec3 AxisWorldToLocal(const TWallAxis& axis, const TVec3& world);
// (across, along, z) to the world point. On an arc of radius 0 every point is the centre.
TVec3 AxisLocalToWorld(const TWallAxis& axis, const TVec3& local);
// u and v run -1 .. 1 across the width and along the range, w 0 .. 1 from base to hite.
TVec3 AxisNormalisedToLocal(const TWallAxis& axis, float u, float v, float w);
// u is the distance from the minimum face (from the maximum face with hinge bit 0), v the
// distance from back (from front with hinge bit 1); w runs 0 .. 1 from base to hite.
TVec3 AxisFlaggedToLocal(const TWallAxis& axis, float u, float v, float w);
// The along of a local point mapped to -1 .. 1 over the range; 0 for a range within Epsilon.
float AxisAlongToNormalised(const TWallAxis& axis, const TVec3& local);
// hinge := bit 0 when the point lies across beyond dis, bit 1 when beyond the middle of the range.
void SetAxisFlagsFromPoint(TWallAxis& axis, const TVec3& local);
// dis - d > the point's across.
bool AxisOffsetExceeds(const TWallAxis& axis, const TVec3& local, float d);

// --- Lengths on arcs (straight axes return their argument) ---

// The chord of an arc length s; 0 on an arc of radius 0.
float ArcLengthToChord(const TWallAxis& axis, float s);
// The arc length of a chord; a chord longer than the diameter sets error 2 and gives the half
// circle (with the chord's sign). 0 on an arc of radius 0.
float ChordToArcLength(const TWallAxis& axis, float chord);

// --- Relations between two axes ---

// Two arcs: true unless their circles properly cross; arc and line: true unless the line
// passes nearer the centre than the radius; two lines: true when parallel (AxisTolerance).
bool AxesDoNotCross(const TWallAxis& a, const TWallAxis& b);
// Two arcs: the same centre (squared distance within AxisTolerance); two lines: parallel within
// 4 * AxisTolerance; mixed: false.
bool AxesConcentricOrParallel(const TWallAxis& a, const TWallAxis& b);
// Two arcs: radii of one sign; two lines: normals within a quarter turn; mixed: false.
bool AxesSameSense(const TWallAxis& a, const TWallAxis& b);
// The same carrier within tol (lines of opposite sense coincide when their offsets are opposite).
bool AxesCoincide(const TWallAxis& a, const TWallAxis& b, float tol);
// The same carrier and the same range (mirrored for opposite senses) within AxisTolerance.
bool SameAxis(const TWallAxis& a, const TWallAxis& b);
// The crossing of the carriers (z 0). The sign of side chooses between the two crossings of a
// line and a circle or of two circles; for two lines it must agree with the sense of the crossing
// (error 3 otherwise, or when side is 0). Error 4 and a defined point when they do not cross.
TVec3 IntersectAxes(const TWallAxis& a, const TWallAxis& b, float side);
// The radical line of two arcs as a straight axis (width, range, heights and flags 0). Its normal
// points from b's centre towards a's, or away from it when b runs clockwise; concentric arcs set
// error 4 and give the line x = 0.
TWallAxis RadicalAxis(const TWallAxis& a, const TWallAxis& b);
// A signed measure of how the carriers cross at p: for two lines the sine of the crossing angle,
// otherwise scaled by a radius. Errors 5 and 6 as listed with the codes.
float AxisCrossingSine(const TWallAxis& a, const TWallAxis& b, const TVec3& p);
// The unit normal at p (z 0): n of a straight axis; on an arc pointing away from the centre
// (towards it for a clockwise arc). A point within 1e-6 of the centre sets error 7 and gives
// p - centre unnormalised.
TVec3 GetAxisNormal(const TWallAxis& axis, const TVec3& p);
// GetAxisNormal turned by +90 degrees.
TVec3 GetAxisTangent(const TWallAxis& axis, const TVec3& p);

// --- The box of a wall segment ---

TAxisBox GetAxisBox(const TWallAxis& axis);
// The along shift, at across offset u from the axis, of an end cut by a mitre whose sine is m.
// A mitre of magnitude 1 or more, or one that misses the face, sets error 10.
float MitreShift(const TWallAxis& axis, float u, float m);
// GetAxisBox with the start cut by the mitre ms and the end by me.
TAxisBox GetMitredAxisBox(const TWallAxis& axis, float ms, float me);

// --- Derived axes: full copies with the change ---

// Moved across by d; an arc is scaled about its centre. An arc whose radius would vanish or change
// sign sets error 8 and is copied unchanged, as is an arc of radius within Epsilon.
TWallAxis OffsetAxis(const TWallAxis& axis, float d);
// back and front + d.
TWallAxis ShiftAxisRange(const TWallAxis& axis, float d);
TWallAxis TranslateAxis(const TWallAxis& axis, const TVec3& d);
// The axis carried by M (rotations, translations, uniform x-y scales, mirrors; z scaled by its own
// factor). A mirror flips the along direction: hinge bit 1 toggles. A result beyond the Single
// range leaves the axis unchanged.
TWallAxis TransformAxis(const TWallAxis& axis, const TMat4& m);
// Every field that is no sane stored Single (IsSaneSingle: a tiny remainder of a computation, say
// the cosine of a right angle) becomes 0, as a stored record must hold it.
void RepairAxisSingles(TWallAxis& axis);
// The other direction: n and dis (straight) or r (arc) negated, back := -front, front := -back,
// hinge xor 3.
TWallAxis ReverseAxis(const TWallAxis& axis);

}  // namespace kv
