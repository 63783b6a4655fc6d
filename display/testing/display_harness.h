#pragma once
// The engine harness with the display (headless_display.h: 640 x 480 unless asked otherwise) and
// its view modes.
// Tests read what commands drew from the device (DeviceGetBits) or from the window after a Paint.
// Points are clicked where the display's view shows them, the view centred on a point first when
// it lies outside the drawing window; at another scale than one pixel per unit they come back to
// the nearest pixel.
#include <cmath>
#include <cstdint>

#include "database/drawing/zoom_table.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/screen_areas.h"
#include "display/testing/headless_display.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"

namespace kv::testing {

class TDisplayHarness : public TEngineHarness {
 public:
  explicit TDisplayHarness(std::int32_t width = 640, std::int32_t height = 480, int layerCount = 2,
                           bool displayList = false)
      : TEngineHarness(layerCount), display(width, height, displayList) {
    SetClientHeight(height);
  }

  THeadlessDisplay display;

 protected:
  void PointPixel(float x, float y, int& px, int& py) override {
    const TRect16& area = Sys().screenAreas[kAreaDrawingWindow];
    // The inverse of the display's pointer mapping, with its pixel aspect.
    const auto pixel = [&] {
      const TZoomTable& view = ZoomTable();
      const double zoom = view.CurrentFactor();
      px = area.left + static_cast<int>(std::lround((double{x} - view.OriginX()) * zoom));
      py = area.top + static_cast<int>(std::lround((double{y} - view.OriginY()) * zoom * PixelAspect()));
      return px >= area.left && px <= area.right && py >= area.top && py <= area.bottom;
    };
    if (!pixel()) {
      CentreViewAt(x, y);
      pixel();
    }
  }
};

}  // namespace kv::testing
