#pragma once
// A drawing window without a screen: registered with the device-information library under a
// window id of its own, it keeps the last image the graphics driver showed it and the rectangles
// it was asked to repaint. The engine harness draws into one, and tests read its pixels.
#include <cstdint>
#include <vector>

#include "platform/desktop/window_ids.h"

namespace kv {

class THeadlessWindow {
 public:
  THeadlessWindow(std::int32_t width, std::int32_t height);
  ~THeadlessWindow();
  THeadlessWindow(const THeadlessWindow&) = delete;
  THeadlessWindow& operator=(const THeadlessWindow&) = delete;

  platform::TWindowId Id() const { return id_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  void Resize(std::int32_t width, std::int32_t height);

  // The last image shown (rows from the top; empty before the first) and its palette.
  std::vector<std::uint8_t> shown;
  std::int32_t shownWidth = 0;
  std::int32_t shownHeight = 0;
  std::vector<std::uint8_t> palette;  // 256 red, green, blue triples
  int showCount = 0;
  int repaintCount = 0;
  // The corners of the last rectangle asked to be repainted, as the driver gave them.
  std::int32_t repaintX1 = 0, repaintY1 = 0, repaintX2 = -1, repaintY2 = -1;
  // The pixel at (x, y), y counted upward from the bottom, of the last image shown; -1 outside it.
  int ShownPixel(std::int32_t x, std::int32_t y) const;

 private:
  platform::TWindowId id_;
  std::int32_t width_;
  std::int32_t height_;
};

}  // namespace kv
