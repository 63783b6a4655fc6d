#pragma once
// The coordinate frame of an extrusion direction, as DXF's arbitrary axis algorithm defines it,
// and the decomposition of a placement matrix into that frame: how placements convert to and from
// the object coordinate systems of exchanged entities.
#include "geometry/vectors.h"

namespace kv {

// (x, y, z) normalised; ZeroVec when shorter than Epsilon.
TVec3 MakeUnitVec(float x, float y, float z);
float DotVec3(const TVec3& a, const TVec3& b);
TVec3 CrossVec3(const TVec3& a, const TVec3& b);

// The frame of the unit normal w: u = |h x w|, v = |w x u|, where the auxiliary axis h is world y
// when w lies within 1/64 of the world z axis in both x and y, else world z. wOut is w itself.
void ArbitraryAxisBasis(const TVec3& w, TVec3& u, TVec3& v, TVec3& wOut);
// The rows (u, 0), (v, 0), (w, 0), (0, 0, 0, 1): a local point maps to x u + y v + z w.
TMat4 MatrixFromBasis(const TVec3& u, const TVec3& v, const TVec3& w);
TMat4 ArbitraryAxisMatrix(const TVec3& w);

// A placement matrix as an extrusion normal, the position in the normal's frame, the rotation
// of the x axis about the normal and the scale factors. A mirroring matrix gives the negated
// normal and a negative z scale.
void DecomposePlacement(const TMat4& m, TVec3& normal, TVec3& position, float& angle,
                        TVec3& scales);

}  // namespace kv
