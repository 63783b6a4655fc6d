// One process-wide table of windows and devices; only the main thread opens and draws devices.
#include "drivers/kvdevice32/kvdevice32.h"

#include <algorithm>
#include <atomic>
#include <map>

// Keeps windows by platform id and devices by number, and routes a driver's call from device to
// window to callback. A device stores its window's id, not a pointer, so windows can be
// registered, replaced or removed while devices stay open. Calls that find no device or window do
// nothing or answer with defaults.
#define KVD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using std::int32_t;

struct TWindow {
  int32_t width = 0, height = 0;
  TKvdShowImage* show = nullptr;
  TKvdRepaintRect* repaint = nullptr;
  void* data = nullptr;
};

struct TDeviceInfo {
  std::intptr_t window = 0;
  int32_t flag = 0;
  // Both corners are inclusive, so x2 = -1 with x1 = 0 is a width of zero.
  int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // the active rectangle
};

struct TTables {
  std::map<std::intptr_t, TWindow> windows;
  std::map<int32_t, TDeviceInfo> devices;
  int32_t lastNumber = 0;
};

TTables& Tables() {
  static TTables tables;
  return tables;
}

// Null if the device is unknown or its window is not registered. The pointer leads into the map
// and holds until that window is unregistered.
const TWindow* WindowOf(int32_t device) {
  TTables& t = Tables();
  const auto d = t.devices.find(device);
  if (d == t.devices.end()) return nullptr;
  const auto w = t.windows.find(d->second.window);
  return w == t.windows.end() ? nullptr : &w->second;
}

}  // namespace

// Opening a window's device again (after a device change) gives its number back, so that
// re-opening leaks nothing and the window keeps the number its binding selects it by.
KVD_EXPORT int32_t GDT_setGDTInfo(std::intptr_t window, int32_t flag) {
  TTables& t = Tables();
  for (auto& [number, info] : t.devices) {
    if (info.window == window) {
      // Only the flag changes; the active rectangle stays as it was until GDT_setGDTActRect.
      info.flag = flag;
      return number;
    }
  }
  // Numbering starts at 1 and a released number is not handed out again.
  const int32_t number = ++t.lastNumber;
  t.devices[number] = TDeviceInfo{window, flag};
  return number;
}

// Copies the window's size at this moment: 800 by 600 gives (0, 0, 799, 599). KVD_ResizeWindow
// leaves the copy alone, so this must be called again after a resize.
KVD_EXPORT void GDT_setGDTActRect(int32_t device) {
  TTables& t = Tables();
  const auto d = t.devices.find(device);
  if (d == t.devices.end()) return;
  const TWindow* w = WindowOf(device);
  d->second.x1 = 0;
  d->second.y1 = 0;
  d->second.x2 = w ? w->width - 1 : -1;
  d->second.y2 = w ? w->height - 1 : -1;
}

KVD_EXPORT void GDT_getActRect(int32_t device, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  // The defaults are the answer for an unknown device; any of the four pointers may be null.
  TDeviceInfo info;
  const auto d = Tables().devices.find(device);
  if (d != Tables().devices.end()) info = d->second;
  if (x1) *x1 = info.x1;
  if (y1) *y1 = info.y1;
  if (x2) *x2 = info.x2;
  if (y2) *y2 = info.y2;
}

KVD_EXPORT void GDT_ReleaseGDTInfo(int32_t device) { Tables().devices.erase(device); }

namespace {
// Atomic, so unlike the tables it can be read from any thread.
std::atomic<int32_t> toolkitFontConfig{0};
}  // namespace

KVD_EXPORT void KVD_SetToolkitFontConfig(int32_t kept) { toolkitFontConfig.store(kept != 0 ? 1 : 0); }

KVD_EXPORT int32_t KVD_ToolkitFontConfig() { return toolkitFontConfig.load(); }

KVD_EXPORT void KVD_RegisterWindow(std::intptr_t window, int32_t width, int32_t height, TKvdShowImage* show,
                                   TKvdRepaintRect* repaint, void* data) {
  // Replaces the whole entry; negative sizes become 0, which yields an empty active rectangle.
  Tables().windows[window] = TWindow{std::max(width, 0), std::max(height, 0), show, repaint, data};
}

KVD_EXPORT void KVD_ResizeWindow(std::intptr_t window, int32_t width, int32_t height) {
  const auto w = Tables().windows.find(window);
  if (w == Tables().windows.end()) return;
  w->second.width = std::max(width, 0);
  w->second.height = std::max(height, 0);
}

KVD_EXPORT void KVD_UnregisterWindow(std::intptr_t window) { Tables().windows.erase(window); }

KVD_EXPORT void KVD_ShowImage(int32_t device, const std::uint8_t* pixels, int32_t width, int32_t height,
                              const std::uint8_t* palette) {
  const TWindow* w = WindowOf(device);
  if (w && w->show) w->show(w->data, pixels, width, height, palette);
}

KVD_EXPORT void KVD_RepaintRect(int32_t device, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const TWindow* w = WindowOf(device);
  if (w && w->repaint) w->repaint(w->data, x1, y1, x2, y2);
}
