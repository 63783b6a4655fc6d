#include "platform/pictures/bitmap_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kv {
namespace {

constexpr std::array<std::uint8_t, 3> kRed{0, 0, 255}, kWhite{255, 255, 255}, kBlue{255, 0, 0};

TEST(BitmapRoutines, TurningSwapsOrKeepsTheSidesAndMovesThePixels) {
  const struct {
    double angle;
    int w, h;
  } cases[] = {{90, 3, 5}, {180, 5, 3}, {270, 3, 5}, {0, 5, 3}};
  for (const auto& c : cases) {
    auto source = std::make_unique<TRgbImage>(5, 3, kWhite);
    source->SetPixel(0, 0, kRed);
    auto turned = RotateBitmap(std::move(source), kBlue, c.angle);
    ASSERT_NE(turned, nullptr) << c.angle;
    EXPECT_EQ(turned->width, c.w) << c.angle;
    EXPECT_EQ(turned->height, c.h) << c.angle;
    int reds = 0;
    for (int y = 0; y < turned->height; ++y) {
      for (int x = 0; x < turned->width; ++x) reds += turned->Pixel(x, y) == kRed;
    }
    EXPECT_EQ(reds, 1) << c.angle;
  }
  // The corner pixel goes to the opposite corner when turned half round.
  auto source = std::make_unique<TRgbImage>(5, 3, kWhite);
  source->SetPixel(0, 0, kRed);
  auto half = RotateBitmap(std::move(source), kBlue, 180);
  EXPECT_EQ(half->Pixel(4, 2), kRed);
  // At 45 degrees the corners of the larger bitmap show the background.
  auto square = RotateBitmap(std::make_unique<TRgbImage>(10, 10, kWhite), kBlue, 45);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->width, 14);
  EXPECT_EQ(square->Pixel(0, 0), kBlue);
  EXPECT_EQ(square->Pixel(7, 7), kWhite);
}

TEST(BitmapRoutines, TurningRefusesWhatItCannotMake) {
  EXPECT_EQ(RotateBitmap(nullptr, kBlue, 90), nullptr);
  EXPECT_EQ(RotateBitmap(std::make_unique<TRgbImage>(), kBlue, 90), nullptr);
  EXPECT_EQ(RotateBitmap(std::make_unique<TRgbImage>(4, 4), kBlue, std::numeric_limits<double>::quiet_NaN()), nullptr);
  EXPECT_EQ(RotateBitmap(std::make_unique<TRgbImage>(40000, 1), kBlue, 0), nullptr);
}

TEST(BitmapRoutines, TransparentCopyLeavesTheTransparentColourOut) {
  TRgbImage source(3, 2, kRed);
  source.SetPixel(1, 0, kWhite);
  TRgbImage destination(4, 4, kBlue);
  TransparentCopy(source, destination, kWhite, 2, 1, 3, 2);  // one column falls off the right
  EXPECT_EQ(destination.Pixel(2, 1), kRed);
  EXPECT_EQ(destination.Pixel(3, 1), kBlue);  // transparent: the destination shows through
  EXPECT_EQ(destination.Pixel(3, 2), kRed);
  EXPECT_EQ(destination.Pixel(1, 1), kBlue);
  // A transparent colour that does not occur copies the whole rectangle.
  TRgbImage whole(3, 2, kBlue);
  TransparentCopy(source, whole, {1, 2, 3}, 0, 0, 3, 2);
  EXPECT_EQ(whole.pixels, source.pixels);
}

}  // namespace
}  // namespace kv
