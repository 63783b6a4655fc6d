#pragma once
// The program's application object. Every exception that an event handler lets through (a menu
// handler, a timer, a posted call, a dialog's button) is caught where the window system's loop
// hands the event over, so that the loop goes on: the mode engine is asked to abort to its root
// menu at its next step, and the exception goes to the program's handler, the error dialog's
// ShowException once it exists. Until a handler is set, the program's message box shows it
// (ReportUnhandledException).
//
// Only the main thread's events are guarded: an exception on a thread of its own cannot reach a
// dialog and takes its usual way.
#include <QtWidgets/QApplication>
#include <exception>
#include <functional>

namespace kv {

using TExceptionHandler = std::function<void(std::exception_ptr)>;

class TKavrelApplication final : public QApplication {
 public:
  // argc and argv outlive the application, as QApplication requires.
  TKavrelApplication(int& argc, char** argv);
  ~TKavrelApplication() override;

  // The handler of every caught exception; an empty one restores the message box.
  void SetExceptionHandler(TExceptionHandler handler);

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void HandleException(std::exception_ptr error);

  TExceptionHandler handler_;
};

}  // namespace kv
