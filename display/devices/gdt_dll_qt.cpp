/*
 * A Qt widget that serves as the window of a graphics device. The constructor registers it under
 * id_ with two callbacks: RepaintRect marks changed pixels as stale, and ShowImage receives the
 * finished image. When Qt then asks for a paint, paintEvent lends its painter through painter_ and
 * calls the device, whose image comes back through ShowImage. Size changes, mouse and keys go the
 * other way, from Qt to the device and its handlers.
 */
#include "display/devices/gdt_dll_qt.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>
#include <cstring>

#include "drivers/kvdevice32/kvdevice32.h"
#include "platform/desktop/event_source_qt.h"

namespace kv {

namespace {

// The left button and any button not named here give 0.
int ButtonNumber(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return 1;
    case Qt::MiddleButton:
      return 2;
    default:
      return 0;
  }
}

// The shift set of a pointer event: the keys, and the buttons held (left 8, right 16, middle 32).
int PointerShift(const QMouseEvent& event) {
  int shift = static_cast<int>(platform::ShiftSetOfQt(event.modifiers()));
  // Left and right held together add 8 + 16 = 24. On a release Qt no longer counts the released
  // button among those held.
  if (event.buttons() & Qt::LeftButton) shift |= 8;
  if (event.buttons() & Qt::RightButton) shift |= 16;
  if (event.buttons() & Qt::MiddleButton) shift |= 32;
  return shift;
}

}  // namespace

// device_ is built from id_, so id_ has to be declared before it in the class.
TGdtDLL::TGdtDLL(QWidget* parent) : QWidget(parent), id_(platform::NewWindowId()), device_(id_) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt reports moves only while a button is down.
  setMouseTracking(true);
  KVD_RegisterWindow(id_, width(), height(), &TGdtDLL::ShowImage, &TGdtDLL::RepaintRect, this);
}

// The registration holds a bare pointer to this widget, so it must end before the widget does.
TGdtDLL::~TGdtDLL() { KVD_UnregisterWindow(id_); }

void TGdtDLL::ShowImage(void* data, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                        const std::uint8_t* palette) {
  auto* self = static_cast<TGdtDLL*>(data);
  if (width <= 0 || height <= 0) return;
  if (self->image_.width() != width || self->image_.height() != height) {
    self->image_ = QImage(width, height, QImage::Format_Indexed8);
  }
  // Copied row by row because QImage pads each line to a multiple of 4 bytes, while the source
  // rows are packed: a width of 5 takes 8 bytes a line.
  for (int y = 0; y < height; ++y) {
    std::memcpy(self->image_.scanLine(y), pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                static_cast<std::size_t>(width));
  }
  QList<QRgb> colours(256);
  for (int i = 0; i < 256; ++i) colours[i] = qRgb(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  self->image_.setColorTable(colours);
  // Outside a paint event there is no painter, so a repaint is requested instead and the image is
  // drawn then.
  if (self->painter_) {
    self->painter_->drawImage(0, 0, self->image_);
  } else {
    self->update();
  }
}

// The driver counts y upward from the bottom.
void TGdtDLL::RepaintRect(void* data, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  auto* self = static_cast<TGdtDLL*>(data);
  // With height 100, rows 10 to 20 give top 99 - 20 = 79 and, both ends included, 11 rows: 79 to
  // 89.
  const int top = self->height() - 1 - std::max(y1, y2);
  self->update(QRect(std::min(x1, x2), top, std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1));
}

void TGdtDLL::paintEvent(QPaintEvent*) {
  if (!device_.IsOpen()) return;
  QPainter painter(this);
  painter_ = &painter;
  device_.Paint();
  // The painter is local to this call, so the pointer must not outlive it.
  painter_ = nullptr;
}

void TGdtDLL::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The registered size changes first, so that whatever Resized sets off finds the new one.
  KVD_ResizeWindow(id_, width(), height());
  device_.Resized();
}

void TGdtDLL::mousePressEvent(QMouseEvent* event) {
  if (device_.onMouseDown) {
    // Widget coordinates, with y counted downward from the top, unlike the driver's.
    const QPoint p = event->position().toPoint();
    device_.onMouseDown(ButtonNumber(event->button()), PointerShift(*event), p.x(), p.y());
  }
}

void TGdtDLL::mouseReleaseEvent(QMouseEvent* event) {
  if (device_.onMouseUp) {
    const QPoint p = event->position().toPoint();
    device_.onMouseUp(ButtonNumber(event->button()), PointerShift(*event), p.x(), p.y());
  }
}

void TGdtDLL::mouseMoveEvent(QMouseEvent* event) {
  if (device_.onMouseMove) {
    const QPoint p = event->position().toPoint();
    device_.onMouseMove(PointerShift(*event), p.x(), p.y());
  }
}

void TGdtDLL::keyPressEvent(QKeyEvent* event) {
  const int shift = static_cast<int>(platform::ShiftSetOfQt(event->modifiers()));
  int key = platform::VirtualKeyOfQtKey(event->key(), event->modifiers());
  if (key != 0 && device_.onKeyDown) device_.onKeyDown(key, shift);
  char c = static_cast<char>(platform::CharOfQtKeyEvent(*event));
  if (c != 0 && device_.onKeyPress) device_.onKeyPress(c);
}

void TGdtDLL::keyReleaseEvent(QKeyEvent* event) {
  // Qt sends a release with every automatic repeat; skipping those leaves one key-up for a held
  // key.
  if (event->isAutoRepeat()) return;
  int key = platform::VirtualKeyOfQtKey(event->key(), event->modifiers());
  if (key != 0 && device_.onKeyUp) device_.onKeyUp(key, static_cast<int>(platform::ShiftSetOfQt(event->modifiers())));
}

}  // namespace kv
