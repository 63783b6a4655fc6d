// The visualisation's start form: its text, the bar and "Storno", shown as the walk begins; a click
// on "Storno" sets the cancel flag. KV_SHOT_DIR keeps its picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "links/links_services.h"
#include "links/visualisation/ov_visu.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// Requires visibility as well as the name, so a form that exists but is hidden counts as absent;
// the last check of the test relies on that.
QWidget* StartForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "FoStartOvrin" && w->isVisible()) return w;
  return nullptr;
}

TEST(StartOvrinForm, ShowsTheTextTheBarAndCancel) {
  InstallLinkForms();
  TStartOvrinView* view = InstallStartOvrinView(nullptr);
  ASSERT_NE(view, nullptr);
  TFoStartOvrin form;
  form.label = "Přenos do vizualizace";
  form.OnShowStartOvrin();
  view->Show(form);
  QWidget* shown = StartForm();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->windowTitle(), "KAVREL");
  EXPECT_EQ(shown->size(), QSize(305, 126));
  auto* cancel = shown->findChild<QPushButton*>("TbAbbrechen");
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(cancel->isVisible()) << "hidden until the walk begins";
  // These calls change only the form's data; the widgets follow when Update hands the form to the
  // view.
  form.cancelShown = true;
  form.StepIt();
  form.StepIt();
  view->Update(form);
  EXPECT_TRUE(cancel->isVisible());
  // Two steps bring the bar to 8.
  EXPECT_EQ(shown->findChild<QProgressBar*>("StatusUebergabe")->value(), 8);
  EXPECT_EQ(shown->findChild<QLabel*>("Label1")->text(), QString::fromUtf8("Přenos do vizualizace"));
  const char* keep = std::getenv("KV_SHOT_DIR");
  shown->grab().save(QString::fromStdString((keep ? std::string(keep) : ::testing::TempDir()) + "/start_ovrin.png"));
  // click() runs the connected handlers before it returns, so the flag can be read on the next
  // line without an event loop. The flag is set in this local form, which therefore has to live as
  // long as it is shown.
  cancel->click();
  EXPECT_TRUE(form.cancelled);
  view->Hide(form);
  EXPECT_EQ(StartForm(), nullptr);
}

}  // namespace
}  // namespace kv
