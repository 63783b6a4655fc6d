// The recovery dialog's form as the user meets it: the texts that tell of the unclean end, one row
// per file with what the check found, OK only while a row is checked, and OK that closes the form
// only once a file became a new drawing.
#include <QtCore/QMetaObject>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "files/recovery_form_qt.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Runs the real form over the real model, with files in a temporary folder and message boxes that
// are recorded instead of shown.
class CorrDialogFormQt : public ::testing::Test {
 protected:
  // The findings are set by hand, not read from the content. The bad size makes row 2 start
  // unchecked; the file sizes show up in the captions.
  std::vector<TRecoveryCandidate> Candidates() {
    folder.Write("x.vx$", std::string(4096, 'u'));
    folder.Write("x.BAK", std::string(100, 'b'));
    folder.Write("x.SWP", std::string(8192, 'w'));
    return {{folder.Path("x.vx$"), kFileInUse, {TStoreFindingKind::kSound, 0}},
            {folder.Path("x.BAK"), kFileBackup, {TStoreFindingKind::kSound, 0}},
            {folder.Path("x.SWP"), kFileWork, {TStoreFindingKind::kBadSize, 0}}};
  }
  // Runs `act` on the form once its modal wait runs.
  void OnShow(std::function<void(TCorrDialogForm&)> act) {
    // A queued call waits for an event loop, here the one inside RunCorrDialog, so OnShow must
    // come before it. Called directly, act would find no form yet.
    QMetaObject::invokeMethod(
        qApp,
        [act = std::move(act)] {
          // act runs only if the active modal window is the recovery form; for no window the cast
          // gives null.
          if (auto* form = dynamic_cast<TCorrDialogForm*>(QApplication::activeModalWidget())) act(*form);
        },
        Qt::QueuedConnection);
  }

  testing::FreshContext fresh;
  testing::TTempFolder folder{"kv_corr_form"};
  testing::FakeMessageBoxes boxes;
};

// Fill alone is enough to check texts and states; the form is not shown and no modal wait starts.
TEST_F(CorrDialogFormQt, TheFormShowsOneRowPerFileWithItsFinding) {
  TCorrDialog dialog(folder.Dir(), Candidates());
  TCorrDialogForm form;
  form.Fill(dialog);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Oprava dat"));
  EXPECT_EQ(form.findChild<QLabel*>("LInfo1")->text(), QString::fromUtf8("Váš projekt nebyl řádně ukončen."));
  EXPECT_EQ(form.Files()->title(), QString::fromUtf8("Nalezené soubory"));
  EXPECT_EQ(form.ButtonCancel()->text(), QString::fromUtf8("Storno"));
  // The object name and the accessor must lead to the same widget.
  ASSERT_EQ(form.findChild<QCheckBox*>("CB_2"), form.RowCheckBox(2));
  EXPECT_TRUE(form.RowCheckBox(0)->text().startsWith("x.vx$, "));
  EXPECT_TRUE(form.RowCheckBox(1)->text().endsWith(", 100 Bytes -->"));
  EXPECT_EQ(form.RowFinding(2)->text(), QString::fromUtf8("Chybná délka souboru"));
  EXPECT_FALSE(form.RowCheckBox(2)->isChecked());
  EXPECT_EQ(form.RowEdit(0)->text(), "x-0");
  // Unchecked rows take a number too, so row 2 proposes x-2.
  EXPECT_EQ(form.RowEdit(2)->text(), "x-2");
  EXPECT_TRUE(form.ButtonOk()->isEnabled());
  // Rows 0 and 1 start checked, so these two clicks bring the count to 0; the click on row 2
  // brings it back to 1.
  form.RowCheckBox(0)->click();
  form.RowCheckBox(1)->click();
  EXPECT_FALSE(form.ButtonOk()->isEnabled());
  form.RowCheckBox(2)->click();
  EXPECT_TRUE(form.ButtonOk()->isEnabled());
  EXPECT_EQ(dialog.CheckedCount(), 1);
}

TEST_F(CorrDialogFormQt, ARefusalKeepsTheFormOpenAndOkClosesItOnceAFileMoved) {
  TCorrDialog dialog(folder.Dir(), Candidates());
  // Noted while act runs, since the form is closed by the time RunCorrDialog returns.
  bool stayedOpen = false;
  OnShow([&](TCorrDialogForm& form) {
    form.RowEdit(1)->clear();
    // Row 0 already proposes x-0, so typing it here gives the same name twice.
    QTest::keyClicks(form.RowEdit(1), "x-0");
    form.ButtonOk()->click();  // the name twice: refused
    stayedOpen = form.isVisible() && boxes.boxes.size() == 1;
    form.RowEdit(1)->clear();
    for (const QChar c : QString::fromUtf8("záloha")) {
      // Key code 0 with a text makes the edit insert that character, so á needs no key of its own.
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(form.RowEdit(1), &key);
    }
    form.ButtonOk()->click();
  });
  TCorrDialogForm form;
  EXPECT_TRUE(form.RunCorrDialog(dialog));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(folder.Read("x-0.vx6"), std::string(4096, 'u'));
  EXPECT_EQ(folder.Read("záloha.vx6"), std::string(100, 'b'));
  EXPECT_TRUE(folder.Read("x.SWP").empty()) << "the unchecked work file is cleared";
}

// Cancel ends the modal wait through reject without calling Accept, so no file is renamed and
// Result stays empty.
TEST_F(CorrDialogFormQt, CancelMovesNothing) {
  TCorrDialog dialog(folder.Dir(), Candidates());
  OnShow([](TCorrDialogForm& form) { form.ButtonCancel()->click(); });
  TCorrDialogForm form;
  EXPECT_FALSE(form.RunCorrDialog(dialog));
  EXPECT_EQ(folder.Read("x.vx$"), std::string(4096, 'u'));
  EXPECT_TRUE(dialog.Result().empty());
}

}  // namespace
}  // namespace kv
