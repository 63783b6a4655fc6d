#pragma once
// The device-information library: which window each graphics device draws into, that window's
// size and its active rectangle. The program and the graphics driver both link it, so the driver
// learns through it where its device lies and hands the finished image back to the window.
//
// The program's side: a window (a platform window id) registers its size in pixels and two
// callbacks, one that shows an 8-bit image with its palette and one that asks for a rectangle of
// the window to be repainted; the graphics binding opens a device on a window (GDT_setGDTInfo) and
// adopts the window's current size as the device's active rectangle (GDT_setGDTActRect).
//
// Rectangles are device pixels with y counted upward from the bottom of the window: an active
// rectangle is (0, 0, width - 1, height - 1). An unknown device answers the empty (0, 0, -1, -1).
#include <cstdint>

extern "C" {

// The image rows run from the top; palette holds 256 red, green, blue triples.
using TKvdShowImage = void(void* data, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                           const std::uint8_t* palette);
using TKvdRepaintRect = void(void* data, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

// The four functions the graphics binding calls.
std::int32_t GDT_setGDTInfo(std::intptr_t window, std::int32_t flag);
void GDT_setGDTActRect(std::int32_t device);
void GDT_getActRect(std::int32_t device, std::int32_t* x1, std::int32_t* y1, std::int32_t* x2, std::int32_t* y2);
void GDT_ReleaseGDTInfo(std::int32_t device);

// The window's side. A window registered again keeps its devices and takes the new size and
// callbacks; an unregistered one leaves its devices drawing into nothing.
void KVD_RegisterWindow(std::intptr_t window, std::int32_t width, std::int32_t height, TKvdShowImage* show,
                        TKvdRepaintRect* repaint, void* data);
void KVD_ResizeWindow(std::intptr_t window, std::int32_t width, std::int32_t height);
void KVD_UnregisterWindow(std::intptr_t window);

// Whether the process's current fontconfig configuration is kept loaded by the program's toolkit
// (and released by it at its end): then the graphics driver takes its device font from that
// configuration instead of reading the same files into one of its own. A process without the
// toolkit leaves it 0, and the driver loads and releases its own, so that nothing of it outlives
// the query.
void KVD_SetToolkitFontConfig(std::int32_t kept);
std::int32_t KVD_ToolkitFontConfig();

// The driver's side: hand the device's image to its window, ask for a rectangle to be repainted.
void KVD_ShowImage(std::int32_t device, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                   const std::uint8_t* palette);
void KVD_RepaintRect(std::int32_t device, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
}
