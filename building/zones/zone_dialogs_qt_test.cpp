// The zone dialogs on Qt's offscreen platform: the new zone dialog's fields checked on leaving
// them, the editor's grid keys (the keypad's decimal key, Enter, Esc, the ceiling column skipped),
// its fixed width, and the printout on a PDF printer read back by pdftotext. With KV_GRAB_DIR set
// both forms are saved there as pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetricsF>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "building/testing/zone_editor_fixture.h"
#include "building/zones/new_zone_dialog_qt.h"
#include "building/zones/zone_table_editor_qt.h"
#include "platform/testing/source_dir.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {
namespace zone_dialogs_qt_test {

// Does nothing unless KV_GRAB_DIR is set. The result of the save is ignored, so a picture that
// cannot be written fails no test.
void Grab(QWidget& widget, const char* name) {
  if (const char* dir = std::getenv("KV_GRAB_DIR")) widget.grab().save(QString(dir) + "/" + name);
}

class ZoneDialogsQt : public ::testing::Test, public testing::TZoneEditorFixture {
 protected:
  // Takes the model's row numbers, where row 0 is the header. The grid keeps its header apart, so
  // model row 2 is grid row 1. setCurrentCell and currentRow in the tests below use the grid's own
  // numbers. The cell must hold an item.
  static QString Text(QTableWidget* grid, int row, int col) { return grid->item(row - 1, col)->text(); }
};

// Drives the form with real key and mouse events, so the focus changes pass through its event
// filter with the reasons Qt gives them.
TEST_F(ZoneDialogsQt, TheNewZoneDialogChecksAFieldWhenItIsLeft) {
  TFrmNeueZone model;
  model.Start("EG", "0.00", "2.50", true);
  TFrmNeueZoneForm form(nullptr, model);
  form.show();
  // The focus checks below need a window that is really shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.size(), QSize(290, 224));
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Nová zóna"));
  EXPECT_EQ(form.Definition()->title(), QStringLiteral("Definice"));
  EXPECT_EQ(form.EdtZonenKZ()->text(), QStringLiteral("EG"));
  form.EdtZonenKZ()->setFocus();
  form.EdtZonenKZ()->selectAll();
  // Five characters are typed and the edit takes four; the model gets the same cut text through
  // textEdited.
  QTest::keyClicks(form.EdtZonenKZ(), QStringLiteral("1NPXY"));
  EXPECT_EQ(form.EdtZonenKZ()->text(), QStringLiteral("1NPX"));
  EXPECT_EQ(model.Name(), "1NPX");
  QTest::keyClick(form.EdtZonenKZ(), Qt::Key_Tab);
  EXPECT_TRUE(Boxes().empty());
  ASSERT_TRUE(form.EdtZBase()->hasFocus());
  form.EdtZBase()->selectAll();
  QTest::keyClicks(form.EdtZBase(), QStringLiteral("2,5"));
  // Leaving by Tab runs the check, and the normalised "2.5" has to come back from the model into
  // the edit.
  QTest::keyClick(form.EdtZBase(), Qt::Key_Tab);
  EXPECT_EQ(form.EdtZBase()->text(), QStringLiteral("2.5"));
  form.EdtZhite()->selectAll();
  QTest::keyClicks(form.EdtZhite(), QStringLiteral("abc"));
  QTest::keyClick(form.EdtZhite(), Qt::Key_Tab);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Neplatné zadání."});
  // The refused check pulls the focus back while the Tab is still being handled, so the cursor
  // ends where it started.
  EXPECT_TRUE(form.EdtZhite()->hasFocus());
  form.EdtZhite()->selectAll();
  QTest::keyClicks(form.EdtZhite(), QStringLiteral("5"));
  Grab(form, "new_zone_dialog.png");
  // A mouse click on OK is exempt from the exit check in the event filter; the OK handler checks
  // the top field itself before closing.
  QTest::mouseClick(form.BtnOK(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The heights are handed over as typed, without unit or padding: "5", not "5.00".
  EXPECT_EQ(model.Base() + " " + model.Top(), "2.5 5");
}

// Works on the three zones of FillThree. The steps build on each other: the base committed first
// remains while the later keys are tested.
TEST_F(ZoneDialogsQt, TheEditorsGridTakesTheKeypadsDecimalEnterAndEsc) {
  TFZoneEdit model;
  FillThree(model);
  TFZoneEditForm form(nullptr, model);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableWidget* grid = form.StringGrid();
  EXPECT_EQ(grid->columnCount(), 5);
  // Three zones and the total; the header is not a row of the grid.
  EXPECT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QString::fromUtf8("Výška zóny"));
  EXPECT_EQ(grid->rowHeight(0), 24);
  EXPECT_TRUE(form.ZoneAnpassen()->isChecked());
  EXPECT_TRUE(form.ZEditLoeschen()->isEnabled());
  EXPECT_EQ(form.ZEditEinfuegen()->toolTip(), QString::fromUtf8("Vytvořit"));
  EXPECT_EQ(form.ZEditDruck()->statusTip(), QString::fromUtf8("Tisk definice zón."));
  EXPECT_EQ(form.StatusPanel(1)->text(), QString::fromUtf8("3 datových položek"));
  EXPECT_EQ(form.StatusPanel(0)->width(), 370);
  Grab(form, "zone_table_editor.png");

  // The base of OG typed with the keypad's decimal key, Enter as Tab: EG's top follows.
  grid->setFocus();
  grid->setCurrentCell(1, kZoneColBase);
  // The first digit opens the cell's editor, which takes the focus. The keys that follow must go
  // to that editor and not to the grid.
  QTest::keyClick(grid, Qt::Key_2);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, grid);
  // The keypad's comma has to arrive as a point, giving "2.7".
  QTest::keyClick(editor, Qt::Key_Comma, Qt::KeypadModifier);
  QTest::keyClicks(editor, QStringLiteral("7"));
  EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), QStringLiteral("2.7"));
  QTest::keyClick(editor, Qt::Key_Return);
  // The edited cell keeps the text as typed, while the neighbour's top is written anew by the
  // model and so carries two decimals and the unit.
  EXPECT_EQ(Text(grid, 2, kZoneColBase), QStringLiteral("2.7"));
  EXPECT_EQ(Text(grid, 3, kZoneColTop), QStringLiteral("2.70 m"));
  EXPECT_EQ(grid->currentRow(), 1);
  EXPECT_EQ(grid->currentColumn(), kZoneColTop);

  // Esc restores the row edited.
  QTest::keyClick(grid, Qt::Key_9);
  editor = QApplication::focusWidget();
  QTest::keyClick(editor, Qt::Key_Escape);
  // The 9 typed over the top is gone and the remembered text is back, with no edit left pending.
  EXPECT_EQ(Text(grid, 2, kZoneColTop), QStringLiteral("5.20 m"));
  EXPECT_FALSE(model.EditPending());

  // Tab from the zone height skips the ceiling for the next row's base.
  grid->setCurrentCell(1, kZoneColHeight);
  QTest::keyClick(grid, Qt::Key_Tab);
  EXPECT_EQ(grid->currentRow(), 2);
  EXPECT_EQ(grid->currentColumn(), kZoneColBase);

  // Only the top and bottom borders resize.
  form.resize(700, 400);
  // The width asked for is overruled, the height of 400 is taken.
  EXPECT_EQ(form.width(), TFZoneEditForm::kWidth);
  EXPECT_EQ(form.height(), 400);
  QTest::mouseClick(form.BtnOK(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

// Prints the table to a PDF, turns it back into text with pdftotext and compares that with a
// stored file, so both the wording and the column positions are covered.
TEST_F(ZoneDialogsQt, ThePrintoutReadsBackAsTheTable) {
  TFZoneEdit model;
  FillThree(model);
  testing::TTempFolder temp;
  const std::string pdf = temp.Path("zones.pdf"), txt = temp.Path("zones.txt");
  double pitch = 0;  // points
  {
    // The printer lives only inside this block, so it is gone before the PDF is copied or read.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    PrintZoneLines(printer, model.PrintLines(), QApplication::font());
    // Turns the width of one character from printer units into points: 100 units at 1200 per inch
    // are 100 * 72 / 1200 = 6 points.
    pitch = QFontMetricsF(ZonePrintFont(QApplication::font()), &printer).horizontalAdvance(QLatin1Char('0')) * 72.0 /
            printer.resolution();
  }
  if (const char* dir = std::getenv("KV_GRAB_DIR"))
    std::filesystem::copy_file(pdf, std::string(dir) + "/zones.pdf", std::filesystem::copy_options::overwrite_existing);
  // The layout read with the page's character pitch, which the printout keeps.
  char fixed[32];
  std::snprintf(fixed, sizeof fixed, "%.4f", pitch);
  // Needs pdftotext on the search path; without it the command returns non-zero and the test stops
  // here.
  ASSERT_EQ(std::system(("pdftotext -layout -fixed " + std::string(fixed) + " '" + pdf + "' '" + txt + "'").c_str()), 0);
  // The page's margin and the form feed are the printer's.
  std::istringstream in(testing::ReadFileBytes(txt));
  std::vector<std::string> lines;
  std::size_t indent = std::string::npos;
  for (std::string line; std::getline(in, line);) {
    // For a line of blanks alone find_last_not_of gives npos, and npos + 1 is 0, so the whole line
    // is erased and then skipped.
    line.erase(line.find_last_not_of(" \f\r") + 1);
    if (line.empty()) continue;
    // The smallest indent of all lines is the page margin; removing just that much keeps the
    // indents inside the table.
    indent = std::min(indent, line.find_first_not_of(' '));
    lines.push_back(line);
  }
  std::string read;
  for (const std::string& line : lines) read += line.substr(indent) + "\n";
  EXPECT_EQ(read, testing::ReadFileBytes(testing::SourceDir() + "/building/testdata/zone_table_print.txt"));
}

}  // namespace zone_dialogs_qt_test
}  // namespace
}  // namespace kv
