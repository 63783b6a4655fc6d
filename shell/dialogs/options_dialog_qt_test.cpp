// The options dialog on Qt's offscreen platform over the headless display: its controls and their
// captions, the track bar kept to 0..12 with the preview following, the place kept in Kavrel32.ini,
// and the background colour and the palette switch taken on OK only.
#include "shell/dialogs/options_dialog_qt.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/pipeline/palette.h"
#include "display/testing/display_harness.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "platform/files/ini_file.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "shell/testing/options_display.h"
#include "shell/dialogs/colour_dialog_qt.h"
#include "shell/window/main_window_state.h"

namespace kv {
namespace {
namespace options_dialog_qt_test {

namespace fs = std::filesystem;

struct OptionsDialogQt : ::testing::Test, testing::TOptionsDisplay {
  // The model takes the marker colour from this index in its constructor, so it has to be set
  // before a form is made.
  OptionsDialogQt() { Dev().hiliteColor = 2; }
  template <class W>
  static W* Child(const QWidget& form, const char* name) {
    W* w = form.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Picks `colour` in the colour dialog the next click opens, or cancels it.
  static void PickInColourDialog(TFOptions& form, QColor colour, bool accept) {
    // The timer is queued first because ChooseBackground blocks; it fires inside the event loop of
    // the open colour dialog. The colour dialog is looked up only then, since the first click
    // creates it. The form is captured by reference and has to outlive the shot.
    QTimer::singleShot(0, [&form, colour, accept] {
      QColorDialog* d = form.ColourDialog() ? form.ColourDialog()->Dialog() : nullptr;
      ASSERT_NE(d, nullptr);
      d->setCurrentColor(colour);
      accept ? d->accept() : d->reject();
    });
  }
};

TEST_F(OptionsDialogQt, TheFormShowsItsGroupsAndTheTrackBarKeepsTheSizeAndThePreview) {
  TFOptions form;
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("KAVREL volby"));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Child<QCheckBox>(form, "FangPunktAnzeigen")->text(), QString::fromUtf8("uchopovací značka"));
  EXPECT_EQ(Child<QPushButton>(form, "BtnHintegrund")->text(), QString::fromUtf8("Barva pozadí"));
  EXPECT_EQ(Child<QPushButton>(form, "Abbrechen")->text(), QString::fromUtf8("Storno"));
  EXPECT_FALSE(Child<QCheckBox>(form, "PaletteAendern")->isEnabled());  // the headless driver answers 256
  QStringList groups;
  for (const QGroupBox* g : form.findChildren<QGroupBox*>()) groups.push_back(g->title());
  EXPECT_EQ(groups, (QStringList{QString::fromUtf8("Volby uchopení elementů"), QString::fromUtf8("Volby zobrazení")}));
  // With no place stored, the form opens at the default left and top.
  EXPECT_EQ(form.pos(), QPoint(200, 100));

  auto* bar = Child<QSlider>(form, "FSizeBar");
  // Above the maximum of 12: slider and model must both end at the limit.
  form.SetFangMarkSize(20);
  EXPECT_EQ(bar->value(), 12);
  EXPECT_EQ(form.FangMarkSize(), 12);
  // Kept from size 12, to be compared with the picture at size 4 below.
  const QImage big = form.Preview()->pixmap().toImage();
  form.SetFangMarkSize(-3);
  EXPECT_EQ(bar->value(), 0);
  // Moves the slider itself instead of calling the setter, which tests the connection that carries
  // the value to the model and the preview.
  bar->setValue(4);
  EXPECT_EQ(form.FangMarkSize(), 4);
  EXPECT_NE(form.Preview()->pixmap().toImage(), big);
  EXPECT_EQ(form.Preview()->pixmap().size(), QSize(34, 34));

  form.SetFangTypAnzeigen(true);
  form.SetVirtuelleSchnittpunkte(true);
  form.show();
  QApplication::processEvents();
  // Saves a picture for viewing when the variable is set; no expectation depends on it.
  if (const char* folder = std::getenv("KV_SCREENSHOTS")) form.grab().save(QString(folder) + "/options_dialog.png");
}

TEST_F(OptionsDialogQt, StornoAfterAChosenColourAndATickedSwitchLeavesPaletteFileAndFlag) {
  const TRgb before = GetPaletteRGB(0);
  // Starts at 0, so that a tick wrongly stored after Storno would show as 1.
  Sys().paletteAdjust = 0;
  {
    // The capability 0 is passed in because only that value enables the palette box; the headless
    // driver's own answer would leave it disabled.
    TFOptions form(nullptr, 0);
    auto* adjust = Child<QCheckBox>(form, "PaletteAendern");
    ASSERT_TRUE(adjust->isEnabled());
    PickInColourDialog(form, QColor(10, 120, 200), true);
    form.ChooseBackground();
    EXPECT_EQ(form.result(), 0);  // the button never closes the form
    EXPECT_EQ(form.Model().Background(), (TRgb{10, 120, 200}));
    adjust->setChecked(true);
    // Only sets the result. The model finishes in the form's destructor at the end of this block,
    // so the checks have to stand after it.
    form.done(kOptionsResultCancel);
  }
  EXPECT_EQ(GetPaletteRGB(0), before);
  EXPECT_EQ(Sys().paletteAdjust, 0);
  // ApplyBackgroundColour writes this file, so its absence shows that the colour was not applied.
  EXPECT_FALSE(fs::exists(HomeDirectory() + "INIT/DEFAULT.RGB"));

  {
    // The same colour and tick as before, now ended with OK, so a different outcome comes from the
    // result alone.
    TFOptions form(nullptr, 0);
    PickInColourDialog(form, QColor(10, 120, 200), true);
    form.ChooseBackground();
    Child<QCheckBox>(form, "PaletteAendern")->setChecked(true);
    // Moved while the form is alive; the destructor writes the place that is checked below.
    form.move(321, 123);
    form.done(kOptionsResultOk);
  }
  EXPECT_EQ(GetPaletteRGB(0), (TRgb{10, 120, 200}));
  EXPECT_EQ(Sys().paletteAdjust, 1);
  EXPECT_TRUE(fs::exists(HomeDirectory() + "INIT/DEFAULT.RGB"));
  EXPECT_EQ(ReadOptionString("OPTIONS", "Left"), "321");
  EXPECT_EQ(ReadOptionString("OPTIONS", "Top"), "123");
}

TEST_F(OptionsDialogQt, ACancelledColourDialogKeepsTheBackground) {
  TFOptions form;
  const TRgb before = form.Model().Background();
  // The colour is changed before the dialog is rejected, so the test covers a choice that was made
  // and then dropped.
  PickInColourDialog(form, QColor(1, 2, 3), false);
  form.ChooseBackground();
  EXPECT_EQ(form.Model().Background(), before);
  // The colour dialog is set back to the background as well, so the dropped colour does not linger
  // in it.
  EXPECT_EQ(form.ColourDialog()->ActColor, QColor(before.red, before.green, before.blue));
}

TEST_F(OptionsDialogQt, TheMenusRunTakesTheFiveValuesBackOnOkOnlyAndPushesEscapeEitherWay) {
  TMainWindowOptions options;
  // True and 5 differ from the false and 9 set in the dialog, so each round shows whether the
  // values were taken back.
  options.showSnapType = true;
  options.snapMarkSize = 5;
  int escapes = 0;
  // Storno has to come first: it leaves the options as they were, and the second round expects to
  // find true and 5 again.
  for (const bool ok : {false, true}) {
    QTimer::singleShot(0, [ok] {
      // RunOptionsDialog makes the form itself, so the test can reach it only as the active modal
      // widget once exec() is running.
      auto* form = dynamic_cast<TFOptions*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      EXPECT_TRUE(form->FangTypAnzeigen());
      EXPECT_EQ(form->FangMarkSize(), 5);
      form->findChild<QCheckBox*>("FangPunktAnzeigen")->setChecked(false);
      form->SetFangMarkSize(9);
      form->findChild<QPushButton*>(ok ? "BtnOK" : "Abbrechen")->click();
    });
    RunOptionsDialog(nullptr, options, [&] { ++escapes; });
    EXPECT_EQ(options.showSnapType, !ok);
    EXPECT_EQ(options.snapMarkSize, ok ? 9 : 5);
  }
  // One push for each round, Storno and OK.
  EXPECT_EQ(escapes, 2);
}

}  // namespace options_dialog_qt_test
}  // namespace
}  // namespace kv
