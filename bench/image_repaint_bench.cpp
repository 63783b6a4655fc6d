// A full repaint of the raster images: a 1920 x 1080 drawing window with four slots, each an
// 8,000 x 6,000 picture covering the whole window, opaque and transparent (goals 25 and 40 ms a
// repaint). The peer in the same binary draws the same pictures with QPainter::drawImage and
// Qt::FastTransformation into a 1920 x 1080 QImage, the toolkit's fastest stretch; ours must beat it.
//
// Release build: build/release/bin/image_repaint_bench --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <memory>

#include "database/drawing/zoom_table.h"
#include "display/devices/gdt_device.h"
#include "display/devices/headless_window.h"
#include "display/pipeline/device_mapping.h"
#include "display/pipeline/palette.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "render/images/image_output.h"
#include "render/images/image_slots.h"

namespace {

using namespace kv;

constexpr int kWindowWidth = 1920, kWindowHeight = 1080;
constexpr int kPictureWidth = 8000, kPictureHeight = 6000;

// A photograph-like picture: smooth gradients with a border of one colour for the transparency.
std::shared_ptr<const platform::TPicture> MakePicture(int seed) {
  auto picture = std::make_shared<platform::TPicture>();
  picture->image = TRgbImage(kPictureWidth, kPictureHeight);
  std::uint8_t* p = picture->image.pixels.data();
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x, p += 3) {
      const bool border = (x / 500 + y / 500 + seed) % 3 == 0;
      p[0] = border ? 255 : static_cast<std::uint8_t>(x * 7 + seed);
      p[1] = border ? 255 : static_cast<std::uint8_t>(y * 5);
      p[2] = border ? 255 : static_cast<std::uint8_t>((x + y) >> 4);
    }
  // The lower-left pixel is the transparent colour.
  picture->image.SetPixel(0, kPictureHeight - 1, {255, 255, 255});
  return picture;
}

const std::shared_ptr<const platform::TPicture>& Picture(int n) {
  static std::shared_ptr<const platform::TPicture> pictures[4];
  if (!pictures[n]) pictures[n] = MakePicture(n);
  return pictures[n];
}

struct TRepaintScreen {
  testing::FreshContext fresh;
  THeadlessWindow window{kWindowWidth, kWindowHeight};
  TGdtDevice device{window.Id()};
  TRepaintScreen(bool transparent) {
    device.LoadGraphicsDriver("VEZUR32");
    SetCurrentGraphicsDevice(&device);
    std::int16_t status = 0;
    DeviceInit(0, 0, 0, 0, 0, status, nullptr, 0, 0);
    Sys().graphicsOpen = 1;
    SetDeviceWindow(0, 0, kWindowWidth - 1, kWindowHeight - 1);
    SetWorldWindow(0, 0, kWindowWidth - 1, kWindowHeight - 1);
    ComputeDeviceMapping();
    AllocPalette();
    SetDefaultPalette(ColourPalette());
    AllocImageSlots();
    for (int n = 1; n <= kImageSlots; ++n) {
      TImageSlot& slot = *ImageSlots().Slot(n);
      slot.used = true;
      slot.transparent = transparent;
      slot.picture = Picture(n - 1);
      SlotIndices(slot);
    }
  }
  ~TRepaintScreen() {
    FreeImageSlots();
    SetCurrentGraphicsDevice(nullptr);
  }
  void Repaint() {
    const TOutputWindow window{0, 0, kWindowWidth - 1, kWindowHeight - 1};
    for (int n = 1; n <= kImageSlots; ++n) OutputSlotPicture(ImageSlots(), n, 0, 0, kWindowWidth, kWindowHeight, window);
  }
};

void Repaint(benchmark::State& state, bool transparent) {
  TRepaintScreen screen(transparent);
  for (auto _ : state) screen.Repaint();
}

void BM_RepaintFourOpaqueSlots(benchmark::State& state) { Repaint(state, false); }
void BM_RepaintFourTransparentSlots(benchmark::State& state) { Repaint(state, true); }

void BM_QPainterDrawImageFourPictures(benchmark::State& state) {
  QImage target(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
  QImage pictures[4];
  for (int n = 0; n < 4; ++n) {
    const TRgbImage& image = Picture(n)->image;
    pictures[n] = QImage(image.pixels.data(), image.width, image.height, image.width * 3, QImage::Format_BGR888);
  }
  for (auto _ : state) {
    QPainter painter(&target);
    // Without smooth transformation: Qt::FastTransformation, nearest pixel.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QImage& picture : pictures)
      painter.drawImage(QRectF(0, 0, kWindowWidth, kWindowHeight), picture, QRectF(picture.rect()));
  }
}

BENCHMARK(BM_RepaintFourOpaqueSlots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintFourTransparentSlots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterDrawImageFourPictures)->Unit(benchmark::kMillisecond);

}  // namespace
