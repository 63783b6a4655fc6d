#include "dxf/dialogs/dxf_forms_qt.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <cstdlib>
#include <string>

#include "database/drawing/dxf_import_settings.h"
#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// Where the grabs go, for a person to look at: KV_GRAB_DIR when set.
void GrabForm(QWidget& form, const char* name) {
  const char* folder = std::getenv("KV_GRAB_DIR");
  if (!folder) return;
  form.show();
  QApplication::processEvents();
  form.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

QPushButton* ButtonNamed(QWidget& form, const char* text) {
  for (QPushButton* b : form.findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8(text)) return b;
  return nullptr;
}

class DxfFormsQtTest : public ::testing::Test, public testing::TMappingFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly());
  }
};

TEST_F(DxfFormsQtTest, InsertValuesAndProgress) {
  TDxfImportSettings s = DxfImportSettings();
  s.moveVector[0] = 4;
  SetDxfImportSettings(s);
  TVector model;
  model.LoadVector();
  TVectorForm form(model);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Hodnoty vložení"));
  EXPECT_EQ(form.Field(0)->text(), "4.0");
  form.Field(0)->setText("12");
  GrabForm(form, "vector");
  QTest::mouseClick(ButtonNamed(form, "&Ok"), Qt::LeftButton);
  EXPECT_EQ(DxfImportSettings().moveVector[0], 12);

  Tanzeige progress;
  progress.layer = "Nosne";
  progress.position = 40;
  TProgressForm bar;
  bar.Show(progress);
  GrabForm(bar, "progress");
  QTest::mouseClick(ButtonNamed(bar, "Storno"), Qt::LeftButton);
  EXPECT_EQ(progress.result, kFormCancel);
}

TEST_F(DxfFormsQtTest, ImportAssignmentForm) {
  TImportAssignmentModel m;
  m.layersOn = {"A", "B"};
  m.lineTypes = {{"HIDDEN", "{135}", ""}, {"BORDER", "{135}", ""}};
  m.lineTypeChoices = {"{135}", "{137}", "{136}", "{138}"};
  m.fonts = {{"txt", "ROMAN", ""}};
  m.fontChoices = {"SROMAN", "TDejaVu Sans", "TDejaVu Serif Bold"};
  m.hatchPage = false;
  TAssignForm form(m);
  form.FormShow();
  TAssignFormQt dialog(form);
  EXPECT_EQ(dialog.Tabs()->count(), 6);
  EXPECT_EQ(dialog.Tabs()->tabText(5), "Layer");
  dialog.LineGrid()->selectRow(1);
  dialog.LineBox()->setCurrentIndex(1);
  dialog.LineBox()->textActivated(dialog.LineBox()->currentText());
  EXPECT_EQ(m.lineTypes[1].programName, "{137}");
  dialog.FontGrid()->selectRow(0);
  dialog.FontBox()->setCurrentIndex(1);
  dialog.FontBox()->activated(1);
  EXPECT_EQ(m.fonts[0].programName, "DEJAVUSANS.TTF");
  dialog.Tabs()->setCurrentIndex(kAssignFonts);
  GrabForm(dialog, "import_fonts");
  dialog.Tabs()->setCurrentIndex(kAssignGeneral);
  GrabForm(dialog, "import_general");

  // The right button cancels.
  QTest::mouseClick(&dialog, Qt::RightButton);
  EXPECT_EQ(dialog.result, kFormCancel);
}

TEST_F(DxfFormsQtTest, ExportAssignmentForm) {
  WriteUserRegistryValue("RUDUDO", "DXFOUT_FOLIEN", "FALSE");
  WriteUserRegistryValue("RUDUDO", "DXFOUT_ALL_LAYER", "FALSE");
  TExportAssignmentModel m;
  m.lineTypeHeaders = {"KAVREL", "DXF"};
  m.lineTypeRows = {{"{135}", "CONTINUOUS"}, {"CARKA", "HIDDEN"}};
  m.programLineTypes = {"{135}", "CARKA"};
  m.dfgLineTypes = {"ZIGZAG"};
  m.layersOn = {"A"};
  m.layersOff = {"B"};
  TAssignFormOut form(m);
  form.FormShow({{"A", true}, {"B", false}});
  TAssignFormOutQt dialog(form);
  EXPECT_EQ(dialog.Tabs()->count(), 5);
  dialog.LineGrid()->selectRow(1);
  dialog.LineBox()->setCurrentIndex(0);
  dialog.LineBox()->textActivated("ZIGZAG");
  EXPECT_EQ(m.lineTypeRows[1][1], "ZIGZAG");
  EXPECT_TRUE(form.changed);
  GrabForm(dialog, "export_general");
  dialog.Tabs()->setCurrentIndex(4);
  GrabForm(dialog, "export_layers");
  QTest::mouseClick(ButtonNamed(dialog, ">>"), Qt::LeftButton);
  EXPECT_TRUE(m.layersOn.empty());
  QTest::mouseClick(&dialog, Qt::RightButton);
  EXPECT_EQ(dialog.result, kExportAssignmentCancel);
}

}  // namespace
}  // namespace kv
