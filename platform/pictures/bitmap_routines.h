#pragma once
// Two bitmap routines of the catalogue browser and the raster-image output: copying a bitmap over
// another with one colour left transparent, and turning a bitmap by an angle. Both work on 24-bit
// images held in memory.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

struct TRgbImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Three bytes a pixel (blue, green, red, as the bitmap holds them), rows from the top.
  std::vector<std::uint8_t> pixels;

  TRgbImage() = default;
  TRgbImage(std::int32_t w, std::int32_t h, std::array<std::uint8_t, 3> fill = {});
  std::array<std::uint8_t, 3> Pixel(std::int32_t x, std::int32_t y) const;
  void SetPixel(std::int32_t x, std::int32_t y, std::array<std::uint8_t, 3> colour);
};

// Copies the width x height rectangle of the source at its origin onto the destination at (x, y),
// except the pixels of the transparent colour, which leave the destination as it was. What lies
// outside either image is left out.
void TransparentCopy(const TRgbImage& source, TRgbImage& destination, std::array<std::uint8_t, 3> transparent,
                     std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// The bitmap turned by the angle (degrees, counter-clockwise as the screen shows it) about its
// centre on a background of the colour, in a bitmap just large enough. The source is taken and
// freed in every case; none for an empty or oversized source, an angle that is no number or a
// result too large for a bitmap.
std::unique_ptr<TRgbImage> RotateBitmap(std::unique_ptr<TRgbImage> source, std::array<std::uint8_t, 3> background,
                                        double angle);

}  // namespace kv
