// The Qt box as the user meets it: what it shows, and which number each way of leaving it answers.
#include "platform/dialogs/message_box.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "platform/text/codepages.h"
#include "platform/testing/qt_environment.h"
#include "platform/text/toolkit_translation.h"

namespace kv::platform {
namespace {

// Shows the Qt box and runs `act` on it once it is up; answers what the box answered.
int ShowAndAct(std::string_view text, std::string_view caption, unsigned style,
               const std::function<void(QMessageBox&)>& act) {
  // ShowMessageBox blocks in its own event loop until the box closes, so the action has to come
  // from a timer which that loop serves.
  const std::unique_ptr<TMessageBox> box = MakeQtMessageBox();
  bool acted = false;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // A null widget means that the box is not up yet, and the next tick, a millisecond later,
    // tries again.
    if (shown == nullptr || acted) return;
    // Set before act runs: act may process events, the timer can then fire again inside it, and
    // the action would be started twice.
    acted = true;
    act(*shown);
  });
  poll.start();
  const int answer = box->ShowMessageBox(text, caption, style);
  // The checks of most tests sit inside act, so a box that returned without it would otherwise
  // pass with nothing checked.
  EXPECT_TRUE(acted);
  return answer;
}

TEST(QtMessageBox, ShowsTheTextPlainWithItsLinesIconAndButtons) {
  // The text mixes a lone \r with a \r\n, each of which must come out as one \n, and carries a tag
  // that must stay visible as characters.
  const std::string text = Utf8ToAnsi("<b>KAVREL</b> je\ropravdu\r\nj\u00edž otevřen");
  ShowAndAct(text, Utf8ToAnsi("Chyba"), kMbYesNoCancel | kMbIconError | kMbDefButton2, [](QMessageBox& box) {
    EXPECT_EQ(box.text().toStdString(), "<b>KAVREL</b> je\nopravdu\njíž otevřen");
    EXPECT_EQ(box.textFormat(), Qt::PlainText);
    EXPECT_EQ(box.windowTitle().toStdString(), "Chyba");
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // kMbDefButton2 counts in the order Yes, No, Cancel, so the second button is No.
    EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
    EXPECT_TRUE(box.isModal());
    EXPECT_EQ(box.parentWidget(), nullptr);
    // The action has to close the box, or ShowMessageBox would not return.
    box.button(QMessageBox::Cancel)->click();
  });
}

// The standard buttons speak Czech with the toolkit's translation, as the close question's do.
TEST(QtMessageBox, StandardButtonsSpeakCzech) {
  // Without the translation the labels would be in Qt's own English, so the test stops here rather
  // than report three wrong words.
  ASSERT_TRUE(LoadToolkitTranslation()) << "Qt's Czech translation (qt6-translations-l10n) is missing";
  ShowAndAct(Utf8ToAnsi("Uložit změny?"), "KAVREL", kMbYesNoCancel | kMbIconQuestion, [](QMessageBox& box) {
    // A label may carry an "&" before its shortcut letter; it is taken out so that only the word
    // is compared.
    const auto text = [&](QMessageBox::StandardButton b) { return box.button(b)->text().remove('&').toStdString(); };
    EXPECT_EQ(text(QMessageBox::Yes), "Ano");
    EXPECT_EQ(text(QMessageBox::No), "Ne");
    EXPECT_EQ(text(QMessageBox::Cancel), "Zrušit");
    box.grab().save(QStringLiteral("/tmp/kv_close_question.png"));
    box.button(QMessageBox::Cancel)->click();
  });
}

TEST(QtMessageBox, IconsFollowTheStyle) {
  // A style that names only an icon leaves the button group at OK, which is why each case can be
  // closed with its Ok button.
  const struct {
    unsigned style;
    QMessageBox::Icon icon;
  } cases[] = {{kMbOk, QMessageBox::NoIcon},
               {kMbIconError, QMessageBox::Critical},
               {kMbIconQuestion, QMessageBox::Question},
               {kMbIconWarning, QMessageBox::Warning},
               {kMbIconInformation, QMessageBox::Information}};
  for (const auto& c : cases) {
    ShowAndAct("text", "caption", c.style, [&](QMessageBox& box) {
      EXPECT_EQ(box.icon(), c.icon) << c.style;
      box.button(QMessageBox::Ok)->click();
    });
  }
}

// Failure messages print the value as a number, from 0 for enter to 3 for click.
enum class TLeave { enter, escape, closeWindow, click };

TEST(QtMessageBox, EachWayOfLeavingAnswersAsOnWindows) {
  // An OK box answers kIdOk even to Escape, since OK is its escape button. A Yes/No box has none:
  // Escape leaves it open, the test then clicks Yes, and the answer is kIdYes.
  const struct {
    unsigned style;
    TLeave leave;
    QMessageBox::StandardButton clicked;  // with click
    bool staysOpen;                       // then Yes or Abort is clicked
    int answer;
  } cases[] = {
      {kMbOk, TLeave::enter, {}, false, kIdOk},
      {kMbOk, TLeave::escape, {}, false, kIdOk},
      {kMbOk, TLeave::closeWindow, {}, false, kIdOk},
      {kMbOkCancel | kMbDefButton2, TLeave::enter, {}, false, kIdCancel},
      {kMbOkCancel, TLeave::escape, {}, false, kIdCancel},
      {kMbYesNo, TLeave::click, QMessageBox::No, false, kIdNo},
      {kMbYesNo | kMbDefButton2, TLeave::enter, {}, false, kIdNo},
      {kMbYesNo, TLeave::escape, {}, true, kIdYes},
      {kMbYesNo, TLeave::closeWindow, {}, true, kIdYes},
      {kMbYesNoCancel, TLeave::escape, {}, false, kIdCancel},
      {kMbYesNoCancel, TLeave::closeWindow, {}, false, kIdCancel},
      {kMbAbortRetryIgnore, TLeave::click, QMessageBox::Ignore, false, kIdIgnore},
      {kMbAbortRetryIgnore, TLeave::escape, {}, true, kIdAbort},
      {kMbRetryCancel, TLeave::click, QMessageBox::Retry, false, kIdRetry},
  };
  for (const auto& c : cases) {
    const int answer = ShowAndAct("text", "caption", c.style, [&](QMessageBox& box) {
      switch (c.leave) {
        // Return presses the default button, so OK/Cancel with kMbDefButton2 answers Cancel.
        case TLeave::enter: QTest::keyClick(&box, Qt::Key_Return); break;
        case TLeave::escape: QTest::keyClick(&box, Qt::Key_Escape); break;
        case TLeave::closeWindow: box.close(); break;
        case TLeave::click: box.button(c.clicked)->click(); break;
      }
      // Lets events still queued by the key or the click take effect before the visibility is
      // read.
      QApplication::processEvents();
      EXPECT_EQ(box.isVisible(), c.staysOpen) << c.style << " leave " << static_cast<int>(c.leave);
      // A box that stayed open must still be closed for ShowMessageBox to return. Yes/No has a Yes
      // button; Abort/Retry/Ignore has none and is left through Abort.
      if (box.isVisible()) {
        QAbstractButton* yes = box.button(QMessageBox::Yes);
        (yes != nullptr ? yes : box.button(QMessageBox::Abort))->click();
      }
    });
    EXPECT_EQ(answer, c.answer) << c.style << " leave " << static_cast<int>(c.leave);
  }
}

}  // namespace
}  // namespace kv::platform
