#pragma once
// TKvForm: the base of the program's dialog forms. It is announced to the handwriting-recognition
// link while it lives and puts a recognised text into its focused control (kv_form.h); a form
// deriving from it builds its controls in code.
#include <QtWidgets/QDialog>
#include <optional>
#include <string>

#include "shell/dialogs/kv_form.h"

namespace kv {

class TKvForm : public QDialog, private TKvFormControls {
 public:
  // The defaults of every form: caption "KvForm", at 200, 110, 783 x 544, an 11-pixel sans font.
  explicit TKvForm(QWidget* owner = nullptr);
  ~TKvForm() override;

  // The recognition's entry: a character (ANSI code, 13 Enter) for this form.
  void RecognizedChar(int code) { recognition_.RecognizedChar(code); }

 private:
  std::optional<TRecognizedControl> ActiveRecognizedControl() override;
  void PutRecognizedText(const std::u16string& text) override;

  TKvFormRecognition recognition_;
};

}  // namespace kv
