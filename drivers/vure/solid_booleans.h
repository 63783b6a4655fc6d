#pragma once
// The modeller's work on closed solids, done by CGAL's polygon mesh processing: Booleans by
// corefinement and the measures of one solid. CGAL's GPL packages stay inside the modeller program;
// nothing of the system links this unit.
#include "drivers/vure/solid_mesh.h"

namespace kv::vure {

// The operations as the parameter file numbers them.
inline constexpr int kOperationDifference = 1;  // A less B
inline constexpr int kOperationIntersection = 2;
inline constexpr int kOperationUnion = 3;
inline constexpr int kOperationMeasures = 11;

// The most corners of one face written back: coplanar neighbour triangles are merged into convex
// faces up to this size.
inline constexpr std::size_t kMaxFaceCorners = 36;

// A Boolean of A and B (operation 1 to 3) into result, as convex planar faces. kExitDone, or:
// kExitSolidA / kExitSolidB when that one is not a closed surface, kExitSelfIntersecting,
// kExitNotBounding, kExitCorefinement, kExitResultOpen, kExitEmpty.
int SolidBoolean(int operation, const TSolidMesh& a, const TSolidMesh& b, TSolidMesh& result);

// Volume, area and centre of gravity of solid A; kExitDone or the codes above for A.
int SolidMeasures(const TSolidMesh& a, TMeasures& measures);

}  // namespace kv::vure
