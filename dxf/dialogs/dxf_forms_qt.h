#pragma once
// The Qt forms of the DXF exchange, thin over their core models: built here so that the offscreen
// tests can make and grab each one.
#include <QtWidgets/QWidget>
#include <memory>

#include "dxf/dialogs/export_settings_form.h"
#include "dxf/dialogs/import_assign_form.h"
#include "dxf/dialogs/import_forms.h"
#include "shell/dialogs/kv_form_qt.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTableWidget;
class QTabWidget;

namespace kv {

// "ABCDEF", "abcdef", "123456" in the face, bold and italic taken from the face's own words.
void PaintFontPreview(QWidget& box, const QString& face);

class TVectorForm : public TKvForm {
 public:
  TVectorForm(TVector& model, QWidget* owner = nullptr);
  void Refresh();
  QLineEdit* Field(int axis) { return vec_[axis]; }
  void ClickOk();
  void ClickCancel();

 private:
  TVector& model_;
  QLineEdit* vec_[3] = {};
  QLineEdit* minOrg_[6] = {};
  QLineEdit* minMax_[6] = {};
};

class TProgressForm : public TKvForm {
 public:
  explicit TProgressForm(QWidget* owner = nullptr);
  void Show(Tanzeige& model);

 private:
  Tanzeige* model_ = nullptr;
  QLineEdit* layer_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

class TAssignFormQt : public TKvForm {
 public:
  TAssignFormQt(TAssignForm& form, QWidget* owner = nullptr);
  void Refresh();
  void Close(int result);
  QTabWidget* Tabs() { return tabs_; }
  QTableWidget* LineGrid() { return lineGrid_; }
  QComboBox* LineBox() { return lineBox_; }
  QComboBox* FontBox() { return fontBox_; }
  QTableWidget* FontGrid() { return fontGrid_; }
  QListWidget* LayersOn() { return on_; }
  int result = 0;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TAssignForm& form_;
  QTabWidget* tabs_ = nullptr;
  QComboBox* unit_ = nullptr;
  QLineEdit* ltFactor_ = nullptr;
  QTableWidget *lineGrid_ = nullptr, *hatchGrid_ = nullptr, *fontGrid_ = nullptr, *colourGrid_ = nullptr;
  QComboBox *lineBox_ = nullptr, *hatchBox_ = nullptr, *fontBox_ = nullptr, *colourBox_ = nullptr;
  QLineEdit* hatchScale_ = nullptr;
  QWidget* preview_ = nullptr;
  QListWidget *on_ = nullptr, *off_ = nullptr;
  QLabel* dfg_ = nullptr;
};

class TAssignFormOutQt : public TKvForm {
 public:
  TAssignFormOutQt(TAssignFormOut& form, QWidget* owner = nullptr);
  void Refresh();
  void Close(int result);
  QTabWidget* Tabs() { return tabs_; }
  QTableWidget* LineGrid() { return lineGrid_; }
  QComboBox* LineBox() { return lineBox_; }
  QListWidget* LayersOn() { return on_; }
  int result = 0;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TAssignFormOut& form_;
  QTabWidget* tabs_ = nullptr;
  QTableWidget *lineGrid_ = nullptr, *fontGrid_ = nullptr, *colourGrid_ = nullptr;
  QComboBox *lineBox_ = nullptr, *colourBox_ = nullptr;
  QListWidget *on_ = nullptr, *off_ = nullptr;
  QLabel* dfg_ = nullptr;
};

}  // namespace kv
