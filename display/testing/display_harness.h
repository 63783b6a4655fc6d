#pragma once
// The engine harness with the display (headless_display.h: 640 x 480 unless asked otherwise).
// Tests read what commands drew from the device (DeviceGetBits) or from the window after a Paint.
#include <cstdint>

#include "display/testing/headless_display.h"
#include "engine/testing/engine_harness.h"

namespace kv::testing {

class TDisplayHarness : public TEngineHarness {
 public:
  explicit TDisplayHarness(std::int32_t width = 640, std::int32_t height = 480, int layerCount = 2,
                           bool displayList = false)
      : TEngineHarness(layerCount), display(width, height, displayList) {}

  THeadlessDisplay display;
};

}  // namespace kv::testing
