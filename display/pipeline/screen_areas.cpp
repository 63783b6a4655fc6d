#include "display/pipeline/screen_areas.h"

#include <cmath>

#include "display/devices/gdt_device.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/view_window.h"
#include "foundation/core/system_variables.h"

namespace kv {

namespace {

constexpr std::int16_t kDisplayListOn = 2;

bool DisplayListOn() { return Sys().displayListMode == kDisplayListOn; }

// Area 1 from the drawing window's active rectangle.
void TrackDrawingWindow() {
  std::int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  DeviceGetActiveRect(x1, y1, x2, y2);
  Sys().screenAreas[kAreaDrawingWindow] = TRect16{x1, y1, x2, y2};
}

// The side panel takes the right quarter of area 2; area 2 keeps the rest less one pixel.
void SplitOffSidePanel() {
  TSystemVariables& s = Sys();
  TRect16& beside = s.screenAreas[kAreaBesidePanel];
  TRect16& panel = s.screenAreas[kAreaSidePanel];
  const int width = beside.right - beside.left + 1;
  panel = beside;
  panel.left = static_cast<std::int16_t>(beside.right - width / 4 + 1);
  beside.right = static_cast<std::int16_t>(panel.left - 2);
  s.drawingWidthBesidePanel = static_cast<std::int16_t>(panel.left - beside.left);
}

}  // namespace

void SelectScreenArea(std::int16_t n) {
  TSystemVariables& s = Sys();
  if (s.trackDrawingWindow) TrackDrawingWindow();
  if (!s.graphicsOpen || n < kAreaDevice || n > kAreaLastPane) return;
  s.activeArea = n;
  NoteScreenMapping();
  s.screenAreas[kAreaBesidePanel] = s.screenAreas[kAreaDrawingWindow];
  if (s.sidePanelShown || n == kAreaBesidePanel || n == kAreaSidePanel) SplitOffSidePanel();
  const TRect16 v = s.screenAreas[n];
  s.viewport = v;
  if (DisplayListOn()) {
    DisplayListSetViewport(CurrentViewportId(), {v.left, v.top}, {v.right, v.bottom}, {v.left, v.top},
                           {v.right, v.bottom}, CurrentDisplayListId());
  } else if (TGdtDevice* device = CurrentGraphicsDevice()) {
    device->CreateClipRect(v.left, v.top, v.right, v.bottom);
  }
  if (n == kAreaDevice) return;
  s.viewportWidth = static_cast<std::int16_t>(v.right - v.left);
  s.viewportHeight = static_cast<std::int16_t>(std::trunc((v.bottom - v.top) / PixelAspect()));
  SetDeviceWindow(v.left, v.top, v.right, v.bottom);
  // The list now shows device pixels as they are, so what a command draws at once must be mapped by
  // the view, not by the recording window the last repaint left in place: that one is larger by the
  // recording margin, and everything drawn would land shrunk towards the window's centre.
  if (DisplayListOn() && n == kAreaDrawingWindow) UseViewWorldWindow();
}

void ClearActiveScreenArea() {
  const TSystemVariables& s = Sys();
  if (!s.graphicsOpen || s.activeArea >= kAreaFirstPane) return;
  const TRect16& a = s.screenAreas[s.activeArea];
  DeviceFillRect(a.left, a.top, a.right, a.bottom, s.activeArea == kAreaDevice ? 0 : GetBackgroundColour());
}

void SetupScreenLayout(bool keepMapping) {
  TSystemVariables& s = Sys();
  const TDeviceMapping before = DeviceMapping();
  const double aspect = PixelAspect();
  TRect16 drawing = s.screenAreas[kAreaDrawingWindow];
  drawing.bottom = static_cast<std::int16_t>(std::trunc(drawing.bottom / aspect));
  s.drawingRect = drawing;
  SetWorldWindow(0, 0, drawing.right, drawing.bottom);
  SetDeviceWindow(0, 0, drawing.right, drawing.bottom);
  if (DisplayListOn()) {
    const TRect16& device = s.screenAreas[kAreaDevice];
    DisplayListSetViewport(CurrentViewportId(), {0, 0},
                           {drawing.right, static_cast<std::int16_t>(std::lround(drawing.bottom * aspect))},
                           {device.left, device.top}, {device.right, device.bottom}, CurrentDisplayListId());
  }
  if (keepMapping) return;
  DeviceMapping() = before;
  ComputeDeviceMapping();
}

}  // namespace kv
