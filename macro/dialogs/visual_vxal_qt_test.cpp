// The run-time macro dialog's Qt view, offscreen: the controls made, a closing button clicked,
// the system close, a picture's own size, and one form left by a host that is made again.
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/core/context.h"
#include "macro/dialogs/visual_vxal.h"
#include "macro/macro_modes.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"

namespace kv::visual_vxal_qt_test {
namespace {

// The view maker lives in the context, so the context is reset before the maker is installed and
// again after the test, leaving nothing for the next one.
class VisualVXalQt : public ::testing::Test {
 protected:
  VisualVXalQt() {
    ResetContext();
    InstallMacroForms();
  }
  ~VisualVXalQt() override { ResetContext(); }

  TVxalEventWriter Writer() {
    // The writer keeps a pointer to the fixture, which outlives the hosts the tests hold as local
    // variables.
    return [this](int id, int value, int event, int flag) { events.push_back({id, value, event, flag}); };
  }
  static std::vector<QDialog*> Forms() {
    std::vector<QDialog*> out;
    // Hidden dialogs are listed too, so this counts forms that exist, not only those on the
    // screen.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QDialog*>(w); d != nullptr && d->objectName() == "VisualVXalForm") out.push_back(d);
    }
    return out;
  }
  std::vector<std::array<int, 4>> events;
};

TEST_F(VisualVXalQt, AFormWithItsControlsAndAClosingButton) {
  TVisualVXal host;
  EXPECT_EQ(host.AddControl(kVxalForm, 0, "Místnost", "", -1, -1, 320, 200, "", ""), 2);
  // A tab sheet directly on a form is refused and takes no id, so the page control gets 3, the
  // sheet 4 and the label 5.
  EXPECT_EQ(host.AddControl(kVxalTabSheet, 2, "List", "", 0, 0, 10, 10, "", ""), -1);
  const int pages = host.AddControl(kVxalPageControl, 2, "", "", 0, 0, 320, 150, "", "");
  const int sheet = host.AddControl(kVxalTabSheet, pages, "Obecn\x82", "n\xA0pov\xD8da", 0, 0, 0, 0, "", "");
  EXPECT_EQ(host.AddControl(kVxalLabel, sheet, "N\xA0zev:", "", 8, 8, 60, 20, "", ""), 5);
  const int edit = host.AddControl(kVxalEdit, sheet, "Kuchy\xE5", "", 70, 8, 120, 22, "", "");
  // The value in capitals shows that it is compared without regard to case, and the height of 0 is
  // replaced by the box's preferred one.
  const int check = host.AddControl(kVxalCheckBox, sheet, "Podlaha", "", 8, 40, 120, 0, "checked=TRUE", "");
  const int ok = host.AddControl(kVxalButton, 2, "OK", "", 120, 160, 80, 28, "modalResult=mrOK", "");
  // Two placeholders and seven controls; the refused tab sheet is not counted.
  ASSERT_EQ(host.ItemCount(), 9);
  EXPECT_EQ(host.GetControlText(edit), "Kuchy\xE5");  // OEM through the widget and back
  EXPECT_EQ(host.GetControlText(check), "1");
  // The host refuses the text before it reaches the widget, so the box stays checked.
  EXPECT_FALSE(host.SetControlText(check, "abc"));
  EXPECT_EQ(host.GetControlText(check), "1");
  EXPECT_EQ(host.GetControlText(-1), "");
  ASSERT_TRUE(host.ShowDialog(Writer()));
  host.ProcessMessages();
  ASSERT_EQ(Forms().size(), 1u);
  QDialog* form = Forms().front();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form->findChild<QLineEdit*>()->text(), QString::fromUtf8("Kuchyň"));
  if (const char* dir = std::getenv("KV_GRAB_DIR")) form->grab().save(QString(dir) + "/visual_vxal_form.png");
  QPushButton* button = nullptr;
  for (QPushButton* b : form->findChildren<QPushButton*>()) {
    if (b->text() == "OK") button = b;
  }
  ASSERT_NE(button, nullptr);
  // The click runs through ControlClicked, CloseForm and FormClosed, so the one event carries the
  // button's modal result and no separate click is reported.
  QTest::mouseClick(button, Qt::LeftButton);
  host.ProcessMessages();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (std::array<int, 4>{0, kVxalModalOk, kVxalEventClosed, 0}));
  // The pointer is still good because closing only hides the form.
  EXPECT_FALSE(form->isVisible());
  (void)ok;
}

TEST_F(VisualVXalQt, TheSystemCloseReportsZeroAndClicksReportTheirKind) {
  TVisualVXal host;
  host.AddControl(kVxalForm, 0, "F", "", 10, 10, 200, 100, "", "");
  const int plain = host.AddControl(kVxalButton, 2, "Klik", "", 10, 10, 60, 24, "", "");
  // Has a token but no modal result, so its click must bring no event.
  const int silent = host.AddControl(kVxalButton, 2, "Nic", "", 80, 10, 60, 24, "other=1", "");
  ASSERT_TRUE(host.ShowDialog(Writer()));
  host.ProcessMessages();
  QDialog* form = Forms().front();
  // Both buttons are clicked, but only the one without options reports, which leaves two events in
  // all with the close.
  for (QPushButton* b : form->findChildren<QPushButton*>()) QTest::mouseClick(b, Qt::LeftButton);
  // No button set a modal result, so the close event carries 0.
  form->close();
  host.ProcessMessages();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (std::array<int, 4>{plain, kVxalButton, kVxalEventClick, 0}));
  EXPECT_EQ(events[1], (std::array<int, 4>{0, 0, kVxalEventClosed, 0}));
  (void)silent;
}

TEST_F(VisualVXalQt, APictureWithOneSideNegativeTakesItsOwnSize) {
  testing::TTempFolder dir{"kv_vxal"};
  // The sides differ from the requested height of 50, so the expected rectangle can come only from
  // the picture itself.
  QImage picture(37, 23, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(dir.Path("p.png"))));
  TVisualVXal host;
  host.AddControl(kVxalForm, 0, "F", "", 10, 10, 200, 100, "", "");
  const int id = host.AddControl(kVxalImage, 2, dir.Path("p.png"), "", 5, 6, -1, 50, "", "");
  ASSERT_EQ(id, 3);
  host.ShowDialog(Writer());
  host.ProcessMessages();
  QLabel* image = nullptr;
  for (QLabel* l : Forms().front()->findChildren<QLabel*>()) {
    // The picture is a label as well; a pixmap that is not null tells it apart.
    if (!l->pixmap().isNull()) image = l;
  }
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->geometry(), QRect(5, 6, 37, 23));
}

// The host as the rows keep it: a second create frees the first, whose form goes with it.
TEST_F(VisualVXalQt, ASecondHostLeavesOneForm) {
  auto first = std::make_unique<TVisualVXal>();
  first->AddControl(kVxalForm, 0, "A", "", 10, 10, 100, 100, "", "");
  first->ShowDialog(Writer());
  first->ProcessMessages();
  ASSERT_EQ(Forms().size(), 1u);
  // The new host is built before the assignment frees the old one, so for a moment both exist; the
  // first form is gone only after this line.
  first = std::make_unique<TVisualVXal>();
  first->AddControl(kVxalForm, 0, "B", "", 10, 10, 100, 100, "", "");
  first->ShowDialog(Writer());
  first->ProcessMessages();
  // Counts hidden forms as well, so it proves that the first form was deleted and not merely
  // closed.
  ASSERT_EQ(Forms().size(), 1u);
  EXPECT_EQ(Forms().front()->windowTitle(), "B");
  EXPECT_TRUE(events.empty());  // the freed form reported nothing
}

}  // namespace
}  // namespace kv::visual_vxal_qt_test
