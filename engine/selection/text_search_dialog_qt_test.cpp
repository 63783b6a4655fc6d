// The text-search form as the user meets it on Qt's offscreen platform: its Czech texts and
// controls, the height field that turns a comma into a point and refuses 0 when it is left or on
// OK, Cancel that stores nothing, and a vector font that leaves the Windows font alone.
#include <QtCore/QMetaObject>
#include <QtGui/QFocusEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/testing/drawing_fixture.h"
#include "engine/testing/fake_ports.h"
#include "engine/selection/text_search_dialog_qt.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/text/length_format.h"
#include "platform/text/codepages.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// Each test sets up drawing settings and the Windows font before it builds a model, since the
// model takes its state from them; `OnShow` has to be queued before `RunTextSearchDialog` blocks.
class TextSearchFormQt : public ::testing::Test {
 protected:
  // The first letter of a font name is its kind (S vector, T TrueType), so the faces are 0
  // standard, 1 Arial, 2 arial, 3 Times New Roman.
  TextSearchFormQt() {
    fonts.fonts = {"Sstandard", "TArial", "Sarial", "TTimes New Roman"};
    DrawingSettings().SetLengthUnitSystem(kUnitsMetres);
    DrawingSettings().SetSearchHeight(Metres(1));
    DrawingSettings().SetSearchFlags(kSearchByText | kSearchByFont | kSearchByHeight);
  }
  // Casts to float as the last step so that a stored height can be compared exactly with
  // `EXPECT_EQ`.
  static float Metres(double m) { return static_cast<float>(m * 1000 / kMillimetresPerUnit); }
  // Runs `act` on the form once its modal wait runs.
  static void OnShow(std::function<void(TTextSearchForm&)> act) {
    // Queued, because a direct call would run before the form is modal; the event waits until the
    // dialog's own loop delivers it.
    QMetaObject::invokeMethod(
        qApp,
        [act = std::move(act)] {
          if (auto* form = dynamic_cast<TTextSearchForm*>(QApplication::activeModalWidget())) act(*form);
        },
        Qt::QueuedConnection);
  }
  // Sends the focus event alone, so the form's event filter runs as on a Tab while the focus
  // itself has not moved.
  static void LeaveHeight(TTextSearchForm& form) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(form.EditHeight(), &out);
  }
  // Selecting everything first makes the typed keys replace the old height; the keys arrive one by
  // one, so the field is filtered after each.
  static void TypeHeight(TTextSearchForm& form, const char* text) {
    form.EditHeight()->selectAll();
    QTest::keyClicks(form.EditHeight(), text);
  }

  testing::TDrawingFixture d{1};
  testing::FakeFontServices fonts;
  testing::FakeMessageBoxes boxes;
};

TEST_F(TextSearchFormQt, TheFormShowsTheModelInCzech) {
  // Set before the model is made, so that the form opens on face 3.
  ASSERT_TRUE(SetSearchFont("TTimes New Roman"));
  TTextSearchDialog dialog;
  TTextSearchForm form;
  form.Fill(dialog);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Hledání textu"));
  EXPECT_EQ(form.GroupBoxTextPara()->title(), QString::fromUtf8("Parametry textu"));
  EXPECT_EQ(form.CBFont()->text(), QString::fromUtf8("Typ písma:"));
  EXPECT_EQ(form.CBHeight()->text(), QString::fromUtf8("Velikost písma:"));
  EXPECT_EQ(form.CBBold()->text(), QString::fromUtf8("Tučné"));
  EXPECT_EQ(form.CBItalic()->text(), QString::fromUtf8("Kurzíva"));
  EXPECT_EQ(form.BtnOk()->text(), "OK");
  EXPECT_EQ(form.BtnCancel()->text(), "Storno");
  EXPECT_EQ(form.BtnHelp()->text(), QString::fromUtf8("Nápověda"));
  EXPECT_GE(form.width(), 431);
  EXPECT_GE(form.height(), 242);
  ASSERT_EQ(form.FaceCombo()->count(), 4);
  EXPECT_EQ(form.FaceCombo()->currentText(), "Times New Roman");
  // The item data holds the kind, which tells the vector arial at 2 from the TrueType Arial at 1.
  EXPECT_EQ(form.FaceCombo()->itemData(2).toInt(), kSearchFaceVector);
  EXPECT_EQ(form.EditHeight()->text(), "1");
  EXPECT_TRUE(form.CBFont()->isChecked() && form.CBHeight()->isChecked());
  EXPECT_FALSE(form.CBBold()->isChecked() || form.CBItalic()->isChecked());
  EXPECT_TRUE(form.FaceCombo()->isEnabled());
  // A click reaches the model at once, without OK, and the face list is disabled along with its
  // box.
  form.CBFont()->click();
  EXPECT_FALSE(form.FaceCombo()->isEnabled());
  EXPECT_FALSE(dialog.FontOn());
  form.CBHeight()->click();
  EXPECT_FALSE(form.EditHeight()->isEnabled());
  // Both boxes go back on so that the saved picture shows the fields enabled; no check reads the
  // picture.
  form.CBFont()->click();
  form.CBHeight()->click();
  form.grab().save("/tmp/kv_textsearch.png");
}

TEST_F(TextSearchFormQt, ACommaTypedGivesAPointAndOkStoresTheHeight) {
  TTextSearchDialog dialog;
  QString shown;
  OnShow([&](TTextSearchForm& form) {
    // The comma becomes a point and the x is dropped, so "2,5x" leaves "2.5".
    TypeHeight(form, "2,5x");
    shown = form.EditHeight()->text();
    form.CBItalic()->click();
    form.BtnOk()->click();
  });
  TTextSearchForm form;
  EXPECT_TRUE(form.RunTextSearchDialog(dialog));
  EXPECT_EQ(shown, "2.5");
  EXPECT_EQ(DrawingSettings().SearchHeight(), Metres(2.5));
  EXPECT_EQ(DrawingSettings().SearchFlags(), kSearchByText | kSearchByFont | kSearchByHeight | kSearchItalic);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TextSearchFormQt, ZeroKeepsTheFieldWithTheBoxAndCancelChangesNothing) {
  ASSERT_TRUE(SetSearchFont("TArial"));
  // A copy of the whole settings record, compared byte by byte at the end to catch any stray
  // store.
  const TDrawingSettings before = DrawingSettings();
  TTextSearchDialog dialog;
  bool stayed = false, focused = false, cancelQuiet = false;
  OnShow([&](TTextSearchForm& form) {
    TypeHeight(form, "0");
    LeaveHeight(form);
    // After a refusal the focus must be in the height field again, so the user can correct it.
    focused = form.focusWidget() == form.EditHeight();
    form.BtnOk()->click();  // OK checks as leaving does
    // Two boxes by now: one from leaving the field, one from OK, which also left the form open.
    stayed = form.isVisible() && boxes.boxes.size() == 2;
    // Changes the model only; Storno must drop this choice, so the font is still TArial at the
    // end.
    form.FaceCombo()->setCurrentIndex(3);
    // The focus has to be on Storno before the next focus event, as that is what exempts the field
    // from the check.
    form.BtnCancel()->setFocus();
    LeaveHeight(form);  // towards Storno: no check
    cancelQuiet = boxes.boxes.size() == 2;
    form.BtnCancel()->click();
  });
  TTextSearchForm form;
  EXPECT_FALSE(form.RunTextSearchDialog(dialog));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(cancelQuiet);
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes[0].text, platform::Utf8ToAnsi("Velikost písma je nepřípustná!"));
  EXPECT_EQ(boxes.boxes[0].caption, platform::Utf8ToAnsi("Velikost písma"));
  EXPECT_EQ(std::memcmp(before.bytes, DrawingSettings().bytes, sizeof before.bytes), 0);
  EXPECT_EQ(GetSearchFont(true), "TArial");
}

TEST_F(TextSearchFormQt, AVectorFontLeavesTheWindowsFontAlone) {
  ASSERT_TRUE(SetSearchFont("TArial"));
  TTextSearchDialog dialog;
  OnShow([](TTextSearchForm& form) {
    // Index 2 is the vector arial; the height of 1 m from the fixture is valid, so OK closes the
    // form.
    form.FaceCombo()->setCurrentIndex(2);
    form.BtnOk()->click();
  });
  TTextSearchForm form;
  EXPECT_TRUE(form.RunTextSearchDialog(dialog));
  EXPECT_EQ(DrawingSettings().SearchFont(), "arial");
  EXPECT_EQ(GetSearchFont(true), "TArial");
}

}  // namespace
}  // namespace kv
