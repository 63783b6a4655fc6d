// The print information form shows the values of its core and answers the button pressed; closing
// the window is Storno.
#include "output/print/print_info_form_qt.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <string>

#include "database/testing/drawing_fixture.h"
#include "platform/testing/qt_environment.h"

namespace kv {
namespace {

// Presses the named button of the form once it shows ("" closes it), reading its labels first.
void PressWhenShown(QTimer& timer, const char* button, std::string& device) {
  QObject::connect(&timer, &QTimer::timeout, [&timer, button, &device] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = dynamic_cast<TPrintInfoForm*>(w);
      if (form == nullptr || !form->isVisible()) continue;
      timer.stop();
      device = form->findChild<QLabel*>("LDeviceName")->text().toStdString();
      if (*button == '\0') {
        form->reject();
      } else {
        form->findChild<QPushButton*>(button)->click();
      }
      return;
    }
  });
  timer.start(10);
}

TEST(PrintInfoFormQt, ButtonsAnswerTheirResults) {
  testing::TDrawingFixture drawing;
  struct Case {
    const char* button;
    int answer;
  } cases[] = {{"BtnOK", kPrintInfoOk}, {"BtnCancel", kPrintInfoCancel},
               {"BtnDoPrintersettings", kPrintInfoSetup}, {"", kPrintInfoCancel}};
  for (const Case& c : cases) {
    TFDruckInfo info;
    info.LDeviceName = "PDF";
    TPrintInfoForm form;
    QTimer timer;
    std::string device;
    PressWhenShown(timer, c.button, device);
    EXPECT_EQ(form.RunPrintInfo(info), c.answer) << c.button;
    EXPECT_EQ(info.ModalResult, c.answer);
    EXPECT_EQ(device, "PDF");
  }
}

// A pen table deep in the folders keeps its file name in sight; the whole path is the tip.
TEST(PrintInfoFormQt, ALongPenTablePathKeepsItsFileName) {
  testing::TDrawingFixture drawing;
  TFDruckInfo info;
  info.LPenFile = "/home/architekt/.local/share/kavrel/projekty/rodinny-dum/INIT/STANDARD.PEN";
  info.LDeviceName = "PDF";
  TPrintInfoForm form;
  form.Fill(info);
  const QLabel* pen = form.findChild<QLabel*>("LPenFile");
  EXPECT_TRUE(pen->text().endsWith("STANDARD.PEN")) << pen->text().toStdString();
  EXPECT_TRUE(pen->text().startsWith("/home")) << pen->text().toStdString();
  EXPECT_EQ(pen->toolTip().toStdString(), info.LPenFile);
  const QLabel* device = form.findChild<QLabel*>("LDeviceName");
  EXPECT_EQ(device->text().toStdString(), "PDF");
  EXPECT_TRUE(device->toolTip().isEmpty());
}

}  // namespace
}  // namespace kv
