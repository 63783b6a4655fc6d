#pragma once
// The element filters of the screen-element layer: each region's filter turns the events routed to
// it into what the rest of the system understands (the item keys of clicked items, input complete
// for clicks in the drawing area, the pixel-zoom window over the image slots). Posting appends to
// the shared event queue; "complete" posts the input-complete notification.
#include <cstdint>

#include "engine/input/event_queue.h"
#include "engine/input/event_region.h"

namespace kv {

// Notification codes the filters post or answer.
inline constexpr std::int16_t kNotifyInputComplete = 1;
inline constexpr std::int16_t kNotifyRedraw = 2;
inline constexpr std::int16_t kNotifyFront = 10;
inline constexpr std::int16_t kNotifyBack = 11;
// Key codes of the item elements (class key): the item code is the key.
inline constexpr std::int16_t kItemEntered = 10;
inline constexpr std::int16_t kItemLeft = 11;
inline constexpr std::int16_t kItemHint = 12;
// What a button-1 click in the bird's-eye window posts while raster editing is off.
inline constexpr std::int16_t kBirdsEyeClickKey = 257;
// The string resource shown once in place of an item's hint.
inline constexpr int kItemNoticeResource = 1002;

// What the filters keep between events. Until the input wait and the cursor state exist, the
// pointer and the held button are the last ones the filters saw; the flags stand for those of the
// system record and of the cursor snapping.
struct TScreenElementState {
  bool hints = true;       // item hints go to the info line
  bool skipOnce = false;   // the next hint shows the notice; the next coordinate refresh is skipped
  bool sideArea = false;   // a click in the side area was the input
  bool beyond = false;     // the pointer is over the side area, beyond the drawing
  std::uint8_t buttonHeld = 0;
  std::int16_t pointerX = 0;
  std::int16_t pointerY = 0;
};
TScreenElementState& ScreenElementState();

// Runs the region's callback (option bit 1), then its filter (option bit 0); an event without a
// target is ignored.
void DispatchElement(const TEventRecord& event);
// The filter of region `id`; nullptr for an id without one.
using TElementFilter = void (*)(TEventRegion& region, const TEventRecord& event);
TElementFilter ElementFilterFor(std::int16_t id);

// The item under (x, y), 0 for none: the open macro dialog box's, else the four-pane layout's.
std::int16_t ItemAt(int x, int y, int mode);
// Only the macro dialog box's items are drawn here; item 0 is none.
void DrawItem(std::int16_t code, bool pressed);
void ShowItemHint(std::int16_t code);

}  // namespace kv
