/*
 * Turns the tablet events of the Qt application into digitizer frames. While open, the object
 * filters the application's events; each tablet event it takes becomes one frame at the end of a
 * queue, and then the `arrived` callback runs. The reader answers that by calling KvPD_getEvent
 * until it returns false, which hands the frames out oldest first. Closing removes the filter and
 * drops frames not yet read.
 */
#include "shell/digitizer/desktop_tablet_pd_qt.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QTabletEvent>
#include <cmath>

namespace kv {
namespace {

constexpr int kDesktopSubPixels = 16;

QRect DesktopRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the extents still come out non-zero: 16384 by 12288 in sixteenths.
  return screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}

// The tablet's button numbers of the desktop's buttons (the pen tip is the left one).
std::int32_t DesktopButtonNumber(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return 0;
    case Qt::RightButton: return 1;
    case Qt::MiddleButton: return 3;
    case Qt::ExtraButton1: return 6;  // back
    case Qt::ExtraButton2: return 5;  // forward
    case Qt::TaskButton: return 7;
    // Everything else, Qt::NoButton included, is reported as 4.
    default: return 4;
  }
}

}  // namespace

TDesktopTabletPD::TDesktopTabletPD(std::function<void()> arrived) : arrived_(std::move(arrived)) {}

TDesktopTabletPD::~TDesktopTabletPD() { deinitPD(); }

std::int32_t TDesktopTabletPD::initPD(std::intptr_t) {
  if (!open_) {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    open_ = true;
  }
  return 1;
}

void TDesktopTabletPD::deinitPD() {
  if (!open_) return;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  open_ = false;
  frames_.clear();
}

std::int32_t TDesktopTabletPD::switchContextPD(std::int32_t context) {
  // Any context but 2 counts as the program's own; frames already queued stay readable after a
  // switch.
  ours_ = context != 2;
  return 1;
}

void TDesktopTabletPD::getOutExtPD(std::int32_t& x, std::int32_t& y) {
  const QRect desktop = DesktopRect();
  x = desktop.width() * kDesktopSubPixels;
  y = desktop.height() * kDesktopSubPixels;
}

bool TDesktopTabletPD::KvPD_getEvent(pdmod::TPdEvent& event, std::uint32_t message, std::intptr_t) {
  if (message != kDigitizerMessage || frames_.empty()) return false;
  // The caller gets a pointer into this object, so the frame is copied out of the queue before the
  // pop; the next frame taken overwrites it.
  current_ = frames_.front();
  frames_.pop_front();
  event = &current_;
  return true;
}

bool TDesktopTabletPD::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!ours_ || (type != QEvent::TabletPress && type != QEvent::TabletRelease && type != QEvent::TabletMove))
    return QObject::eventFilter(watched, event);
  // Taken and accepted: the window system then makes no mouse event of it.
  auto* tablet = static_cast<QTabletEvent*>(event);
  tablet->accept();
  const QRect desktop = DesktopRect();
  const QPointF at = tablet->globalPosition();
  TPdFrame f;
  f.x = static_cast<std::int32_t>(std::lround((at.x() - desktop.left()) * kDesktopSubPixels));
  // QRect::bottom() is top + height - 1, hence the + 1: on a desktop 1080 high from 0, a pen at
  // 1079.5 gives 0.5 * 16 = 8.
  f.y = static_cast<std::int32_t>(std::lround((desktop.bottom() + 1 - at.y()) * kDesktopSubPixels));
  // Qt's pressure runs from 0 to 1, so half pressure becomes 500.
  f.z = static_cast<std::int32_t>(std::lround(tablet->pressure() * 1000));
  if (type != QEvent::TabletMove) {
    f.buttonEvent = true;
    f.down = type == QEvent::TabletPress;
    f.button = DesktopButtonNumber(tablet->button());
  }
  frames_.push_back(f);
  // Called after the push, so a reader that drains at once finds this frame.
  if (arrived_) arrived_();
  return true;
}

}  // namespace kv
