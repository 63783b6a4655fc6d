#pragma once
// A rectangle of the graphics screen read row by row into a true-colour bitmap, for the clipboard
// or for the print library. Reading a large area through the device takes a while: the window
// messages are processed between rows and the End key stops it, and then nothing is handed on.
// Device rows count upward: the top row (y2) becomes the bitmap's first.
#include <array>
#include <cstdint>

#include "platform/pictures/bmp_file.h"

namespace kv {

using TAreaRgb = std::array<std::uint8_t, 3>;

// What a monochrome reading makes of a colour: with A and B white and black swap and every other
// colour becomes black; with A alone black stays and everything else turns white; with B alone the
// colour is inverted; with neither it stays.
TAreaRgb MonoMappedColour(const TAreaRgb& colour, bool flagA, bool flagB);

// true when complete; the bitmap (24 bits, (x2 - x1 + 1) x (y2 - y1 + 1)) is filled as far as read.
bool ScreenAreaToBitmap(int x1, int y1, int x2, int y2, platform::TBmpImage& bitmap, bool swapBlackWhite);
bool ScreenAreaToBitmapMono(int x1, int y1, int x2, int y2, platform::TBmpImage& bitmap, bool flagA, bool flagB);

// The area onto the clipboard when it was read whole.
void CopyScreenAreaToClipboard(int x1, int y1, int x2, int y2, bool swapBlackWhite);
// The area to the print library's bitmap output: its answer (0 written), or 1 when the reading
// was stopped or failed.
int SaveScreenAreaBitmap(int x1, int y1, int x2, int y2, bool swapBlackWhite, int target);

}  // namespace kv
