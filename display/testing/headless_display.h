#pragma once
// The display's services installed and VEZUR32 open on a headless drawing window as the current
// graphics device, the device surface as area 0 and the window as area 1, area 1 active; with
// displayList, VUVEZU32 loaded and its list opened (display-list mode 2), else the null display
// list. The display harness of the tests and the benchmarks stand on it.
#include <cstdint>
#include <cstdlib>

#include "display/devices/display_list_driver.h"
#include "display/devices/dpl_dll.h"
#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/display_services.h"
#include "display/pipeline/graphics_startup.h"
#include "display/pipeline/screen_areas.h"
#include "foundation/core/system_variables.h"

namespace kv::testing {

class THeadlessDisplay {
 public:
  THeadlessDisplay(std::int32_t width, std::int32_t height, bool displayList)
      : window(width, height), device(window.Id()) {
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
  ~THeadlessDisplay() {
    if (DisplayListDriverLoaded()) {
      DisplayListClose();
      ReleaseDisplayListDevice();
    }
    Sys().displayListMode = 0;
    SetCurrentGraphicsDevice(nullptr);
  }
  THeadlessDisplay(const THeadlessDisplay&) = delete;
  THeadlessDisplay& operator=(const THeadlessDisplay&) = delete;

  THeadlessWindow window;
  TGdtDevice device;
};

}  // namespace kv::testing
