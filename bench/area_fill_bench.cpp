// The scan-line area fill: 10,000 polygons of 100 vertices (star-shaped, 20 to 120 pixels across,
// spread over the frame) filled into a frame of 1920 x 1080 pixels, one byte a pixel, the runs
// copied into the frame as the device's pixel-row operation takes them; beside it QPainter's
// drawPolygon (odd-even, no antialiasing) filling the same polygons into a QImage of that size.
// Items are polygons. Goal: the scan fill faster than QPainter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "database/records/entity_record.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/display.h"
#include "foundation/testing/fresh_context.h"
#include "symbols/fill/area_fill.h"

// After the system's headers: Qt's keyword macros (slots) would otherwise rewrite their fields.
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QPolygonF>

namespace {

using namespace kv;

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr int kPolygons = 10000;
constexpr int kVertices = 100;

// The frame the runs land in.
class TFrame final : public TDisplayPort {
 public:
  void DevicePutBits(int x1, int y, int, const std::uint8_t* buffer, int count) override {
    std::memcpy(&pixels[static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x1)], buffer,
                static_cast<std::size_t>(count));
  }
  void DeviceGetBits(int x1, int y, int, std::uint8_t* buffer, int count) override {
    std::memcpy(buffer, &pixels[static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x1)],
                static_cast<std::size_t>(count));
  }
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(kFrameWidth) * kFrameHeight);
};

std::vector<std::vector<TVec3>> Polygons() {
  std::mt19937 random(161);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::vector<TVec3>> polygons(kPolygons);
  for (auto& polygon : polygons) {
    const double cx = 60 + unit(random) * (kFrameWidth - 120), cy = 60 + unit(random) * (kFrameHeight - 120);
    const double radius = 10 + unit(random) * 50;
    for (int i = 0; i < kVertices; ++i) {
      const double a = 2 * M_PI * i / kVertices;
      const double r = radius * (0.6 + 0.4 * unit(random));
      polygon.push_back(TVec3{static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a)), 0});
    }
  }
  return polygons;
}

void BM_ScanFillPolygons(benchmark::State& state) {
  testing::FreshContext fresh;
  TFrame frame;
  InstallPort<TDisplayPort>(&frame);
  Sys().viewport = TRect16{0, 0, kFrameWidth - 1, kFrameHeight - 1};
  const std::vector<std::vector<TVec3>> polygons = Polygons();
  TEntityRecord entity;
  TFillPointList list;
  AllocFillPointList(list, kFillPointsMax);
  int colour = 1;
  for (auto _ : state) {
    for (const auto& polygon : polygons) {
      std::copy(polygon.begin(), polygon.end(), list.points.get());
      list.count = kVertices;
      ScanFillPolygon(list, 0, colour, entity);
    }
    colour = colour % 255 + 1;
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  InstallPort<TDisplayPort>(nullptr);
  state.SetItemsProcessed(state.iterations() * kPolygons);
}

void BM_QPainterPolygons(benchmark::State& state) {
  QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
  image.fill(0);
  std::vector<QPolygonF> polygons;
  for (const auto& polygon : Polygons()) {
    QPolygonF q;
    for (const TVec3& p : polygon) q << QPointF(p.x, p.y);
    polygons.push_back(q);
  }
  unsigned colour = 1;
  for (auto _ : state) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(colour * 40 % 256, colour * 90 % 256, colour * 10 % 256));
    for (const QPolygonF& polygon : polygons) painter.drawPolygon(polygon, Qt::OddEvenFill);
    painter.end();
    ++colour;
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
}

}  // namespace

BENCHMARK(BM_ScanFillPolygons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterPolygons)->Unit(benchmark::kMillisecond);
