#pragma once
// The error dialog TFError: every exception that no handler of the program caught while the window
// system's loop runs ends here (window handlers, dialogs, menu handlers; a mode's exceptions the
// mode engine shows itself). It shows the exception's text, beeps, makes the mode engine abort to
// its root menu at its next step, and waits until the user closes it.
//
// An exception that comes while the dialog is open (from a handler that its own modal loop runs)
// does not open the open form again: its text is added below the first, with its own beep.
//
// The logic is here; the form (error_dialog_qt) draws the lines it is given and runs the modal
// wait. Texts are ANSI (CP1250).
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text/message_numbers.h"
#include "platform/desktop/beep.h"
#include "platform/desktop/clipboard.h"

namespace kv {

// Shown for a thrown value that carries no text of its own: the text the mode engine shows for the
// same case inside a mode, as both end the same way, in an abort to the root menu.
inline constexpr std::int16_t kUnhandledNoTextMessage = Msg(1369);

// The form's texts in the string table.
inline constexpr int kErrorDialogCaptionText = 2700;  // "Chyba!"
inline constexpr int kErrorDialogLabelText = 2701;    // "Vyskytla se následující chyba:"
inline constexpr int kErrorDialogOkText = 2702;
inline constexpr int kErrorDialogCopyText = 2703;
inline constexpr int kErrorDialogCopyHint = 2704;

// The text an exception shows, ANSI: what() of a standard exception (the program's texts are ANSI),
// message kUnhandledNoTextMessage for any other thrown value.
std::string UnhandledExceptionText(std::exception_ptr error);

// The form as the logic drives it.
class TErrorDialogView {
 public:
  virtual ~TErrorDialogView() = default;
  virtual void ClearErrorLines() = 0;
  virtual void AddErrorLine(std::string_view ansi) = 0;
  // Shows the form modally; returns once the user has closed it.
  virtual void ShowErrorModal() = 0;
};

class TErrorDialog {
 public:
  TErrorDialog(TErrorDialogView& view, platform::TBeep& beep, platform::TClipboard& clipboard)
      : view_(view), beep_(beep), clipboard_(clipboard) {}
  TErrorDialog(const TErrorDialog&) = delete;
  TErrorDialog& operator=(const TErrorDialog&) = delete;

  // The application's exception handler.
  void ShowException(std::exception_ptr error);
  // The same for a text already known (ANSI).
  void ShowErrorText(std::string_view ansi);
  // The copy button: the whole text of the form, one line per exception, onto the clipboard.
  void BtnClipboardClick();

  // The form is up (its modal wait runs).
  bool Showing() const { return showing_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  // The lines as the form's text holds them, one below the other ("\n" between them).
  std::string MemoText() const;

 private:
  TErrorDialogView& view_;
  platform::TBeep& beep_;
  platform::TClipboard& clipboard_;
  std::vector<std::string> lines_;
  bool showing_ = false;
};

// What an exception gets before the error dialog exists, and in a run nobody watches: the
// program's message box with the text (the message-box port), and the same abort to the root.
void ReportUnhandledException(std::exception_ptr error);

}  // namespace kv
