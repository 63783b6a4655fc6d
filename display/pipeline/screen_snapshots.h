#pragma once
// Copies of screen rectangles, so that what a pop-up picture covers (the pixel-zoom window, a macro
// dialog box) can be put back: as bytes in memory, as an 8-bit memory image through the device's
// stretch blits, or as a BMP file. Device pixels with y counted upward; a rectangle is (x1, y1)
// bottom left to (x2, y2) top right.
//
// Each of the two memory copies holds one rectangle: a new save replaces the old one, a restore
// releases it.
#include <cstdint>
#include <string_view>

#include "platform/pictures/bmp_file.h"

namespace kv {

inline constexpr std::int32_t kRasterSrcCopy = 0x00CC0020;
inline constexpr std::int32_t kRasterBlackness = 0x00000042;

// The rectangle, corners in any order, widened by 2 pixels on every side and grown to the right
// and upward to sides of multiples of 4. 0 saved; -2 when x2 <= 0 or y2 <= 0 (a copy saved before
// stays); -1 when the bytes cannot be had.
std::int16_t SaveScreenBits(int x1, int y1, int x2, int y2);
// The same rectangle as the save's. 0 restored; -1 when x2 <= 0 or y2 <= 0, nothing is saved, or
// the rectangle is not the one saved (the copy then stays).
std::int16_t RestoreScreenBits(int x1, int y1, int x2, int y2);
// The bytes held by the last SaveScreenBits; 0 when none.
std::size_t SavedScreenBitsSize();

// The rectangle (x1 <= x2, y1 <= y2) widened by 2 on every side into an 8-bit memory image: the
// device's answer, non-zero on success.
std::int32_t SaveScreenToBitmap(int x1, int y1, int x2, int y2);
// Puts the image back with (x - 2, y - 2) its bottom left corner, (x, y) being the save's x1, y1,
// and releases it: the device's answer, 0 when no image is saved.
std::int32_t RestoreScreenFromBitmap(int x, int y);

// Fills bitmap with the device rectangle, rows from y2 down to y1, each pixel its palette index,
// the device's palette as its colour table. false, and nothing filled, without a device.
bool CopyScreenRectToBitmap(int x1, int y1, int x2, platform::TBmpImage& bitmap, int y2);
// The rectangle, corners in any order, grown to the right and upward to sides of multiples of 4.
bool CaptureScreenRect(int x1, int x2, int y1, int y2, platform::TBmpImage& bitmap);
// Written under the name with the extension ".bmp": 0, or 1 when no file could be written.
std::int16_t SaveScreenRectToBmpFile(int x1, int x2, int y1, std::string_view name, int y2);
// The bitmap of the name with the extension ".bmp" put on the screen with (x, y) its bottom left
// corner. A file that does not read whole and sound loads nothing. Always 0.
std::int16_t LoadBmpFileToScreen(int x, int y, std::string_view name);
// The same, answering whether the picture was loaded.
bool LoadBmpFileOntoScreen(int x, int y, std::string_view name);

// The device's stretch blit with device coordinates: a copy from the device names its source by
// the top-left pixel, a copy onto the device its target by the bottom-left pixel. The driver
// addresses its page from the top-left corner; these turn the one into the other.
std::int32_t StretchFromDevice(std::int32_t dstX, std::int32_t dstY, std::int32_t dstW, std::int32_t dstH,
                               std::uint8_t* image, std::int32_t imageW, std::int32_t imageH, std::int32_t srcX,
                               std::int32_t srcTop, std::int32_t srcW, std::int32_t srcH, std::int32_t rasterOp);
std::int32_t StretchOntoDevice(std::int32_t dstX, std::int32_t dstBottom, std::int32_t dstW, std::int32_t dstH,
                               std::uint8_t* image, std::int32_t imageW, std::int32_t imageH, std::int32_t srcX,
                               std::int32_t srcY, std::int32_t srcW, std::int32_t srcH, std::int32_t rasterOp);

}  // namespace kv
