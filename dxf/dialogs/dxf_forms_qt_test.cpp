/*
 * Drives the DXF import and export dialogs as a user would and checks what reaches their models,
 * the registry and the saved settings. Most tests fill a small model by hand, wrap it in its core
 * form, put the Qt dialog on top and then click or emit signals. The dialogs that run modally are
 * handled from a polling timer, because the call that opens them returns only after they close.
 * The last test runs a whole import, reuses the mapping file it saved and exports the result.
 * Installed dialogs and panels are global, so the tests that install them take them out again at
 * the end.
 */
#include "dxf/dialogs/dxf_forms_qt.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <functional>
#include <memory>
#include <utility>
#include <string>

#include "database/drawing/dxf_import_settings.h"
#include "database/layers/layers.h"
#include "database/records/entity_io.h"
#include "database/undo/undo_journal.h"
#include "dxf/dxf_services.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_run.h"
#include "dxf/export/testing/peer_summary.h"
#include "dxf/import/import_driver.h"
#include "dxf/import/import_mode.h"
#include "dxf/mapping/mapping_file.h"
#include "engine/testing/engine_harness.h"
#include "files/drawing_files.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "platform/dialogs/file_dialog.h"
#include "foundation/modes/mode_requests.h"
#include "platform/testing/temp_folder.h"
#include "drivers/veviviz/testing/dejavu_fonts.h"
#include "dxf/mapping/testing/mapping_fixture.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// Where the grabs go, for a person to look at: KV_GRAB_DIR when set.
void GrabForm(QWidget& form, const char* name) {
  // Without the variable the function returns before show(), so a normal run leaves the form
  // unshown. With it, pending events are processed first so that the grab sees the form as laid
  // out on screen.
  const char* folder = std::getenv("KV_GRAB_DIR");
  if (!folder) return;
  form.show();
  QApplication::processEvents();
  form.grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

// Compares the whole caption, including the mnemonic's ampersand, so "&Ok" must be written that
// way and ">" does not match ">>". The first match wins and null means none; callers hand the
// result straight to a click, so a changed caption has to be changed in the tests too.
QPushButton* ButtonNamed(QWidget& form, const char* text) {
  for (QPushButton* b : form.findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8(text)) return b;
  return nullptr;
}

class DxfFormsQtTest : public ::testing::Test, public testing::TMappingFixture {
 protected:
  // Only the DejaVu faces are offered, so face names such as "DejaVu Sans" resolve the same on
  // every machine. The fatal assertion matters: googletest skips the test body when SetUp fails
  // this way.
  void SetUp() override {
    ASSERT_TRUE(veviviz::testing::UseDejaVuFontsOnly());
  }
};

TEST_F(DxfFormsQtTest, InsertValuesAndProgress) {
  // The settings are copied, changed in one value and written back whole, which keeps the other
  // values as they were.
  TDxfImportSettings s = DxfImportSettings();
  s.moveVector[0] = 4;
  SetDxfImportSettings(s);
  TVector model;
  // The model loads the vector before the form is built, since the form already shows it without a
  // Refresh: the stored 4 appears as "4.0".
  model.LoadVector();
  TVectorForm form(model);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Hodnoty vložení"));
  EXPECT_EQ(form.Field(0)->text(), "4.0");
  form.Field(0)->setText("12");
  GrabForm(form, "vector");
  // Ok carries the typed text through the model into the import settings. The start value 4
  // differs from 12, so the check fails if nothing is stored.
  QTest::mouseClick(ButtonNamed(form, "&Ok"), Qt::LeftButton);
  EXPECT_EQ(DxfImportSettings().moveVector[0], 12);

  Tanzeige progress;
  progress.layer = "Nosne";
  progress.position = 40;
  TProgressForm bar;
  // Show does not wait for the user, so the test can go on to click. The form keeps a pointer to
  // the model, which is declared before it and therefore outlives it.
  bar.Show(progress);
  GrabForm(bar, "progress");
  QTest::mouseClick(ButtonNamed(bar, "Storno"), Qt::LeftButton);
  EXPECT_EQ(progress.result, kFormCancel);
}

// The program's file dialog carries the export's options and the import's file form beside its
// list; what is clicked there lands in the forms and the registry.
TEST(DxfFormsFileDialogs, TheFileDialogsCarryTheFormsPanels) {
  // The declaration order counts: the configuration folder is redirected before the harness
  // starts, and on leaving, the harness goes first, then the variable is restored, then the folder
  // is removed.
  testing::TTempFolder folder("kv_dxfpanels");
  testing::TScopedEnv config("XDG_CONFIG_HOME", folder.Path("config"));
  testing::TEngineHarness h;
  const auto Folder = [&folder]() -> testing::TTempFolder& { return folder; };
  InstallDxfForms();
  const std::unique_ptr<platform::TFileDialog> qt = platform::MakeQtFileDialog(nullptr);
  // The call returns the dialog installed until now, kept so that it can be put back. The new one
  // belongs to the local unique_ptr, so it must be uninstalled before the test ends.
  platform::TFileDialog* before = platform::InstallFileDialog(qt.get());
  // Path 13 and the drawing's folder differ on purpose: the dialog must open in "plans", which
  // shows that the drawing's folder wins over this path.
  SetPath(13, Folder().Dir() + "/");
  Sys().drawingName = TShortString("PLAN");
  std::filesystem::create_directories(Folder().Path("plans"));
  DrawingFileState().drawingPath = TShortString(Folder().Path("plans") + "/PLAN");
  // Both values are the opposite of what the test will choose, so the registry checks after the
  // dialog can only pass if the panel wrote them.
  WriteUserRegistryValue("RUDUDO", "DXFOUT_VERSION", "AutoCad Version 2000");
  WriteUserRegistryValue("RUDUDO", "DXFOUT_SHX", "FALSE");
  // The step to run in the next file dialog. It is set before the blocking call that opens the
  // dialog, and the timer picks it up from inside the modal loop.
  std::function<void(QFileDialog&)> act;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // The step is emptied before it runs. It may process events itself while grabbing, which lets
    // the timer fire again, and the empty function then stops a second run on the same dialog. An
    // empty step afterwards also proves that the dialog appeared.
    if (shown && shown->isVisible() && act) std::exchange(act, nullptr)(*shown);
  });
  poll.start();

  act = [&](QFileDialog& dialog) {
    // The title is made from the drawing name set above: "PLAN" gives "PLAN.VX6".
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Uložení DXF/DWG - [ PLAN.VX6 ]"));
    EXPECT_EQ(dialog.directory().absolutePath(), QString::fromStdString(Folder().Path("plans")))
        << "the drawing's folder";
    auto* version = dialog.findChild<QComboBox*>(QStringLiteral("CBVersion"));
    auto* shx = dialog.findChild<QCheckBox*>(QStringLiteral("CBShx"));
    ASSERT_TRUE(version && shx);
    EXPECT_EQ(version->currentText(), QStringLiteral("AutoCad Version 2000")) << "kept though the list lacks it";
    EXPECT_EQ(version->count(), 3);
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("CBAllLayers"))->isChecked());
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("CBElements"))->isChecked());
    // One click turns the box from the stored FALSE to TRUE, which is the value expected in the
    // registry below.
    QTest::mouseClick(shx, Qt::LeftButton);
    // Qt emits textActivated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to reach the panel. Entry 0 is "AutoCad Version 12", which gives
    // version 12 in the form.
    version->setCurrentIndex(0);
    Q_EMIT version->textActivated(version->itemText(0));
    GrabForm(dialog, "dxf_out_dialog");
    dialog.selectFile(QString::fromStdString(Folder().Path("plan.dxf")));
    // accept is a protected slot of QFileDialog, hence the call by name. Queued, it runs after
    // this step has returned to the event loop, and not while the step still uses the dialog.
    QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
  };
  TDlgDXFOut out;
  // Blocks until the step above has accepted the dialog, so the results can be read right after
  // it.
  EXPECT_EQ(out.OpenDXFoutDLG(), kFormOk);
  EXPECT_EQ(out.targetName, Folder().Path("plan.dxf"));
  EXPECT_EQ(out.version, 12);
  EXPECT_EQ(ReadUserRegistryValue("RUDUDO", "DXFOUT_VERSION", ""), "AutoCad Version 12");
  EXPECT_EQ(ReadUserRegistryValue("RUDUDO", "DXFOUT_SHX", ""), "TRUE");

  // Two files, so that the name remembered in the registry and the one typed into the panel can be
  // told apart.
  Folder().Write("old.dxf", "0\nEOF\n");
  Folder().Write("other.dxf", "0\nEOF\n");
  WriteUserRegistryValue("RUDUDO", "DXFIN", Folder().Path("old.dxf"));
  act = [&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Načtení DXF"));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("EdDXFFile"));
    auto* open = dialog.findChild<QToolButton*>(QStringLiteral("SBOpen"));
    ASSERT_TRUE(edit && open);
    EXPECT_EQ(edit->text().toStdString(), Folder().Path("old.dxf"));
    // The typed path has to become the file dialog's own selection once the button is clicked; the
    // form's file name and the registry must then follow it.
    edit->setText(QString::fromStdString(Folder().Path("other.dxf")));
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_FALSE(dialog.selectedFiles().isEmpty());
    EXPECT_EQ(dialog.selectedFiles().first().toStdString(), Folder().Path("other.dxf"));
    GrabForm(dialog, "dxf_in_dialog");
    QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
  };
  TDlgDXFIn in;
  EXPECT_EQ(in.OpenDXFinDLG(), kFormOk);
  EXPECT_EQ(in.fileName, Folder().Path("other.dxf"));
  EXPECT_EQ(ReadUserRegistryValue("RUDUDO", "DXFIN", ""), Folder().Path("other.dxf"));
  EXPECT_FALSE(act) << "each dialog was shown";
  // Puts the earlier dialog back while the local one is still alive, then removes the two panels
  // that InstallDxfForms set, so that later tests start without them.
  platform::InstallFileDialog(before);
  InstallDxfInPanel(nullptr);
  InstallDxfOutPanel(nullptr);
}

TEST_F(DxfFormsQtTest, ImportAssignmentForm) {
  TImportAssignmentModel m;
  m.layersOn = {"A", "B"};
  m.lineTypes = {{"HIDDEN", "{135}", ""}, {"BORDER", "{135}", ""}};
  m.lineTypeChoices = {"{135}", "{137}", "{136}", "{138}"};
  m.fonts = {{"txt", "ROMAN", ""}};
  m.fontChoices = {"SROMAN", "TDejaVu Sans", "TDejaVu Serif Bold"};
  // The hatch page is off, yet all six tabs are still expected: the page is disabled, not removed,
  // so the tab indices stay fixed.
  m.hatchPage = false;
  TAssignForm form(m);
  form.FormShow();
  TAssignFormQt dialog(form, nullptr);
  EXPECT_EQ(dialog.Tabs()->count(), 6);
  EXPECT_EQ(dialog.Tabs()->tabText(5), "Layer");
  // The choice applies to the selected row. Row 1 starts as "{135}" and takes entry 1 of the
  // choices, "{137}"; the signal is sent by hand because setting the index does not emit it.
  dialog.LineGrid()->selectRow(1);
  dialog.LineBox()->setCurrentIndex(1);
  dialog.LineBox()->textActivated(dialog.LineBox()->currentText());
  EXPECT_EQ(m.lineTypes[1].programName, "{137}");
  dialog.FontGrid()->selectRow(0);
  // The model stores a font file, not a face: choosing "DejaVu Sans", listed as "TDejaVu Sans",
  // replaces ROMAN with DEJAVUSANS.TTF.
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

// The pages show "<PATHLOGO folder><name>.BMP" of the selected rows' values: a line type or font
// without a picture clears it (the font page shows the face's preview instead), a hatch keeps the
// last one.
TEST_F(DxfFormsQtTest, PicturesComeFromTheLogoFolder) {
  std::filesystem::create_directories(Folder().Path("logo"));
  // The path ends in a slash because the picture's name is appended to it directly.
  SetPath(23, Folder().Path("logo") + "/");
  QImage picture(12, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // Only these three names get a picture. "{135}", "NET" and "DEJAVUSANS.TTF" stay without one, so
  // each page has a row with a picture and a row without. The size of 12 by 8 identifies the
  // picture in the checks.
  for (const char* name : {"{137}", "ANSI31", "ROMAN"})
    ASSERT_TRUE(picture.save(QString::fromStdString(Folder().Path("logo/") + name + ".BMP"), "BMP"));
  TImportAssignmentModel m;
  m.layersOn = {"A"};
  m.lineTypes = {{"HIDDEN", "{135}", ""}, {"BORDER", "{137}", ""}};
  m.hatches = {{"ANSI31", "ANSI31", "1"}, {"NET", "NET", "1"}};
  m.fonts = {{"txt", "ROMAN", ""}, {"arial.ttf", "DEJAVUSANS.TTF", ""}};
  m.hatchPage = true;
  TAssignForm form(m);
  TAssignFormQt dialog(form, nullptr);
  EXPECT_TRUE(dialog.LinePicture()->pixmap().isNull()) << "{135} has none";
  EXPECT_EQ(dialog.HatchPicture()->pixmap().size(), QSize(12, 8));
  EXPECT_EQ(dialog.FontPicture()->pixmap().size(), QSize(12, 8));
  // isHidden tells whether the label itself was hidden. isVisible would be false for every child
  // here, because the dialog is not shown.
  EXPECT_FALSE(dialog.FontPicture()->isHidden());
  EXPECT_TRUE(dialog.FontPreview()->isHidden());

  dialog.LineGrid()->selectRow(1);
  // The table takes mouse events on its viewport, and visualItemRect is given in the viewport's
  // coordinates, so the click goes there and not to the table.
  QTest::mouseClick(dialog.LineGrid()->viewport(), Qt::LeftButton, {},
                    dialog.LineGrid()->visualItemRect(dialog.LineGrid()->item(1, 0)).center());
  EXPECT_EQ(dialog.LinePicture()->pixmap().size(), QSize(12, 8));
  // This changes the core form behind the dialog's back, so Refresh is needed before the pictures
  // can follow.
  form.ChooseHatch(0, "NET");
  dialog.Refresh();
  EXPECT_EQ(dialog.HatchPicture()->pixmap().size(), QSize(12, 8)) << "a hatch keeps the last picture";
  dialog.FontGrid()->selectRow(1);
  dialog.Refresh();
  EXPECT_TRUE(dialog.FontPicture()->isHidden());
  EXPECT_FALSE(dialog.FontPreview()->isHidden());
  dialog.Tabs()->setCurrentIndex(kAssignLineTypes);
  GrabForm(dialog, "import_line_picture");
}

// A click on a row of a page's grid copies the row into the page: the DXF name into its label,
// the program value into the choice box (a hatch's scale into the scale field, a font file's face
// into the font box), the colour's number and program colour. A file without hatches greys the
// hatch page and says why.
TEST_F(DxfFormsQtTest, RowClicksFillTheirPages) {
  TImportAssignmentModel m;
  m.layersOn = {"A"};
  m.lineTypes = {{"HIDDEN", "{135}", ""}, {"BORDER", "{137}", ""}};
  m.lineTypeChoices = {"{135}", "{137}", "{136}"};
  m.hatches = {{"ANSI31", "ANSI31", "1"}, {"NET", "NET", "2.5"}};
  m.hatchChoices = {"ANSI31", "NET", "KRIZ"};
  m.fonts = {{"txt", "ROMAN", ""}, {"arial.ttf", "DEJAVUSANS.TTF", ""}, {"simplex", "SIMPLEX.SHX", ""}};
  m.fontChoices = {"SROMAN", "TDejaVu Sans", "TDejaVu Serif Bold", "SSIMPL"};
  m.colours.assign(255, 0);
  // Entry n holds the program colour for DXF colour n + 1, here the same number. Entry 6 is then
  // changed, so DXF colour 7 maps to program colour 3.
  for (int n = 0; n < 255; ++n) m.colours[n] = static_cast<std::int16_t>(n + 1);
  m.colours[6] = 3;
  m.hatchPage = true;
  TAssignForm form(m);
  TAssignFormQt dialog(form, nullptr);
  const auto click = [](QTableWidget* grid, int row) {
    // The row is scrolled into view first; a rectangle outside the viewport would send the click
    // to no cell. The colour grid has 255 rows.
    grid->scrollToItem(grid->item(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
  };
  EXPECT_TRUE(dialog.NoHatch()->isHidden());
  EXPECT_EQ(dialog.AcadLine()->text(), "HIDDEN") << "the first rows are shown from the start";

  click(dialog.LineGrid(), 1);
  EXPECT_EQ(dialog.AcadLine()->text(), "BORDER");
  EXPECT_EQ(dialog.LineBox()->currentText(), "{137}");
  click(dialog.LineGrid(), 0);
  EXPECT_EQ(dialog.LineBox()->currentText(), "{135}");

  click(dialog.HatchGrid(), 1);
  EXPECT_EQ(dialog.AcadHatch()->text(), "NET");
  EXPECT_EQ(dialog.HatchBox()->currentText(), "NET");
  EXPECT_EQ(dialog.HatchScale()->text(), "2.5");

  struct FontCase {
    int row;
    const char* dxf;
    // The leading S or T of a font choice is not part of the shown face: "SROMAN" appears as
    // "ROMAN", and "SSIMPL" as "SIMPL" for the file SIMPLEX.SHX. Row 1 comes first because row 0
    // is shown from the start, so each click moves to another row.
    const char* face;
  } fonts[] = {{1, "arial.ttf", "DejaVu Sans"}, {0, "txt", "ROMAN"}, {2, "simplex", "SIMPL"}};
  for (const FontCase& c : fonts) {
    click(dialog.FontGrid(), c.row);
    EXPECT_EQ(dialog.AcadFont()->text(), c.dxf);
    EXPECT_EQ(dialog.FontBox()->currentText(), c.face) << c.dxf;
  }

  // Row 6 is DXF colour 7, mapped to program colour 3, and the box counts from zero, so index 2 is
  // expected. Row 1 keeps colour 2 and gives index 1.
  click(dialog.ColourGrid(), 6);
  EXPECT_EQ(dialog.AcadColour()->text(), "7");
  EXPECT_EQ(dialog.ColourBox()->currentIndex(), 2);
  click(dialog.ColourGrid(), 1);
  EXPECT_EQ(dialog.ColourBox()->currentIndex(), 1);
  dialog.Tabs()->setCurrentIndex(kAssignFonts);
  GrabForm(dialog, "import_font_row");

  // The copy still has its hatch rows; only the flag differs, so it is the flag and not an empty
  // list that greys the page.
  TImportAssignmentModel none = m;
  none.hatchPage = false;
  TAssignForm without(none);
  TAssignFormQt greyed(without, nullptr);
  EXPECT_FALSE(greyed.Tabs()->isTabEnabled(kAssignHatches));
  EXPECT_FALSE(greyed.NoHatch()->isHidden());
  EXPECT_EQ(greyed.NoHatch()->text(), QString::fromUtf8("Neexistují žádné asociativní šrafury ve stávajícím DWG/DXF souboru"));
  GrabForm(greyed, "import_no_hatch");
}

// The assignment dialogs made with the main window are the ones every import and export shows,
// each time bound to the model of that run.
TEST_F(DxfFormsQtTest, TheAssignmentDialogsAreMadeOnce) {
  QWidget window;
  MakeDxfAssignmentForms(&window);
  // The second call must not add another pair, which the counts of one below check.
  MakeDxfAssignmentForms(&window);
  // The forms have no meta-objects of their own: told apart by their C++ types.
  std::vector<QWidget*> importForms, exportForms;
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (dynamic_cast<TAssignFormQt*>(child)) importForms.push_back(child);
    if (dynamic_cast<TAssignFormOutQt*>(child)) exportForms.push_back(child);
  }
  ASSERT_EQ(importForms.size(), 1u);
  ASSERT_EQ(exportForms.size(), 1u);
  InstallDxfForms();
  // Installing null returns the maker that InstallDxfForms had set. The test calls the makers
  // directly, as an import or export run would.
  const TImportAssignmentViewMaker importMaker = InstallImportAssignmentDialog(nullptr);
  const TExportAssignmentViewMaker exportMaker = InstallExportAssignmentDialog(nullptr);
  ASSERT_TRUE(importMaker && exportMaker);
  std::vector<QWidget*> shown;
  std::vector<int> rows;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Show blocks in the modal loop, so the timer notes which dialog is up and how many rows it
    // has, then closes it with a cancel.
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* in = dynamic_cast<TAssignFormQt*>(modal)) {
      shown.push_back(in);
      rows.push_back(in->LineGrid()->rowCount());
      in->Close(kFormCancel);
    } else if (auto* out = dynamic_cast<TAssignFormOutQt*>(modal)) {
      shown.push_back(out);
      rows.push_back(out->LineGrid()->rowCount());
      out->Close(kExportAssignmentCancel);
    }
  });
  poll.start();
  // One row, then three: the second run must show its own model's rows in the same dialog, not
  // those left from the first.
  for (std::size_t n : {1u, 3u}) {
    TImportAssignmentModel m;
    m.layersOn = {"A"};
    m.lineTypes.assign(n, {"HIDDEN", "{135}", ""});
    EXPECT_FALSE(importMaker()->Show(m));
  }
  TExportAssignmentModel out;
  out.layersOn = {"A"};
  out.lineTypeRows = {{"{135}", "CONTINUOUS"}, {"{136}", "DOT"}};
  EXPECT_EQ(exportMaker()->ShowExportAssignment(out), kExportAssignmentCancel);
  // The same import form twice, then the export form: the makers show the forms owned by the
  // window instead of building new ones.
  EXPECT_EQ(shown, (std::vector<QWidget*>{importForms[0], importForms[0], exportForms[0]}));
  EXPECT_EQ(rows, (std::vector<int>{1, 3, 2}));
  InstallImportAssignmentDialog(nullptr);
  InstallExportAssignmentDialog(nullptr);
  InstallProgressFormView(nullptr);
  InstallDxfInPanel(nullptr);
  InstallDxfOutPanel(nullptr);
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
  m.fontRows = {{"ROMAN", "ROMANS.SHX", "ROMANS"}};
  m.faces = {{"DejaVu Sans", kFaceTrueType}, {"DejaVu Serif Bold", kFaceTrueType}};
  TAssignFormOut form(m);
  // The pairs name each layer with its on state and match layersOn and layersOff in the model.
  form.FormShow({{"A", true}, {"B", false}});
  TAssignFormOutQt dialog(form, nullptr);
  EXPECT_EQ(dialog.Tabs()->count(), 5);
  dialog.LineGrid()->selectRow(1);
  dialog.LineBox()->setCurrentIndex(0);
  // The name lands in the second column of the selected row, so CARKA goes from HIDDEN to ZIGZAG,
  // and the form counts as changed.
  dialog.LineBox()->textActivated("ZIGZAG");
  EXPECT_EQ(m.lineTypeRows[1][1], "ZIGZAG");
  EXPECT_TRUE(form.changed);
  GrabForm(dialog, "export_general");
  dialog.Tabs()->setCurrentIndex(2);
  GrabForm(dialog, "export_fonts");
  dialog.Tabs()->setCurrentIndex(4);
  GrabForm(dialog, "export_layers");
  // ">>" moves all layers at once, so no selection is needed beforehand.
  QTest::mouseClick(ButtonNamed(dialog, ">>"), Qt::LeftButton);
  EXPECT_TRUE(m.layersOn.empty());
  QTest::mouseClick(&dialog, Qt::RightButton);
  EXPECT_EQ(dialog.result, kExportAssignmentCancel);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// ---- End to end: a real import through the Qt form -------------------------------------------------

std::string ThreeLayerHiddenFile() {
  std::string s;
  // Each DXF group is two lines, the code and then its value: g(0, "SECTION") appends "0" and
  // "SECTION".
  const auto g = [&s](int code, const std::string& value) { s += std::to_string(code) + "\n" + value + "\n"; };
  g(0, "SECTION"), g(2, "TABLES");
  g(0, "TABLE"), g(2, "LTYPE"), g(70, "1");
  // A line type with no dash elements (73) and a pattern length of zero (40); the import needs its
  // name to offer a row for it.
  g(0, "LTYPE"), g(2, "HIDDEN"), g(70, "0"), g(3, "__ __"), g(72, "65"), g(73, "0"), g(40, "0");
  g(0, "ENDTAB");
  g(0, "TABLE"), g(2, "LAYER"), g(70, "3");
  // The commas keep the whole layer record in the loop's single statement. A semicolon in between
  // would leave the later groups outside the loop.
  for (const char* name : {"Zdi", "Okna", "Koty"}) g(0, "LAYER"), g(2, name), g(70, "0"), g(62, "3"), g(6, "CONTINUOUS");
  g(0, "ENDTAB"), g(0, "ENDSEC"), g(0, "SECTION"), g(2, "ENTITIES");
  int i = 0;
  for (const char* name : {"Zdi", "Okna", "Koty"}) {
    // Each line carries its own line type and colour 5, different from its layer's CONTINUOUS and
    // 3, so the mapped result shows which were used. The third line runs from (2000, 0) to (2500,
    // 800).
    g(0, "LINE"), g(8, name), g(6, "HIDDEN"), g(62, "5"), g(10, std::to_string(1000 * i)), g(20, "0"), g(30, "0"),
        g(11, std::to_string(1000 * i + 500)), g(21, "800"), g(31, "0");
    ++i;
  }
  g(0, "ENDSEC"), g(0, "EOF");
  return s;
}

// Carries orders to the view and findings back to the test. A new view is made for each import, so
// the findings must live outside it.
struct TFormDrive {
  bool choose = true;        // the first import changes; the second only checks
  std::string savedAs;       // where "&Uložit" saves
  std::string lineTypeSeen;  // the HIDDEN row's program value when the form opened
  // Starts true, so that false can only come from a form that was opened and found unchanged.
  bool changedSeen = true;
};

// Drives the Qt form as a user would, without its modal loop: the clicks land in the model.
class TDrivenAssignView final : public TImportAssignmentView {
 public:
  explicit TDrivenAssignView(TFormDrive& drive) : drive_(drive) {}
  bool Show(TImportAssignmentModel& model) override {
    TAssignForm form(model);
    form.FormShow();
    TAssignFormQt dialog(form, nullptr);
    // Answers the question for a file name, so that the save button below does not wait for a file
    // dialog.
    form.chooseSaveFile = [this](const std::string&) { return drive_.savedAs; };
    // Read before any click, so it shows what the import itself proposed.
    if (!model.lineTypes.empty()) drive_.lineTypeSeen = model.lineTypes[0].programName;
    if (drive_.choose) {
      dialog.Tabs()->setCurrentIndex(kAssignLayers);
      // The ">" button moves the selected layers, so any earlier selection is cleared and only
      // "Okna" goes.
      dialog.LayersOn()->clearSelection();
      for (int i = 0; i < dialog.LayersOn()->count(); ++i)
        if (dialog.LayersOn()->item(i)->text() == "Okna") dialog.LayersOn()->item(i)->setSelected(true);
      QTest::mouseClick(ButtonNamed(dialog, ">"), Qt::LeftButton);
      dialog.LineGrid()->selectRow(0);
      dialog.LineBox()->setCurrentIndex(1);
      dialog.LineBox()->textActivated(dialog.LineBox()->currentText());
      // Maps DXF colour 5, the colour of the test lines, to program colour 9. It goes through the
      // core form, since the colour page has its own test.
      form.ChooseColour(5, 9);
      // Saved after all three choices, so the mapping file holds them for the second import.
      QTest::mouseClick(ButtonNamed(dialog, "&Uložit"), Qt::LeftButton);
    }
    drive_.changedSeen = form.changed || form.colourChanged;
    // The dialog is not run modally; the click only sets its result, which is read on the next
    // line.
    QTest::mouseClick(ButtonNamed(dialog, "&Ok"), Qt::LeftButton);
    return dialog.result == kFormOk;
  }

 private:
  TFormDrive& drive_;
};

TEST(DxfFormsEndToEnd, AnImportChosenInTheFormAndItsMappingFileReused) {
  testing::TTempFolder folder("kv_dxfe2e");
  testing::TScopedEnv config("XDG_CONFIG_HOME", folder.Path("config"));
  testing::TEngineHarness h;
  InitUndoJournals();
  RegisterDxfModes();
  WriteUserRegistryValue(kDxfRegistrySubkey, "DXFIN_UNIT", "1");
  SetMappingFileName("");
  folder.Write("in.dxf", ThreeLayerHiddenFile());
  TFormDrive drive;
  drive.savedAs = folder.Path("plan.dfg");
  // The maker is called for each import and builds a fresh view on the same drive, which must
  // therefore outlive the installation.
  InstallImportAssignmentDialog([&] { return std::make_unique<TDrivenAssignView>(drive); });
  TMode573Request request;
  request.name = TShortString(folder.Path("in.dxf"));
  h.Run(kDxfImportMode, &request);

  TEntityAddress zdi, okna;
  ASSERT_TRUE(FindLayerByName("Zdi", zdi));
  // The layer moved off in the form is not created, while "Zdi" exists with its one line.
  EXPECT_FALSE(FindLayerByName("Okna", okna));
  const std::vector<TEntityAddress> lines = h.Chain(zdi);
  ASSERT_EQ(lines.size(), 1u);
  TEntityRecord line;
  ASSERT_TRUE(ReadEntity(line, lines[0]));
  // The line has the choices made in the form: "{137}" is line type 2 in the record, and DXF
  // colour 5 became 9.
  EXPECT_EQ(line.linetype, 2);
  EXPECT_EQ(line.color, 9);
  EXPECT_EQ(MappingFileName(), folder.Path("plan.dfg"));

  // The second import opens with the saved choice and needs no change.
  drive.choose = false;
  h.Run(kDxfImportMode, &request);
  InstallImportAssignmentDialog(nullptr);
  // The row now opens with "{137}", taken from the saved mapping, without a click.
  EXPECT_EQ(drive.lineTypeSeen, "{137}");
  EXPECT_FALSE(drive.changedSeen);

  // The export shows the saved name for the program's line type, and a peer reads its file clean.
  std::vector<std::vector<std::string>> shownRows;
  struct TDrivenExportView final : TExportAssignmentView {
    // A local struct cannot capture the test's variables, so the maker hands it this pointer after
    // creating it.
    std::vector<std::vector<std::string>>* rows = nullptr;
    int ShowExportAssignment(TExportAssignmentModel& model) override {
      TAssignFormOut form(model);
      std::vector<std::pair<std::string, bool>> layers;
      for (const std::string& n : model.layersOn) layers.emplace_back(n, true);
      form.FormShow(layers);
      TAssignFormOutQt dialog(form, nullptr);
      *rows = model.lineTypeRows;
      QTest::mouseClick(ButtonNamed(dialog, "&Ok"), Qt::LeftButton);
      return dialog.result;
    }
  };
  InstallExportAssignmentDialog([&] {
    auto v = std::make_unique<TDrivenExportView>();
    v->rows = &shownRows;
    return v;
  });
  // The list of layers is built before the run, which is given only the target path.
  BuildExportLayerList(kExportAllLayers);
  const std::string target = folder.Path("out.dxf");
  const TDxfExportResult written = RunDxfExport(target);
  InstallExportAssignmentDialog(nullptr);
  ASSERT_EQ(written, TDxfExportResult::written);
  bool hidden = false;
  // The size is tested first, so a row with a single column is skipped before row[1] is read. The
  // expected row is the import's choice in reverse: HIDDEN came in as "{137}" and "{137}" goes out
  // as HIDDEN.
  for (const std::vector<std::string>& row : shownRows) hidden |= row.size() > 1 && row[0] == "{137}" && row[1] == "HIDDEN";
  EXPECT_TRUE(hidden);
  EXPECT_TRUE(testing::Has(testing::Summary(target), "errors 0"));
}

}  // namespace
}  // namespace kv
