#pragma once
// Raster pictures on the output device: a slot's loaded picture stretched into the drawing window
// (opaque, or composed over what the screen shows where the picture has its lower-left pixel's
// colour), POF files streamed row by row at an integer zoom without being loaded, and the outline
// a slot has in views other than the plan.
//
// Device coordinates are the graphics driver's: x to the right, y upwards. A picture is placed by
// its lower-left corner's device position.
#include <cstdint>
#include <string_view>

#include "geometry/vectors.h"
#include "platform/pictures/bitmap_routines.h"

namespace kv {

struct TImageSlot;
struct TImageSlotTable;

// The output window in device pixels, inclusive: the drawing area the view maps into.
struct TOutputWindow {
  std::int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  std::int32_t Width() const { return x2 - x1 + 1; }
  std::int32_t Height() const { return y2 - y1 + 1; }
};
TOutputWindow GetOutputWindowRect();

// What the slot drawing and the plot run share: the device size of the slot last drawn.
struct TImagePrintState {
  std::int32_t screenWidth = 0, screenHeight = 0;
};
TImagePrintState& ImagePrintState();

inline constexpr std::int16_t kImageNotDrawn = -1;

// Draws a picture at (x, y): a ".pof" name is streamed from its file (StreamPofImage); any other
// name is slot n's loaded picture at the slot's device size, drawn only while its file exists.
// 0 when drawn, -1 when nothing was drawn (no such slot, missing file), else the file error of a
// streamed POF. monoOut receives a streamed picture's monochrome flag.
std::int16_t DrawImageFile(std::int32_t x, std::int32_t y, std::int16_t paletteEntries, int slot, bool& monoOut,
                           bool mirror, bool inverted, bool transparent, std::int16_t zoom, bool usePalette,
                           std::string_view fileName);
// The same without mirror and inversion (the macro built-ins).
std::int16_t DrawImageFileAt(std::int32_t x, std::int32_t y, std::int16_t paletteEntries, int slot, bool transparent,
                             std::int16_t zoom, bool usePalette, std::string_view fileName);

// Width, height and monochrome flag of a picture file: 0; -1 when it is missing or cannot be
// loaded (the loader's message shown); another value is the error of opening a POF file.
std::int16_t GetImageFileInfo(std::string_view fileName, std::int32_t& width, std::int32_t& height, bool& monochrome);

// The slot's picture stretched to the device rectangle whose lower-left pixel is (x, y) and whose
// size is width x height, clipped to the window; its pixels of the lower-left pixel's colour leave
// the device as it was when transparent.
void OutputSlotPicture(TImageSlotTable& slots, int n, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, const TOutputWindow& window);

// The window parameters of a picture streamed at a zoom: per axis the scaled size, the first and
// last source element (1-based; rows from the picture's top) and the clipped device range.
struct TStreamWindow {
  std::int32_t scaledWidth = 0, scaledHeight = 0;
  std::int32_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
  std::int32_t screenX1 = 0, screenX2 = -1, screenY1 = 0, screenY2 = -1;
  bool Visible() const { return screenX1 <= screenX2 && screenY1 <= screenY2 && firstColumn <= lastColumn && firstRow <= lastRow; }
};
// x, y the device position of the picture's lower-left corner; zoom as StreamPofImage takes it.
TStreamWindow ComputeStreamWindow(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                                  std::int16_t zoom, const TOutputWindow& window);
// The zoom a streamed picture is drawn at: 0 is 1, above 27 is 27; below 0 reduces.
std::int16_t StreamZoom(std::int16_t zoom);

// Streams a POF file at (x, y) (its lower-left corner) into the window, row by row: 0 when done or
// nothing is visible, else the file error. With usePalette on an 8-bit picture and more than 16
// palette entries, entries 16..255 of the program palette take the file's colours and indices
// below 16 are shown as 16.
std::int16_t StreamPofImage(std::int32_t x, std::int32_t y, std::int16_t paletteEntries, bool& monoOut, bool mirror,
                            bool inverted, bool transparent, std::int16_t zoom, bool usePalette,
                            std::string_view fileName, const TOutputWindow& window);

// What the plot run hands the printed images: world to device as it plots (the layout's turn, then
// the window onto the paper), the rotation's angle, and the crop window (the device paper window).
struct TImagePrintJob {
  TMat4 rotation{}, worldToDevice{};
  double rotationRadians = 0;
  TVec3 paperMin{}, paperMax{};
};

// The slot's picture as the print takes it: turned with the layout, cut to the crop window, with the
// device rectangle of what is left (left < right, bottom < top). false when no part of it is inside,
// the slot has no picture or the cut part would be empty.
bool CropSlotBitmap(const TImageSlot& slot, const TImagePrintJob& job, TRgbImage& part, std::int32_t& left,
                    std::int32_t& top, std::int32_t& right, std::int32_t& bottom);
// Prints every used slot whose file is still there, opaque (transparency is a screen matter), through
// the print library's stretchBmpOut; the number of pictures the library refused.
int PrintImageSlots(TImageSlotTable& slots, const TImagePrintJob& job);

// A slot in a view other than the plan: its rectangle and both diagonals in colour 1.
void DrawImageSlotOutline(const TVec3& lowerLeft, const TVec3& upperRight);

}  // namespace kv
