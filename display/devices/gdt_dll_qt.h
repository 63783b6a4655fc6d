#pragma once
// TGdtDLL, the drawing-window control: a Qt widget that owns its graphics device and registers
// itself with the device-information library as that device's window. It paints opaquely from the
// driver's memory image (never erasing), reports its size, fires OnResize on a resize while Redraw
// is set, and passes its pointer and key events to the device's six event setters: buttons 0 left,
// 1 right, 2 middle, the shift set of Qt's modifiers, positions in client pixels (y downward),
// keys as Windows virtual-key numbers and characters in the ANSI code page.
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <string_view>

#include "display/devices/gdt_device.h"

class QPainter;

namespace kv {

class TGdtDLL final : public QWidget {
 public:
  explicit TGdtDLL(QWidget* parent = nullptr);
  ~TGdtDLL() override;

  TGdtDevice& Device() { return device_; }
  bool LoadGraphicsDriver(std::string_view name) { return device_.LoadGraphicsDriver(name); }

  // The device's image as last shown, for snapshots and tests.
  const QImage& ShownImage() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  static void ShowImage(void* data, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                        const std::uint8_t* palette);
  static void RepaintRect(void* data, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

  platform::TWindowId id_;
  TGdtDevice device_;
  QImage image_;
  QPainter* painter_ = nullptr;  // while painting
};

}  // namespace kv
