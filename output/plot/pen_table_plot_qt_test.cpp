// The plot command's Shift+F5 over a main window on Qt's offscreen platform: the pen table dialog
// comes up over the window, a width typed into the first row and OK write the pen file the
// drawing then names, and the preview key of the changed table appears.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>

#include "engine/testing/engine_harness.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "output/output_services.h"
#include "output/plot/plot_command.h"
#include "output/plot/plot_frame_mode.h"
#include "output/plot/plot_paper_modes.h"
#include "output/print/print_settings.h"
#include "platform/testing/qt_environment.h"
#include "symbols/pens/pen_table_dialog.h"
#include "symbols/pens/pen_table_dialog_qt.h"
#include "symbols/testing/pen_home.h"

namespace kv {
namespace {
namespace pen_table_plot_qt_test {

TEST(PenTablePlot, ShiftF5ShowsThePenTableOverTheMainWindowAndOkWritesThePenFile) {
  testing::TEngineHarness h;
  testing::TPenFolders pens;
  RegisterPlotPaperModes();
  RegisterPlotCommand();
  RegisterMode(kPlotFrameModeNumber, DefineMode<char, void*>([](char&, void*) { return kModeLeave; },
                                                             [](char&, void*) { return kModeLeave; }));
  InstallOutputServices();
  Sys().plottersInConfig = false;
  LoadPrintSettings(true);
  PrintSetup().SettingsState = kSettingsPresent;
  ASSERT_TRUE(SavePrintSettings());

  QMainWindow window;
  window.resize(800, 600);
  window.show();
  const TPenTableFormRunner before = InstallPenTableForm(PenTableFormRunner(&window));
  QWidget* shownOver = nullptr;
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    shownOver = form->parentWidget();
    auto* width = form->findChild<QLineEdit*>("Edit1");
    ASSERT_NE(width, nullptr);
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "0.5");
    form->findChild<QPushButton*>("BtnOk")->click();
  });
  h.Keys({static_cast<std::int16_t>(kKeyShiftF1 + 4), kBackKey});
  h.Run(kPlotCommandMode);
  InstallPenTableForm(before);
  EXPECT_EQ(shownOver, &window);
  EXPECT_EQ(h.Frames(), (std::vector<std::int16_t>{0}));
  std::string named;
  GetPenTableName(named);
  const std::string pen = testing::ReadFileBytes(named);
  EXPECT_EQ(pen.substr(0, 10), "RW0.5;100\r");
  EXPECT_EQ(named.substr(0, pens.PenFolder().size()), pens.PenFolder());
}

}  // namespace pen_table_plot_qt_test
}  // namespace
}  // namespace kv
