#pragma once
// Bringing the display up and keeping the screen in step: the start-up steps (tables, device
// surface and font, palette, screen areas, function-key menu geometry, the display list and the
// optional output drivers) and RefreshScreen, through which commands ask for parts of the screen
// to be drawn again.
#include <cstdint>

namespace kv {

// The function-key menu's sizes in pixels, from the device's character cell and area 0.
struct TKeyMenuGeometry {
  std::int16_t labelLength = 11;
  std::int16_t textWidth = 0, textHeight = 0;
  std::int16_t keyWidth = 1, keyHeight = 1;
};
TKeyMenuGeometry& KeyMenuGeometryState();
// Kinds 1 and 3 lay ten keys in a row across area 0, the others 34 keys in a column down it. The
// label keeps 1 to 11 characters and the keys at least one pixel, however small the page.
void KeyMenuGeometry(std::int16_t kind);

bool AllocGraphicsTables();
void InitGraphicsScreen(std::int16_t textKind, std::int16_t menuKind);
void InitScreens();
void SetDeviceTextFont();
// The configured driver opened on the drawing window; the driver's status (0 opened).
std::int32_t OpenGraphicsDevice();
void CloseGraphicsDevice();

// Refresh bits, acted on in this order.
inline constexpr std::uint16_t kRefreshKeyMenu = 0x01;
inline constexpr std::uint16_t kRefreshDrawingArea = 0x10;
inline constexpr std::uint16_t kRefreshViewWindow = 0x20;  // only with kRefreshRedraw
inline constexpr std::uint16_t kRefreshRedraw = 0x40;
inline constexpr std::uint16_t kRefreshRegenerate = 0x80;
inline constexpr std::uint16_t kRefreshScreenRequest = 0x100;
inline constexpr std::uint16_t kRefreshPanes = 0x200;
void RefreshScreen(std::uint16_t flags);

// Opens the configured display list on the graphics device and creates the drawing's list and
// viewport; the display-list mode becomes 2 when the list reports storage, else 1 (opened, off).
void OpenDisplayList();
// Kind 0 resets the hooks, 2 marks the display list configured when the main window asks for one,
// 3 starts the configured output modules; kinds above 5 answer 1, all others 0.
std::int16_t StartDeviceHooks(std::int16_t kind);
bool ShadingStartStep();
void ApplyDisplayOptionFlags();

void SetViewSerial(std::int16_t n);

}  // namespace kv
