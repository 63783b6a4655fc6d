#pragma once
// The heights the 3D line, plane and polygon commands build at, chosen by the view state's height
// modes among the drawing's base and top heights and the two free working heights, and the info
// line that tells the user which heights are in use.
#include <cstdint>

#include "foundation/modes/mode_requests.h"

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

// The height keys of the horizontal plane and the polygon input. Faces: F1..F4 pick plane height
// mode 0..3, Shift+F4 and Shift+F5 ask for the working heights; slabs: F1..F3 pick solid height
// mode 1..3, F4 asks for the thickness. A picked mode shows the heights info.
enum class THeightKey { none, picked, thickness, workHeight1, workHeight2 };
THeightKey PlaneHeightKey(std::int16_t key, bool slab);
// Their labels, F1..F4 of faces or F1..F3 of slabs from the caller's messages.
void ShowPlaneHeightKeys(bool slab, const std::int16_t (&faceLabels)[4], const std::int16_t (&slabLabels)[3]);
// The length input of a thickness or working height key into `typed`, starting from the value now
// in use (prompts 5177, 5188, 5195); and where the typed value goes.
void AskTypedHeight(THeightKey which, float& typed, TLengthRequest& block, std::int16_t& result);
void StoreTypedHeight(THeightKey which, float value);

}  // namespace kv
