#pragma once
// Walls under a roof end at its underside: roof-cut items (type 36) in a wall's chain, each a
// stretch of the wall's axis and the plane above which the wall is cut off. Mode 1118 computes
// them from the roof faces (polygons and slabs) of the current zone's roof layer for the walls of
// its construction layers (every shown one with the all-layers switch), and removes them again.
#include <cstdint>

#include "database/records/entity_record.h"
#include "foundation/text/message_numbers.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kRoofCutsMode = 1118;
inline constexpr std::int16_t kRemoveRoofCutsLabel = Msg(3167);
inline constexpr std::int16_t kComputeRoofCutsLabel = Msg(3168);
inline constexpr std::int16_t kEmptyRoofLayer = Msg(6027);

// One undo step each; both walk the chosen layers and stop at a break.
void RemoveRoofCuts();
void ComputeRoofCuts(float offset);
// Every roof cut of the wall unlinked and freed; the wall stored.
void RemoveWallRoofCuts(TEntityRecord& wall);
// A roof cut over the along stretch from..to (either order) with the plane, naming the roof face
// (numbered first when it has no number). Nothing for a stretch shorter than the point tolerance.
// The caller stores the wall.
bool AddRoofCut(TEntityRecord& wall, const TPlane& plane, TEntityRecord& face, float from, float to);
// The cuts of one wall against one roof face (a polygon or slab) whose plane, lowered by the
// offset, is given; true when any was added. The caller stores the wall.
bool CutWallUnderFace(TEntityRecord& wall, TEntityRecord& face, const TPlane& plane);

// Called by RegisterWallModes.
void RegisterRoofCutsMode();

}  // namespace kv
