#pragma once
// The two forms of the reference drawings: the manager TXRefMgr ("Správa referenčních výkresů")
// and the missing references TXRefOrphan ("Zjištěna nesprávná reference"). Each draws its core
// state (xref_manager.h, xref_orphans.h) and forwards the user's clicks to it.
#include <QtWidgets/QDialog>

#include "files/xref/xref_manager.h"
#include "files/xref/xref_orphans.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QFrame;

namespace kv {

class TXRefMgr final : public QDialog {
 public:
  explicit TXRefMgr(QWidget* owner = nullptr);
  TXrefManager& Manager() { return manager_; }
  // FormShow: the list filled, the layer and highlight controls hidden.
  void FormShow();
  void XrefListClick();
  void QueueSelected(TXrefAction action);
  void UnqueueSelected(TXrefAction action);
  void LayerOnOff(bool on);
  void HighlightChange();
  void BtnApplyClick();
  void BtnOkClick();

  QListWidget* XrefList() const { return xrefList_; }
  QListWidget* ActionList(TXrefAction action) const { return actionLists_[static_cast<int>(action)]; }
  QListWidget* LayerList() const { return layerList_; }
  QCheckBox* ColorCheckBox() const { return colorCheck_; }
  QComboBox* ColorComboBox() const { return colorCombo_; }
  QPushButton* ApplyButton() const { return apply_; }

 private:
  void ShowLists();
  void ShowCurrent();
  std::vector<int> Selected(QListWidget* list) const;

  TXrefManager manager_;
  QListWidget* xrefList_;
  QListWidget* actionLists_[4];
  QPushButton* actionButtons_[4];
  QGroupBox* layerBox_;
  QListWidget* layerList_;
  QPushButton* layerOn_;
  QPushButton* layerOff_;
  QGroupBox* colorGroup_;
  QCheckBox* colorCheck_;
  QComboBox* colorCombo_;
  QFrame* colorPanel_;
  QComboBox* linetypeCombo_;
  QLineEdit* lineSpacing_;
  QPushButton* apply_;
  bool filling_ = false;
};

class TXRefOrphan final : public QDialog {
 public:
  explicit TXRefOrphan(QWidget* owner = nullptr);
  TXrefOrphans& Orphans() { return orphans_; }
  void FormShow();
  // The folder chosen in the folder dialog, or the drawings folder when it was cancelled.
  void BtnRepathClick();
  void BtnDeleteClick();
  QListWidget* List() const { return list_; }

 private:
  std::vector<int> Selected() const;

  TXrefOrphans orphans_;
  QListWidget* list_;
  QPushButton* repath_;
  QPushButton* delete_;
};

// The menu's manager and missing-references forms, shown modally over the owner.
void ShowXrefManager(QWidget* owner);
void ShowOrphanForm(QWidget* owner);

}  // namespace kv
