#pragma once
// The record page of the component edit cycle as a Qt dialog: a tool window of 632 x 453 with the
// kind's frame above and, below a bevel line, the buttons "Zpět", "Dokončit" (default) and
// "Storno". It shows the form's state (db_editor.h) and hands every field it leaves to the frame;
// the thickness and depth fields filter their keys through ConvertComma. It opens at the form's
// place and gives the place back when it closes.
#include <map>
#include <string>

#include "catalogue/editors/db_editor.h"
#include "shell/dialogs/kv_form_qt.h"

class QLineEdit;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace kv {

class TDBEditorForm final : public TKvForm, public TDBEditorView {
 public:
  explicit TDBEditorForm(QWidget* owner = nullptr);
  int ShowEditorModal(TFDBEditor& form) override;
  // Builds the controls of the form's kind without running the dialog (ShowEditorModal does it).
  void Attach(TFDBEditor& form);
  // A control by its name ("EdWall", "CbHatchF", ...); nullptr when the kind has none.
  QWidget* Control(const std::string& name) const;
  void Finish(int modalResult);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* Edit(const std::string& name, int x, int y, int width, const std::string& text, bool enabled);
  void Label(int x, int y, const char* utf8, bool enabled = true);
  void BuildFrame();

  TFDBEditor* form_ = nullptr;
  QWidget* frame_ = nullptr;
  std::map<std::string, QWidget*> controls_;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

TDBEditorViewMaker DBEditorFormMaker();

}  // namespace kv
