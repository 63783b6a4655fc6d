#pragma once
// Stand-ins for the display's side of the screen-element layer: a fixed screen layout with a
// simple pointer-to-world scale, and a cursor that counts how often it is shown and hidden.
#include <cstdint>

#include "engine/ports/display.h"
#include "foundation/testing/port_fake.h"

namespace kv::testing {

// The whole screen 640 x 480; the drawing window is all but a 40-pixel strip on the right, and
// inside it the drawing area reaches x 500, the side area the rest.
class FakeLayout final : public testing::TPortFake<TScreenLayoutPort> {
 public:
  TIntRect ScreenAreaRect(int area) override {
    switch (area) {
      case 0: return {0, 0, 640, 480};
      case 1: return {0, 0, 600, 480};
      case 2: return {0, 0, 500, 480};
      case 3: return {500, 0, 100, 480};
      default: return {0, 0, 0, 0};
    }
  }
  bool PixelZoomArea(TIntRect&) override { return false; }
  void PointerToWorld(int x, int y, float world[3]) override {
    world[0] = static_cast<float>(x) / 10;
    world[1] = static_cast<float>(y) / 10;
    world[2] = 0;
  }
  std::int16_t SelectScreenArea(std::int16_t) override { return 0; }
  void RefreshScreen(std::uint16_t) override {}
};

class FakeCursor final : public testing::TPortFake<TScreenCursorPort> {
 public:
  void ShowCursor() override { ++shown; }
  void HideCursor() override { ++hidden; }
  void MoveCursor(int, int) override {}
  std::int16_t CursorShapeAt(int, int) override { return 0; }
  void SetCursorShape(std::int16_t, bool) override {}
  void SetRectangleEcho(int, int) override {}
  int shown = 0;
  int hidden = 0;
};

}  // namespace kv::testing
