#pragma once
// The driver's device font: DejaVu Sans Mono, found through fontconfig and rendered by FreeType
// without smoothing (the image holds palette indices, not shades), each character of the OEM code
// page (CP852) once. Without the font every character is an empty cell of the same size.
#include <cstdint>
#include <vector>

namespace vezur32 {

struct TGlyph {
  std::int32_t left = 0;    // from the cell's left edge
  std::int32_t top = 0;     // rows above the baseline
  std::int32_t width = 0;
  std::int32_t rows = 0;
  std::vector<std::uint8_t> ink;  // one byte per pixel, rows from the top
};

struct TCell {
  std::int32_t width = 8;
  std::int32_t height = 16;
  std::int32_t baseline = 4;  // rows below the baseline
};

const TCell& FontCell();
const TGlyph& GlyphOf(std::uint8_t oemCode);

}  // namespace vezur32
