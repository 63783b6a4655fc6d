// The own controls and the base form as the user meets them, offscreen.
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>
#include <string>

#include "platform/desktop/beep.h"
#include "platform/testing/qt_environment.h"
#include "shell/dialogs/kv_form_qt.h"
#include "shell/dialogs/own_controls_qt.h"

namespace kv {
namespace {

// A form with a plain edit, a spin edit, a digits field, a rich edit and a grid, shown.
struct TControlsTestForm {
  // Declared before the form, so it is destroyed after it: the two edits below keep a pointer to
  // it and die with the form.
  platform::THeadlessBeep beep;
  TKvForm form;
  // The form is the parent of the controls and deletes them; nothing here may delete them as well.
  QLineEdit* edit = new QLineEdit(&form);
  TButtonEdit* spin = new TButtonEdit(&form, &beep);
  TEdit_Field* field = new TEdit_Field(&form, &beep);
  QTextEdit* rich = new QTextEdit(&form);
  QTableWidget* grid = new QTableWidget(2, 2, &form);
  TControlsTestForm() {
    auto* layout = new QVBoxLayout(&form);
    for (QWidget* w : std::initializer_list<QWidget*>{edit, spin, field, rich, grid}) layout->addWidget(w);
    spin->SetButtonFormat(TButtonFormat::bfSpin);
    // Minimum 1, maximum 1000, step 1.
    spin->SetRange({1, 1000, 1});
    field->SetCharAllowed(u"0123456789.");
    field->setText("7");
    grid->setCurrentCell(1, 1);
    form.show();
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // The focus comes first because the form puts the text into whichever control is focused. Code
  // 13 ends the collected text; the characters before it are gathered. The cast keeps a byte above
  // 127 from turning negative.
  void Recognise(QWidget* control, const char* text) {
    control->setFocus();
    for (const char* c = text; *c; ++c) form.RecognizedChar(static_cast<unsigned char>(*c));
    form.RecognizedChar(13);
  }
};

TEST(OwnControlsQt, ASpinEditShowsItsClampedValueOnLeaving) {
  TControlsTestForm t;
  t.spin->setFocus();
  t.spin->setText("abc");
  t.edit->setFocus();
  // setText goes past the key filter, so "abc" gets in; on losing the focus the edit finds no
  // integer and shows the minimum, 1.
  EXPECT_EQ(t.spin->text(), "1");
  t.spin->setFocus();
  QTest::keyClicks(t.spin, "x");
  EXPECT_EQ(t.beep.beeps, 1) << "a refused character beeps";
  t.spin->setText("999");
  // From 999 the first Up gives 1000 and the second is held there by the maximum.
  QTest::keyClick(t.spin, Qt::Key_Up);
  QTest::keyClick(t.spin, Qt::Key_Up);
  EXPECT_EQ(t.spin->text(), "1000");
  t.spin->setReadOnly(true);
  t.spin->DownClick();
  EXPECT_EQ(t.spin->text(), "1000");
  // The refused "x" gave the first beep, so just one more may come from the two Up keys and the
  // click on the read-only edit.
  EXPECT_EQ(t.beep.beeps, 2);
}

// The repeat runs on the button's own timer: its interval and the clicks of its ticks, driven
// without waiting.
TEST(OwnControlsQt, AHeldSpinButtonRepeatsAfter400ThenEvery100) {
  TControlsTestForm t;
  t.spin->setText("5");
  TTimerSpeedButton* up = t.spin->SpinButton()->UpButton();
  QTest::mousePress(up, Qt::LeftButton);
  // The timer exists from the first press on, and the lines below dereference it, so a null here
  // must end the test.
  ASSERT_NE(up->RepeatTimerForTest(), nullptr);
  EXPECT_EQ(up->RepeatTimerForTest()->interval(), 400);
  EXPECT_TRUE(up->RepeatTimerForTest()->isActive());
  up->RepeatTick();
  EXPECT_EQ(up->RepeatTimerForTest()->interval(), 100);
  up->RepeatTick();
  // The press itself does not count: 5 plus one click for each of the two ticks is 7.
  EXPECT_EQ(t.spin->text(), "7");
  QTest::mouseRelease(up, Qt::LeftButton);
  EXPECT_EQ(t.spin->text(), "8") << "the release is the button's own click";
  EXPECT_FALSE(up->RepeatTimerForTest()->isActive());
  EXPECT_EQ(t.form.focusWidget(), t.spin) << "a press on the button focuses the edit";
}

TEST(OwnControlsQt, AnEditFieldTakesOnlyItsCharacters) {
  TControlsTestForm t;
  t.field->setFocus();
  t.field->setText("1");
  // The cursor stands at the end with nothing selected, so the typed keys are added after the "1"
  // and do not replace it.
  t.field->end(false);
  // "a" is dropped, "," is turned into "." and "5" passes, which makes "1.5".
  QTest::keyClicks(t.field, "a,5");
  EXPECT_EQ(t.field->text(), "1.5");
  QTest::keyClick(t.field, Qt::Key_Backspace);
  EXPECT_EQ(t.field->text(), "1.");
  QTest::keyClick(t.field, Qt::Key_Return);
  EXPECT_EQ(t.field->text(), "1.");
  EXPECT_NE(t.form.focusWidget(), t.field) << "Enter moves to the next field";
  EXPECT_EQ(t.beep.beeps, 0) << "an edit field drops silently";
}

TEST(OwnControlsQt, RecognisedTextGoesToTheFocusedControlUnlessItIsReadOnly) {
  TControlsTestForm t;
  t.Recognise(t.edit, "AB");
  EXPECT_EQ(t.edit->text(), "AB");
  t.Recognise(t.field, "1,5");
  EXPECT_EQ(t.field->text(), "1.5");
  // The setter leaves the present "1.5" alone although "." is no longer listed; the list matters
  // for the next text that comes in.
  t.field->SetCharAllowed(u"0123456789");
  t.Recognise(t.field, "2,5");
  EXPECT_EQ(t.field->text(), "1.5") << "a refused text gives the old one back";
  t.Recognise(t.grid, "12");
  // A table cell has no item until something is written to it, so this also shows that the text
  // created one.
  ASSERT_NE(t.grid->item(1, 1), nullptr);
  EXPECT_EQ(t.grid->item(1, 1)->text(), "12");
  t.Recognise(t.rich, "x");
  EXPECT_EQ(t.rich->toPlainText(), "x");

  t.edit->setReadOnly(true);
  t.field->setReadOnly(true);
  t.rich->setReadOnly(true);
  // A grid has no read-only switch; without edit triggers it counts as read-only.
  t.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // "99" consists of characters the digits field would admit, so nothing but the read-only state
  // can keep it out.
  for (QWidget* control : std::initializer_list<QWidget*>{t.edit, t.field, t.rich, t.grid}) t.Recognise(control, "99");
  EXPECT_EQ(t.edit->text(), "AB");
  EXPECT_EQ(t.field->text(), "1.5");
  EXPECT_EQ(t.rich->toPlainText(), "x");
  EXPECT_EQ(t.grid->item(1, 1)->text(), "12");
  t.form.resize(360, 420);
  // The picture is for looking at; whether it was saved is not checked.
  t.form.grab().save(QStringLiteral("/tmp/kv_form_controls.png"));
}

TEST(OwnControlsQt, TheInputLineEditShowsItsModeAndTakesNoPointer) {
  QWidget window;
  TKVEdit* box = new TKVEdit(&window);
  box->setGeometry(10, 10, 200, 22);
  int keys = 0;
  box->onKeyDown = [&](int) { ++keys; };
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The focus starts on the window, so the last check shows that the box gained it during the
  // test.
  window.setFocus();
  QTest::keyClick(box, Qt::Key_Insert);
  // The box starts in overwrite mode, so one press of Insert switches to insert mode.
  EXPECT_TRUE(box->Insert());
  EXPECT_EQ(keys, 1) << "Insert also reaches the owner";
  box->SetOemText("ABC");
  box->SetCaret(1);
  // The point lies far right of the caret's place after "A"; a click there gives the box the focus
  // but leaves the caret at 1.
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
  EXPECT_EQ(box->Caret(), 1);
  EXPECT_TRUE(box->hasFocus());
}

}  // namespace
}  // namespace kv
