#pragma once
// The macro-module chooser's form TFormModule ("Výběr modulů"): the category tree on the left under
// the header "Moduly", the description on the page "Popis" on the right, the category tool bar above
// and OK / Storno below. Every click goes to the model (TModuleChooser); the tree is drawn again from
// it after each change, so the form holds nothing of its own.
#include <QtWidgets/QDialog>

#include "shell/dialogs/module_tree.h"

class QAction;
class QHeaderView;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

class TFormModule final : public QDialog, public TModuleChooserView {
 public:
  explicit TFormModule(QWidget* owner = nullptr);

  int RunModuleChooser(TModuleChooser& chooser) override;

  // Shows `chooser` without running the dialog (a test drives it then).
  void Attach(TModuleChooser& chooser);
  // The OK button, Enter in the tree and a double click on a macro: the model's choice closes the
  // form with its result.
  void ChooseSelected();

  QTreeWidget* TreeView1() const { return tree_; }
  QTextEdit* RichEdit1() const { return description_; }
  QPushButton* BtnOK() const { return ok_; }
  QPushButton* BtnCancel() const { return cancel_; }
  QAction* ANewCategory() const { return newCategory_; }
  QAction* ARenameCategory() const { return renameCategory_; }
  QAction* ADeleteCategory() const { return deleteCategory_; }
  // The tree's item of a node; nullptr for none.
  QTreeWidgetItem* ItemOf(int id) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Rebuild();
  void ShowSelection();
  int SelectedId() const;

  TModuleChooser* chooser_ = nullptr;
  bool rebuilding_ = false;
  QTreeWidget* tree_;
  QTextEdit* description_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QAction* newCategory_;
  QAction* renameCategory_;
  QAction* deleteCategory_;
};

// What the program installs with InstallModuleChooser: a new form without owner for each choice.
TModuleChooserViewMaker ModuleChooserFormMaker();

}  // namespace kv
