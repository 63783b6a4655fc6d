/*
 * Connects a THeadlessWindow to the device library through two callbacks, which cast their data
 * pointer back to the window registered as this and overwrite its public fields. Registration
 * lasts from constructor to destructor, and ShownPixel reads the copy the last ShowImage left.
 */
#include "display/devices/headless_window.h"

#include "drivers/kvdevice32/kvdevice32.h"

namespace kv {

namespace {

void ShowImage(void* data, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
               const std::uint8_t* palette) {
  auto* window = static_cast<THeadlessWindow*>(data);
  // A negative side counts as zero before the cast, since -1 as size_t would become a huge count.
  const std::size_t count = static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);
  window->shown.assign(pixels, pixels + count);
  window->shownWidth = width;
  window->shownHeight = height;
  window->palette.assign(palette, palette + 256 * 3);
  ++window->showCount;
}

void RepaintRect(void* data, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  auto* window = static_cast<THeadlessWindow*>(data);
  ++window->repaintCount;
  window->repaintX1 = x1;
  window->repaintY1 = y1;
  window->repaintX2 = x2;
  window->repaintY2 = y2;
}

}  // namespace

THeadlessWindow::THeadlessWindow(std::int32_t width, std::int32_t height)
    : id_(platform::NewWindowId()), width_(width), height_(height) {
  KVD_RegisterWindow(id_, width, height, &ShowImage, &RepaintRect, this);
}

THeadlessWindow::~THeadlessWindow() { KVD_UnregisterWindow(id_); }

void THeadlessWindow::Resize(std::int32_t width, std::int32_t height) {
  width_ = width;
  height_ = height;
  KVD_ResizeWindow(id_, width, height);
}

int THeadlessWindow::ShownPixel(std::int32_t x, std::int32_t y) const {
  // Bounds are the last image's, since Resize changes width_ and height_ without touching the
  // stored pixels.
  if (x < 0 || y < 0 || x >= shownWidth || y >= shownHeight) return -1;
  // Rows run from the top, so with shownHeight 48, y = 0 reads row 47.
  return shown[static_cast<std::size_t>(shownHeight - 1 - y) * static_cast<std::size_t>(shownWidth) +
               static_cast<std::size_t>(x)];
}

}  // namespace kv
