#pragma once
// The modes of the 3D views: the 3D view menu (1001), the plan and parallel view commands (1002,
// 1003) and the commands that define a view from points (1018 in the plan, 1061 in the view, 1059
// onto a plane) and place the view globe (1062).
#include <cstdint>

#include "database/layers/layers.h"

namespace kv {

inline constexpr std::int16_t kViewMenuMode = 1001;
inline constexpr std::int16_t kPlanViewMenuMode = 1002;
inline constexpr std::int16_t kParallelViewMode = 1003;
inline constexpr std::int16_t kViewDirectionPlanMode = 1018;
inline constexpr std::int16_t kViewPlaneMode = 1059;
inline constexpr std::int16_t kViewDirectionInViewMode = 1061;
inline constexpr std::int16_t kViewGlobeMode = 1062;

// HoldLayerGridFlag (database/layers/layers.h) keeps a globe click from being snapped to the grid.

void RegisterViewMenuMode();
void RegisterViewDirectionModes();
// 1002, the plan with the view definition and the zoom; 1003, the parallel view turned by a click
// in the view globe about the view state's centre of rotation.
void RegisterPlanParallelModes();

}  // namespace kv
