/*
 * Carries a session from the first show to its end. The show queues the start, a successful start
 * queues the run, and the run blocks until the session is over; shutdown and the ended step follow
 * in that order, also after a failed start. Meanwhile the device's callbacks and the timer feed
 * the gate, and the state flags decide what a close request does.
 */
#include <QtCore/QMetaObject>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QVBoxLayout>
#include <utility>

#include "engine/event_gate.h"
#include "shell/program_window_qt.h"

namespace kv {

namespace {

constexpr int kTickMs = 1000;
constexpr const char* kApplicationTitle = "KAVREL";
constexpr int kStartWidth = 1024;
constexpr int kStartHeight = 768;
// The pointer's buttons travel in the shift word of the device's events; the gate takes the keys.
constexpr int kShiftKeysMask = 7;

}  // namespace

// The drawing window is a child widget, so Qt deletes it with this window. The gate is held by
// reference and must outlive the window.
TProgramWindow::TProgramWindow(TEventGate& gate, TSteps steps)
    : gate_(gate), steps_(std::move(steps)), drawing_(new TGdtDLL(this)) {
  setWindowTitle(QString::fromLatin1(kApplicationTitle));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(drawing_);
  resize(kStartWidth, kStartHeight);

  TGdtDevice& device = drawing_->Device();
  device.SetOnKeyDown([this](int& key, int shift) { gate_.KeyDown(key, static_cast<unsigned>(shift)); });
  device.SetOnKeyUp([this](int& key, int) { gate_.KeyUp(key); });
  // The cast keeps characters above 127 positive where char is signed: byte 0xE1 arrives as 225,
  // not -31.
  device.SetOnKeyPress([this](char& c) { gate_.KeyPress(static_cast<std::uint8_t>(c)); });
  device.SetOnMouseDown([this](int button, int shift, int x, int y) {
    // Only the low three bits pass: a shift word of 9 reaches the gate as 1.
    gate_.MouseDown(button, static_cast<unsigned>(shift & kShiftKeysMask), x, y);
  });
  device.SetOnMouseUp([this](int button, int shift, int x, int y) {
    gate_.MouseUp(button, static_cast<unsigned>(shift & kShiftKeysMask), x, y);
  });
  device.SetOnMouseMove(
      [this](int shift, int x, int y) { gate_.MouseMove(static_cast<unsigned>(shift & kShiftKeysMask), x, y); });
  device.SetOnResize([this](TGdtDevice&) { gate_.SetClientHeight(drawing_->height()); });
  gate_.SetClientHeight(drawing_->height());

  QObject::connect(&ticks_, &QTimer::timeout, [this] { gate_.TimerTick(); });
}

TProgramWindow::~TProgramWindow() { ticks_.stop(); }

void TProgramWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window can be shown again after being hidden; the session must start only once.
  if (shown_) return;
  shown_ = true;
  drawing_->setFocus();
  // After the show has been painted: the graphics device opens on a window that has its size.
  QMetaObject::invokeMethod(this, [this] { Start(); }, Qt::QueuedConnection);
}

void TProgramWindow::Start() {
  gate_.SetClientHeight(drawing_->height());
  // A missing start step counts as a failed start.
  if (!steps_.start || !steps_.start()) {
    // The flags are set before the steps run, so a close that comes out of them is accepted.
    startFailed_ = true;
    ended_ = true;
    if (steps_.shutdown) steps_.shutdown();
    if (steps_.ended) steps_.ended();
    return;
  }
  ticks_.start(kTickMs);
  // Queued, so that this call returns to the window's loop before the long run begins.
  QMetaObject::invokeMethod(this, [this] { Run(); }, Qt::QueuedConnection);
}

void TProgramWindow::Run() {
  running_ = true;
  // Returns only when the session ends; a close arriving meanwhile finds running_ set and becomes
  // a request.
  if (steps_.run) steps_.run();
  running_ = false;
  // Ticks stop before the shutdown, so the timer no longer calls the gate while services close.
  ticks_.stop();
  ended_ = true;
  if (steps_.shutdown) steps_.shutdown();
  if (steps_.ended) steps_.ended();
}

void TProgramWindow::closeEvent(QCloseEvent* event) {
  if (ended_ || !running_) {
    event->accept();
    return;
  }
  // The window goes once the session has ended.
  event->ignore();
  if (steps_.close) steps_.close();
}

}  // namespace kv
