#pragma once
// The error dialog's form TFError: a caption, a line of text, the errors in a read-only box with
// centred lines, OK, and a copy button that stays hidden unless the program shows it. One form for
// the life of the program, made hidden after the main window; its ShowException is the handler
// that the application hands every exception an event handler let through.
#include <QtWidgets/QDialog>
#include <exception>
#include <string_view>

#include "shell/dialogs/error_dialog.h"

class QLabel;
class QPushButton;
class QTextEdit;

namespace kv {

class TFError final : public QDialog, private TErrorDialogView {
 public:
  // The beep and the clipboard outlive the form.
  TFError(platform::TBeep& beep, platform::TClipboard& clipboard, QWidget* owner = nullptr);

  // Shows the exception's text and waits until the user closes the form; an exception raised while
  // it is open adds its text to it (TErrorDialog).
  void ShowException(std::exception_ptr error) { logic_.ShowException(error); }
  TErrorDialog& Logic() { return logic_; }

  // The form's controls, by their names.
  QLabel* Label1() const { return label_; }
  QTextEdit* MError() const { return memo_; }
  QPushButton* BtnOk() const { return ok_; }
  QPushButton* BtnClipboard() const { return copy_; }

 private:
  void ClearErrorLines() override;
  void AddErrorLine(std::string_view ansi) override;
  void ShowErrorModal() override;

  TErrorDialog logic_;
  QLabel* label_;
  QTextEdit* memo_;
  QPushButton* ok_;
  QPushButton* copy_;
  int memoLines_ = 0;
};

}  // namespace kv
