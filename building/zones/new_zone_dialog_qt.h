#pragma once
// "Nová zóna" (TFrmNeueZone) as a Qt dialog over the model of new_zone_dialog.h: the group box
// "Definice" with the name (4 characters at most), the base and the top, each checked when the
// focus leaves it, and OK and Storno.
#include <QtWidgets/QDialog>

#include "building/zones/new_zone_dialog.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kv {

class TFrmNeueZoneForm final : public QDialog, public TNewZoneView {
 public:
  TFrmNeueZoneForm(QWidget* owner, TFrmNeueZone& model);
  ~TFrmNeueZoneForm() override;

  void FocusField(TNewZoneField field) override;
  void Refresh() override;

  QGroupBox* Definition() const { return definition_; }
  QLineEdit* EdtZonenKZ() const { return name_; }
  QLineEdit* EdtZBase() const { return base_; }
  QLineEdit* EdtZhite() const { return top_; }
  QPushButton* BtnOK() const { return ok_; }
  QPushButton* BtnCancel() const { return cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* Edit(TNewZoneField field) const;
  TNewZoneField FieldOf(QObject* edit) const;

  TFrmNeueZone& model_;
  bool checking_ = false;
  QObject* lastEdit_ = nullptr;  // the edit that had the focus last
  QGroupBox* definition_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* base_ = nullptr;
  QLineEdit* top_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// The runner RunNewZoneDialog uses: the form made over the window given, run once, freed.
TNewZoneRunner NewZoneFormRunner(QWidget* owner);

}  // namespace kv
