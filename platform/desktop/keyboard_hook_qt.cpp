// The keyboard hook: an event filter on the application, so that it sees every keystroke of every
// window before the window (and Qt's shortcut handling) does.
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include "platform/desktop/event_source_qt.h"

namespace kv::platform {
namespace {

class TKeyboardHook final : public QObject {
 public:
  explicit TKeyboardHook(TEventSink& sink) : sink_(sink) {}

  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const int virtualKey = VirtualKeyOfQtKey(key.key(), key.modifiers());
    const bool alt = Takes(key, virtualKey);

    // Qt offers a keystroke as a shortcut first: accepting the offer keeps an Alt key of ours from
    // opening a menu, and the key press follows.
    if (type == QEvent::ShortcutOverride) {
      if (alt) event->accept();
      return alt;
    }

    const bool down = type == QEvent::KeyPress;
    // A key event not taken here comes back once for each window it propagates to; the notes are
    // the same each time.
    SetNumpadDecimalDown(false);
    SetEndReleased(false);
    if (key.key() == Qt::Key_AltGr) altGrHeld_ = down;
    if (alt) {
      if (down) {
        sink_.KeyDown(virtualKey, kShiftSetAlt);
      } else if (!key.isAutoRepeat()) {
        sink_.KeyUp(virtualKey);
      }
      return true;
    }
    if (virtualKey == kVkDecimal) SetNumpadDecimalDown(down);
    if (key.key() == Qt::Key_End) SetEndReleased(!down);
    return false;
  }

 private:
  // Alt (not AltGr, which comes as the AltGr key held, the group switch, or Ctrl+Alt) with
  // Backspace, a digit, a letter or the keys of "'" and "ß".
  bool Takes(const QKeyEvent& key, int virtualKey) const {
    const Qt::KeyboardModifiers m = key.modifiers();
    if (!(m & Qt::AltModifier) || (m & (Qt::ControlModifier | Qt::GroupSwitchModifier)) || altGrHeld_) return false;
    if (m & Qt::KeypadModifier) return false;
    return virtualKey == kVkBack || (virtualKey >= '0' && virtualKey <= '9') ||
           (virtualKey >= 'A' && virtualKey <= 'Z') || virtualKey == kVkOem2 || virtualKey == kVkOem4;
  }

  TEventSink& sink_;
  bool altGrHeld_ = false;
};

TKeyboardHook* hook = nullptr;

}  // namespace

void InstallKeyboardHook(TEventSink& sink) {
  QCoreApplication* app = QCoreApplication::instance();
  if (hook || !app) return;
  hook = new TKeyboardHook(sink);
  app->installEventFilter(hook);
}

void RemoveKeyboardHook() {
  delete hook;
  hook = nullptr;
}

}  // namespace kv::platform
