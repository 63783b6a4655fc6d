#pragma once
// What the photo commands show over the pictures of the image slots without storing it: the small
// marker box that follows the point being picked on a picture (the pixels under it are kept and put
// back when it goes), and the reference points' markers at their picture points.
#include "geometry/vectors.h"
#include "render/images/image_slots.h"

namespace kv {

// The box at the point, to be drawn; nothing is drawn yet.
void SetSlotMarkerBox(const TVec3& point, TImageSlotTable& slots, int n);
// A shown box inside the drawing area: the pixels under it are kept (the first time) and two
// nested outlines are drawn in the marker box colour. A box within 4 pixels of the area's border
// is neither kept nor drawn.
void DrawSlotMarkerBox(TImageSlotTable& slots, int n);
// The kept pixels back; the box is no longer shown.
void HideSlotMarkerBox(TImageSlotTable& slots, int n);
void HideSlotMarkerBoxes(TImageSlotTable& slots);
// Hidden where it was, set at the point and drawn there.
void MoveSlotMarkerBox(const TVec3& point, TImageSlotTable& slots, int n);

// Every reference point of a used slot drawn (not stored) as a point at its picture point in the
// reference points' colour of the image settings.
void DrawSlotPointMarkers(const TImageSlotTable& slots, int n);
// The slot's last reference point taken off the screen and dropped.
void EraseLastSlotPointMarker(TImageSlotTable& slots, int n);

}  // namespace kv
