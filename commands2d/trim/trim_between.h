#pragma once
// Trimming between cutting edges (mode 589, Shift+F5 of the modify menu). The user selects the
// cutting edges (lines, arcs and circles; they gather in set 15), then picks, one after another,
// edges to trim: the part of the picked one between the nearest crossings with the other edges on
// either side of the pick is taken out. A line or arc is shortened or split in two, a circle
// becomes an arc, and an entity no edge crosses is deleted. Each trim is one undo step.
//
// A split adds its far piece before the picked entity changes: when the layer refuses it, nothing
// changes and the user is told, so the part beyond the second crossing is never lost. A piece that
// shrinks to (near) nothing is deleted.
#include <cstdint>

#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kTrimBetweenMode = 589;
inline constexpr std::int16_t kTrimBetweenLabel = Msg(3952);
inline constexpr std::int16_t kTrimEdgeSet = 15;

// Where x lies against the segment a-b (x on its line): 1 at a, 2 at b (equal within the point
// tolerance in plan), 0 strictly between, -1 before a, -2 beyond b.
int PointOnSegmentTest(const TVec3& a, const TVec3& b, const TVec3& x);
// The direction of the point from the centre in [0, 2pi), a turn more when it is below lower.
float PickAngle(const TVec3& point, const TVec3& centre, float lower);

// One trim at the pick against the edges of set 15, as one undo step with the command's label;
// false when no edge lies at the pick.
bool TrimBetweenEdges(const TVec3& pick);

void RegisterTrimBetweenMode();

}  // namespace kv
