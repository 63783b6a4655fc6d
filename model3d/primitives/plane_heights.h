#pragma once
// The heights the 3D line, plane and polygon commands build at, chosen by the view state's height
// modes among the drawing's base and top heights and the two free working heights, and the info
// line that tells the user which heights are in use.
#include <cstdint>

namespace kv {

// The height of a horizontal face by the plane height mode: 0 base, 1 work height 1, 2 work
// height 2, anything else top.
float PlaneFaceHeight();

// Where a slab's vertices lie and how far its thickness carries them.
struct TSlabExtent {
  float z = 0, thickness = 0;
};
// By the solid height mode: 1 on the base and 2 on the top with the slab thickness; 3 from the base
// up to the top. A mode outside 1..3 counts as 3 for the polygon input (`otherFromBase`), and as
// "on the top with the slab thickness" for the horizontal plane.
TSlabExtent SlabExtent(bool otherFromBase);

// The two heights of a vertical plane: work height 1 to 2 in wall plane height mode 1, else base
// to top.
struct TWallHeights {
  float low = 0, high = 0;
};
TWallHeights WallPlaneHeights();

// The info line of the face heights (5744, 5592, 5594 or 5745 with the height) or of the slab
// extent (5744 or 5745 with the height and 5746 with the signed thickness; 5742 and 5743 with base
// and top).
void ShowPlaneHeightsInfo(bool slab);
// The vertical plane's two heights (5742 and 5743, or 5747 and 5748 for the working heights).
void ShowWallHeightsInfo();

}  // namespace kv
