// The pen table dialog on Qt's offscreen platform: what its rows and list show without a pen file,
// the list keys and the pen field through real key presses, a colour chosen in the program's
// colour dialog, and a width typed and OK that write the pen file. With KV_GRAB_DIR set the
// dialog and the colour dialog are saved there as pictures.
#include "symbols/pens/pen_table_dialog_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <utility>
#include <string>

#include "foundation/core/system_variables.h"
#include "platform/testing/qt_environment.h"
#include "shell/dialogs/colour_dialog_qt.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {
namespace pen_table_dialog_qt_test {

void NumberedMessages() {
  Hooks().messageText = [](int n) { return "{" + std::to_string(n) + "}"; };
}

void Grab(QWidget& widget, const char* name) {
  if (const char* dir = std::getenv("KV_GRAB_DIR")) widget.grab().save(QString(dir) + "/" + name);
}

// Runs the act once the dialog stands, inside its modal loop.
void WhenShown(std::function<void()> act) { QTimer::singleShot(0, std::move(act)); }

TEST(PenTableDialogQt, RowsListKeysAColourAndAWidthWithOk) {
  testing::TPenHome home;
  NumberedMessages();
  for (int c = 1; c <= 15; ++c) SetPenOfColour(c, 1);
  TFPenTable form;
  TPenTableDialog model;
  bool ran = false;
  WhenShown([&] {
    ran = true;
    EXPECT_EQ(form.WidthEdit(1)->text(), "0.25");
    EXPECT_EQ(form.RowLabel(10)->text(), " 10:");
    EXPECT_EQ(form.ListBoxPens()->count(), 255);
    EXPECT_EQ(form.ListBoxPens()->item(199)->text(), "Barva 200 = Nr. [  1]");

    form.ListBoxPens()->setCurrentRow(250);
    QTest::keyClick(form.EditPen(), Qt::Key_PageDown);
    EXPECT_EQ(form.ListBoxPens()->currentRow(), 11);
    QTest::keyClick(form.EditPen(), Qt::Key_Home);
    QTest::keyClick(form.EditPen(), Qt::Key_Up);
    EXPECT_EQ(form.ListBoxPens()->currentRow(), 254);
    form.EditPen()->selectAll();
    QTest::keyClicks(form.EditPen(), "300");
    EXPECT_EQ(form.EditPen()->text(), "255");
    EXPECT_EQ(form.ListBoxPens()->item(254)->text().right(5), "[255]");

    // The colour box asks the colour dialog, which comes back with red.
    QTimer::singleShot(0, [&] {
      QColorDialog* colours = form.ColourDialog().Dialog();
      ASSERT_NE(colours, nullptr);
      colours->setCurrentColor(QColor(255, 0, 0));
      Grab(*colours, "colour_dialog.png");
      colours->accept();
    });
    form.ColourBox(2)->click();
    EXPECT_TRUE(form.ColourBox(2)->isChecked());

    form.WidthEdit(1)->setFocus();
    form.WidthEdit(1)->selectAll();
    QTest::keyClicks(form.WidthEdit(1), "0,35x");  // the comma becomes a point, the letter is dropped
    EXPECT_EQ(form.WidthEdit(1)->text(), "0.35");
    Grab(form, "pen_table.png");
    form.BtnOk()->click();
  });
  form.Run(model);
  ASSERT_TRUE(ran);
  const std::string pen = testing::ReadFileBytes(home.PenPath("{6800}"));
  EXPECT_EQ(pen.substr(0, 31), "RW0.35;100\r\nRW0.25;-100:clRed\r\n");
  EXPECT_EQ(PenOfColour(255), 255);
}

TEST(PenTableDialogQt, AWidthOutOfRangeShowsTheBoxAndKeepsTheFocus) {
  testing::TPenHome home;
  NumberedMessages();
  TFPenTable form;
  TPenTableDialog model;
  std::string title;
  WhenShown([&] {
    form.WidthEdit(3)->setFocus();
    form.WidthEdit(3)->selectAll();
    QTest::keyClicks(form.WidthEdit(3), "100");
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      title = box->windowTitle().toStdString();
      static_cast<QDialog*>(box)->accept();
    });
    QTest::keyClick(form.WidthEdit(3), Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), form.WidthEdit(3));
    form.BtnCancel()->click();
  });
  form.Run(model);
  EXPECT_EQ(title, "Neplatná tloušťka pera");
}

TEST(PenTableDialogQt, TheFileExistsQuestionTakesOnlyANewNameAndAnswersByItsButtons) {
  testing::TPenHome home;
  testing::WriteFileBytes(home.PenPath("OLD.pen"), "old");
  testing::WriteFileBytes(home.PenPath("OTHER.pen"), "other");
  TFrmFileEx question(nullptr, home.PenPath("OLD.pen"));
  auto* ok = question.findChild<QPushButton*>("BtnAccept");
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->isEnabled());
  for (const char* refused : {"OLD.pen", "OTHER.pen", ""}) {
    EXPECT_FALSE(question.TakeNewName(*refused ? home.PenPath(refused) : std::string())) << refused;
    EXPECT_FALSE(ok->isEnabled());
  }
  EXPECT_TRUE(question.TakeNewName(home.PenPath("NEW.pen")));
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(question.Name(), home.PenPath("NEW.pen"));

  // Through the pen table: Přepsat keeps the name, Storno abandons.
  TFPenTable form;
  for (const auto& [button, answer] : {std::pair<const char*, TPenTableView::TFileExistsAnswer>{"BtnOvrwrite", TPenTableView::kOverwrite},
                                       {"BtnCancel", TPenTableView::kAbandon}}) {
    QTimer::singleShot(0, [name = button] {
      auto* shown = dynamic_cast<TFrmFileEx*>(QApplication::activeModalWidget());
      ASSERT_NE(shown, nullptr);
      shown->findChild<QPushButton*>(name)->click();
    });
    std::string name = home.PenPath("OLD.pen");
    EXPECT_EQ(form.AskFileExists(name), answer) << button;
    EXPECT_EQ(name, home.PenPath("OLD.pen"));
  }
}

}  // namespace pen_table_dialog_qt_test
}  // namespace
}  // namespace kv
