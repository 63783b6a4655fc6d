/*
 * Puts two kinds of marks on a photograph in an image slot: one movable box, and a point marker
 * for each reference point. The box is drawn straight on the device, with the pixels beneath it
 * kept in the slot, so it has to be set, drawn and hidden in that order. Point markers go through
 * the display port as entities and are erased by drawing the same entity in erase mode. A slot
 * number without a slot is ignored throughout.
 */
#include "render/photo/slot_markers.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "database/access/entity_access.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "render/images/image_settings.h"

namespace kv {
namespace {
namespace slot_markers_unit {

constexpr int kHalfSide = kSlotMarkerSide / 2;

// The box's device rectangle; false when it does not lie strictly inside the drawing area.
bool BoxRect(const TVec3& corner, std::int16_t& x1, std::int16_t& y1, std::int16_t& x2, std::int16_t& y2) {
  std::int16_t x = 0, y = 0;
  if (!WorldToDeviceClamped(corner.x, corner.y, x, y)) return false;
  std::int16_t ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
  DeviceGetActiveRect(ax1, ay1, ax2, ay2);
  // The active rectangle's corners are sorted first, as either may be the larger one.
  const int left = std::min(ax1, ax2), right = std::max(ax1, ax2);
  const int low = std::min(ay1, ay2), high = std::max(ay1, ay2);
  // The sums are formed as int, and passing this test puts them between two 16-bit limits, so the
  // casts below cannot overflow. A box that just touches the edge is refused.
  if (x - kHalfSide <= left || x + kHalfSide >= right || y - kHalfSide <= low || y + kHalfSide >= high) return false;
  x1 = static_cast<std::int16_t>(x - kHalfSide);
  x2 = static_cast<std::int16_t>(x + kHalfSide);
  y1 = static_cast<std::int16_t>(y - kHalfSide);
  y2 = static_cast<std::int16_t>(y + kHalfSide);
  return true;
}

// Drawing and erasing both build their record here, so the erased marker matches the drawn one as
// long as the colour setting stays the same.
TEntityRecord MarkerPoint(const TVec3& at) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::pt);
  r.mrkpnt = at;
  r.mrktyp = 2;
  r.mrksiz = 5;
  r.color = ImageTables().settings.colours[kReferenceColour];
  return r;
}

}  // namespace slot_markers_unit
}  // namespace

void SetSlotMarkerBox(const TVec3& point, TImageSlotTable& slots, int n) {
  using namespace slot_markers_unit;
  TImageSlot* slot = slots.Slot(n);
  if (!slot) return;
  slot->markerCorner = point;
  slot->markerShown = true;
  // Pixels saved earlier are given up without being put back, so a box on screen must be hidden
  // before this call.
  slot->markerSaved = false;
}

void DrawSlotMarkerBox(TImageSlotTable& slots, int n) {
  using namespace slot_markers_unit;
  TImageSlot* slot = slots.Slot(n);
  if (!slot || !slot->markerShown) return;
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!BoxRect(slot->markerCorner, x1, y1, x2, y2)) return;
  // The pixels are taken before the outlines are drawn, and only once; a repeated draw would
  // otherwise save the box itself.
  if (!slot->markerSaved) slot->markerSaved = DeviceGetBits(x1, y1, x2, y2, std::span(slot->markerPixels));
  const std::int16_t colour = ImageTables().settings.colours[kMarkerBoxColour];
  // Two nested outlines, two pixels thick each.
  for (int inset : {0, 1, 3}) {
    DeviceFrameRect(static_cast<std::int16_t>(x1 + inset), static_cast<std::int16_t>(y1 + inset),
                    static_cast<std::int16_t>(x2 - inset), static_cast<std::int16_t>(y2 - inset), colour);
  }
}

void HideSlotMarkerBox(TImageSlotTable& slots, int n) {
  using namespace slot_markers_unit;
  TImageSlot* slot = slots.Slot(n);
  if (!slot) return;
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The rectangle is worked out again from the corner, so corner and view must still be those of
  // the drawing.
  if (slot->markerSaved && BoxRect(slot->markerCorner, x1, y1, x2, y2))
    DevicePutBits(x1, y1, x2, y2, std::span(slot->markerPixels));
  slot->markerSaved = slot->markerShown = false;
}

void HideSlotMarkerBoxes(TImageSlotTable& slots) {
  using namespace slot_markers_unit;
  for (int n = 1; n <= kImageSlots; ++n) HideSlotMarkerBox(slots, n);
}

void MoveSlotMarkerBox(const TVec3& point, TImageSlotTable& slots, int n) {
  using namespace slot_markers_unit;
  // Hiding comes first because it needs the old corner, which the next call overwrites.
  HideSlotMarkerBox(slots, n);
  SetSlotMarkerBox(point, slots, n);
  DrawSlotMarkerBox(slots, n);
}

void DrawSlotPointMarkers(const TImageSlotTable& slots, int n) {
  using namespace slot_markers_unit;
  const TImageSlot* slot = slots.Slot(n);
  if (!slot || !slot->used || slot->fileName.empty()) return;
  for (int k = 0; k < slot->referenceCount; ++k)
    EditDisplayPort().DrawEntity(MarkerPoint(slot->references[std::size_t(k)].image), kDrawDraw);
}

void EraseLastSlotPointMarker(TImageSlotTable& slots, int n) {
  using namespace slot_markers_unit;
  TImageSlot* slot = slots.Slot(n);
  if (!slot || slot->referenceCount <= 0) return;
  // The marker is erased while the count still includes its point: with four points entry 3 is
  // erased, then three remain.
  EditDisplayPort().DrawEntity(MarkerPoint(slot->references[std::size_t(slot->referenceCount - 1)].image), kDrawErase);
  --slot->referenceCount;
  slot->pointsComplete = false;
}

}  // namespace kv
