#pragma once
// Hard copies of the graphics screen: a rectangle of it, as shown, sent to the printer, written to
// a Windows bitmap file or put on the clipboard; and the text console's character screen written
// to a text file.
//
// Rectangles are in device pixels as the screen areas keep them (y counted upward, `top` the lower
// and `bottom` the upper edge, all edges inclusive), given in any order. A rectangle is clipped to
// the graphics screen first: a macro or a stored window may name one reaching beyond it, and the
// device image holds nothing there. Files are written whole to a temporary file renamed over the
// target, so a failed write leaves what the user had.
#include <cstdint>
#include <string_view>

#include "foundation/core/rectangles.h"
#include "platform/pictures/bmp_file.h"

namespace kv {

inline constexpr int kHardcopyToPrinter = 1;
inline constexpr int kHardcopyToBitmapFile = 2;
inline constexpr int kHardcopyToClipboard = 5;

// The answer of a file route whose file could not be written (nothing of it is left behind).
inline constexpr int kHardcopyWriteFailed = 1;

// How one hard copy is made.
struct THardcopyOptions {
  bool monochrome = false;        // a two-colour bitmap
  bool inverted = false;          // the colours inverted
  std::uint8_t printerFlag = 0;   // handed to the bitmap print
  std::int16_t printSize = 0;     // the printer page's width and height
};

// A further window the display shows over the drawing, copied while it is shown.
struct THardcopyWindow {
  bool shown = false;
  TRect16 rect{};
};

// 0; the status of the printer route; kHardcopyWriteFailed when the bitmap file could not be
// written. Other kinds do nothing. A rectangle with nothing left on the screen writes nothing.
int HardcopyScreenArea(int left, int top, int right, int bottom, int kind, std::string_view fileName,
                       const THardcopyOptions& options);

// The window variants: the window's rectangle through HardcopyScreenArea, whose answer they give.
// hardcopyMode (GetHardcopyMode) and the real value are passed along by the callers and not used.
// The drawing window (the active pane while the pane layout is on).
int HardcopyDrawingWindow(int kind, std::string_view fileName, std::int32_t hardcopyMode,
                          const THardcopyOptions& options, double unused = 0);
// The whole graphics screen.
int HardcopyScreen(int kind, std::string_view fileName, std::int32_t hardcopyMode, const THardcopyOptions& options,
                   double unused = 0);
// The column of panes beside the active one; -1, nothing copied, while the pane layout is off.
int HardcopySecondPane(int kind, std::string_view fileName, std::int32_t hardcopyMode,
                       const THardcopyOptions& options, double unused = 0);
// The further window's rectangle; -1, nothing copied, while it is not shown.
int HardcopyWindow(const THardcopyWindow& window, int kind, std::string_view fileName, std::int32_t hardcopyMode,
                   const THardcopyOptions& options, double unused = 0);
// A rectangle relative to the drawing window's top-left corner: x to the right, y downward.
int HardcopyRect(int left, int top, int right, int bottom, int kind, std::string_view fileName,
                 std::int32_t hardcopyMode, const THardcopyOptions& options, double unused = 0);

// High word the device settings' hard-copy value, low word 1, 2 or 3 for its kind 2, 3 or 4, else 0.
std::int32_t GetHardcopyMode();

// The rectangle clipped to the graphics screen, as its bitmap: 8 bits with the device's palette, or
// 1 bit with black and white when monochrome; inverted, every colour is replaced by its inverse.
// false, and the image empty, when nothing of it lies on the screen or there is no device.
bool ReadScreenArea(int left, int top, int right, int bottom, bool monochrome, bool inverted,
                    platform::TBmpImage& image);
// The bitmap file: 0 written or nothing to write; kHardcopyWriteFailed when it could not be.
int SaveScreenAreaToBitmap(int left, int top, int right, int bottom, bool monochrome, bool inverted,
                           std::string_view fileName);
// The console's 25 rows of 80 characters, one byte each, no line ends: 0 written,
// kHardcopyWriteFailed when the file could not be.
int SaveCrtScreenToText(std::string_view fileName);

}  // namespace kv
