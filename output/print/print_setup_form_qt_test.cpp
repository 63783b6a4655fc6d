/*
 * Drives the real dialog over the shared setup model with a scripted print library, so no printer
 * or driver takes part. Two tests fill the form by hand, click its controls and read the widgets
 * back, which checks that a click reaches the model and that the form then shows the result. The
 * third goes the whole way through RunPrinterSetup: a timer answers the form while that call is
 * still running, and the stored attributes are read after the drawing is reopened. Controls are
 * looked up by object name, so those names are part of what is tested.
 */
#include "output/print/print_setup_form_qt.h"

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "database/objects/integrity_check.h"
#include "database/records/attributes.h"
#include "database/testing/drawing_fixture.h"
#include "output/print/print_settings.h"
#include "platform/devices/print_library.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// The destructor body runs before the members are destroyed, so the earlier print library is back
// in place before the scripted one goes away.
class PrintSetupFormQt : public ::testing::Test {
 protected:
  PrintSetupFormQt() {
    platform::TPrinterFacts laser;
    laser.name = "Laser";
    // Paper sizes are in tenths of a millimetre: 2100 by 2970 is 210 by 297 mm.
    laser.papers = {{"A4", 9, 2100, 2970}, {"A3", 8, 2970, 4200}};
    laser.resolution = 300;
    laser.printableWidth = 2400;
    laser.printableHeight = 3400;
    // The laser is added to a printer the headless library has of its own, hence the two entries
    // the first test counts in ComboPrinters.
    library.scriptedPrinters = {laser};
    previous = platform::InstallPrintLibrary(&library);
  }
  ~PrintSetupFormQt() override { platform::InstallPrintLibrary(previous); }

  template <typename W>
  static W* Child(TPrintSetupForm& form, const char* name) {
    // A wrong name is recorded as a failure with the name in its message, and the null pointer
    // goes back to the caller.
    W* w = form.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static bool Shown(TPrintSetupForm& form, const char* name) {
    // isVisibleTo asks whether the control would show if the form did, so routes can be checked
    // before form.show() is called.
    QWidget* w = form.findChild<QWidget*>(name);
    return w != nullptr && w->isVisibleTo(&form);
  }

  testing::TDrawingFixture drawing{1};
  platform::THeadlessPrintLibrary library;
  platform::TPrintLibrary* previous = nullptr;
};

// Each route shows its controls as the form's table has them.
TEST_F(PrintSetupFormQt, RoutesShowTheirControls) {
  TFPrintSetup& setup = PrintSetupForm();
  setup.FormShow();
  TPrintSetupForm form;
  form.Fill(setup);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Parametry tiskárny / plotru"));
  EXPECT_EQ(Child<QComboBox>(form, "ComboPrinters")->count(), 2);
  EXPECT_EQ(Child<QComboBox>(form, "ComboToFile")->count(), 24);
  EXPECT_EQ(Child<QComboBox>(form, "ComboDrivers")->itemText(0), QString::fromUtf8("HP-GL/2 (nekomprimovaný)"));
  // One row for each route: the radio button to click, which groups of controls must then show,
  // and the caption of the printer box. ComboSizesTo goes with fitTo, ComboDrivers with toFile.
  const struct {
    const char* radio;
    bool sizes, fitTo, toFile, setupButton;
    const char* caption;
  } cases[] = {
      {"RBTestPlot", false, true, false, true, "Tiskárna"},
      {"RBToFile", false, false, true, false, "používaný ovladač"},
      {"RBPresentationplot", true, false, false, true, "Tiskárna"},
  };
  for (const auto& c : cases) {
    Child<QRadioButton>(form, c.radio)->click();
    EXPECT_TRUE(Child<QRadioButton>(form, c.radio)->isChecked()) << c.radio;
    EXPECT_EQ(Shown(form, "ComboSizes"), c.sizes) << c.radio;
    EXPECT_EQ(Shown(form, "RadioFitTo"), c.fitTo) << c.radio;
    EXPECT_EQ(Shown(form, "ComboSizesTo"), c.fitTo) << c.radio;
    EXPECT_EQ(Shown(form, "ComboToFile"), c.toFile) << c.radio;
    EXPECT_EQ(Shown(form, "ComboDrivers"), c.toFile) << c.radio;
    EXPECT_EQ(Shown(form, "ButtonSetup"), c.setupButton) << c.radio;
    EXPECT_EQ(Child<QGroupBox>(form, "GroupPrinter")->title(), QString::fromUtf8(c.caption)) << c.radio;
  }
  // The default printer takes a user paper and comes with it chosen; the laser has none.
  EXPECT_TRUE(Child<QLineEdit>(form, "EditWidth")->isEnabled());
  QComboBox* printers = Child<QComboBox>(form, "ComboPrinters");
  // Setting the index from code does not emit activated, which Qt keeps for a user's choice, so
  // the signal is emitted by hand after it.
  printers->setCurrentIndex(1);
  printers->activated(1);
  EXPECT_EQ(PrintSetup().PrnName, "Laser");
  EXPECT_FALSE(Child<QLineEdit>(form, "EditWidth")->isEnabled());
  EXPECT_EQ(Child<QComboBox>(form, "ComboSizes")->count(), 2);
  printers->setCurrentIndex(0);
  printers->activated(0);
  form.show();
  QTest::qWait(20);
  if (const char* dir = std::getenv("KV_SCREENSHOT_DIR"))
    form.grab().save(QString::fromUtf8(dir) + "/print_setup_form.png");
}

// A3 chosen on the PDF printer and turned on the device: the form shows A3's size in the size
// edits and as the effective size, whatever user paper the drawing had.
TEST_F(PrintSetupFormQt, ChoosingA3ShowsItsSize) {
  // The user paper of 42 by 30 differs from A3 on both sides, so a value left over from it would
  // show up in the edits.
  DrawingSettings().SetPlotPaperIndex(0);
  DrawingSettings().SetUserPaperWidth(42);
  DrawingSettings().SetUserPaperLength(30);
  TFPrintSetup& setup = PrintSetupForm();
  setup.FormShow();
  TPrintSetupForm form;
  form.Fill(setup);
  QComboBox* sizes = Child<QComboBox>(form, "ComboSizes");
  const int a3 = sizes->findText("A3");
  ASSERT_GE(a3, 0);
  sizes->setCurrentIndex(a3);
  sizes->activated(a3);
  Child<QRadioButton>(form, "RadioDeviceRotated")->click();
  EXPECT_EQ(Child<QLineEdit>(form, "EditWidth")->text(), "297.00");
  EXPECT_EQ(Child<QLineEdit>(form, "EditLength")->text(), "420.00");
  EXPECT_FALSE(Child<QLineEdit>(form, "EditWidth")->isEnabled());
  const QString effective = Child<QLabel>(form, "LabelEffectiveSize")->text();
  // The order counts as well as the numbers: turned on the device, the short side has to come
  // first in the text.
  EXPECT_TRUE(effective.indexOf("297.00") >= 0 && effective.indexOf("297.00") < effective.indexOf("420.00"))
      << effective.toStdString();
  form.show();
  QTest::qWait(20);
  if (const char* dir = std::getenv("KV_SCREENSHOT_DIR"))
    form.grab().save(QString::fromUtf8(dir) + "/print_setup_form_a3.png");
}

// Through the installed maker: OK stores the print attributes with the drawing, and they are
// there after the drawing is saved and opened again.
TEST_F(PrintSetupFormQt, OkStoresTheSettingsWithTheDrawing) {
  // The replaced maker is kept and put back after the run, so that later tests do not open a
  // dialog.
  const TPrintSetupViewMaker replaced = InstallPrintSetupForm(PrintSetupFormMaker());
  // The form answers once it shows; a form that never shows fails the test rather than hold it.
  QTimer answer;
  // At one tick every 10 ms, 200 ticks give the form about two seconds to appear.
  int waited = 0;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = dynamic_cast<TPrintSetupForm*>(w);
      if (form == nullptr || !form->isVisible()) continue;
      // Stopped before the clicks, so that a later tick cannot answer the form a second time.
      answer.stop();
      // The default printer comes with its user paper chosen, which has no size yet: A4.
      QComboBox* sizes = form->findChild<QComboBox*>("ComboSizes");
      sizes->setCurrentIndex(0);
      sizes->activated(0);
      form->findChild<QRadioButton*>("RadioDeviceRotated")->click();
      form->findChild<QPushButton*>("ButtonOK")->click();
      if (form->isVisible()) {
        ADD_FAILURE() << "OK was refused";
        // A refused OK would leave the form open and RunPrinterSetup waiting, so the form is
        // rejected to let the test end.
        form->reject();
      }
      return;
    }
    if (++waited > 200) {
      answer.stop();
      ADD_FAILURE() << "the form did not show";
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }
  });
  // Must be running before RunPrinterSetup, which does not return until the form has been
  // answered.
  answer.start(10);
  RunPrinterSetup();
  InstallPrintSetupForm(replaced);
  EXPECT_EQ(PrintSetup().SettingsState, kSettingsPresent);
  ASSERT_EQ(drawing.Reopen(), 0);
  std::int32_t rotated = 0;
  std::string printer;
  ASSERT_TRUE(ReadIntegerAttribute("VX-DvRot", rotated));
  ASSERT_TRUE(ReadStringAttribute("VX-PrnName", printer));
  EXPECT_EQ(rotated, 1);
  EXPECT_EQ(printer, "PDF");
  EXPECT_EQ(CheckDrawingStore(), 0);
  // Loads the settings afresh, so the last two checks see what the reopened drawing holds.
  LoadPrintSettings(false);
  EXPECT_EQ(PrintSetup().SettingsState, kSettingsPresent);
  EXPECT_TRUE(IsDeviceRotated());
}

}  // namespace
}  // namespace kv
