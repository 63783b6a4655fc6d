/*
 * Runs the input line with real Qt widgets in a shown main window. Prompts, texts and carets come
 * in through ShowInputLine and Port(), grip drags as mouse events, and the checks read the widgets
 * back. Expected text widths are taken from the panel's own font, so no particular font is needed.
 * The key tests use two set-ups: a window that forwards keys past the box to a recording sink, and
 * the plain one, where keys reach the box itself.
 */
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/desktop/beep.h"
#include "platform/desktop/event_source.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/text/qt_text.h"
#include "platform/testing/qt_environment.h"
#include "shell/tool_windows/input_line_qt.h"

namespace kv {
namespace {

struct TInputLineWindow {
  QMainWindow window;
  QToolBar* bar = new QToolBar("KVDBInput", &window);
  QWidget* drawing = new QWidget(&window);
  platform::THeadlessBeep beep;
  // Comes last, because it is built from the bar, the drawing widget and the beep; it is also
  // destroyed first and unbinds its callbacks while the widgets still exist.
  TInputLine line{bar, drawing, &beep};
  TInputLineWindow() {
    drawing->setFocusPolicy(Qt::StrongFocus);
    window.setCentralWidget(drawing);
    window.addToolBar(Qt::BottomToolBarArea, bar);
    window.resize(900, 300);
    // Without a shown window the box does not count as visible and FocusEditBox does nothing.
    window.show();
  }
  int MWidth() const { return line.Panel()->fontMetrics().horizontalAdvance(QChar('M')); }
  void Grip(QEvent::Type type, int x) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(x, 5), line.Grip()->mapToGlobal(QPointF(x, 5)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(line.Grip(), &event);
  }
};

TEST(InputLineQt, TheBoxIsAsWideAsItsMaximumUpToThirtyTwoMs) {
  for (const auto& [maxLength, columns] : {std::pair{40, 32}, std::pair{10, 10}}) {
    TInputLineWindow w;
    w.line.Port().SetEditMaxLength(maxLength);
    w.line.Port().ShowEditBox(true);
    EXPECT_EQ(w.line.EditBox()->width(), columns * w.MWidth()) << maxLength;
    EXPECT_TRUE(w.line.EditBox()->isVisible());
  }
}

TEST(InputLineQt, TheBoxWidensANarrowPanelAndGivesTheWidthBack) {
  TInputLineWindow w;
  // The box needs 25 + prompt + 20 Ms + 20 px, over 120 as soon as an M is 4 px wide; 120 is then
  // remembered for the way back.
  w.line.SetPanelWidth(120);
  w.line.ShowInputLine("Jm\x82no:");
  w.line.Port().SetEditMaxLength(20);
  w.line.Port().ShowEditBox(true);
  EXPECT_GT(w.line.Panel()->width(), 120);
  const QRect box = w.line.EditBox()->geometry();
  EXPECT_GT(box.left(), w.line.Label()->geometry().right()) << "after the prompt";
  EXPECT_LT(box.right(), w.line.Grip()->geometry().left()) << "before the grip";
  // Asked of the window, not the application, so the check does not depend on the window being
  // active.
  EXPECT_EQ(w.window.focusWidget(), w.line.EditBox());

  // A plain prompt closes the box: the state restores the width, hides the box and hands the focus
  // over before it fits the new text.
  w.line.ShowInputLine("Bod:");
  EXPECT_EQ(w.line.Panel()->width(), 120);
  EXPECT_FALSE(w.line.EditBox()->isVisible());
  EXPECT_EQ(w.window.focusWidget(), w.drawing) << "typing goes on in the drawing window";
}

// A box after a long prompt wants more room than a narrow main window has: the bar squeezes the
// panel, and the window keeps its width (a resize would break the command that asked).
TEST(InputLineQt, AWideningPanelDoesNotWidenTheMainWindow) {
  TInputLineWindow w;
  w.window.resize(400, 300);
  QApplication::processEvents();
  const int before = w.window.width();
  w.line.ShowInputLine(std::string(60, 'x') + ":");
  w.line.Port().SetEditMaxLength(40);
  w.line.Port().ShowEditBox(true);
  QApplication::processEvents();
  EXPECT_EQ(w.window.width(), before);
  // The panel's minimum hint stays at 60 however wide it was told to be, which keeps the window's
  // own minimum small.
  EXPECT_LT(w.window.minimumSizeHint().width(), 400);
  EXPECT_LE(w.line.Panel()->width(), 400);
}

TEST(InputLineQt, ALongPromptEndsInDotsAndTheGripShowsItWhole) {
  TInputLineWindow w;
  w.line.SetPanelWidth(150);
  // CP852: "Zadejte název výkresu, do kterého se uloží obsah schránky" ("á" 160, "ý" 236, "é" 130,
  // "ž" 167).
  const std::string prompt = "Zadejte n\xa0zev v\xeckresu, do kter\x82ho se ulo\xa7\xa1 obsah schr\xa0nky";
  w.line.ShowInputLine(prompt);
  const QString whole = platform::OemToQString(prompt);
  EXPECT_TRUE(w.line.Label()->text().endsWith(" ...")) << w.line.Label()->text().toStdString();
  // Without the four characters of the ending, what is left must be the prompt's beginning.
  EXPECT_TRUE(whole.startsWith(w.line.Label()->text().chopped(4)));
  EXPECT_EQ(w.line.InputLineText(), prompt) << "the line keeps the whole prompt";

  // The smallest width that shows the text whole: icon, text and the room of 30 the state asks
  // for.
  const int needed = kLineIconWidth + w.line.Panel()->fontMetrics().horizontalAdvance(whole) + 30;
  w.Grip(QEvent::MouseButtonPress, 2);
  w.Grip(QEvent::MouseMove, 2 + (needed - 150) / 2);
  EXPECT_TRUE(w.line.Label()->text().endsWith(" ..."));
  // The grip has moved with the edge, so the rest is counted from the panel's present width and
  // not from 150.
  w.Grip(QEvent::MouseMove, 2 + needed - w.line.Panel()->width());
  w.Grip(QEvent::MouseButtonRelease, 2);
  EXPECT_EQ(w.line.Panel()->width(), needed);
  EXPECT_EQ(w.line.Label()->text(), whole);
}

TEST(InputLineQt, CoreTextsShowStraightFromTheOemCodePage) {
  TInputLineWindow w;
  w.line.ShowInputLine("\xfc" "ez \xd6:");  // "Řez Í:" in CP852
  EXPECT_EQ(w.line.Label()->text(), QString::fromUtf8("Řez Í:"));
  w.line.Port().SetEditText("\xfc\xd6");
  EXPECT_EQ(w.line.EditBox()->Text(), QString::fromUtf8("ŘÍ"));
}

TEST(InputLineQt, ANewTextLeavesTheCaretWhereTheCorePutIt) {
  TInputLineWindow w;
  w.line.Port().SetEditMaxLength(10);
  w.line.Port().ShowEditBox(true);
  w.line.Port().SetEditText("ABC");
  w.line.Port().SetEditCaret(2);
  // The insert key changes neither the text nor the caret, and the core sends both again.
  w.line.Port().SetEditText("ABC");
  // The state drops this call because its caret is already at 2, so the box must have kept its
  // caret through the new text by itself.
  w.line.Port().SetEditCaret(2);
  EXPECT_EQ(w.line.EditBox()->Caret(), 2);
  w.line.Port().SetEditCaret(14);
  // The limit is the maximum length of 10, not the three characters of the text; going past it
  // beeps once.
  EXPECT_EQ(w.line.EditBox()->Caret(), 10);
  EXPECT_EQ(w.beep.beeps, 1);
}

// ---- Keys --------------------------------------------------------------------------------------

class TRecordingSink final : public platform::TEventSink {
 public:
  void KeyDown(int key, unsigned) override { events.push_back("down " + std::to_string(key)); }
  void KeyUp(int key) override { events.push_back("up " + std::to_string(key)); }
  void KeyPress(std::uint8_t ansi) override { events.push_back(std::string("press ") + static_cast<char>(ansi)); }
  void MouseDown(int, unsigned, int, int) override {}
  void MouseUp(int, unsigned, int, int) override {}
  void MouseMove(unsigned, int, int) override {}
  void TimerTick() override {}
  std::vector<std::string> events;
};

// Forwards keys as the program's main window does: every key of the window and of its floating tool
// bars, unless the focus is in a text field.
class TForwardingWindow final : public QMainWindow {
 public:
  // Installed on the application, the filter sees key events before their widgets do, a floating
  // bar's too.
  explicit TForwardingWindow(platform::TEventSink& sink) : sink_(sink) { qApp->installEventFilter(this); }
  ~TForwardingWindow() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Qt hands a key to the QWindow before the widget; forwarding both would double it.
    if (!widget) return false;
    QWidget* top = widget->window();
    // A floating bar is its own top-level window and is recognised by its parent.
    if (top != this && !(top->parentWidget() == this && qobject_cast<QToolBar*>(top))) return false;
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget())) return false;
    platform::SendQtKeyEvent(sink_, *static_cast<QKeyEvent*>(event));
    // Swallows the key, so the box does not see it and Tab moves no focus.
    return true;
  }

 private:
  platform::TEventSink& sink_;
};

TEST(InputLineQt, KeysTypedIntoTheFloatingBoxReachTheGateOnceAndLeaveItsTextAlone) {
  TRecordingSink sink;
  TForwardingWindow window(sink);
  auto* bar = new QToolBar("KVDBInput", &window);
  window.addToolBar(Qt::BottomToolBarArea, bar);
  platform::THeadlessBeep beep;
  TInputLine line(bar, nullptr, &beep);
  window.show();
  window.removeToolBar(bar);
  bar->setParent(&window, Qt::Tool);
  bar->show();
  ASSERT_TRUE(bar->isFloating());
  // Hook and window filter lead to the same sink, so a key taken by both would show up twice.
  platform::InstallKeyboardHook(sink);

  line.Port().SetEditMaxLength(20);
  line.Port().ShowEditBox(true);
  line.Port().SetEditText("12");
  line.Port().SetEditCaret(2);
  ASSERT_EQ(bar->focusWidget(), line.EditBox());
  QTest::keyClick(line.EditBox(), Qt::Key_A);
  QTest::keyClick(line.EditBox(), Qt::Key_Comma, Qt::KeypadModifier);
  QTest::keyClick(line.EditBox(), Qt::Key_Comma);
  QTest::keyClick(line.EditBox(), Qt::Key_Delete);
  QTest::keyClick(line.EditBox(), Qt::Key_Tab);
  platform::RemoveKeyboardHook();

  // The two commas differ by key: the keypad's arrives as 110 with a point, the main one as 188
  // with a comma. Delete yields no press, Tab does.
  EXPECT_EQ(sink.events, (std::vector<std::string>{"down 65", "press a", "up 65",  //
                                                   "down 110", "press .", "up 110",  //
                                                   "down 188", "press ,", "up 188",  //
                                                   "down 46", "up 46",                 //
                                                   "down 9", "press \t", "up 9"}));
  EXPECT_EQ(line.EditBox()->Text(), "12");
  EXPECT_EQ(line.EditBox()->Caret(), 2) << "the keys went to the gate, not to the box";
  EXPECT_EQ(bar->focusWidget(), line.EditBox()) << "Tab stays in the box";
}

TEST(InputLineQt, TheBoxTakesNoTextOfItsOwn) {
  TInputLineWindow w;
  w.line.Port().SetEditMaxLength(20);
  w.line.Port().ShowEditBox(true);
  w.line.Port().SetEditText("AB");
  w.line.Port().SetEditCaret(2);
  TInputEditBox* box = w.line.EditBox();
  // No filter stands in between here, so the box itself gets the typing, the paste key, the middle
  // click and the input method's commit.
  QTest::keyClicks(box, "xyz");
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  QTest::mouseClick(box, Qt::MiddleButton);
  QInputMethodEvent commit;
  commit.setCommitString("q");
  QApplication::sendEvent(box, &commit);
  EXPECT_EQ(box->Text(), "AB");
  EXPECT_FALSE(box->acceptDrops());
  EXPECT_EQ(box->contextMenuPolicy(), Qt::NoContextMenu);
  // The box reports the key to the state, which takes the caret from 2 to 1 and leaves the text.
  QTest::keyClick(box, Qt::Key_Delete);
  EXPECT_EQ(box->Caret(), 1) << "Delete reaching the box itself moves the caret left";
}

}  // namespace
}  // namespace kv
