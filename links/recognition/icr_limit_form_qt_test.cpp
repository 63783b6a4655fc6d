// The recognition's wait form: its caption, its text and "Storno", which cancels the wait and hides
// the form. KV_SHOT_DIR keeps its picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "links/links_services.h"
#include "links/recognition/recognizer_link.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// Hidden forms are passed over, so null also serves as the proof that the form was hidden.
QWidget* WaitForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "IcrLimit" && w->isVisible()) return w;
  return nullptr;
}

TEST(IcrLimitForm, ShowsItsTextAndStornoCancelsTheWait) {
  InstallLinkForms();
  // Installing null returns the view that InstallLinkForms registered; the last line of the test
  // puts it back.
  TIcrLimitView* view = InstallIcrLimitView(nullptr);
  ASSERT_NE(view, nullptr);
  TIcrLimit form;
  form.shown = true;
  view->Show(form);
  QWidget* shown = WaitForm();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->windowTitle(), QString::fromUtf8("Kavrel - definice písma"));
  EXPECT_EQ(shown->findChild<QLabel*>("Label1")->text(), QString::fromUtf8("Definice písma je inicializována ..."));
  const char* keep = std::getenv("KV_SHOT_DIR");
  shown->grab().save(QString::fromStdString((keep ? std::string(keep) : ::testing::TempDir()) + "/icr_limit.png"));
  shown->findChild<QPushButton*>("BtnStorno")->click();
  // The flags are read after Pump, as in the recogniser's wait loop, which pumps the view on each
  // turn before it looks at them.
  view->Pump(form);
  EXPECT_TRUE(form.cancel);
  EXPECT_FALSE(form.shown);
  EXPECT_EQ(WaitForm(), nullptr) << "hidden by the click";
  // The wait loop also calls Hide after a cancel, so Hide has to accept a form that the click has
  // already hidden.
  view->Hide(form);
  InstallIcrLimitView(view);
}

}  // namespace
}  // namespace kv
