// The text style form on Qt's offscreen platform: built for the texts, a comma typed into the
// aspect becomes a point, a letter in the height is refused, OK hands back the edited style, and a
// picture of the form (written to $KV_SCREENSHOT_DIR when set) for looking at.
#include "annotation/styles/text_style_dialog_qt.h"

#include <QtCore/QMetaObject>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "annotation/testing/annotation_harness.h"
#include "annotation/testing/new_drawing_settings.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/drawing_state.h"
#include "engine/testing/prompted_input_fakes.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv {
namespace {

class TextStyleFormQt : public ::testing::Test {
 protected:
  TextStyleFormQt() {
    testing::UseNewDrawingSettings();
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
    ListTextStyles(File());
    input.caller = kStyleCallerTexts;
    input.styleFile = File();
    input.shownStyle.StyleFile = File();
    input.shownStyle.Load(kStandardStyleName);
  }
  std::string File() { return folder.Path("form.sty"); }
  static void OnShow(std::function<void(TFrmTextStyle&)> act) {
    QMetaObject::invokeMethod(
        qApp,
        [act = std::move(act)] {
          if (auto* form = dynamic_cast<TFrmTextStyle*>(QApplication::activeModalWidget())) act(*form);
        },
        Qt::QueuedConnection);
  }
  static void Type(TFrmTextStyle& form, int bit, const char* text) {
    QLineEdit* field = form.Field(bit);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  testing::TAnnotationHarness h;
  testing::TTempFolder folder{"styleform"};
  TTextStyleDialogInput input;
};

TEST_F(TextStyleFormQt, TheFormForTheTextsShowsItsControlsInCzech) {
  TTextStyleDialog dialog;
  dialog.Open(input);
  TFrmTextStyle form(dialog);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Nastavení textu"));
  EXPECT_EQ(form.size(), QSize(685, 467));
  EXPECT_EQ(form.CBTextStyle()->currentText(), "STANDARD");
  EXPECT_EQ(form.FaceCombo()->currentText(), "roman");
  EXPECT_EQ(static_cast<QPushButton*>(form.Control(kStyleBitSaveAs))->text(), QString::fromUtf8("Uložit jako"));
  EXPECT_EQ(static_cast<QCheckBox*>(form.Control(kStyleBitBold))->text(), QString::fromUtf8("Tučně"));
  form.show();
  // The change boxes and the hint belong to the change commands.
  EXPECT_FALSE(form.Control(kStyleBitChangeFontname)->isVisible());
  EXPECT_FALSE(form.Control(kStyleBitChangeHint)->isVisible());
  EXPECT_TRUE(form.Control(kStyleBitByPlotScale)->isVisible());
  EXPECT_FALSE(form.Field(kStyleBitWidth)->isEnabled());
  QTest::mouseClick(form.Control(kStyleBitBold), Qt::LeftButton, {}, QPoint(5, 10));
  EXPECT_TRUE(form.Field(kStyleBitWidth)->isEnabled());
  if (const char* dir = std::getenv("KV_SCREENSHOT_DIR"))
    form.grab().save(QString::fromUtf8(dir) + "/text_style_dialog.png");
  // The preview draws the three lines in ROMAN: black pixels in the box.
  const QImage preview = form.PreviewBox()->grab().toImage();
  int dark = 0;
  for (int y = 0; y < preview.height(); ++y)
    for (int x = 0; x < preview.width(); ++x) dark += qGray(preview.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100);
}

TEST_F(TextStyleFormQt, TypingIsFilteredAndOkHandsBackTheEditedStyle) {
  TQtTextStyleDialogView view;
  TTextStyleDialogOutput output;
  int beeps = 0;
  OnShow([&](TFrmTextStyle& form) {
    Type(form, kStyleBitAspect, "0,5");
    EXPECT_EQ(form.Field(kStyleBitAspect)->text(), "0.5");
    Type(form, kStyleBitHeight, "2x");
    EXPECT_EQ(form.Field(kStyleBitHeight)->text(), "2");
    beeps = 1;
    Type(form, kStyleBitWidth, "");
    QTest::mouseClick(form.Control(kStyleBitOk), Qt::LeftButton);
  });
  ASSERT_TRUE(view.RunTextStyleDialog(input, output));
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(output.editedStyle.Aspect, "0.5");
  EXPECT_EQ(output.editedStyle.Height, "2");
  EXPECT_EQ(output.editedStyle.Name, "STANDARD");
  EXPECT_EQ(output.editedStyle.Face, "Sroman");
  EXPECT_EQ(output.styleFile, File());
}

// Nápověda hands the dialog's page to the help viewer for the texts; the macro language's dialog
// (caller 0) has no page.
TEST_F(TextStyleFormQt, HelpAsksTheViewerForTheDialogsPage) {
  for (const std::int16_t caller : {kStyleCallerTexts, kStyleCallerMacro}) {
    testing::FakeHelpViewer viewer;
    input.caller = caller;
    TTextStyleDialog dialog;
    dialog.Open(input);
    TFrmTextStyle form(dialog);
    form.show();
    QTest::mouseClick(form.Control(kStyleBitHelp), Qt::LeftButton);
    EXPECT_EQ(viewer.pages, caller == kStyleCallerMacro ? std::vector<std::string>{}
                                                        : std::vector<std::string>{"DialogTexteinstellungen"})
        << caller;
  }
}

}  // namespace
}  // namespace kv
