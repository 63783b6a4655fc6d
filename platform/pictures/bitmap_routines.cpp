/*
 * Holds the in-memory image and two routines that carry pixels from one image to another. Pixel
 * and SetPixel index the vector with no range check, so both routines test each position against
 * the image sides first. TransparentCopy changes a destination that stays with the caller, while
 * RotateBitmap uses up its source and returns a new image, or null when it cannot make one.
 */
#include "platform/pictures/bitmap_routines.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/pictures/bmp_file.h"

namespace kv {

TRgbImage::TRgbImage(std::int32_t w, std::int32_t h, std::array<std::uint8_t, 3> fill) : width(w), height(h) {
  pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (std::size_t i = 0; i < pixels.size(); i += 3) std::copy(fill.begin(), fill.end(), pixels.begin() + i);
}

std::array<std::uint8_t, 3> TRgbImage::Pixel(std::int32_t x, std::int32_t y) const {
  // The factors are widened first so that the product is not taken in 32 bits. At width 5, pixel
  // (4, 2) starts at byte (2 * 5 + 4) * 3 = 42.
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
  return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

void TRgbImage::SetPixel(std::int32_t x, std::int32_t y, std::array<std::uint8_t, 3> colour) {
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
  std::copy(colour.begin(), colour.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at));
}

void TransparentCopy(const TRgbImage& source, TRgbImage& destination, std::array<std::uint8_t, 3> transparent,
                     std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  // The mask technique (mask from the transparent colour, the destination ANDed with it and XORed
  // with the source ANDed with its inverse) comes to this per pixel.
  const std::int32_t w = std::min(width, source.width), h = std::min(height, source.height);
  for (std::int32_t row = 0; row < h; ++row) {
    // Added in 64 bits: a y near the 32-bit limit plus a row would overflow before the clipping
    // could reject it.
    const std::int64_t dy = static_cast<std::int64_t>(y) + row;
    if (dy < 0 || dy >= destination.height) continue;
    for (std::int32_t col = 0; col < w; ++col) {
      const std::int64_t dx = static_cast<std::int64_t>(x) + col;
      if (dx < 0 || dx >= destination.width) continue;
      const auto colour = source.Pixel(col, row);
      if (colour != transparent) destination.SetPixel(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy), colour);
    }
  }
}

std::unique_ptr<TRgbImage> RotateBitmap(std::unique_ptr<TRgbImage> source, std::array<std::uint8_t, 3> background,
                                        double angle) {
  const std::unique_ptr<TRgbImage> src = std::move(source);
  if (!src || src->width <= 0 || src->height <= 0 || src->width > platform::kBmpMaxSide ||
      src->height > platform::kBmpMaxSide || !std::isfinite(angle)) {
    return nullptr;
  }
  const double a = angle * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  const double w = src->width, h = src->height;
  double newW, newH;
  // With sine and cosine of like sign the sums add up in size, otherwise the differences do, so
  // either branch gives a width of |w * c| + |h * s|. A 10 x 10 image at 45 degrees gives 14.14,
  // rounded to 14.
  if (s * c >= 0) {
    newW = std::fabs(h * s + w * c);
    newH = std::fabs(h * c + w * s);
  } else {
    newW = std::fabs(w * c - h * s);
    newH = std::fabs(w * s - h * c);
  }
  newW = std::nearbyint(newW);
  newH = std::nearbyint(newH);
  if (newW < 1 || newH < 1 || newW > platform::kBmpMaxSide || newH > platform::kBmpMaxSide) return nullptr;
  std::unique_ptr<TRgbImage> turned;
  try {
    turned = std::make_unique<TRgbImage>(static_cast<std::int32_t>(newW), static_cast<std::int32_t>(newH), background);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const std::int32_t cxNew = turned->width / 2, cyNew = turned->height / 2;
  const std::int32_t cx = src->width / 2, cy = src->height / 2;
  const std::int32_t rows = std::max(src->height, turned->height), cols = std::max(src->width, turned->width);
  for (std::int32_t y = rows - 1; y >= 0; --y) {
    for (std::int32_t x = cols - 1; x >= 0; --x) {
      // Maps each target pixel back to a source pixel, so rounding leaves no holes as a forward
      // mapping could. For 5 x 3 turned by 90 the centres are (2, 1) and (1, 2): target (0, 4) has
      // dx = -1, dy = 2 and reads source (0, 0).
      const double dx = x - cxNew, dy = y - cyNew;
      const auto sy = static_cast<std::int64_t>(std::nearbyint(dx * s + dy * c)) + cy;
      const auto sx = static_cast<std::int64_t>(std::nearbyint(dx * c - dy * s)) + cx;
      if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height) continue;
      // The loops cover the larger side of the two images, so a position may lie outside the
      // target, where SetPixel must not be called.
      if (x >= turned->width || y >= turned->height) continue;
      turned->SetPixel(x, y, src->Pixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)));
    }
  }
  return turned;
}

}  // namespace kv
