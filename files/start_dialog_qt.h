#pragma once
// The start dialog's form: the widgets of TStartDialogModel, built in code on the program's base
// form; every click goes to the model and the widgets are filled again from it.
#include <QtWidgets/QWidget>
#include <memory>
#include <string>

#include "files/start_dialog.h"
#include "files/start_dialog_model.h"
#include "shell/dialogs/kv_form_qt.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;
class QGroupBox;

namespace kv {

class TStartDialog final : public TKvForm {
 public:
  // Runs the model's creation; the widgets carry the form's component names.
  explicit TStartDialog(QWidget* owner = nullptr, TStartDialogServices services = DefaultStartDialogServices());
  ~TStartDialog() override;

  TStartDialogModel& Model() { return model_; }
  void SelectPage(bool existing);
  // Shows the form modally: true with Result set when it closed with OK.
  bool Execute();
  // Fills the widgets from the model.
  void Refresh();

 protected:
  void done(int r) override;

 private:
  void Build();
  void ShowPreview();

  TStartDialogModel model_;
  bool refreshing_ = false;
  QTabWidget* pages_ = nullptr;
  QLineEdit* edAblage_ = nullptr;
  QLineEdit* edDwgName_ = nullptr;
  QCheckBox* cbVorlauf_ = nullptr;
  QLineEdit* edVorlauf_ = nullptr;
  QListWidget* lbfVorlauf_ = nullptr;
  QGroupBox* gbMru_ = nullptr;
  QListWidget* lbHistory_ = nullptr;
  QListWidget* lbfExisting_ = nullptr;
  QComboBox* filter_ = nullptr;
  QToolButton* toggle_ = nullptr;
  QLabel* preview_ = nullptr;
  QLabel* created_ = nullptr;
  QLabel* written_ = nullptr;
  QLabel* size_ = nullptr;
  QLineEdit* edDwgDir_ = nullptr;
  QLabel* project_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// The maker the program installs with InstallStartDialog: the form above over `owner`.
TStartDialogViewMaker QtStartDialogMaker(QWidget* owner);

}  // namespace kv
