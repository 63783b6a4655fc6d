// Qt's key and pointer events, as QTest makes them on Qt's offscreen platform, reach the gate as the
// program's codes: through a widget that forwards its events, as the drawing window does, and the
// keyboard hook.
#include "engine/input/event_gate.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "engine/input/event_queue.h"
#include "foundation/testing/fresh_context.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

class ForwardingWidget final : public QWidget {
 public:
  explicit ForwardingWidget(platform::TEventSink& sink) : sink_(sink) { resize(300, 600); }

 protected:
  void keyPressEvent(QKeyEvent* e) override { platform::SendQtKeyEvent(sink_, *e); }
  void keyReleaseEvent(QKeyEvent* e) override { platform::SendQtKeyEvent(sink_, *e); }
  void mousePressEvent(QMouseEvent* e) override { platform::SendQtMouseEvent(sink_, *e); }
  void mouseReleaseEvent(QMouseEvent* e) override { platform::SendQtMouseEvent(sink_, *e); }

 private:
  platform::TEventSink& sink_;
};

class EventGateQt : public ::testing::Test {
 protected:
  EventGateQt() : widget(gate) {
    CreateSharedEventQueue();
    gate.AttachSource(&source);
    gate.SetClientHeight(600);
    platform::InstallKeyboardHook(gate);
    widget.show();
  }
  ~EventGateQt() override { platform::RemoveKeyboardHook(); }

  // Runs the input from the event loop of a wait, as the user's keystrokes come; a window event
  // ends the wait should the input not.
  template <class Wait>
  auto During(const std::function<void()>& input, Wait wait) {
    QTimer::singleShot(0, &widget, input);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [this] { gate.WindowResized(0); });
    guard.start(5000);
    return wait();
  }
  std::int16_t ReadKeyDuring(const std::function<void()>& input) {
    return During(input, [this] { return gate.ReadKey(); });
  }

  testing::FreshContext fresh;
  platform::TQtEventSource source;
  TEventGate gate;
  ForwardingWidget widget;
};

TEST_F(EventGateQt, KeyEventsGiveProgramCodes) {
  struct Case {
    const char* name;
    Qt::Key key;
    const char* text;
    Qt::KeyboardModifiers modifiers;
    int code;
  };
  const Case cases[] = {
      {"Shift+F10", Qt::Key_F10, "", Qt::ShiftModifier, 349},
      {"Ctrl+C", Qt::Key_C, "c", Qt::ControlModifier, 3},
      {"F1", Qt::Key_F1, "", Qt::NoModifier, 315},
      {"Alt+Q", Qt::Key_Q, "q", Qt::AltModifier, 1081},
      {"Alt+Shift+Q", Qt::Key_Q, "Q", Qt::AltModifier | Qt::ShiftModifier, 1081},
      {"Alt+7", Qt::Key_7, "7", Qt::AltModifier, 382},
      {"Alt+'", Qt::Key_Apostrophe, "'", Qt::AltModifier, 387},
      {"Alt+-", Qt::Key_Minus, "-", Qt::AltModifier, 309},
      {"AltGr @ on Linux", Qt::Key_At, "@", Qt::NoModifier, 64},
      {"AltGr @ as the group switch", Qt::Key_At, "@", Qt::GroupSwitchModifier, 64},
      {"AltGr @ as Ctrl+Alt", Qt::Key_At, "@", Qt::ControlModifier | Qt::AltModifier, 64},
      {"Ctrl+Shift+A", Qt::Key_A, "A", Qt::ControlModifier | Qt::ShiftModifier, 1},
      {"a", Qt::Key_A, "a", Qt::NoModifier, 'a'},
      {"Enter", Qt::Key_Return, "\r", Qt::NoModifier, 13},
      {"Shift+Tab", Qt::Key_Backtab, "", Qt::ShiftModifier, 271},
      {"Del", Qt::Key_Delete, "\x7f", Qt::NoModifier, 339},
      {"Ctrl+Home", Qt::Key_Home, "", Qt::ControlModifier, 375},
      {"keypad decimal on a comma layout", Qt::Key_Comma, ",", Qt::KeypadModifier, '.'},
      {"a Czech letter", static_cast<Qt::Key>(0x010d), "\u010d", Qt::NoModifier, 159},  // č in CP852
  };
  for (const Case& c : cases) {
    const std::int16_t code = ReadKeyDuring([this, &c] {
      QTest::sendKeyEvent(QTest::Click, &widget, c.key, QString::fromUtf8(c.text), c.modifiers);
    });
    EXPECT_EQ(code, c.code) << c.name;
  }
}

// Alt with a letter is the program's key, never a shortcut or menu mnemonic of the window.
TEST_F(EventGateQt, TheHookKeepsAltKeysFromShortcuts) {
  QAction action(&widget);
  action.setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
  widget.addAction(&action);
  int triggered = 0;
  QObject::connect(&action, &QAction::triggered, [&triggered] { ++triggered; });
  widget.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));

  const std::int16_t code = ReadKeyDuring([this] { QTest::keyClick(&widget, Qt::Key_F, Qt::AltModifier); });
  EXPECT_EQ(code, 1070);
  EXPECT_EQ(triggered, 0);

  // AltGr passes: the window gets its keystroke.
  QTest::sendKeyEvent(QTest::Press, &widget, Qt::Key_AltGr, QString(), Qt::NoModifier);
  QTest::keyClick(&widget, Qt::Key_F, Qt::AltModifier);
  QTest::sendKeyEvent(QTest::Release, &widget, Qt::Key_AltGr, QString(), Qt::NoModifier);
  EXPECT_EQ(triggered, 1);
}

TEST_F(EventGateQt, AltWithKeypadDigitsTypesTheCharacter) {
  // Num Lock off: the keypad 0, 6 and 5 come as Insert, Right and Clear.
  // QTest would press and release Alt around every key: the events are made here.
  auto send = [this](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(&widget, &event);
  };
  const std::int16_t code = ReadKeyDuring([&send] {
    send(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Right, Qt::Key_Clear}) {
      send(QEvent::KeyPress, key, Qt::AltModifier | Qt::KeypadModifier);
      send(QEvent::KeyRelease, key, Qt::AltModifier | Qt::KeypadModifier);
    }
    send(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  });
  EXPECT_EQ(code, 'A');  // the last key: Alt+Ins and Alt+Right came first
}

TEST_F(EventGateQt, ACtrlClickAtTheTopRowIsAButtonEvent) {
  const std::uint16_t posted = During(
      [this] { QTest::mousePress(&widget, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 0)); },
      [this] { return gate.WaitForQueuedEvents(true); });
  EXPECT_EQ(posted, kGateButtons);
  TEventRecord r;
  ASSERT_TRUE(DequeueEvent(*SharedEventQueue(), r));
  EXPECT_EQ(r.eventClass, kEventClassButton);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.data.button.button, 9);
  EXPECT_EQ(r.data.button.x, 10);
  EXPECT_EQ(r.data.button.y, 600);
}

}  // namespace
}  // namespace kv
