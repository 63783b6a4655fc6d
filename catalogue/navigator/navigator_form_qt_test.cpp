// The navigator's form offscreen on a pen table: the grid with its rows, the edit page with one box
// per field, the pen patches in their colours, keys reaching the model, and the bounds kept in
// Kavrel32.ini from one showing to the next.
#include "catalogue/navigator/navigator_form_qt.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableView>
#include <cstdlib>
#include <map>

#include "catalogue/dm/data_module.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

using platform::dbase::TDbfResult;
using platform::dbase::TDbfTable;

// Reading an index that was never set adds a value-initialised entry to the map, so Query does not
// fail on it.
class FormPalette final : public TBrowserPalette {
 public:
  TRgb Query(int index) override { return entries[index]; }
  void Set(int index, TRgb rgb) override { entries[index] = rgb; }
  std::map<int, TRgb> entries;
};

// Sets up a pen table of three records in a temporary folder, with the configuration folders
// redirected there too, so the stored bounds do not touch the user's own settings.
class NavigatorForm : public ::testing::Test {
 protected:
  void SetUp() override {
    InitConfigFileNames();
    std::filesystem::create_directories(HomeDirectory());
    paths.slots[18] = dir.Dir() + "/";
    ASSERT_EQ(TDbfTable::Create(dir.Path("pera.dbf"), {{"PERO", 'N', 3, 0, 0}, {"NAZEV", 'C', 20, 0, 0},
                                                       {"SIRKA", 'N', 5, 2, 0}, {"R", 'N', 3, 0, 0},
                                                       {"G", 'N', 3, 0, 0}, {"B", 'N', 3, 0, 0}}),
              TDbfResult::kOk);
    std::unique_ptr<TDbfTable> t;
    ASSERT_EQ(TDbfTable::Open(dir.Path("pera.dbf"), false, t), TDbfResult::kOk);
    // The last three values are red, green and blue. Pen 2 is pure red, which the first test looks
    // for in a patch.
    const char* rows[][6] = {{"1", "tenke", "0.13", "0", "0", "0"},
                             {"2", "cervene", "0.25", "255", "0", "0"},
                             {"3", "modre", "0.50", "0", "0", "255"}};
    for (const auto& row : rows) {
      std::uint32_t rec = 0;
      ASSERT_EQ(t->Append(rec), TDbfResult::kOk);
      for (int i = 0; i < 6; ++i) ASSERT_EQ(t->WriteField(rec, i, row[i]), TDbfResult::kOk);
    }
    // Lets go of the table before the data module and the browser open the same file.
    t.reset();
    dm = &CreateDataModule();
    // Index 3 is also the pen number given to SetMode in the first test, so this green is expected
    // in Shape1.
    palette.entries[3] = {0, 128, 0};
  }

  testing::FreshContext context;
  kv::testing::TTempFolder dir;
  // Both variables use dir, so they must be declared after it: members are built in the order of
  // declaration and destroyed in reverse.
  testing::TScopedEnv config{"XDG_CONFIG_HOME", dir.Path("config")};
  testing::TScopedEnv data{"XDG_DATA_HOME", dir.Path("data")};
  testing::FakePaths paths;
  testing::FakeMessageBoxes boxes;
  FormPalette palette;
  TDM* dm = nullptr;
};

TEST_F(NavigatorForm, GridEditPageAndPenPatches) {
  TFDBBrowser browser(*dm, palette);
  browser.SetMode(kBrowserPenKind, {}, 1, 3);
  ASSERT_TRUE(browser.OpenTable("pera"));
  ASSERT_TRUE(browser.LocateKey("2"));
  {
    // The form lives in its own block because its destructor writes the bounds that are read back
    // further down.
    TNavigatorForm form;
    form.Attach(browser);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.DBGrid()->model()->rowCount(), 3);
    EXPECT_EQ(form.DBGrid()->model()->headerData(1, Qt::Horizontal).toString(), "NAZEV");
    EXPECT_TRUE(form.Shape2()->isVisible());
    EXPECT_NE(form.Shape2()->styleSheet().indexOf("rgb(255,0,0)"), -1);
    EXPECT_NE(form.Shape1()->styleSheet().indexOf("rgb(0,128,0)"), -1);
    EXPECT_EQ(form.Panel(1)->text(), QString::fromUtf8("Zobrazení"));
    // A picture is saved only when the environment variable is set; the checks do not depend on
    // it.
    if (const char* shot = std::getenv("KV_NAVIGATOR_SHOT")) form.grab().save(QString(shot) + "_grid.png");

    // The character passes through the grid's event filter to the browser, which moves to key 3.
    // The callback then refreshes the grid, whose cursor lands on row 2, counted from 0.
    QTest::keyClicks(form.DBGrid(), "3");
    EXPECT_EQ(browser.CurrentKey(), "3");
    EXPECT_EQ(form.DBGrid()->currentIndex().row(), 2);
    ASSERT_TRUE(browser.LocateKey("2"));
    QTest::keyClick(form.DBGrid(), Qt::Key_Insert);
    EXPECT_EQ(form.NB()->currentIndex(), 1);
    const auto boxes = form.EditPage()->findChildren<QLineEdit*>();
    ASSERT_EQ(boxes.size(), 6);
    // The edit page opened by Insert starts with the values of the current record, pen 2.
    EXPECT_EQ(form.EditPage()->findChild<QLineEdit*>("DBEd1")->text(), "cervene");
    if (const char* shot = std::getenv("KV_NAVIGATOR_SHOT")) form.grab().save(QString(shot) + "_edit.png");
    // Down is not kept by the box; the browser gets it and moves the focus from box 0 to box 1.
    QTest::keyClick(form.EditPage()->findChild<QLineEdit*>("DBEd0"), Qt::Key_Down);
    EXPECT_EQ(browser.FocusedEdit(), 1);
    QTest::keyClick(form.EditPage()->findChild<QLineEdit*>("DBEd1"), Qt::Key_Escape);
    EXPECT_EQ(form.NB()->currentIndex(), 0);
    form.setGeometry(40, 50, 720, 430);
  }
  EXPECT_EQ(ReadOptionString("DBBROWSER", "Width"), "720");
  EXPECT_EQ(ReadOptionString("DBBROWSER", "Height"), "430");
  // A new form without a browser is enough here, since the constructor already reads the stored
  // bounds.
  TNavigatorForm again;
  EXPECT_EQ(again.geometry().width(), 720);
  EXPECT_EQ(again.geometry().height(), 430);
}

TEST_F(NavigatorForm, ModalShowingEndsWithTheModelsResult) {
  TFDBBrowser browser(*dm, palette);
  ASSERT_TRUE(browser.OpenTable("pera"));
  TNavigatorForm form;
  // ShowBrowserModal blocks, so the key is queued beforehand and is sent once exec runs its event
  // loop. Enter makes the browser set its result, and the refresh that follows closes the form.
  QTimer::singleShot(0, [&] { QTest::keyClick(&form, Qt::Key_Return); });
  EXPECT_EQ(form.ShowBrowserModal(browser), kBrowserChosen);
}

}  // namespace
}  // namespace kv
