// A drawing dropped on the program's main window, offscreen: the window's drop target hands the
// files to the file layer, whose keys reach the session's input: Ctrl+C and the dropped drawing's
// command 8133, once, however many types the drop carries.
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/event_gate.h"
#include "engine/input/event_queue.h"
#include "files/main_file_handlers.h"
#include "foundation/files/dropped_file.h"
#include "foundation/files/file_dos.h"
#include "foundation/testing/fake_ports.h"
#include "foundation/testing/port_fake.h"
#include "platform/desktop/event_source_qt.h"
#include "platform/testing/temp_folder.h"
#include "shell/testing/startup_home.h"
#include "shell/window/main_file_commands.h"
#include "shell/window/main_window_qt.h"

namespace kv {
namespace {
namespace main_window_drop_qt_test {

class MainWindowDropQt : public ::testing::Test {
 protected:
  MainWindowDropQt() : home("kv_main_window_drop") {
    CreateSharedEventQueue();
    gate.AttachSource(&source);
  }
  ~MainWindowDropQt() override {
    gate.AttachSource(nullptr);
    ClearDroppedFile();
  }

  // The session waits for input as the mode engine does, noting the keys that reach the queue.
  TDlgKavrel32Main::TSteps Steps() {
    TDlgKavrel32Main::TSteps steps;
    steps.start = [] { return true; };
    steps.run = [this] {
      while (!quit) {
        if (onWait) onWait();
        gate.WaitForQueuedEvents(true);
        TEventRecord r;
        while (DequeueEvent(*SharedEventQueue(), r))
          if (r.eventClass == kEventClassKey) keys.push_back(r.data.key.key);
      }
    };
    steps.close = [this] {
      quit = true;
      gate.WindowResized(0);
    };
    steps.shutdown = [] {};
    steps.ended = [this] { ended = true; };
    return steps;
  }

  testing::TStartupHome home;
  testing::FakeMessageBoxes boxes;
  platform::TQtEventSource source;
  TEventGate gate;
  std::vector<std::int16_t> keys;
  std::function<void()> onWait;
  bool quit = false, ended = false;
};

TEST_F(MainWindowDropQt, ADroppedDrawingPostsCtrlCAndItsCommandOnce) {
  testing::TTempFolder folder("kv_main_window_drop_files");
  folder.Write("plan.VX6", "x");
  folder.Write("other.vx6", "x");
  std::string oem;
  ASSERT_TRUE(SystemNameToOem(folder.Path("plan.VX6"), oem));
  TMainFileCommandsPort* before = InstallMainFileHandlers();
  {
    TDlgKavrel32Main window(gate, Steps());
    bool done = false;
    onWait = [&] {
      if (done) return;
      done = true;
      QTimer::singleShot(0, &window, [&] {
        // A file manager's list of two drawings, and the link a browser gives beside it.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.Path("plan.VX6"))),
                      QUrl::fromLocalFile(QString::fromStdString(folder.Path("other.vx6")))});
        const QString link = "http://example.org/plan.VX6\nplan";
        data.setData("text/x-moz-url", QByteArray(reinterpret_cast<const char*>(link.utf16()), link.size() * 2));
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        // The file layer's close question is no part of this: the window closes as the shell's own.
        InstallPort<TMainFileCommandsPort>(before);
        QTimer::singleShot(50, &window, [&window] { window.close(); });
      });
    };
    window.show();
    for (int i = 0; i < 500 && !ended; ++i) QTest::qWait(10);
  }
  InstallPort<TMainFileCommandsPort>(before);
  ASSERT_TRUE(ended);
  EXPECT_EQ(keys, (std::vector<std::int16_t>{3, 8133}));
  EXPECT_EQ(DroppedFile().name, oem);
}

}  // namespace main_window_drop_qt_test
}  // namespace
}  // namespace kv
