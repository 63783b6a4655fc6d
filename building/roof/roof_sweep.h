#pragma once
// The sweep of the roof generator: the wavefront ring of the outline rises step by step; where
// its vertices meet each other or other edges, or an edge changes its slope, the ring is repaired
// and the paths the vertices travelled become roof lines.
#include "building/roof/roof_work.h"

namespace kv {

// The next and previous active vertex along the ring; the vertex itself when it is alone.
int RoofNext(const TRoofWork& work, int i);
int RoofPrev(const TRoofWork& work, int i);
// Appends a roof line with the code unless its ends coincide, it repeats a line (either
// direction) or the list is full. False only for an end beyond the coordinate limit.
bool AddRoofLine(TRoofWork& work, const TVec3& a, const TVec3& b, std::int16_t code);
// The plane of the edge from vertex i to its next vertex at the edge's current slope, kept in the
// vertex and in the edge's plane slot for the current step when that is still free.
void ComputeEdgePlane(TRoofWork& work, int i);
// The plane slot of vertex i's edge at its current step; above kRoofPlaneSlots when out of range.
int RoofPlaneSlot(const TRoofWork& work, int i);
// One sweep step: the next event or slope change, the move there and the ring's repairs.
void RoofSweepStep(TRoofWork& work);
// The outline's orientation test at v with u before and w after it: true for a convex corner.
bool RoofCornerConvex(const TRoofWork& work, const TVec3& u, const TVec3& v, const TVec3& w);

}  // namespace kv
