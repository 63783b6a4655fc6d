#pragma once
// The mirror that turns a chord end for end: the reflection across the chord's perpendicular
// bisector in the x-y plane. An arc drawn counter-clockwise between the chord's ends, seen
// through it, runs the other way, so that a pattern laid along it starts at the other end.
#include "geometry/vectors.h"

namespace kv {

// p0 and p1 swap places, points on the bisector stay, z is kept. A chord of no length mirrors
// across the line x = p0.x.
TMat4 MakeChordMirror(const TVec3& p0, const TVec3& p1);

}  // namespace kv
