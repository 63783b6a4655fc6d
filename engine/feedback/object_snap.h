#pragma once
// Object snap: a point the user gave replaced by the nearest characteristic point of an entity near
// it (an end point, a middle, a centre, an intersection, ...), and the snap marker that shows the
// point found.
//
// Which kinds are sought is the drawing settings' snap-kind set (bit n enables kind n); how far
// from the cursor entities may lie is the aperture, in pixels. The entities within the aperture
// are gathered once per snap into selection set 11, so the kinds and the intersection pairs only
// ever look at those. Only points whose coordinates are sane singles are offered: a division of an
// edge that vanishes in the view or two nearly parallel lines meeting far away give no point.
#include <cstdint>

#include "database/access/display_context.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

// Snap kind codes: what a found point is, what the marker draws and what the info line names.
inline constexpr std::int16_t kSnapNearest = 0;
inline constexpr std::int16_t kSnapEndPoint = 1;
inline constexpr std::int16_t kSnapMidPoint = 2;
inline constexpr std::int16_t kSnapCentre = 3;
inline constexpr std::int16_t kSnapQuadrant = 5;
inline constexpr std::int16_t kSnapIntersection = 6;
inline constexpr std::int16_t kSnapPerpendicular = 8;
inline constexpr std::int16_t kSnapTangent = 9;
inline constexpr std::int16_t kSnapDivision = 11;
inline constexpr std::int16_t kSnapPlaneHeight = 12;
inline constexpr std::int16_t kSnapVertex = 100;     // no bit: for entities without analytic points
inline constexpr std::int16_t kSnapInsertion = 101;  // no bit: symbol inserts by their insertion point
// Switch bits of the kind set.
inline constexpr int kSnapFirstOnlyBit = 10;  // stop at the first candidate, unless bit 6 is on
inline constexpr int kSnapOneSetBit = 15;     // only entities of the options word's selection set

// The selection set that holds the candidates while a snap runs; empty outside it.
inline constexpr int kSnapCandidateSet = 11;

// Where snapping's settings lie in the drawing settings and the view state.
namespace snap_at {
inline constexpr int kAttributeSwitch = 194;  // byte: entities whose attribute word is 1 are snapped
inline constexpr int kPlaneBase = 196;        // f32: the working plane's base height
inline constexpr int kAperture = 304;         // i16: pixels
inline constexpr int kKinds = 372;            // u16: the kind set
inline constexpr int kDivisions = 374;        // i16: parts of kind 11
inline constexpr int kHatching = 703;         // byte
inline constexpr int kOptions = 818;          // u16: low byte one selection set, bit 15 in use
inline constexpr int kAllLayers = 924;        // byte
// View state.
inline constexpr int kViewKind = 2;           // i16: 0 plan
inline constexpr int kCurveSwitch = 9;        // byte
inline constexpr int kFixedSegments = 12;     // byte
inline constexpr int kWorkingPlane = 414;     // i16: points in the plane of the view's transform
inline constexpr int kInsertionPoint = 536;   // byte: symbols snap to their insertion point only
}  // namespace snap_at

// The point (world coordinates in and out) replaced by the nearest snap point within the
// aperture; false, and the point as it was, when none is found. Unless the working-plane switch is
// on, the result lies at the working plane's base height.
bool ObjectSnap(TVec3& point);
// The same with `kinds` in place of the drawing's kind set, for a click that snaps where an entity
// lies near and else stands as given: a miss leaves the point and the info line as they were.
bool SnapClickedPoint(TVec3& point, std::uint16_t kinds);
// The search over the filter's entities (the filter is reset and walked again), in the context,
// for an aperture in world units. Shows the outcome on the info line.
bool FindSnapPoint(TEntityFilter& filter, const TDisplayContext& context, TVec3& point, float aperture);
// The entities strictly nearer than the aperture to the cursor join selection set 11; the number
// that joined.
int CollectSnapCandidates(TEntityFilter& filter, const TDisplayContext& context, const TVec3& cursor,
                          float aperture);

// The marker of the last snap point; at most one exists.
struct TSnapPoint {
  TVec3 point{};
  std::int32_t colour = 8;      // refreshed from the highlight colour before every draw
  std::int32_t rings = 1;
  std::int32_t minRingSize = 3;  // marker size from which extra rings are drawn
  std::int16_t kind = 0;         // the snap kind that found the point
};

// Replaces the marker by one at the point, when all three coordinates are sane singles.
void SetSnapMarker(const TVec3& point, std::int16_t kind);
void FreeSnapMarker();
// nullptr when there is none.
const TSnapPoint* GetSnapMarker();
// In exclusive-or: drawing it a second time erases it.
void DrawSnapMarker(const TSnapPoint& marker);

}  // namespace kv
