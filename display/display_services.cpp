#include "display/display_services.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "database/ports/display.h"
#include "database/ports/symbols.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/display.h"

namespace kv {

namespace {

class TDevicePixels final : public TDisplayPort {
 public:
  void DevicePutBits(int x1, int y, int x2, const std::uint8_t* buffer, int count) override {
    if (!buffer || count <= 0) return;
    // The device takes the row without changing it; the procedure's signature is the driver's.
    std::span<std::uint8_t> row(const_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(count));
    kv::DevicePutBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x2),
                      static_cast<std::int16_t>(y), row);
  }
  void DeviceGetBits(int x1, int y, int x2, std::uint8_t* buffer, int count) override {
    if (!buffer || count <= 0) return;
    kv::DeviceGetBits(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x2),
                      static_cast<std::int16_t>(y), std::span<std::uint8_t>(buffer, static_cast<std::size_t>(count)));
  }
};

class TDrawingWindow final : public TDrawingWindowPort {
 public:
  void DrawingWindowSize(int& width, int& height) override {
    const TRect16& area = Sys().screenAreas[kAreaDrawingWindow];
    width = area.right - area.left + 1;
    height = area.bottom - area.top + 1;
  }
  void UpdateViewWindow() override { kv::UpdateViewWindow(); }
};

// The symbol library's own operation keeps what stands for it until that library is built.
class TSymbolServices final : public TSymbolServicesPort {
 public:
  TShortString RelativeSymbolPath(std::string_view path) override {
    return DefaultPort<TSymbolServicesPort>().RelativeSymbolPath(path);
  }
  void SelectScreenArea(int area) override { kv::SelectScreenArea(static_cast<std::int16_t>(area)); }
};

// Whether a line type sets the factor is the line-type commands' setting, not built yet.
class TStyleInfo final : public TStyleInfoPort {
 public:
  void GetColourNameText(std::int16_t colour, bool trim, TShortString& text) override {
    kv::GetColourNameText(colour, trim, text);
  }
  bool FactorFollowsType() override { return DefaultPort<TStyleInfoPort>().FactorFollowsType(); }
};

}  // namespace

void InstallDisplayServices() {
  static TDevicePixels pixels;
  static TDrawingWindow drawingWindow;
  static TSymbolServices symbolServices;
  static TStyleInfo styleInfo;
  InstallPort<TDisplayPort>(&pixels);
  InstallPort<TDrawingWindowPort>(&drawingWindow);
  InstallPort<TSymbolServicesPort>(&symbolServices);
  InstallPort<TStyleInfoPort>(&styleInfo);
}

}  // namespace kv
