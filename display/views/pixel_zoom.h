#pragma once
// The pixel zoom: a square window on the drawing window that shows the pixels around the pointer
// magnified by a whole-number scale. Its rectangle, scale and switch are kept in vxad.cfg; what the
// window covers is kept while it shows (screen_snapshots) and put back when it closes.
//
// The record lives from start-up stage 2 (step 6100) to the end of the program; before it is
// allocated the zoom is off at scale 1 and nothing draws.
#include <cstdint>

#include "foundation/core/rectangles.h"
#include "foundation/text/short_string.h"

namespace kv {

struct TPixelZoom {
  std::uint8_t driverZoom = 1;  // the graphics driver draws the zoom in its cross-hair cursor
  std::int16_t left = 150;
  std::int16_t bottom = 120;
  std::int16_t right = 250;
  std::int16_t top = 220;
  std::int16_t scale = 1;
  TShortString backgroundFile;  // the temporary BMP file of what the window covers; empty when none
  std::uint8_t on = 0;
};

// The record's side that the driver-drawn zoom cannot exceed, and the largest scale that the
// replication of pixels draws.
inline constexpr int kDriverZoomMaxSide = 340;
inline constexpr std::int16_t kReplicationMaxScale = 27;

// Step 6100: false when out of memory.
bool AllocPixelZoom();
void FreePixelZoom();
// nullptr before AllocPixelZoom.
TPixelZoom* PixelZoomRecord();

// From vxad.cfg ([ROOT], PIXELZOOM_LEFT .. PIXELZOOM_ON): the four sides in the order left, bottom,
// right, top, the first missing one giving every default, scale 1 and off included; a file that
// cannot be read gives the defaults. The background file is forgotten and the driver's flag set.
void LoadPixelZoomSettings();
// The six keys written back, every other byte of the file kept.
void SavePixelZoomSettings();
// SetPixelZoomRect with the record's own sides: once the device is open.
void ApplyPixelZoomRect();
// A rectangle that does not lie on screen area 0 with x1 < x2 and y1 < y2 becomes the default
// square; with driverZoom no side exceeds 340 pixels; the longer side is cut to the shorter.
void SetPixelZoomRect(int x1, int y1, int x2, int y2);
void GetPixelZoomRect(int& x1, int& y1, int& x2, int& y2);
std::int16_t GetPixelZoomScale();
void SetPixelZoomScale(std::int16_t scale);
bool GetPixelZoomOn();
// Switching the zoom off closes its window.
void SetPixelZoomOn(bool on);

// The magnification of the pixels around the device point (x, y) into the window, with its two
// frames; nothing below scale 1.
void DrawPixelZoom(int x, int y);

// The window opened over its rectangle, what it covers kept in the first of three ways that works
// (a memory image, a byte copy, a BMP file); closed, what it covered put back. Both with the
// cursor hidden.
void OpenPixelZoomWindow();
void ClosePixelZoomWindow();
bool PixelZoomWindowShown();

// The BMP file of what the window covers, made under a new name in the private temporary folder
// (path slot 11), never over a file that exists.
void SavePixelZoomBackground();
// Loads it back and deletes it; a file that does not load stays until it is discarded.
void RestorePixelZoomBackground();
void DiscardPixelZoomBackground();

// The window's rectangle (x, y its bottom left corner) while the zoom is on; false otherwise.
bool PixelZoomWindowArea(TIntRect& rect);

// TPixelZoomPort over the record.
void InstallPixelZoomServices();

}  // namespace kv
