/*
 * Brings the graphics screen into a usable state and repaints parts of it on request. The steps
 * meet in the system variables: InitGraphicsScreen fills the device area, character cell, palette
 * and pen colours, and InitScreens goes on from there to the drawing window, the pane layout and
 * the key-menu sizes. Driver, display list and output modules are opened by separate calls.
 * RefreshScreen turns a set of bits into calls on the redraw code and the ports, and may end by
 * leaving a number in screenRequest.
 */
#include "display/pipeline/graphics_startup.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "display/devices/display_list_driver.h"
#include "display/devices/gdt_device.h"
#include "display/pipeline/palette.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/screen_areas.h"
#include "display/pipeline/view_window.h"
#include "display/ports/render.h"
#include "display/ports/shell.h"
#include "display/ports/symbols.h"
#include "display/ports/views.h"
#include "display/views/pixel_zoom.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/key_menu.h"

namespace kv {

namespace {

constexpr int kPalettePathSlot = 22;
constexpr int kSwapPathSlot = 11;
constexpr int kViewSerialAt = 320;  // view state byte
constexpr std::int16_t kShadingStart = 16;
constexpr std::int16_t kShadingFirst = 32;
constexpr std::int16_t kShadingSecond = 2;

// Upper and lower case count as the same name. The lambda takes an unsigned char because tolower
// is undefined for the negative values a plain char can hold.
bool IsStandardDriver(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "vezur32";
}

// After a refresh the main window learns what to do with its placement record.
void RaiseScreenRequest() {
  // No placement record gives request 3, a pending one that the render side accepts gives 2;
  // otherwise screenRequest keeps its earlier value.
  const TPlacementState placement = DisplayShellPort().PlacementState();
  if (placement == TPlacementState::none) {
    Sys().screenRequest = 3;
  } else if (placement == TPlacementState::pending && RenderDisplayPort().AcceptPlacement()) {
    Sys().screenRequest = 2;
  }
}

}  // namespace

TKeyMenuGeometry& KeyMenuGeometryState() { return Ctx().State<TKeyMenuGeometry>(); }

void KeyMenuGeometry(std::int16_t kind) {
  TKeyMenuGeometry& g = KeyMenuGeometryState();
  const int cw = Sys().charWidth, ch = Sys().charHeight;
  const TRect16& page = Sys().screenAreas[kAreaDevice];
  const int width = page.right - page.left + 1;
  const int height = std::abs(page.bottom - page.top) + 1;
  int length = 11;
  int textWidth = cw * length + 6;
  int keyWidth = 0, keyHeight = ch + 7;
  // In a row the label gives up characters first, and the key is narrowed further only if one
  // character is still too wide. With cells 8 wide on a page 300 wide, three characters need (24 +
  // 9) * 10 = 330, so two remain: text 22, key 25.
  if (kind == 1 || kind == 3) {
    while (length > 1 && (cw * length + 6 + 3) * 10 >= width) --length;
    textWidth = cw * length + 6;
    keyWidth = textWidth + 3;
    while (keyWidth > 1 && keyWidth * 10 > width) --keyWidth;
  } else {
    // In a column the label keeps its 11 characters and the height gives way: a cell 16 high asks
    // for keys of 23, but a page 100 high leaves 2, since 3 * 34 = 102 is too much.
    keyWidth = textWidth + 3;
    while (keyHeight > 1 && keyHeight * 34 > height) --keyHeight;
  }
  g.labelLength = static_cast<std::int16_t>(length);
  g.textWidth = static_cast<std::int16_t>(std::max(textWidth, 1));
  g.textHeight = static_cast<std::int16_t>(std::max(ch + 4, 1));
  g.keyWidth = static_cast<std::int16_t>(std::max(keyWidth, 1));
  g.keyHeight = static_cast<std::int16_t>(std::max(keyHeight, 1));
}

bool AllocGraphicsTables() {
  if (!AllocPalette() || !AllocColourMap() || !PaneLayoutPort().AllocLayout()) return false;
  RenderDisplayPort().ClearImageSlots();
  return true;
}

void SetDeviceTextFont() {
  DeviceSelectTextFont(Sys().textKind);
  DeviceQueryTextResolution(Sys().textKind, Sys().charWidth, Sys().charHeight);
}

void InitGraphicsScreen(std::int16_t textKind, std::int16_t menuKind) {
  TSystemVariables& sys = Sys();
  sys.menuKind = sys.menuKindConfigured = menuKind;
  sys.textKind = textKind;
  TRect16& page = sys.screenAreas[kAreaDevice];
  DeviceQueryPageResolution(0, page.left, page.top, page.right, page.bottom);
  SetDeviceTextFont();
  const std::string folder = GetPath(kPalettePathSlot);
  // An empty name skips the file. A file that fails has already brought in the default palette
  // inside LoadPaletteRgbFile, so this branch matters for the empty name; the pen colours below
  // follow the same pattern.
  if (sys.graficRgb.Empty() || !LoadPaletteRgbFile(folder + std::string(sys.graficRgb.View()) + ".RGB")) {
    SetDefaultPalette(ColourPalette());
  }
  LoadPaletteIntoDevice();
  if (sys.graficPalette.Empty() || !LoadPenColourFile(folder + std::string(sys.graficPalette.View()) + ".PAL")) {
    SetDefaultUiColours();
  }
  sys.navigationViewKind = 0;
  sys.navigationCompanion = 1;
  sys.untrackedSwitches[0] = sys.untrackedSwitches[1] = sys.trackDrawingWindow ? 0 : 1;
  sys.fourPaneLayout = 0;
  InitScreens();
}

void InitScreens() {
  TSystemVariables& sys = Sys();
  sys.screenAreas[kAreaDrawingWindow] = sys.screenAreas[kAreaDevice];
  sys.colourScheme = 0;
  KeyMenuGeometry(0);
  TRect16& drawing = sys.screenAreas[kAreaDrawingWindow];
  DeviceGetActiveRect(drawing.left, drawing.top, drawing.right, drawing.bottom);
  PaneLayoutPort().LayoutPanes(sys.fourPaneLayout ? 2 : 4);
  InitKeyMenu();
  SelectScreenArea(sys.activeArea);
  // Unlike RaiseScreenRequest, this clears the pending placement once it is accepted.
  if (DisplayShellPort().PlacementState() == TPlacementState::pending && RenderDisplayPort().AcceptPlacement()) {
    DisplayShellPort().ClearPendingPlacement();
    sys.screenRequest = 2;
  }
}

std::int32_t OpenGraphicsDevice() {
  TSystemVariables& sys = Sys();
  sys.graphicsOpen = 1;
  // The driver is given the pixel zoom's window and answers whether it draws the zoom itself.
  LoadPixelZoomSettings();
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  GetPixelZoomRect(x1, y1, x2, y2);
  // Starting from -1 keeps a driver that writes no status from looking opened, as 0 would.
  std::int16_t status = -1;
  std::uint8_t zoomFlag = 0;
  DeviceInit(sys.device1Mode, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
             static_cast<std::int16_t>(y2), status, &zoomFlag, 0, IsStandardDriver(sys.device1Name.View()) ? 0 : 1);
  if (TPixelZoom* zoom = PixelZoomRecord()) zoom->driverZoom = zoomFlag;
  return status;
}

void CloseGraphicsDevice() {
  Sys().graphicsOpen = 0;
  DeviceClose();
}

void RefreshScreen(std::uint16_t flags) {
  bool refreshed = false;
  if (flags & kRefreshKeyMenu) {
    RefreshKeyMenuIfPending();
    refreshed = true;
  }
  if (flags & kRefreshDrawingArea) {
    if (Sys().sidePanelShown) {
      FillPort().DrawSidePanel();
      SelectScreenArea(kAreaBesidePanel);
    } else {
      SelectScreenArea(kAreaDrawingWindow);
    }
    refreshed = true;
  }
  // Bits 0x02, 0x04 and 0x08 draw nothing here, yet they count as a refresh and so let the screen
  // request through.
  if (flags & 0x0E) refreshed = true;
  // The view window is brought up to date before the redraw below. Without kRefreshRedraw the bit
  // has no effect, and refreshed stays as it was.
  if ((flags & kRefreshViewWindow) && (flags & kRefreshRedraw)) {
    UpdateViewWindow();
    DisplayShellPort().UpdateScaleStatus();
  }
  if (flags & kRefreshRedraw) {
    RedrawDrawingWindow();
    refreshed = true;
  }
  if (flags & kRefreshRegenerate) {
    DisplayShellPort().RegenerateDrawing();
    refreshed = true;
  }
  if ((flags & kRefreshPanes) && Sys().fourPaneLayout) {
    PaneLayoutPort().DrawLayout();
    refreshed = true;
  }
  // The request waits until the end because it depends on whether a step above ran: 0x100 alone
  // raises nothing, while 0x180 regenerates first and then raises it.
  if ((flags & kRefreshScreenRequest) && refreshed) RaiseScreenRequest();
}

void OpenDisplayList() {
  TSystemVariables& sys = Sys();
  DisplayListSetInterrupt(sys.displayListInterrupt);
  const TGdtDevice* device = CurrentGraphicsDevice();
  const std::int32_t number = device ? std::max(device->DeviceNumber(), 0) : 0;
  DisplayListOpen(TShortString(GetPath(kSwapPathSlot)), number, sys.device1Name.View(), sys.device2Ems,
                  sys.device2Hd);
  auto id = static_cast<std::int16_t>(GetMaxLayerCount());
  DisplayListCreate(id);
  std::int16_t viewport = CurrentViewportId();
  DisplayListCreateViewport(viewport);
  DisplayListActivateViewport(viewport);
  DisplayListSelect(id);
  CurrentDisplayListId() = id;
  CurrentViewportId() = viewport;
  TDisplayListStatus status{};
  DisplayListStatus(status);
  sys.displayListMode = status[1] != 0 ? 2 : 1;
}

std::int16_t StartDeviceHooks(std::int16_t kind) {
  TSystemVariables& sys = Sys();
  switch (kind) {
    case 0:
      sys.displayListInterrupt = 0;
      sys.configuredDisplayList = sys.configuredDisplayListCompanion = 0;
      std::fill(std::begin(sys.outputModuleResults), std::end(sys.outputModuleResults), 0);
      sys.hookWords[0] = sys.hookWords[1] = 0;
      return 0;
    case 2:
      if (sys.displayListSwitch) sys.configuredDisplayList = 2;
      return 0;
    case 3: {
      // A negative count becomes 0 and a large one is cut to the smaller limit. Names are read
      // from index 1 but results stored from 0, so result i belongs to name i + 1.
      const int count = std::clamp<int>(sys.device3Count, 0, std::min(kOutputModuleSlots, kDevice3Entries));
      for (int i = 0; i < count; ++i) {
        const std::int32_t result = RenderDisplayPort().LoadOutputModule(sys.device3Names[i + 1].View());
        sys.outputModuleResults[i] = result;
        if (result != 0) RenderDisplayPort().InitOutputModule(result);
      }
      return 0;
    }
    default:
      return kind > 5 ? 1 : 0;
  }
}

bool ShadingStartStep() {
  // States other than 0 and 4 count as success with nothing sent. The second command goes out only
  // after the first succeeded, and the output driver is released only when both did.
  const std::int16_t state = Sys().shadingState;
  if (state != 0 && state != 4) return true;
  const bool started =
      RenderDisplayPort().ShadingCommand(kShadingFirst) && RenderDisplayPort().ShadingCommand(kShadingSecond);
  if (started) RenderDisplayPort().ReleaseOutputDriver();
  return started;
}

void ApplyDisplayOptionFlags() {
  TSystemVariables& sys = Sys();
  const std::uint16_t f = RenderDisplayPort().OutputOptionWord();
  auto bit = [f](int n) -> std::int16_t { return (f >> n) & 1; };
  sys.optionSwitches[0] = bit(0);
  sys.screenRequest = bit(1) ? 0 : 1;
  sys.optionSwitches[1] = bit(4);
  sys.optionSwitches[2] = bit(5);
  if (bit(8)) {
    SelectScreenArea(kAreaDevice);
    // State 2 is provisional: it remains when shading is not available, otherwise the command's
    // outcome turns it into 0 or 3.
    sys.shadingState = 2;
    if (RenderDisplayPort().ShadingAvailable()) {
      sys.shadingState = RenderDisplayPort().ShadingCommand(kShadingStart) ? 0 : 3;
    }
  } else {
    sys.shadingState = 1;
  }
  // Only an output module with a record sink takes 3D elements.
  sys.element3DOutputState = RenderDisplayPort().ElementOutputAvailable() ? 0 : 1;
  // Bits 9 and 11 are inverted and work in one direction: a clear bit sets the switch to 1, a set
  // bit leaves the switch's former value instead of clearing it.
  if (!bit(9)) sys.optionSwitches[3] = 1;
  sys.optionSwitches[4] = bit(10);
  if (!bit(11)) sys.optionSwitches[5] = 1;
}

void SetViewSerial(std::int16_t n) {
  // The second modulo brings negative numbers into range, so the byte runs from 1 to 128: 0 and
  // 128 both give 1, and -1 gives (-1 + 128) % 128 + 1 = 128.
  ViewState().SetByte(kViewSerialAt, static_cast<std::uint8_t>((n % 128 + 128) % 128 + 1));
}

}  // namespace kv
