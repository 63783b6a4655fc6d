// The digitizer in the program's own main window, offscreen, on the desktop's tablet events: the
// tools menu starts it, root page 2 F10 then offers its menu (Shift+F9), a two-point calibration
// is touched and typed there, and in tablet mode two touches of the puck draw a line at the
// calibrated points; the drawing stays sound.
#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPointingDevice>
#include <QtGui/QScreen>
#include <QtGui/QTabletEvent>
#include <QtTest/QTest>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "commands2d/parameters/digitizer_calibration.h"
#include "commands2d/testing/parameters_fixture.h"
#include "database/drawing/zoom_table.h"
#include "database/objects/integrity_check.h"
#include "engine/input/digitizer.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/testing/fake_ports.h"
#include "shell/testing/startup_home.h"
#include "shell/window/main_window_qt.h"

namespace kv {
namespace {
namespace digitizer_main_window_qt_test {

constexpr double kUnitsPerMm = 1259.8425 / 1000;

class DigitizerMainWindow : public testing::TParametersFixture {
 protected:
  DigitizerMainWindow() : home("kv_digitizer_window") {
    // The desktop's tablet events, whatever input devices this machine has.
    Fresh();
    InitConfigFileNames();
    EXPECT_TRUE(WriteOptionString("Digitizer", "Device", "desktop"));
    RegisterDigitizerCalibrationModes();
    h().UseRealRootMenu();
    InstallDigitizerState();
  }
  ~DigitizerMainWindow() override {
    InstallDigitizerStatePort(nullptr);
    Sys().tabletMode = 0;
    Close();
  }

  TDlgKavrel32Main::TSteps Steps() {
    TDlgKavrel32Main::TSteps steps;
    steps.start = [] { return true; };
    steps.run = [this] {
      while (!quit) {
        if (onWait) onWait();
        QTest::qWait(5);
      }
    };
    steps.close = [this] { quit = true; };
    steps.shutdown = [] {};
    steps.ended = [this] { ended = true; };
    return steps;
  }

  // A press and release of the puck's first button at the desktop pixel, then the engine's turn.
  void Touch(QWidget* target, QPoint global) {
    static const QPointingDevice* puck =
        new QPointingDevice("puck", 8, QInputDevice::DeviceType::Puck, QPointingDevice::PointerType::Cursor,
                            QInputDevice::Capability::Position, 1, 5, {}, {}, QCoreApplication::instance());
    const QPointF at(global);
    for (QEvent::Type type : {QEvent::TabletMove, QEvent::TabletPress, QEvent::TabletRelease}) {
      const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
      QTabletEvent event(type, puck, target->mapFromGlobal(at), at, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, button,
                         type == QEvent::TabletPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton);
      QApplication::sendEvent(target, &event);
    }
    h().Run();
  }

  testing::TStartupHome home;
  testing::FakeMessageBoxes boxes;
  std::function<void()> onWait;
  bool quit = false, ended = false;
};

TEST_F(DigitizerMainWindow, ACalibratedPuckDrawsALineAtItsTypedPoints) {
  const QPoint origin = QGuiApplication::primaryScreen()->virtualGeometry().topLeft();
  std::vector<TEntityRecord> lines;
  bool started = false, offered = false, tabletOn = false;
  {
    TDlgKavrel32Main window(h().Gate(), Steps());
    bool done = false;
    onWait = [&] {
      if (done) return;
      done = true;
      QTimer::singleShot(0, &window, [&] {
        auto* item = window.findChild<QAction*>("miDigitizer");
        ASSERT_NE(item, nullptr) << "the tools menu offers the digitizer";
        item->trigger();
        started = item->isChecked() && DigitizerStatePort().DigitizerActive();
        // Root page 2, F10: the parameters, whose Shift+F9 is the running digitizer's menu.
        Press({S(10), F(10)});
        offered = KeyOffered(19);
        Press({S(9), F(1)});
        Touch(&window, origin + QPoint(100, 100));
        h().Text("1000");
        h().Text("2000");
        h().Run();
        Touch(&window, origin + QPoint(500, 100));
        h().Text("5000");
        h().Text("2000");
        h().Run();
        // A view that shows the references apart, as the puck's cursor is placed by them.
        ZoomTable().SetOrigin(0, 0);
        ZoomTable().SetCurrentFactor(0.1f);
        // The calibration ends in the parameters; the digitizer's menu switches tablet mode on.
        Press({S(9), F(2)});
        tabletOn = Sys().tabletMode != 0;
        Back(2);
        Touch(&window, origin + QPoint(300, 100));
        Touch(&window, origin + QPoint(300, 400));
        Back();
        for (const TEntityRecord& r : Entities())
          if (r.type == TEntityType::line) lines.push_back(r);
        if (const char* shots = std::getenv("KV_SHOT_DIR")) window.grab().save(QString(shots) + "/digitizer_window.png");
        item->trigger();
        QTimer::singleShot(20, &window, [&window] { window.close(); });
      });
    };
    window.show();
    for (int i = 0; i < 500 && !ended; ++i) QTest::qWait(10);
  }
  ASSERT_TRUE(ended);
  EXPECT_TRUE(started);
  EXPECT_TRUE(offered) << "Shift+F9 offered while the digitizer runs";
  EXPECT_FALSE(DigitizerStatePort().DigitizerActive()) << "the item stops it again";
  EXPECT_TRUE(tabletOn);
  EXPECT_EQ(Sys().tabletCalibrated, 1);
  ASSERT_EQ(lines.size(), 1u);
  // The desktop's y runs down, the tablet's up: 300 pixels down are 3 m less.
  const double mm = kUnitsPerMm;
  EXPECT_NEAR(lines[0].pt1.x, 3000 * mm, mm);
  EXPECT_NEAR(lines[0].pt1.y, 2000 * mm, mm);
  EXPECT_NEAR(lines[0].pt2.x, 3000 * mm, mm);
  EXPECT_NEAR(lines[0].pt2.y, -1000 * mm, mm);
  EXPECT_EQ(CheckDrawingStore(), kCheckSound);
}

}  // namespace digitizer_main_window_qt_test
}  // namespace
}  // namespace kv
