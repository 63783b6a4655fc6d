// The warning box's form as the user meets it: the warning's texts, OK in the middle, and the box
// that silences the warning for good.
#include <QtCore/QMetaObject>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "foundation/testing/fresh_context.h"
#include "platform/text/codepages.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "shell/dialogs/warnbox_form_qt.h"

namespace kv {
namespace {

// Drives the real form without a user: OnShow queues an action, then Show blocks in the modal
// wait, whose event loop runs that action on the open form. The action has to close the form, or
// Show does not return.
class WarnboxFormQt : public ::testing::Test {
 protected:
  // Runs `act` on the form once its modal wait runs; a form that never shows leaves `shown` 0.
  void OnShow(std::function<void(TWarnbox&)> act) {
    // Queued, because a direct call would run before there is a form. With no modal TWarnbox open
    // the cast gives null, and neither `shown` nor `act` is touched.
    QMetaObject::invokeMethod(
        qApp,
        [this, act = std::move(act)] {
          auto* form = dynamic_cast<TWarnbox*>(QApplication::activeModalWidget());
          if (form == nullptr) return;
          ++shown;
          act(*form);
        },
        Qt::QueuedConnection);
  }
  int Show(std::string_view caption, std::string_view text, std::string_view name) {
    const int result = ShowWarnbox(WarnboxFormMaker(), folder.Path("Kavrel32.ini"), caption, text, name);
    // Flushes an action that no modal wait consumed, as for a silenced warning; left in the queue
    // it could run on a later form, or after the locals it refers to are gone.
    QCoreApplication::sendPostedEvents();
    return result;
  }

  testing::FreshContext fresh;
  testing::TTempFolder folder{"kv_warnbox_form"};
  int shown = 0;
};

TEST_F(WarnboxFormQt, TheFormAsMadeShowsOkAloneAndTheUnTickedBox) {
  TWarnbox form;
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Varování"));
  EXPECT_EQ(form.CheckBoxDontShow()->text(), QString::fromUtf8("Toto varování příště nezobrazovat"));
  EXPECT_FALSE(form.CheckBoxDontShow()->isChecked());
  EXPECT_EQ(form.ButtonMiddle()->text(), QString("Ok"));
  // isHidden rather than isVisible: the form is not shown here, so its children are not visible
  // whatever their own setting.
  EXPECT_TRUE(form.ButtonLeft()->isHidden());
  EXPECT_TRUE(form.ButtonRight()->isHidden());
  EXPECT_FALSE(form.ButtonMiddle()->isHidden());
  EXPECT_TRUE(form.Text()->wordWrap());
  EXPECT_EQ(form.Text()->size(), QSize(393, 57));
}

TEST_F(WarnboxFormQt, TickedAndClosedWithOkTheWarningIsNeverShownAgain) {
  QString caption, text;
  OnShow([&](TWarnbox& form) {
    caption = form.windowTitle();
    text = form.Text()->text();
    form.CheckBoxDontShow()->click();
    form.ButtonMiddle()->click();
  });
  EXPECT_EQ(Show(platform::Utf8ToAnsi("Reference"), platform::Utf8ToAnsi("Jméno souboru je příliš dlouhé."),
                 "XREF_WARN_FILENAME_TO_LONG"),
            kWarnboxOk);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(caption, QString("Reference"));
  EXPECT_EQ(text, QString::fromUtf8("Jméno souboru je příliš dlouhé."));
  EXPECT_EQ(folder.Read("Kavrel32.ini"), "[Warnboxes]\r\nWarnbox@XREF_WARN_FILENAME_TO_LONG=0\r\n");

  // The INI file now silences the name, so the answer 1 comes without a form and the queued click
  // finds nothing to press.
  OnShow([](TWarnbox& form) { form.ButtonMiddle()->click(); });
  EXPECT_EQ(Show("", "again", "XREF_WARN_FILENAME_TO_LONG"), kWarnboxOk);
  EXPECT_EQ(shown, 1) << "silenced: the form did not show";
}

TEST_F(WarnboxFormQt, EscapeClosesAsCancelledAndOnlyATickedBoxIsKept) {
  OnShow([](TWarnbox& form) { QTest::keyClick(&form, Qt::Key_Escape); });
  EXPECT_EQ(Show("", "a", ""), 2);
  EXPECT_EQ(folder.Read("Kavrel32.ini"), "");

  // The unticked Escape recorded nothing, so the shared name Common still shows; close() goes
  // through reject(), hence 2 again, but the tick is written.
  OnShow([](TWarnbox& form) {
    form.CheckBoxDontShow()->setChecked(true);
    form.close();
  });
  EXPECT_EQ(Show("", "b", ""), 2);
  EXPECT_EQ(folder.Read("Kavrel32.ini"), "[Warnboxes]\r\nWarnbox@Common=0\r\n")
      << "closing with the box ticked keeps it, whichever way the form was closed";
  EXPECT_EQ(shown, 2);
}

}  // namespace
}  // namespace kv
