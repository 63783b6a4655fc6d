#pragma once
// The program's window until the main window with its docks and tool bars exists: a plain window
// filled by the drawing window. It hands the drawing window's keys and pointer, and a tick every
// second, to the event gate; its first show starts what needs the graphics device (stages 2 and 3
// and the drawing engine), and once that is up the mode engine runs from the window's own loop
// for the whole session, the shutdown after it. Closing the window while the session runs is a
// request to the session, which ends it in its own way.
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>
#include <functional>

#include "display/devices/gdt_dll_qt.h"

namespace kv {

class TEventGate;

class TProgramWindow final : public QWidget {
 public:
  struct TSteps {
    // Stages 2 and 3 and the engine's start; false when the start failed (it has said why).
    std::function<bool()> start;
    // The mode engine's loop, run once the start succeeded; it returns when the session ends.
    std::function<void()> run;
    // Stops the engine and closes the services; run once, whatever went before.
    std::function<void()> shutdown;
    // The window was closed while the session runs: the session is asked to end.
    std::function<void()> close;
    // After the shutdown: the program may end (the application's loop is left).
    std::function<void()> ended;
  };
  TProgramWindow(TEventGate& gate, TSteps steps);
  ~TProgramWindow() override;

  TGdtDLL& DrawingWindow() { return *drawing_; }
  // The start failed: the session never ran.
  bool StartFailed() const { return startFailed_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Start();
  void Run();

  TEventGate& gate_;
  TSteps steps_;
  TGdtDLL* drawing_;
  QTimer ticks_;
  bool shown_ = false;
  bool running_ = false;
  bool ended_ = false;
  bool startFailed_ = false;
};

}  // namespace kv
