/*
 * Routes display-list calls to whichever device is current and turns record addresses into the ids
 * a driver works with. The current device, the list id and the viewport id live in one state
 * record of the context, and a built-in dummy stands in while no device is set. Each forwarding
 * procedure looks the device up afresh, so a switch takes effect at the next call. Break requests
 * come the other way: the driver calls the break callback, which fires the handler kept on the
 * current device.
 */
#include "display/devices/display_list_driver.h"

#include <limits>

#include "foundation/core/context.h"

namespace kv {

namespace {

struct TDisplayListState {
  TDPLDum dummy;
  // Not owned: whoever installs a device must take it out again before destroying it. Null selects
  // the dummy.
  IDisplayListDevice* driver = nullptr;
  std::int16_t displayListId = 0;
  std::int16_t viewportId = 0;
};

TDisplayListState& DisplayListState() { return Ctx().State<TDisplayListState>(); }

// The second of a corner pair strictly above the first; at the top of the range the first steps
// down instead, as first + 1 would wrap round to the bottom.
void OrderViewportCorners(std::int16_t& first, std::int16_t& second) {
  // Corners 300 and 10 become 300 and 301, while 32767 and 0 become 32766 and 32767.
  if (first < second) return;
  if (first == std::numeric_limits<std::int16_t>::max()) --first;
  second = static_cast<std::int16_t>(first + 1);
}

}  // namespace

IDisplayListDevice& CurrentDisplayListDriver() {
  TDisplayListState& s = DisplayListState();
  // The break value and the handler belong to the device object, so what was set on the dummy does
  // not carry over to a driver installed later.
  return s.driver ? *s.driver : s.dummy;
}

void SetCurrentDisplayListDriver(IDisplayListDevice* driver) { DisplayListState().driver = driver; }

std::int16_t& CurrentDisplayListId() { return DisplayListState().displayListId; }
std::int16_t& CurrentViewportId() { return DisplayListState().viewportId; }

// Both parts may be negative and the result still fits: block and offset of 32767 give 1073709056.
std::int32_t DisplayListLayerId(TEntityAddress layer) { return std::int32_t{layer.block} * 32767 + layer.offset; }

std::int32_t DisplayListPickId(TEntityAddress entity) {
  // Going through 16 unsigned bits stops a negative block from spreading its sign over the offset
  // half: block -1, offset 0 gives 65535, not -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(entity.block)) |
                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(entity.offset)) << 16));
}

TEntityAddress PickIdAddress(std::int32_t pickId) {
  const auto bits = static_cast<std::uint32_t>(pickId);
  return {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
}

// The reference lasts only until the handler is next replaced, unless a call is running, which
// keeps the old one alive.
const IDisplayListDevice::TNotifyEvent& IDisplayListDevice::GetOnBrkprss() const {
  static const TNotifyEvent kNone;
  return onBrkprss_ ? *onBrkprss_ : kNone;
}

void IDisplayListDevice::SetOnBrkprss(TNotifyEvent event) {
  auto next = std::make_unique<TNotifyEvent>(std::move(event));
  // Moving the pointer leaves the function object at its address, so a handler in the middle of
  // its call is not destroyed under itself. With no call running, the old one is freed by the
  // assignment below.
  if (firing_ > 0 && onBrkprss_) replaced_.push_back(std::move(onBrkprss_));
  onBrkprss_ = std::move(next);
}

bool IDisplayListDevice::FireOnBrkprss() {
  // Two tests, because assigning nullptr stores an empty function rather than clearing the
  // pointer.
  if (!onBrkprss_ || !*onBrkprss_) return false;
  const TNotifyEvent& handler = *onBrkprss_;
  // Counts calls by scope, so the count also drops when the handler throws. In a nested firing the
  // inner end leaves the count at 1 and frees nothing; the outermost end clears the replaced
  // handlers.
  struct TFiring {
    IDisplayListDevice& device;
    explicit TFiring(IDisplayListDevice& d) : device(d) { ++device.firing_; }
    ~TFiring() {
      if (--device.firing_ == 0) device.replaced_.clear();
    }
  } firing(*this);
  handler(*this);
  return true;
}

extern "C" std::int32_t DisplayListBreakCallback() {
  IDisplayListDevice& device = CurrentDisplayListDriver();
  // Read before firing, since the handler may overwrite it. With 0 here and a handler that sets
  // -1, this call answers 0 and the next one 1.
  const std::int16_t before = device.GetOnBreak();
  if (!device.FireOnBrkprss()) return 0;
  return before != 0 ? 1 : 0;
}

void DisplayListOpen(const TShortString& swapFolder, std::int32_t graphicsDevice, std::string_view device1Name,
                     std::int16_t ems, std::int16_t hd) {
  CurrentDisplayListDriver().Open(swapFolder, graphicsDevice, device1Name, ems, hd);
}
void DisplayListClose() { CurrentDisplayListDriver().Close(); }
void DisplayListCreate(std::int16_t& id) { CurrentDisplayListDriver().CreateDisplayList(id); }
void DisplayListCreateViewport(std::int16_t& id) { CurrentDisplayListDriver().CreateViewport(id); }
void DisplayListSelect(std::int16_t& id) { CurrentDisplayListDriver().Select(id); }
void DisplayListClear(std::int16_t& id) { CurrentDisplayListDriver().Clear(id); }

void DisplayListSetViewport(std::int16_t viewport, TPoint16 window1, TPoint16 window2, TPoint16 viewport1,
                            TPoint16 viewport2, std::int16_t displayList) {
  // Each axis is ordered by itself, so a reversed x leaves a proper y alone. The points are
  // copies, and the caller's corners do not change.
  OrderViewportCorners(window1.x, window2.x);
  OrderViewportCorners(window1.y, window2.y);
  OrderViewportCorners(viewport1.x, viewport2.x);
  OrderViewportCorners(viewport1.y, viewport2.y);
  CurrentDisplayListDriver().SetViewport(viewport, window1, window2, viewport1, viewport2, displayList);
}

void DisplayListActivateViewport(std::int16_t viewport) { CurrentDisplayListDriver().ActivateViewport(viewport); }
void DisplayListStart() { CurrentDisplayListDriver().Start(); }
void DisplayListStop() { CurrentDisplayListDriver().Stop(); }
void DisplayListStatus(TDisplayListStatus& outputs) { CurrentDisplayListDriver().Status(outputs); }
void DisplayListSetPickId(std::int32_t id) { CurrentDisplayListDriver().SetPickId(id); }
void DisplayListDeletePickId(std::int32_t id) { CurrentDisplayListDriver().DeletePickId(id); }
void DisplayListSetPickBox(TPoint16 corner1, TPoint16 corner2) {
  CurrentDisplayListDriver().SetPickBox(corner1, corner2);
}
void DisplayListPick(std::int32_t& id) { CurrentDisplayListDriver().Pick(id); }
void DisplayListReplay(std::int16_t viewport) { CurrentDisplayListDriver().Replay(viewport); }
void DisplayListPolyline(std::int16_t count, const std::int16_t* points) {
  CurrentDisplayListDriver().Polyline(count, points);
}
void DisplayListPolygon(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points) {
  CurrentDisplayListDriver().Polygon(ringCount, ringSizes, points);
}
void DisplayListSetInterrupt(std::int16_t value) { CurrentDisplayListDriver().SetInterrupt(value); }
void DisplayListSetColour(std::int16_t colour) { CurrentDisplayListDriver().SetColour(colour); }
void DisplayListMarker(std::int16_t x, std::int16_t y, std::int16_t kind) {
  CurrentDisplayListDriver().DrawMarker(x, y, kind);
}
void DisplayListStartLayer(std::int32_t layer) { CurrentDisplayListDriver().StartLayer(layer); }
void DisplayListStopLayer() { CurrentDisplayListDriver().StopLayer(); }
void DisplayListHideLayer(std::int32_t layer, std::int32_t& done) { CurrentDisplayListDriver().HideLayer(layer, done); }
void DisplayListShowLayer(std::int32_t layer, std::int32_t& done) { CurrentDisplayListDriver().ShowLayer(layer, done); }
bool DisplayListCanFillPolygon() { return CurrentDisplayListDriver().CanFillPolygon(); }

}  // namespace kv
