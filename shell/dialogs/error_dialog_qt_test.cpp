// The error dialog's form as the user meets it: the error centred in a read-only box, OK to close
// it, the hidden copy button, and a second error joining the open form.
#include <QtCore/QMetaObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QTextBlock>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "foundation/core/system_variables.h"
#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/testing/qt_environment.h"
#include "shell/dialogs/error_dialog_qt.h"

namespace kv {
namespace {

// Gives each test its own form, with a headless beep and clipboard whose recorded results the
// tests read.
class FErrorQt : public ::testing::Test {
 protected:
  // Message texts become "M" and the number, so an expected text can be written down without the
  // real message table.
  FErrorQt() { Hooks().messageText = [](int n) { return "M" + std::to_string(n); }; }

  // Runs `act` inside the form's modal wait, as a handler that its loop runs.
  static void WhileOpen(std::function<void()> act) {
    // Queued, so `act` does not run here but once an event loop turns, which is the form's exec().
    // It must be posted before ShowException, since that call blocks; several posts run in the
    // order they were made.
    QMetaObject::invokeMethod(qApp, std::move(act), Qt::QueuedConnection);
  }

  testing::FreshContext fresh;
  // The form keeps references to the beep and the clipboard, so both are declared before it and
  // destroyed after it.
  platform::THeadlessBeep beep;
  platform::THeadlessClipboard clipboard;
  TFError form{beep, clipboard};
};

TEST_F(FErrorQt, ShowsTheErrorCentredAboveOkAndWaitsUntilOkIsPressed) {
  EXPECT_FALSE(form.isVisible()) << "made hidden";
  EXPECT_EQ(form.windowTitle(), QString("Chyba!"));
  EXPECT_EQ(form.Label1()->text(), QString::fromUtf8("Vyskytla se následující chyba:"));
  EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));

  // Gathered during the modal wait and checked after it, because the form is hidden again by then.
  // Capturing these by reference works since ShowException returns only after the posted function
  // has closed the form.
  bool open = false, modal = false, centred = false, onScreenCentre = false;
  QString shown;
  WhileOpen([&] {
    open = form.isVisible();
    modal = QApplication::activeModalWidget() == &form;
    shown = form.MError()->toPlainText();
    centred = form.MError()->document()->firstBlock().blockFormat().alignment() == Qt::AlignHCenter;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The tolerance is needed because the form is placed by its client size, while frameGeometry
    // also counts the window frame and title bar.
    onScreenCentre = (form.frameGeometry().center() - screen.center()).manhattanLength() <= 40;
    EXPECT_EQ(form.size(), QSize(308, 168));
    EXPECT_TRUE(form.MError()->isReadOnly());
    EXPECT_EQ(form.MError()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(form.BtnOk()->isVisible());
    EXPECT_FALSE(form.BtnClipboard()->isVisible()) << "hidden unless the program shows it";
    // Ends the modal wait; without this click ShowException would not return and the test would
    // hang.
    form.BtnOk()->click();
  });
  form.ShowException(std::make_exception_ptr(std::runtime_error(platform::Utf8ToAnsi("Soubor <a> nelze číst"))));
  EXPECT_TRUE(open);
  EXPECT_TRUE(modal);
  EXPECT_TRUE(centred);
  EXPECT_TRUE(onScreenCentre);
  EXPECT_EQ(shown, QString::fromUtf8("Soubor <a> nelze číst")) << "plain text, from the ANSI code page";
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(beep.beeps, 1);
}

TEST_F(FErrorQt, AnErrorWhileTheFormIsOpenJoinsItAndTheNextOneStartsAfresh) {
  QString shown;
  bool stillOpen = false;
  // Raises the second error from inside the first one's wait. An int carries no text, so message
  // 1369 stands in and shows as "M1369". The nested call returns at once, as the form is already
  // showing, which lets the next posted function run.
  WhileOpen([&] { form.ShowException(std::make_exception_ptr(42)); });
  WhileOpen([&] {
    shown = form.MError()->toPlainText();
    stillOpen = form.isVisible() && QApplication::activeModalWidget() == &form;
    form.BtnOk()->click();
  });
  form.ShowException(std::make_exception_ptr(std::runtime_error("first")));
  EXPECT_EQ(shown, QString("first\nM1369"));
  EXPECT_TRUE(stillOpen);
  // One beep for each error, though the form opened once.
  EXPECT_EQ(beep.beeps, 2);

  // The form has closed and its showing flag is reset, so this error takes the path that clears
  // the old lines first.
  WhileOpen([&] {
    shown = form.MError()->toPlainText();
    form.BtnOk()->click();
  });
  form.ShowException(std::make_exception_ptr(std::runtime_error("next")));
  EXPECT_EQ(shown, QString("next"));
}

TEST_F(FErrorQt, TheCopyButtonOnceShownCopiesTheWholeText) {
  // The form itself is still hidden, so this only lifts the button's own hiding; it becomes
  // visible when the form opens.
  form.BtnClipboard()->show();
  EXPECT_EQ(form.BtnClipboard()->toolTip(), QString::fromUtf8("Kopírovat tuto zprávu do schránky"));
  // Posted before "first" is raised but run during its wait, so "second" ends up as the lower
  // line.
  WhileOpen([&] { form.ShowException(std::make_exception_ptr(std::runtime_error("second"))); });
  WhileOpen([&] {
    EXPECT_TRUE(form.BtnClipboard()->isVisible());
    // Copying does not close the form, so OK must still be clicked to end the wait.
    form.BtnClipboard()->click();
    form.BtnOk()->click();
  });
  form.ShowException(std::make_exception_ptr(std::runtime_error("first")));
  EXPECT_EQ(clipboard.text, "first\nsecond");
}

}  // namespace
}  // namespace kv
