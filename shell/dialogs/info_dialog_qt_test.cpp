// The information dialog and the splash on Qt's offscreen platform: what the window shows comes
// from its state, the modal dialog is a pause on the editing clock, and the splash comes and goes
// as the start asks.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "foundation/core/date_time.h"
#include "platform/testing/qt_environment.h"
#include "shell/dialogs/info_dialog_qt.h"
#include "shell/startup/version_texts.h"

namespace kv {
namespace {

// Finds the windows by object name among the top-level widgets. The modal dialog and the splash
// are the same class with the same name, so either one is counted.
std::vector<QWidget*> InfoWindows() {
  std::vector<QWidget*> found;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "DlgKavrelInfo") found.push_back(widget);
  }
  return found;
}

QPoint ScreenCentre() { return QGuiApplication::primaryScreen()->availableGeometry().center(); }

// Stands for a build with the given version record, and gives the real one back.
class TVersionRecordGuard {
 public:
  // Overwrites the record that VersionNumbers() refers to, which the dialog and the splash read
  // when they are built. The destructor reads the resource again instead of keeping a copy, and it
  // also runs when a failed ASSERT leaves the test early.
  explicit TVersionRecordGuard(const TVersionNumbers& numbers) { VersionNumbers() = numbers; }
  ~TVersionRecordGuard() { VersionNumbers() = ReadVersionResource(); }
  // A copy would put the real record back when the first of the two guards ends, while the other
  // is still in use.
  TVersionRecordGuard(const TVersionRecordGuard&) = delete;
  TVersionRecordGuard& operator=(const TVersionRecordGuard&) = delete;
};

// Runs the same checks on a state made from version numbers and on one with arbitrary texts and
// sizes, so that a value fixed in the dialog instead of taken from its state would fail for one of
// them.
TEST(InfoDialogForm, ShowsWhatItsStateHolds) {
  TInfoDialogState odd;
  odd.caption = "Titulek žluťoučký";
  odd.versionLabel = "Ver.:";
  odd.versionText = "1.23.4";
  odd.okText = "Zavřít";
  odd.clientWidth = 520;
  odd.clientHeight = 300;
  odd.logoSize = 240;
  for (const TInfoDialogState& state : {MakeInfoDialogState({1, 10, 3, 0, 0}), odd}) {
    const std::unique_ptr<QDialog> dialog = NewInfoDialog(state);
    // Showing the dialog makes its layout place the children; the positions checked below are not
    // settled before that.
    dialog->show();
    EXPECT_EQ(dialog->windowTitle().toStdString(), state.caption);
    EXPECT_EQ(dialog->size(), QSize(state.clientWidth, state.clientHeight)) << state.caption;
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a dialog border does not resize";
    const auto* logo = dialog->findChild<QWidget*>("PLogo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->geometry(), QRect(0, 0, state.logoSize, state.logoSize));
    const auto* image = dialog->findChild<QLabel*>("ImgLogo");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixmap().size(), QSize(state.logoSize, state.logoSize));
    const auto* label = dialog->findChild<QLabel*>("LVers");
    const auto* version = dialog->findChild<QLabel*>("LVersNo");
    const auto* ok = dialog->findChild<QPushButton*>("BtnOk");
    ASSERT_TRUE(label != nullptr && version != nullptr && ok != nullptr);
    EXPECT_EQ(label->text().toStdString(), state.versionLabel);
    EXPECT_EQ(version->text().toStdString(), state.versionText);
    EXPECT_EQ(ok->text().toStdString(), state.okText);
    EXPECT_TRUE(ok->isVisible());
    // The page with the texts lies right of the logo and inside the client area.
    EXPECT_GE(version->mapTo(dialog.get(), QPoint(0, 0)).x(), state.logoSize);
    EXPECT_TRUE(dialog->rect().contains(QRect(ok->mapTo(dialog.get(), QPoint(0, 0)), ok->size())));
    const auto* timer = dialog->findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
  }
  // The second number stands before the first dot, the third and fourth give 30 and the fifth ends
  // the text. The leading 1 does not appear.
  EXPECT_EQ(MakeInfoDialogState({1, 10, 3, 0, 0}).versionText, "10.30.0");
}

TEST(InfoDialogForm, MinutesOpenAreAPauseOfTheEditingClock) {
  const TVersionRecordGuard version({1, 10, 3, 0, 918});
  std::uint32_t now = 0;
  // The clock starts at 23:50, so the half hour spent in the dialog ends at 00:20 on the next day
  // and the pause has to be measured across midnight.
  ASSERT_TRUE(PackDateTime(now, 2026, 3, 14, 23, 50));
  std::uint32_t first = 0, second = 0;
  ASSERT_TRUE(PackDateTime(first, 2026, 3, 14, 8, 0));
  ASSERT_TRUE(PackDateTime(second, 2026, 3, 14, 21, 5));

  bool closed = false;
  // ShowInfoDialog blocks in the dialog's own event loop, so the checks and the click have to come
  // from a timer that fires inside that loop.
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // A tick may come before the dialog is modal or after it was dismissed. Without the closed
    // flag another tick could move the clock a second time and make the pause an hour.
    if (dialog == nullptr || closed) return;
    closed = true;
    EXPECT_EQ(dialog->objectName(), "DlgKavrelInfo");
    EXPECT_EQ(dialog->findChild<QLabel*>("LVersNo")->text(), "10.30.918");
    EXPECT_LE((dialog->frameGeometry().center() - ScreenCentre()).manhattanLength(), 1);
    // Half an hour passes while the dialog is open.
    now = AddMinutesToStamp(now, 30);
    // Clicked only after the clock has moved, because the click ends the modal loop and the pause
    // is then taken from the clock's reading.
    dialog->findChild<QPushButton*>("BtnOk")->click();
  });
  poll.start();
  // The clock returns now by reference, so it gives 23:50 before the dialog and 00:20 after it.
  // Both stamps move by that difference: 8:00 becomes 8:30 and 21:05 becomes 21:35.
  ShowInfoDialog(nullptr, {&first, &second}, [&] { return now; });
  poll.stop();

  EXPECT_TRUE(closed);
  std::uint32_t expected = 0;
  ASSERT_TRUE(PackDateTime(expected, 2026, 3, 14, 8, 30));
  EXPECT_EQ(first, expected);
  ASSERT_TRUE(PackDateTime(expected, 2026, 3, 14, 21, 35));
  EXPECT_EQ(second, expected);
  EXPECT_TRUE(InfoWindows().empty()) << "the dialog is freed when it closes";
}

TEST(Splash, StandsFramelessInTheCentreUntilReleased) {
  ReleaseSplash();  // without a splash: nothing happens
  ASSERT_TRUE(InfoWindows().empty());

  ShowSplash();
  std::vector<QWidget*> shown = InfoWindows();
  ASSERT_EQ(shown.size(), 1u);
  QWidget* splash = shown.front();
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->parentWidget(), nullptr);
  EXPECT_EQ(splash->size(), QSize(280, 280));
  EXPECT_EQ(splash->frameGeometry().size(), QSize(280, 280));
  EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
  // One pixel is allowed for integer halving: on an area 801 wide, a window of 280 starts at 260
  // and has its centre at 399, while the area's centre is 400.
  EXPECT_LE((splash->frameGeometry().center() - ScreenCentre()).manhattanLength(), 1);
  EXPECT_TRUE(splash->findChild<QWidget*>("ImgLogo")->isVisible());
  // The button and the version label still exist in the splash; they are invisible because the
  // page that holds them is hidden.
  EXPECT_FALSE(splash->findChild<QWidget*>("BtnOk")->isVisible());
  EXPECT_FALSE(splash->findChild<QWidget*>("LVersNo")->isVisible());

  ShowSplash();
  // The lists hold pointers, so equality means the very same window and not merely one window
  // again.
  EXPECT_EQ(InfoWindows(), shown) << "a second call keeps the one splash";

  ReleaseSplash();
  EXPECT_TRUE(InfoWindows().empty());
  // Deleting the window cleared the QPointer that held it, so this second release deletes a null
  // pointer, which does nothing.
  ReleaseSplash();
  EXPECT_TRUE(InfoWindows().empty());
}

}  // namespace
}  // namespace kv
