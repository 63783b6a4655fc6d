#pragma once
// The screen picture output (mode 395): a part of the screen (the drawing window, a window by two
// corners, the secondary screen area or a 100 x 100 pixel box at a point) copied as a raster
// picture to the printer, the clipboard or a BMP file, through the hard copy beside it. Mode 396
// edits the hard copy's two exclusive options and their value for a caller.
#include <cstdint>

namespace kv {

inline constexpr std::int16_t kHardcopyOptionsMode = 396;
// The side of the box that Shift+F3 and the point area copy.
inline constexpr int kScreenPictureBox = 100;

// Mode 396's block: the caller's switch F and integer value, written back after every answer.
struct TMode396Request {
  std::uint8_t switchF = 1;
  std::int16_t value = 1;
};

// The info message of a hard copy's result (0 for none: 0 and the results without a message).
std::int16_t HardcopyResultMessage(int result);

void RegisterScreenPictureModes();

}  // namespace kv
