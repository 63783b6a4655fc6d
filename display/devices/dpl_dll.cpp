/*
 * Implements the display-list device over a driver library's function table. Loading makes a new
 * table, and the operations pass through to it only while it is loaded and complete; otherwise
 * they do nothing, apart from the layer switches, which report 0. The functions at the end manage
 * the one device the context owns, keeping the current-device pointer in step with its lifetime.
 */
#include "display/devices/dpl_dll.h"

#include <algorithm>
#include <array>
#include <string>

#include "foundation/core/context.h"

namespace kv {

namespace {

struct TDplDevices {
  // Owns the device; the current-driver pointer merely refers to it. It is filled only after a
  // successful load, so non-null means a usable driver.
  std::unique_ptr<TDplDLL> device;
};

TDplDevices& DplDevices() { return Ctx().State<TDplDevices>(); }

// The driver may overwrite the id in its 32 bits; the system keeps the low 16.
template <class F>
void PassDplId(std::int16_t& id, F&& call) {
  // The driver writes 32 bits, so it needs a full-width variable and not the caller's 16-bit one.
  // An answer of 65537 comes back as 1, and 65535 as -1.
  std::int32_t wide = id;
  call(&wide);
  id = static_cast<std::int16_t>(static_cast<std::uint16_t>(wide & 0xFFFF));
}

}  // namespace

// A table exists from the start, so Ready can look into it before any driver is loaded.
TDplDLL::TDplDLL() : table_(std::make_unique<TDPLDLLCase>("")) {}

bool TDplDLL::LoadDisplayListDriver(std::string_view name) {
  table_ = std::make_unique<TDPLDLLCase>(name);
  // A library that loads but lacks completeness counts as a failure, and Ready then keeps its
  // entries from being called.
  return table_->Load() && table_->complete;
}

bool TDplDLL::Ready() const { return table_->Loaded() && table_->complete; }

void TDplDLL::Open(const TShortString& swapFolder, std::int32_t graphicsDevice, std::string_view device1Name,
                   std::int16_t ems, std::int16_t hd) {
  if (!Ready()) return;
  // The folder goes over as a length byte followed by the characters: a six-character path puts 6
  // in byte 0 and the text in bytes 1 to 6.
  std::array<std::uint8_t, 1 + kShortStringMax> folder{};
  folder[0] = swapFolder.len;
  std::copy_n(swapFolder.ch, swapFolder.len, folder.begin() + 1);
  table_->OPEN(folder.data(), ems, hd);
  // A string_view need not end in a zero, which c_str supplies. The callback takes no argument and
  // finds its device through the current one, so this device must be current for its handler to
  // fire.
  const std::string name(device1Name);
  table_->SETLEV1(name.c_str(), &DisplayListBreakCallback, graphicsDevice);
}

void TDplDLL::Close() {
  if (Ready()) table_->CLOSE();
}
void TDplDLL::CreateDisplayList(std::int16_t& id) {
  if (Ready()) PassDplId(id, table_->CREATE_DL);
}
void TDplDLL::CreateViewport(std::int16_t& id) {
  if (Ready()) PassDplId(id, table_->CREATE_WINVWP);
}
void TDplDLL::Select(std::int16_t& id) {
  if (Ready()) PassDplId(id, table_->SELECT);
}
void TDplDLL::Clear(std::int16_t& id) {
  if (Ready()) PassDplId(id, table_->CLEAR);
}

void TDplDLL::SetViewport(std::int16_t viewport, TPoint16 window1, TPoint16 window2, TPoint16 viewport1,
                          TPoint16 viewport2, std::int16_t displayList) {
  if (!Ready()) return;
  table_->SET_WINVWP(viewport, window1.x, window1.y, window2.x, window2.y, viewport1.x, viewport1.y, viewport2.x,
                     viewport2.y, displayList);
}

void TDplDLL::ActivateViewport(std::int16_t viewport) {
  if (Ready()) table_->WINVWP_ACTIVE(viewport);
}
void TDplDLL::Start() {
  if (Ready()) table_->START();
}
void TDplDLL::Stop() {
  if (Ready()) table_->STOP();
}

void TDplDLL::Status(TDisplayListStatus& outputs) {
  if (!Ready()) return;
  table_->STATUS(&outputs[0], &outputs[1], &outputs[2], &outputs[3], &outputs[4], &outputs[5], &outputs[6]);
}

void TDplDLL::SetPickId(std::int32_t id) {
  if (Ready()) table_->SET_PICKID(id);
}
void TDplDLL::DeletePickId(std::int32_t id) {
  if (Ready()) table_->DEL_PICKID(id);
}
void TDplDLL::SetPickBox(TPoint16 corner1, TPoint16 corner2) {
  if (Ready()) table_->SET_PICKBOX(corner1.x, corner1.y, corner2.x, corner2.y);
}
void TDplDLL::Pick(std::int32_t& id) {
  // Passed at full width, unlike the list ids, because the upper half carries the entity's offset.
  // Without a driver the caller's value stays as it was.
  if (Ready()) table_->PICK(&id);
}
void TDplDLL::Replay(std::int16_t viewport) {
  if (Ready()) table_->WINVWP_REPLAY(viewport);
}
void TDplDLL::Polyline(std::int16_t count, const std::int16_t* points) {
  if (Ready()) table_->POLYLINE(count, points);
}
void TDplDLL::Polygon(std::int32_t ringCount, const std::int32_t* ringSizes, const std::int32_t* points) {
  if (Ready()) table_->POLYGON(ringCount, ringSizes, points);
}
void TDplDLL::SetInterrupt(std::int16_t value) {
  if (Ready()) table_->SET_INTR(value);
}
void TDplDLL::SetColour(std::int16_t colour) {
  if (Ready()) table_->SET_COLOR(colour);
}
void TDplDLL::DrawMarker(std::int16_t x, std::int16_t y, std::int16_t kind) {
  if (Ready()) table_->DRAW_MARKER(x, y, kind);
}
void TDplDLL::StartLayer(std::int32_t layer) {
  if (Ready()) table_->START_LAYER(layer);
}
void TDplDLL::StopLayer() {
  if (Ready()) table_->STOP_LAYER();
}

void TDplDLL::HideLayer(std::int32_t layer, std::int32_t& done) {
  if (Ready()) {
    table_->HIDE_LAYER(layer, &done);
  } else {
    // Tells the caller to redraw the layer itself, whatever value it passed in.
    done = 0;
  }
}
void TDplDLL::ShowLayer(std::int32_t layer, std::int32_t& done) {
  if (Ready()) {
    table_->SHOW_LAYER(layer, &done);
  } else {
    done = 0;
  }
}

bool TDplDLL::CanFillPolygon() const { return Ready() && table_->canPolygon; }

// ---- start and end of the program --------------------------------------------------------------

bool LoadDisplayListDevice(std::string_view device2Name) {
  // The old device goes first, even for an empty name, so that call simply unloads and leaves the
  // dummy current.
  ReleaseDisplayListDevice();
  if (device2Name.empty()) return false;
  auto device = std::make_unique<TDplDLL>();
  SetCurrentDisplayListDriver(device.get());
  if (!device->LoadDisplayListDriver(device2Name)) {
    // Must come before the return, where the local device is destroyed and the pointer would be
    // left dangling.
    SetCurrentDisplayListDriver(nullptr);
    return false;
  }
  // Only ownership moves; the object keeps its address, so the pointer installed above stays
  // valid.
  DplDevices().device = std::move(device);
  return true;
}

bool DisplayListDriverLoaded() { return DplDevices().device != nullptr; }

void ReleaseDisplayListDevice() {
  TDplDevices& s = DplDevices();
  // Resets the current driver only if it is the device about to be destroyed; one installed by
  // somebody else stays. A second release finds nothing and is harmless.
  if (s.device && &CurrentDisplayListDriver() == s.device.get()) SetCurrentDisplayListDriver(nullptr);
  s.device.reset();
}

}  // namespace kv
