/*
 * Turns Qt's event loop for blocking waits and translates Qt's keys, modifiers and pointer events
 * into the Windows terms a sink takes. Pump only dispatches events and watches for the
 * application's quit; it hands nothing to the sink itself. The two Send functions do that, with
 * the sink as an argument, building on the mapping functions above them. For the keypad decimal
 * key they rely on a note that the keyboard hook sets before the window gets the keystroke.
 */
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>

#include "platform/text/codepages.h"
#include "platform/desktop/event_source_qt.h"

namespace kv::platform {
namespace {

// Notes the application's quit, which the nested loops of the waits would otherwise never see:
// quit() ends only the loops that exec() runs.
class TQuitWatch final : public QObject {
 public:
  // A filter on the application sees the events of its other objects too, hence the test of
  // `watched`. Returning false lets the quit take its normal course; the flag, once set, stays
  // set.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) quitting = true;
    return false;
  }
  bool quitting = false;
};

// `watch` must be null or a TQuitWatch, as the cast is unchecked. With null, only the
// application's closing down counts as quitting.
bool IsQuitting(QObject* watch) {
  return QCoreApplication::closingDown() || (watch && static_cast<TQuitWatch*>(watch)->quitting);
}

}  // namespace

TQtEventSource::TQtEventSource() {
  // The application must exist before the source is made: without it no watch is installed, and
  // Pump cannot notice a quit event.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    quitWatch_ = new TQuitWatch;
    app->installEventFilter(quitWatch_);
  }
}

// Destroying the watch also takes it off the application's filter list; null is fine when none was
// made.
TQtEventSource::~TQtEventSource() { delete quitWatch_; }

bool TQtEventSource::Pump(bool wait) {
  // Asked before the loop turns, because a wait begun after the quit could block with no event
  // left to end it.
  if (IsQuitting(quitWatch_)) return false;
  // This is the calling thread's dispatcher, so Pump belongs on the thread whose events it should
  // handle.
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return false;
  QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
  if (wait) flags |= QEventLoop::WaitForMoreEvents;
  const bool handled = dispatcher->processEvents(flags);
  // A waiting pump asks again, since the quit may have arrived during this very turn. A polling
  // pump reports whether the dispatcher handled anything.
  return wait ? !IsQuitting(quitWatch_) : handled;
}

std::uint16_t TQtEventSource::KeyboardState() {
  // Queries the keyboard itself; keyboardModifiers() would give the state as of the last events
  // delivered.
  const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  std::uint16_t state = 0;
  if (m & Qt::ShiftModifier) state |= kStateShift;
  if (m & Qt::ControlModifier) state |= kStateCtrl;
  if (m & Qt::AltModifier) state |= kStateAlt;
  return state;
}

int VirtualKeyOfQtKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  // Qt gives a keypad digit the same key code as the main row's, so the modifier must be tested
  // first: Key_7 becomes 96 + 7 = 103 with it and 55 without.
  if (modifiers & Qt::KeypadModifier) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kVkNumpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
      case Qt::Key_Asterisk: return kVkMultiply;
      case Qt::Key_Plus: return kVkAdd;
      case Qt::Key_Minus: return kVkSubtract;
      case Qt::Key_Period:
      case Qt::Key_Comma: return kVkDecimal;
      case Qt::Key_Slash: return kVkDivide;
      default: break;  // with Num Lock off: the navigation keys below
    }
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  // F24 gives 112 + 23 = 135.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return kVkF1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return kVkBack;
    case Qt::Key_Tab:
    // Shift+Tab arrives from Qt as Backtab; the Shift itself travels in the shift set.
    case Qt::Key_Backtab: return kVkTab;
    case Qt::Key_Clear: return kVkClear;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_Control: return kVkControl;
    case Qt::Key_Alt: return kVkMenu;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_PageUp: return kVkPrior;
    case Qt::Key_PageDown: return kVkNext;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return kVkDelete;
    case Qt::Key_Comma: return kVkComma;
    case Qt::Key_Minus: return LayoutKeyOfChar('-');
    case Qt::Key_Period: return LayoutKeyOfChar('.');
    case Qt::Key_Apostrophe: return LayoutKeyOfChar('\'');
    case Qt::Key_ssharp: return LayoutKeyOfChar(223);
    case Qt::Key_Equal: return LayoutKeyOfChar('=');
    // The extra key of European keyboards types "<", and ">" with Shift: Qt names the character.
    case Qt::Key_Less:
    case Qt::Key_Greater: return kVkOem102;
    // 0 makes SendQtKeyEvent leave out the key-down and key-up, though the character is still
    // typed.
    default: return 0;
  }
}

int QtKeyOfVirtualKey(int virtualKey) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') return Qt::Key_A + (virtualKey - 'A');
  if (virtualKey >= '0' && virtualKey <= '9') return Qt::Key_0 + (virtualKey - '0');
  // The keypad origin is lost here: 103 gives Key_7, which maps back to 55 unless the keypad
  // modifier is added.
  if (virtualKey >= kVkNumpad0 && virtualKey <= kVkNumpad0 + 9) return Qt::Key_0 + (virtualKey - kVkNumpad0);
  if (virtualKey >= kVkF1 && virtualKey <= kVkF1 + 23) return Qt::Key_F1 + (virtualKey - kVkF1);
  switch (virtualKey) {
    case kVkBack: return Qt::Key_Backspace;
    case kVkTab: return Qt::Key_Tab;
    case kVkClear: return Qt::Key_Clear;
    case kVkReturn: return Qt::Key_Return;
    case kVkShift: return Qt::Key_Shift;
    case kVkControl: return Qt::Key_Control;
    case kVkMenu: return Qt::Key_Alt;
    case kVkEscape: return Qt::Key_Escape;
    case kVkSpace: return Qt::Key_Space;
    case kVkPrior: return Qt::Key_PageUp;
    case kVkNext: return Qt::Key_PageDown;
    case kVkEnd: return Qt::Key_End;
    case kVkHome: return Qt::Key_Home;
    case kVkLeft: return Qt::Key_Left;
    case kVkUp: return Qt::Key_Up;
    case kVkRight: return Qt::Key_Right;
    case kVkDown: return Qt::Key_Down;
    case kVkInsert: return Qt::Key_Insert;
    case kVkDelete: return Qt::Key_Delete;
    case kVkMultiply: return Qt::Key_Asterisk;
    case kVkAdd: return Qt::Key_Plus;
    case kVkSubtract: return Qt::Key_Minus;
    case kVkDecimal: return Qt::Key_Period;
    case kVkDivide: return Qt::Key_Slash;
    case kVkComma: return Qt::Key_Comma;
    case kVkMinusKey: return Qt::Key_Minus;
    case kVkPeriodKey: return Qt::Key_Period;
    case kVkApostropheKey: return Qt::Key_Apostrophe;
    case kVkSharpSKey: return Qt::Key_ssharp;
    case kVkEqualsKey: return Qt::Key_Equal;
    case kVkOem102: return Qt::Key_Less;
    default: return 0;
  }
}

unsigned ShiftSetOfQt(Qt::KeyboardModifiers modifiers) {
  unsigned set = 0;
  if (modifiers & Qt::ShiftModifier) set |= kShiftSetShift;
  if (modifiers & Qt::AltModifier) set |= kShiftSetAlt;
  if (modifiers & Qt::ControlModifier) set |= kShiftSetCtrl;
  // The group switch alone gives 2 | 4 = 6, the same set as Ctrl+Alt held together.
  if (modifiers & Qt::GroupSwitchModifier) set |= kShiftSetAlt | kShiftSetCtrl;
  return set;
}

std::uint8_t CharOfQtKeyEvent(const QKeyEvent& event) {
  const int key = event.key();
  const Qt::KeyboardModifiers m = event.modifiers();
  // Taken from the key, not the text, so Ctrl+C gives 3 whatever text the platform supplies. Ctrl
  // with Alt is left to the text below, because AltGr can arrive that way and types an ordinary
  // character.
  if ((m & Qt::ControlModifier) && !(m & (Qt::AltModifier | Qt::GroupSwitchModifier)) && key >= Qt::Key_A &&
      key <= Qt::Key_Z) {
    return static_cast<std::uint8_t>(key - Qt::Key_A + 1);
  }
  const QString text = event.text();
  if (text.isEmpty()) {
    // Some platforms give these keys no text; Windows types their control characters.
    switch (key) {
      case Qt::Key_Backspace: return 8;
      case Qt::Key_Tab:
      case Qt::Key_Backtab: return 9;
      case Qt::Key_Return:
      case Qt::Key_Enter: return 13;
      case Qt::Key_Escape: return 27;
      default: return 0;
    }
  }
  // Only the first UTF-16 unit of the text counts. Half of a surrogate pair is no character by
  // itself, so it types nothing.
  const QChar c = text.at(0);
  if (c.isSurrogate()) return 0;
  std::uint8_t ansi = 0;
  return UnicodeToAnsi(c.unicode(), ansi) ? ansi : 0;
}

// The key-down goes out before its character, the order the sink expects. Auto-repeated presses
// pass through; only repeated releases are held back.
void SendQtKeyEvent(TEventSink& sink, const QKeyEvent& event) {
  const int key = VirtualKeyOfQtKey(event.key(), event.modifiers());
  if (event.type() == QEvent::KeyPress) {
    if (key != 0) sink.KeyDown(key, ShiftSetOfQt(event.modifiers()));
    // Sent even when the key has no virtual number, so characters from unmapped keys still get
    // typed.
    if (const std::uint8_t ansi = CharOfQtKeyEvent(event); ansi != 0) {
      // The keypad decimal key types "." whatever the layout gives it.
      sink.KeyPress(IsNumpadDecimalDown() && (ansi == ',' || ansi == 8) ? '.' : ansi);
    }
  } else if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat() && key != 0) {
    sink.KeyUp(key);
  }
}

void SendQtMouseEvent(TEventSink& sink, const QMouseEvent& event) {
  const QPoint p = event.position().toPoint();
  // The group switch is masked out so that AltGr reported that way does not turn a click into a
  // Ctrl+Alt click.
  const unsigned set = ShiftSetOfQt(event.modifiers() & ~Qt::GroupSwitchModifier);
  // Moves must leave before the switch: Qt reports no button for them, and the default case would
  // drop them.
  if (event.type() == QEvent::MouseMove) {
    sink.MouseMove(set, p.x(), p.y());
    return;
  }
  int button = -1;
  switch (event.button()) {
    case Qt::LeftButton: button = kButtonLeft; break;
    case Qt::RightButton: button = kButtonRight; break;
    case Qt::MiddleButton: button = kButtonMiddle; break;
    // Further buttons have no number in the sink's terms, so they are dropped and -1 never reaches
    // it.
    default: return;
  }
  if (event.type() == QEvent::MouseButtonPress) sink.MouseDown(button, set, p.x(), p.y());
  if (event.type() == QEvent::MouseButtonRelease) sink.MouseUp(button, set, p.x(), p.y());
}

}  // namespace kv::platform
