#pragma once
// The line input (mode 1069) and the plane input (mode 1070) of the 3D constructions. A requesting
// command keeps a TEdgeInputRequest or TPlaneInputRequest (foundation/modes/sub_mode_requests.h) in
// its state and gets back a line of two distinct points or a plane a x + b y + c z + d = 0, or the
// function key the user ended with. Each input offers three methods, chosen with F1 to F3 and kept
// with the drawing: the line as two typed 3D points, as the nearest drawn edge or as a 3D line
// entity; the plane through three typed points, or as the plane of a polygon face or of a slab.
#include <cstdint>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kEdgeInputMode = 1069;
inline constexpr std::int16_t kPlaneInputMode = 1070;

// The drawn edge nearest to the point picked in the current view: every entity the commands reach
// (all layers when commands extend to them) is drawn into segments as a pick shows it, a segment
// from inside a symbol placed by the symbol's matrix, and the segments the view shows are measured
// where the view shows them. The nearest within the pick aperture (in pixels of the view) wins, the
// first met among equally near ones; its ends come back in model coordinates. The gauge is lit
// while the drawing is walked.
bool FindNearestEdge(const TVec3& picked, TVec3& from, TVec3& to);

void RegisterEdgePlaneInputModes();

}  // namespace kv
