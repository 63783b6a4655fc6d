#pragma once
// The display list as the rest of the system sees it: the interface of a display-list device (the
// driver module bound by TDplDLL, or TDPLDum, which does nothing), the current device, the ids the
// drawing keeps, and the forwarding procedures, one per operation over the current device.
//
// The display list keeps the drawn primitives by layer and pick id, in the coordinates the system
// records in, so that a view can be replayed, a layer switched without a full redraw and the
// entities under a pick box found. Drawing code records into it only while the display-list mode
// (TSystemVariables::displayListMode) is 2; 1 means opened without storage, 0 none.
//
// Ids are 16-bit; the driver gets each in a 32-bit integer it may overwrite and the low 16 bits come
// back. A pick id is an entity's record address (its block number in the low half, -1 none); a
// layer id is formed from the layer's record address (DisplayListLayerId).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "database/store/entity_address.h"
#include "foundation/text/short_string.h"

namespace kv {

struct TPoint16 {
  std::int16_t x = 0, y = 0;
};

// The seven outputs of Status: the second is the storage the driver has, 0 none; the first two are
// the memory figures of the info panel, in kilobytes.
using TDisplayListStatus = std::array<std::int32_t, 7>;

class IDisplayListDevice {
 public:
  using TNotifyEvent = std::function<void(IDisplayListDevice& sender)>;

  virtual ~IDisplayListDevice() = default;

  // The swap folder, the graphics device's number, the graphics driver's name (DEVICE1) and the
  // two sizes DEVICE2EMS and DEVICE2HD.
  virtual void Open(const TShortString& swapFolder, std::int32_t graphicsDevice, std::string_view device1Name,
                    std::int16_t ems, std::int16_t hd) = 0;
  virtual void Close() = 0;
  // id: in the layer limit of a drawing (1000), out the new list.
  virtual void CreateDisplayList(std::int16_t& id) = 0;
  // id: in the viewport kept so far, out the viewport to use.
  virtual void CreateViewport(std::int16_t& id) = 0;
  // The list to record into and replay; the driver may change the id.
  virtual void Select(std::int16_t& id) = 0;
  virtual void Clear(std::int16_t& id) = 0;
  // The window (recorded coordinates) that the viewport (device pixels) shows, and its list.
  virtual void SetViewport(std::int16_t viewport, TPoint16 window1, TPoint16 window2, TPoint16 viewport1,
                           TPoint16 viewport2, std::int16_t displayList) = 0;
  virtual void ActivateViewport(std::int16_t viewport) = 0;
  // Recording: Start, SetPickId (the entity; -1 closes), the primitives, Stop. DeletePickId drops
  // what was recorded under an id.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Outputs the device does not give are left as they were.
  virtual void Status(TDisplayListStatus& outputs) = 0;
  virtual void SetPickId(std::int32_t id) = 0;
  virtual void DeletePickId(std::int32_t id) = 0;
  // Then Pick answers one pick id per call until one whose block number is negative.
  virtual void SetPickBox(TPoint16 corner1, TPoint16 corner2) = 0;
  virtual void Pick(std::int32_t& id) = 0;
  virtual void Replay(std::int16_t viewport) = 0;
  // count points as (x, y) pairs.
  virtual void Polyline(std::int16_t count, const std::int16_t* points) = 0;
  // As the graphics device's Polygon: ringCount rings of ringSizes[i] (x, y) pairs.
  virtual void Polygon(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points) = 0;
  virtual void SetInterrupt(std::int16_t value) = 0;
  virtual void SetColour(std::int16_t colour) = 0;
  virtual void DrawMarker(std::int16_t x, std::int16_t y, std::int16_t kind) = 0;
  virtual void StartLayer(std::int32_t layer) = 0;
  virtual void StopLayer() = 0;
  // done 1: the device hid (drew in the current colour) or showed the layer itself; 0: the caller
  // must redraw it. Start done at 0.
  virtual void HideLayer(std::int32_t layer, std::int32_t& done) = 0;
  virtual void ShowLayer(std::int32_t layer, std::int32_t& done) = 0;
  virtual bool CanFillPolygon() const = 0;

  // The driver's entries behind these are bound but never called, so they do nothing whatever the
  // device.
  void QueryCapabilities(std::int16_t, std::int32_t) {}
  void FreezeViewport(std::int16_t) {}
  void ClearViewport(std::int16_t, std::int16_t) {}
  void SetMarker(std::int16_t, std::int16_t, std::int32_t) {}
  void Burst(std::int16_t, std::int32_t) {}
  void Text(const std::array<std::int32_t, 15>&) {}
  void AbsPut(const std::array<std::int32_t, 5>&) {}
  void AbsGet(const std::array<std::int32_t, 5>&) {}
  void AbsRun(const std::array<std::int32_t, 4>&) {}

  // The break request the OnBrkprss handler leaves for the driver's break callback: 1 End, -1 Del
  // or a cursor key, 0 none.
  std::int16_t GetOnBreak() const { return onBreak_; }
  void SetOnBreak(std::int16_t value) { onBreak_ = value; }
  const TNotifyEvent& GetOnBrkprss() const;
  void SetOnBrkprss(TNotifyEvent event);
  // Calls OnBrkprss in place; false when none is assigned. A handler that replaces itself (or is
  // replaced by what it calls) runs on to its end: the one replaced is kept until no call is left.
  bool FireOnBrkprss();

 private:
  std::int16_t onBreak_ = 0;
  // Where it stays while it runs: a replay asks at every entity, and a copy at each call cost
  // more than the handler.
  std::unique_ptr<TNotifyEvent> onBrkprss_;
  std::vector<std::unique_ptr<TNotifyEvent>> replaced_;
  int firing_ = 0;
};

// The device used while no driver is loaded: every operation does nothing, outputs stay as the
// caller set them, layers are never hidden or shown by it (done 0) and it fills no polygons. Test
// doubles derive from it and note what they are asked.
class TDPLDum : public IDisplayListDevice {
 public:
  void Open(const TShortString&, std::int32_t, std::string_view, std::int16_t, std::int16_t) override {}
  void Close() override {}
  void CreateDisplayList(std::int16_t&) override {}
  void CreateViewport(std::int16_t&) override {}
  void Select(std::int16_t&) override {}
  void Clear(std::int16_t&) override {}
  void SetViewport(std::int16_t, TPoint16, TPoint16, TPoint16, TPoint16, std::int16_t) override {}
  void ActivateViewport(std::int16_t) override {}
  void Start() override {}
  void Stop() override {}
  void Status(TDisplayListStatus&) override {}
  void SetPickId(std::int32_t) override {}
  void DeletePickId(std::int32_t) override {}
  void SetPickBox(TPoint16, TPoint16) override {}
  void Pick(std::int32_t&) override {}
  void Replay(std::int16_t) override {}
  void Polyline(std::int16_t, const std::int16_t*) override {}
  void Polygon(std::int32_t, const std::int32_t*, const std::int32_t*) override {}
  void SetInterrupt(std::int16_t) override {}
  void SetColour(std::int16_t) override {}
  void DrawMarker(std::int16_t, std::int16_t, std::int16_t) override {}
  void StartLayer(std::int32_t) override {}
  void StopLayer() override {}
  void HideLayer(std::int32_t, std::int32_t& done) override { done = 0; }
  void ShowLayer(std::int32_t, std::int32_t& done) override { done = 0; }
  bool CanFillPolygon() const override { return false; }
};

IDisplayListDevice& CurrentDisplayListDriver();
// nullptr: TDPLDum again.
void SetCurrentDisplayListDriver(IDisplayListDevice* driver);
// The drawing's display-list id and viewport id, set when the display list is opened.
std::int16_t& CurrentDisplayListId();
std::int16_t& CurrentViewportId();

// (block as a signed number) × 32767 + (offset as a signed number): block 2, offset 64 is 65598.
std::int32_t DisplayListLayerId(TEntityAddress layer);
// The address in one 32-bit value, block in the low half, as the driver keeps and answers it.
std::int32_t DisplayListPickId(TEntityAddress entity);
TEntityAddress PickIdAddress(std::int32_t pickId);

// What the driver calls while it works (SETLEV1 hands it over): fires the current device's
// OnBrkprss and answers 1 when that is assigned and OnBreak was not 0 before it fired. So a break
// the handler sees is acted on at the call after.
extern "C" std::int32_t DisplayListBreakCallback();

// The forwarding procedures: each calls its operation on the current display-list device.
void DisplayListOpen(const TShortString& swapFolder, std::int32_t graphicsDevice, std::string_view device1Name,
                     std::int16_t ems, std::int16_t hd);
void DisplayListClose();
void DisplayListCreate(std::int16_t& id);
void DisplayListCreateViewport(std::int16_t& id);
void DisplayListSelect(std::int16_t& id);
void DisplayListClear(std::int16_t& id);
// Each second corner is made greater than the first, coordinate by coordinate (equal or reversed:
// first and first + 1), so the driver never gets an empty or mirrored rectangle.
void DisplayListSetViewport(std::int16_t viewport, TPoint16 window1, TPoint16 window2, TPoint16 viewport1,
                            TPoint16 viewport2, std::int16_t displayList);
void DisplayListActivateViewport(std::int16_t viewport);
void DisplayListStart();
void DisplayListStop();
void DisplayListStatus(TDisplayListStatus& outputs);
void DisplayListSetPickId(std::int32_t id);
void DisplayListDeletePickId(std::int32_t id);
void DisplayListSetPickBox(TPoint16 corner1, TPoint16 corner2);
void DisplayListPick(std::int32_t& id);
void DisplayListReplay(std::int16_t viewport);
void DisplayListPolyline(std::int16_t count, const std::int16_t* points);
void DisplayListPolygon(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points);
void DisplayListSetInterrupt(std::int16_t value);
void DisplayListSetColour(std::int16_t colour);
void DisplayListMarker(std::int16_t x, std::int16_t y, std::int16_t kind);
void DisplayListStartLayer(std::int32_t layer);
void DisplayListStopLayer();
void DisplayListHideLayer(std::int32_t layer, std::int32_t& done);
void DisplayListShowLayer(std::int32_t layer, std::int32_t& done);
bool DisplayListCanFillPolygon();

}  // namespace kv
