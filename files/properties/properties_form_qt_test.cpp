// The drawing properties form as the user meets it: its four pages, number edits that take digits
// alone, OK that stores only what was changed and Storno that stores nothing, its place kept, and
// the report printed with the selection range holding the active page alone.
#include <QtCore/QMetaObject>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/symbol_fixture.h"
#include "database/testing/undo_fixture.h"
#include "engine/ports/root_menu.h"
#include "files/drawing_files.h"
#include "files/properties/drawing_properties.h"
#include "files/properties/properties_form_qt.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "platform/desktop/beep.h"
#include "platform/text/codepages.h"
#include "platform/dialogs/message_box.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

// Runs pdftotext through the shell and returns the PDF's text as UTF-8. The result is empty when
// the pipe cannot be opened, and also when the tool prints nothing, since its error output is
// thrown away.
std::string PdfText(const std::string& pdf) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pdftotext -enc UTF-8 " + pdf + " - 2>/dev/null").c_str(), "r"),
                                             pclose);
  std::string out;
  if (!pipe) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, n);
  return out;
}

// The drawing is set up first and the form filled last, so the edits start from the values set
// here. The order of the members matters: home comes before the two environment guards made from
// its paths, and beep before the form, which keeps a plain pointer to it.
class PropertiesFormQt : public ::testing::Test {
 protected:
  PropertiesFormQt()
      : config("XDG_CONFIG_HOME", home.Path("config")), data("XDG_DATA_HOME", home.Path("data")) {
    InitConfigFileNames();
    std::filesystem::create_directories(HomeDirectory());
    DrawingFileState().drawingPath = TShortString(u.Folder().Path("PLAN"));
    DrawingSettings().SetShort(settings_at::kHourRate, 150);
    SetProjectNumber("P-17");
    SetDesigner("NOVAK");
    DrawingSettings().SetTotalPlotTime(3900);
    testing::TSymbolFixture::Define("DVERE");
    form = std::make_unique<TFProperties>();
    form->SetBeep(&beep);
    form->Fill();
  }
  ~PropertiesFormQt() override { form.reset(); }

  testing::TUndoFixture u{2};
  testing::TTempFolder home;
  testing::TScopedEnv config, data;
  testing::FakeMessageBoxes boxes;
  platform::THeadlessBeep beep;
  std::unique_ptr<TFProperties> form;
};

TEST_F(PropertiesFormQt, EveryPageShowsWhatTheDrawingHolds) {
  form->show();
  EXPECT_EQ(form->windowTitle().toStdString().rfind("Vlastnosti - [", 0), 0u);
  EXPECT_EQ(form->Edit(2)->text(), "99");
  EXPECT_EQ(form->Edit(0)->text(), "P-17");
  // Each grid has one row fewer than the model's rows counted in properties_form_test.cpp: 2
  // against 3 for layers, 33 against 34 for folders, 1 against 2 for symbols.
  EXPECT_EQ(form->Grid(0)->rowCount(), 2);
  EXPECT_EQ(form->Grid(1)->rowCount(), 33);
  EXPECT_EQ(form->Grid(2)->rowCount(), 1);
  const char* shots[4] = {"project", "layers", "folders", "symbols"};
  for (int page = 0; page < 4; ++page) {
    form->Pages()->setCurrentIndex(page);
    QApplication::processEvents();
    // isVisible is true only while the parents are shown too, so the form has to be shown before
    // this loop.
    EXPECT_EQ(form->ButtonClear()->isVisible(), page == 3) << page;
    EXPECT_EQ(form->Elements()->isVisible(), page == 1) << page;
    form->grab().save(QString::fromStdString(std::string("/tmp/props_page_") + shots[page] + ".png"));
  }
}

TEST_F(PropertiesFormQt, NumberEditsTakeDigitsAloneAndOkStoresOnlyWhatChanged) {
  form->show();
  QLineEdit* department = form->Edit(3);
  department->setFocus();
  department->selectAll();
  // With the whole text selected the 4 replaces it, the a is refused with one beep and the 2 is
  // appended, which gives 42.
  QTest::keyClicks(department, "4a2");
  EXPECT_EQ(department->text(), "42");
  EXPECT_EQ(beep.beeps, 1);
  // Backspace passes although it is no digit: 42 becomes 4 and the count of beeps stays at 1.
  QTest::keyClick(department, Qt::Key_Backspace);
  EXPECT_EQ(department->text(), "4");
  EXPECT_EQ(beep.beeps, 1);

  // Storno stores nothing.
  form->ButtonCancel()->click();
  EXPECT_EQ(GetDepartment(), 0);
  EXPECT_EQ(GetProjectNumber(), "P-17");

  form->Fill();
  form->show();
  form->Edit(3)->setText("42");
  form->Edit(1)->setText("DVORAK");
  form->ButtonOk()->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(GetDepartment(), 42);
  EXPECT_EQ(GetDesigner(), "DVORAK");
  // The hour rate was only shown: the drawing keeps its 150.
  EXPECT_EQ(DrawingSettings().Short(settings_at::kHourRate), 150);

  // An emptied number edit keeps the form open and stores nothing.
  form->Fill();
  form->show();
  // The new project number alone would be stored, but the emptied edit refuses the whole set, with
  // one message box.
  form->Edit(4)->setText("");
  form->Edit(0)->setText("X");
  form->ButtonOk()->click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(GetProjectNumber(), "P-17");
}

TEST_F(PropertiesFormQt, ThePositionComesBackNextTime) {
  form->show();
  form->move(137, 91);
  QApplication::processEvents();
  // The position is read back from the window instead of assuming 137, 91, since the window system
  // may place it elsewhere.
  const QPoint at = form->pos();
  form->hide();
  form.reset();
  auto again = std::make_unique<TFProperties>();
  again->Fill();
  EXPECT_EQ(again->pos(), at);
}

TEST_F(PropertiesFormQt, PrintingTheSelectionPrintsTheActivePageAlone) {
  form->Pages()->setCurrentIndex(1);
  const std::string pdf = u.Folder().Path("report.pdf");
  for (bool selection : {true, false}) {
    // Both passes write the same file. The printer still exists when PdfText reads it, so
    // PrintReport has to finish the document itself.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    form->PrintReport(printer, selection);
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Vlastnosti - ["), std::string::npos) << text;
    EXPECT_NE(text.find("Fólie"), std::string::npos) << text;
    EXPECT_NE(text.find("ZAP"), std::string::npos) << text;
    EXPECT_EQ(text.find("Informace o projektu") != std::string::npos, !selection) << text;
    EXPECT_EQ(text.find("Složky") != std::string::npos, !selection) << text;
    EXPECT_EQ(text.find("použitý symbol") != std::string::npos, !selection) << text;
  }
}

TEST_F(PropertiesFormQt, ClearAsksAndRemovesTheUnusedSymbols) {
  form->Pages()->setCurrentIndex(3);
  // The fake box answers at once, so the answer is set before the click. No leaves the one symbol
  // in the grid, Yes takes it out.
  boxes.answer = platform::kIdNo;
  form->ButtonClear()->click();
  EXPECT_EQ(form->Grid(2)->rowCount(), 1);
  boxes.answer = platform::kIdYes;
  form->ButtonClear()->click();
  EXPECT_EQ(form->Grid(2)->rowCount(), 0);
  EXPECT_FALSE(form->ButtonClear()->isVisible());
}

TEST_F(PropertiesFormQt, TheProgramsPortShowsTheFormAndTheUnattendedOneStoresNothing) {
  InstallPropertiesForm(nullptr, true);
  // The call on the port blocks until the modal form closes, so the input is queued beforehand and
  // runs inside the form's own event loop, which the click on OK ends.
  QMetaObject::invokeMethod(
      qApp,
      [] {
        if (auto* shown = dynamic_cast<TFProperties*>(QApplication::activeModalWidget())) {
          shown->Edit(0)->setText("Q-1");
          shown->ButtonOk()->click();
        }
      },
      Qt::QueuedConnection);
  ProjectPropertiesPort().ShowProjectProperties();
  EXPECT_EQ(GetProjectNumber(), "Q-1");
  // The port shows a kept form of its own, not the fixture's, so it is freed here before the
  // unattended twin is installed.
  FreePropertiesForm();
  InstallPropertiesForm(nullptr, false);
  ProjectPropertiesPort().ShowProjectProperties();
  EXPECT_EQ(GetProjectNumber(), "Q-1");
  InstallPort<TProjectPropertiesPort>(nullptr);
}

}  // namespace
}  // namespace kv
