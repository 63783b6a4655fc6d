#include "shell/dialogs/error_dialog.h"

#include "engine/core/mode_engine.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {

constexpr int kUnhandledBoxCaption = 1000;

}  // namespace

std::string UnhandledExceptionText(std::exception_ptr error) { return ExceptionText(error); }

void TErrorDialog::ShowException(std::exception_ptr error) { ShowErrorText(UnhandledExceptionText(error)); }

void TErrorDialog::ShowErrorText(std::string_view ansi) {
  // The engine learns first: the modal wait below may run for as long as the user likes, and a
  // handler it runs must already find the engine on its way back to the root.
  RequestAbortModes();
  if (showing_) {
    // Raised inside the form's own modal loop: showing the form again would nest a second modal
    // wait on the one form. The text joins the open form instead.
    lines_.emplace_back(ansi);
    view_.AddErrorLine(ansi);
    beep_.MessageBeep();
    return;
  }
  lines_.assign(1, std::string(ansi));
  view_.ClearErrorLines();
  view_.AddErrorLine(ansi);
  beep_.MessageBeep();
  showing_ = true;
  struct TShowingReset {
    bool& showing;
    ~TShowingReset() { showing = false; }
  } reset{showing_};
  view_.ShowErrorModal();
}

std::string TErrorDialog::MemoText() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines_[i];
  }
  return text;
}

void TErrorDialog::BtnClipboardClick() { clipboard_.SetClipboardText(MemoText()); }

void ReportUnhandledException(std::exception_ptr error) {
  RequestAbortModes();
  MessageBoxPort().ShowMessageBox(UnhandledExceptionText(error), LoadResourceText(kUnhandledBoxCaption),
                                  kMbOk | kMbIconError);
}

}  // namespace kv
