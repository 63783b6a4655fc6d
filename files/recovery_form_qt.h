#pragma once
// The recovery dialog's form TCorrDialog: the two lines that tell of the unclean end, the group
// "Nalezené soubory" with one row per file (its check box with name, time and size, what the store
// check found, and the edit with the new drawing's name), and OK and Cancel. Every click and edit
// goes to the model; OK closes the form only when the model has converted a file.
#include <QtWidgets/QDialog>
#include <vector>

#include "files/recovery_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;
class QGridLayout;

namespace kv {

class TCorrDialogForm final : public QDialog, public TCorrDialogView {
 public:
  explicit TCorrDialogForm(QWidget* owner = nullptr);

  bool RunCorrDialog(TCorrDialog& dialog) override;
  void FocusNewName(int row) override;

  // Fills the rows from the model without showing the form (RunCorrDialog does it first).
  void Fill(TCorrDialog& dialog);

  // The form's controls, by their names: CB_n, FD_n and ED_n for row n.
  QCheckBox* RowCheckBox(int row) const { return checks_.at(static_cast<std::size_t>(row)); }
  QLabel* RowFinding(int row) const { return findings_.at(static_cast<std::size_t>(row)); }
  QLineEdit* RowEdit(int row) const { return edits_.at(static_cast<std::size_t>(row)); }
  QPushButton* ButtonOk() const { return ok_; }
  QPushButton* ButtonCancel() const { return cancel_; }
  QGroupBox* Files() const { return files_; }

 private:
  void OkClicked();

  TCorrDialog* dialog_ = nullptr;
  QGroupBox* files_;
  QGridLayout* rows_;
  QPushButton* ok_;
  QPushButton* cancel_;
  std::vector<QCheckBox*> checks_;
  std::vector<QLabel*> findings_;
  std::vector<QLineEdit*> edits_;
};

// What the program installs with InstallRecoveryForm: a new form without owner for each dialog.
TCorrDialogViewMaker CorrDialogFormMaker();

}  // namespace kv
