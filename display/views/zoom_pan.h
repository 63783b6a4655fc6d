#pragma once
// Zoom and pan of the drawing window: stepping through the drawing's zoom table, panning by the
// cursor keys, the history of table views, zooming to a window or to the drawing's extents, and
// the tests that tell beforehand whether the new view would fall outside the display list's
// recording.
//
// The table's steps run from the closest view (1:1) to the widest, so a step of +1 is one level
// out. A step or a table index that leaves the table only reports it: the scale, the step, the
// origin and the screen stay as they are, so the view always shows the scale it claims.
#include <cstdint>

#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kPanHomeKey = 327;
inline constexpr std::int16_t kPanUpKey = 328;
inline constexpr std::int16_t kPanLeftKey = 331;
inline constexpr std::int16_t kPanRightKey = 333;
inline constexpr std::int16_t kPanDownKey = 336;

// What the run keeps that the drawing has no place for: the lock that blocks stepping and panning,
// the home point Home centres on, and the zoom command's last corners.
struct TZoomPanValues {
  bool locked = false;
  float homeX = 0, homeY = 0;
  float corners[2][3] = {};
};
TZoomPanValues& ZoomPanValues();

// The usable table entries (drawing settings), 0..18.
int ZoomEntryCount();

// Table entry n with the window centre kept; outside 1..count only message 106 or 107.
void ZoomToScaleIndex(int n);
// The entry stepping starts from at a free zoom: one past the closest entry zoomed further in than
// the current scale (the last entry itself when that is the last), 1 when none is.
int FindNearestScaleIndex();
void ZoomStep(int steps, bool redraw);
// After the scale list changed under the view: the entry whose zoom factor is nearest to the
// current one (the first of equal distances) becomes current; when its factor differs, the window
// centre stays in place and the drawing is drawn again. The zoom status is refreshed in any case.
void ReselectZoomEntry();
inline void ZoomStepRedraw(int steps) { ZoomStep(steps, true); }

// The origin after a pan key from (x, y) at `scale`; false for a key that does not pan.
bool ComputePannedOrigin(std::int16_t key, float& x, float& y, double scale);
void PanView(std::int16_t key, bool redraw);
inline void PanViewRedraw(std::int16_t key) { PanView(key, true); }

// The open drawing's history.
void PushViewHistory(std::int16_t step, float originX, float originY);
bool PopViewHistory(std::int16_t& step, float& originX, float& originY);
// Back to the newest remembered view whose step is a usable entry; entries naming none are
// dropped on the way, and message 144 tells that none is left.
void RestorePreviousView();

// Whether the view after the step or pan could not be replayed from the display list. A step
// leaving the table answers false, a key that does not pan true.
bool ZoomLeavesDisplayList(int steps);
bool PanLeavesDisplayList(std::int16_t key);

// The screen-plane extents of a 3D box in the current view.
void ProjectedBox(TVec3& min, TVec3& max);
// Zooms so that the window between the corners fills the drawing window about its centre.
void ZoomToBox(const TVec3& corner1, const TVec3& corner2, bool project);
bool ZoomBoxLeavesDisplayList(const TVec3& corner1, const TVec3& corner2, bool project);

// Modes 511 (zoom to a window) and 512 (the zoom command).
void RegisterZoomModes();

}  // namespace kv
