#pragma once
// The engine harness with the display: its services installed and VEZUR32 open on a headless
// drawing window (640 x 480 unless asked otherwise) as the current graphics device, the device
// surface as area 0 and the window as area 1, area 1 active; with displayList, VUVEZU32 loaded and
// its list opened (display-list mode 2), else the null display list. Tests read what commands drew
// from the device (DeviceGetBits) or from the window after a Paint.
#include <cstdint>
#include <cstdlib>

#include "display/devices/display_list_driver.h"
#include "display/devices/dpl_dll.h"
#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/display_services.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/screen_areas.h"
#include "engine/testing/engine_harness.h"
#include "foundation/core/system_variables.h"

namespace kv::testing {

class TDisplayHarness : public TEngineHarness {
 public:
  explicit TDisplayHarness(std::int32_t width = 640, std::int32_t height = 480, int layerCount = 2,
                           bool displayList = false)
      : TEngineHarness(layerCount), window(width, height), device(window.Id()) {
    InstallDisplayServices();
    Sys().device1Name = "VEZUR32";
    if (!device.LoadGraphicsDriver(Sys().device1Name.View())) std::abort();
    SetCurrentGraphicsDevice(&device);
    std::int16_t openStatus = -1;
    DeviceInit(0, 0, 0, 0, 0, openStatus, nullptr, 0, 0);
    if (openStatus != 0) std::abort();
    Sys().graphicsOpen = 1;
    TRect16& page = Sys().screenAreas[kAreaDevice];
    DeviceQueryPageResolution(0, page.left, page.top, page.right, page.bottom);
    Sys().trackDrawingWindow = 1;
    if (displayList) {
      if (!LoadDisplayListDevice("VUVEZU32")) std::abort();
      AssignDisplayListBreakHandler();
      OpenDisplayList();
    }
    SelectScreenArea(kAreaDrawingWindow);
  }
  ~TDisplayHarness() {
    if (DisplayListDriverLoaded()) {
      DisplayListClose();
      ReleaseDisplayListDevice();
    }
    Sys().displayListMode = 0;
    SetCurrentGraphicsDevice(nullptr);
  }

  THeadlessWindow window;
  TGdtDevice device;
};

}  // namespace kv::testing
