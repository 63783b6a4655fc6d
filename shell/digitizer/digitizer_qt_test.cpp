// The main window's digitizer on the offscreen platform: the items start the digitizer on the
// desktop's tablet events where no tablet can be read directly, a puck's button reaches the gate
// as a click at its mapped place, and the button dialog writes the section it was given.
#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPointingDevice>
#include <QtGui/QScreen>
#include <QtGui/QTabletEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "engine/ports/seams.h"
#include "foundation/core/system_variables.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/fresh_context.h"
#include "platform/testing/qt_environment.h"
#include "platform/testing/temp_folder.h"
#include "shell/digitizer/digitizer_qt.h"
#include "shell/digitizer/digitizer_setup.h"

namespace kv {
namespace {

// Delivers the event before returning, since sendEvent does not queue, so a test can check the
// gate on the next line. The button argument is the one that changed; a release reports no buttons
// still held, because the released one is already up.
void SendTablet(QWidget* target, QEvent::Type type, QPointF global, Qt::MouseButton button) {
  // Owned by the application, which outlives every test.
  static const QPointingDevice* puck =
      new QPointingDevice("puck", 7, QInputDevice::DeviceType::Puck, QPointingDevice::PointerType::Cursor,
                          QInputDevice::Capability::Position, 1, 5, {}, {}, QCoreApplication::instance());
  const QPointF local = target->mapFromGlobal(global);
  QTabletEvent event(type, puck, local, global, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, button,
                     type == QEvent::TabletRelease ? Qt::NoButton : Qt::MouseButtons(button));
  QApplication::sendEvent(target, &event);
}

// The constructor's body runs once every member exists. The context is declared first and so
// destroyed last, after the window, the menu and the gate.
class DigitizerQt : public ::testing::Test {
 protected:
  DigitizerQt() {
    CreateSharedEventQueue();
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    // One desktop pixel a pixel of the graphics screen.
    Sys().screenAreas[0] = {0, 0, static_cast<std::int16_t>(desktop.width()),
                            static_cast<std::int16_t>(desktop.height())};
    window.resize(400, 300);
    window.show();
    InstallDigitizerState();
  }
  // This body runs before the members are destroyed, so the port is cleared while the context
  // still exists.
  ~DigitizerQt() override { InstallDigitizerStatePort(nullptr); }

  testing::FreshContext context;
  testing::FakeStatus status;
  testing::FakeInfoLine infoLine;
  QWidget window;
  QMenu tools;
  TEventGate gate;
};

TEST_F(DigitizerQt, TheDesktopsPuckClicksAtItsMappedPlace) {
  TDigitizerItems items(&tools, gate, true);
  ASSERT_NE(items.DigitizerAction(), nullptr);
  EXPECT_EQ(items.DigitizerAction()->text(), QString::fromUtf8("Digitizér"));
  EXPECT_EQ(items.ButtonsAction()->text(), QString::fromUtf8("Tlačítka digitizéru"));
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  // The last two arguments are the last pixel's coordinates, not a size: a desktop of 800 by 600
  // gives 799 and 599.
  items.Resize(desktop.height(), 0, 0, desktop.width() - 1, desktop.height() - 1);
  // The gate and the items get the same height, so the expected y below follows from the desktop's
  // height alone.
  gate.SetClientHeight(desktop.height());
  // The action is a switch: this trigger checks it and creates the manager, and the one at the end
  // of the test must undo both.
  items.DigitizerAction()->trigger();
  ASSERT_TRUE(items.DigitizerAction()->isChecked());
  ASSERT_NE(items.Manager(), nullptr);
  EXPECT_TRUE(DigitizerStatePort().DigitizerActive());
  const QPointF at = window.mapToGlobal(QPointF(120, 80));
  // The move comes without a button, so a pointer button seen afterwards can only come from the
  // press.
  SendTablet(&window, QEvent::TabletMove, at, Qt::NoButton);
  SendTablet(&window, QEvent::TabletPress, at, Qt::LeftButton);
  EXPECT_EQ(gate.PointerButton(), 1);
  // On a desktop of 800 by 600 at the origin, a point at 120, 80 gives x 120 and y 520.
  // QRect::bottom() is the last row, 599, hence the 1 added.
  EXPECT_EQ(gate.PointerX(), static_cast<int>(at.x() - desktop.left()));
  // The gate counts upward from the bottom, as the tablet does.
  EXPECT_EQ(gate.PointerY(), static_cast<int>(desktop.bottom() + 1 - at.y()));
  SendTablet(&window, QEvent::TabletRelease, at, Qt::LeftButton);
  items.DigitizerAction()->trigger();
  EXPECT_FALSE(items.DigitizerAction()->isChecked());
  EXPECT_EQ(items.Manager(), nullptr);
  EXPECT_FALSE(DigitizerStatePort().DigitizerActive());
}

TEST_F(DigitizerQt, TheButtonDialogWritesTheChangedButtonsAndAnswersOne) {
  testing::TTempFolder folder("kv_zadirav");
  const std::string ini = folder.Path("Kavrel32.ini");
  // T3 also stands in another section, to show that only the named section is written. The
  // temporary stream closes at the end of this statement, so the file is complete before the
  // dialog reads it.
  std::ofstream(ini) << "[Other]\r\nT3=Left\r\n[Digitizer]\r\nT1=Left\r\n";
  TBtn_DLL dialog;
  ASSERT_TRUE(dialog.Load());
  // buttonDlg blocks while its dialog is open, so the user's part is queued beforehand and runs
  // from the dialog's own event loop.
  QTimer::singleShot(0, [] {
    auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    auto* t3 = shown->findChild<QComboBox*>("T3");
    ASSERT_NE(t3, nullptr);
    t3->setCurrentText("Right");
    shown->adjustSize();
    // The picture is taken only when the variable is set, and before accept() closes the dialog.
    if (const char* dir = std::getenv("KV_GRAB_DIR")) shown->grab().save(QString(dir) + "/zadirav_dialog.png");
    shown->accept();
  });
  EXPECT_EQ(dialog.buttonDlg(ini.c_str(), "Digitizer"), 1);
  std::stringstream text;
  text << std::ifstream(ini).rdbuf();
  // The whole file is compared: the other section and the unchanged T1 stay byte for byte, and the
  // missing T3 is added at the section's end.
  EXPECT_EQ(text.str(), "[Other]\r\nT3=Left\r\n[Digitizer]\r\nT1=Left\r\nT3=Right\r\n");
}

}  // namespace
}  // namespace kv
