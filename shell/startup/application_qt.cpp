#include <QtCore/QThread>
#include <cstdio>
#include <utility>

#include "engine/core/mode_engine.h"
#include "platform/text/toolkit_translation.h"
#include "shell/startup/application_qt.h"
#include "shell/dialogs/error_dialog.h"

namespace kv {

TKavrelApplication::TKavrelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Without it the standard buttons and Qt's dialogs speak English among Czech texts; the program
  // works either way.
  platform::LoadToolkitTranslation();
}

TKavrelApplication::~TKavrelApplication() = default;

void TKavrelApplication::SetExceptionHandler(TExceptionHandler handler) { handler_ = std::move(handler); }

bool TKavrelApplication::notify(QObject* receiver, QEvent* event) {
  if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
  std::exception_ptr error;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    error = std::current_exception();
  }
  // Handled outside the catch: the handler's modal loop may run for long and catch more.
  HandleException(error);
  return true;
}

void TKavrelApplication::HandleException(std::exception_ptr error) {
  RequestAbortModes();
  try {
    if (handler_) {
      handler_(error);
      return;
    }
  } catch (...) {
    // The handler failed (out of memory while it built its text, ...): the plain box below still
    // tells the user of the first exception.
  }
  try {
    ReportUnhandledException(error);
  } catch (...) {
    std::fputs("kavrel: an exception could not be shown\n", stderr);
  }
}

}  // namespace kv
