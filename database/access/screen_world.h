#pragma once
// Window and drawing coordinates of the current view: the view's origin and zoom factor (window
// units per drawing unit) are those of the open drawing's zoom table, the pixel aspect ratio that
// of the device settings.
namespace kv {

// x = sx / zoom + origin x, y = sy / zoom + origin y; a zoom factor of 0 or less is first
// replaced by 0.1, which the view keeps.
void ScreenToWorld(float& x, float& y, float sx, float sy);
// s / zoom; a zoom factor of exactly 0 is first replaced by 1, which the view keeps.
void ScreenToWorldLength(float& length, float s);
// sx = (x - origin x) * zoom, sy = (y - origin y) * zoom * the pixel aspect ratio (a ratio not above
// 0 counts as 1).
void WorldToScreen(float& sx, float& sy, float x, float y);
// The direction of (dx, dy), -pi..pi.
float AngleOfVector(float dx, float dy);

}  // namespace kv
