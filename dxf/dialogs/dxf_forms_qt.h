#pragma once
// The Qt forms of the DXF exchange, thin over their core models: built here so that the offscreen
// tests can make and grab each one.
#include <QtWidgets/QWidget>
#include <memory>

#include "dxf/dialogs/export_settings_form.h"
#include "dxf/dialogs/import_assign_form.h"
#include "dxf/dialogs/import_forms.h"
#include "shell/dialogs/kv_form_qt.h"

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace kv {

// The options of the export's target dialog and the import's file form, as side panels of the file
// dialog (parented to it); each control writes into the form as it changes.
QWidget* MakeDxfOutPanel(TDlgDXFOut& form, QFileDialog& dialog);
QWidget* MakeDxfInPanel(TDlgDXFIn& form, QFileDialog& dialog);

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
  QLabel* layerLabel_ = nullptr;
  QProgressBar* bar_ = nullptr;
};

// Made once with the main window and shown for every attended import, bound to its model then.
class TAssignFormQt : public TKvForm {
 public:
  explicit TAssignFormQt(QWidget* owner = nullptr);
  TAssignFormQt(TAssignForm& form, QWidget* owner);
  void Bind(TAssignForm& form);
  void Unbind() { form_ = nullptr; }
  void Refresh();
  void Close(int result);
  QTabWidget* Tabs() { return tabs_; }
  QTableWidget* LineGrid() { return lineGrid_; }
  QComboBox* LineBox() { return lineBox_; }
  QComboBox* FontBox() { return fontBox_; }
  QLabel* LinePicture() { return linePic_; }
  QLabel* HatchPicture() { return hatchPic_; }
  QLabel* FontPicture() { return fontPic_; }
  QWidget* FontPreview() { return preview_; }
  QTableWidget* FontGrid() { return fontGrid_; }
  QListWidget* LayersOn() { return on_; }
  QTableWidget* HatchGrid() { return hatchGrid_; }
  QTableWidget* ColourGrid() { return colourGrid_; }
  QComboBox* HatchBox() { return hatchBox_; }
  QComboBox* ColourBox() { return colourBox_; }
  QLineEdit* HatchScale() { return hatchScale_; }
  // The DXF name of each page's selected row, and the note of a file without hatches.
  QLabel* AcadLine() { return acadLine_; }
  QLabel* AcadHatch() { return acadHatch_; }
  QLabel* AcadFont() { return acadFont_; }
  QLabel* AcadColour() { return acadColour_; }
  QLabel* NoHatch() { return noHatch_; }
  int result = 0;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TAssignForm* form_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QComboBox* unit_ = nullptr;
  QCheckBox *keep_ = nullptr, *current_ = nullptr;
  QPushButton* details_ = nullptr;
  QLineEdit* ltFactor_ = nullptr;
  QTableWidget *lineGrid_ = nullptr, *hatchGrid_ = nullptr, *fontGrid_ = nullptr, *colourGrid_ = nullptr;
  QComboBox *lineBox_ = nullptr, *hatchBox_ = nullptr, *fontBox_ = nullptr, *colourBox_ = nullptr;
  void ShowPictures();
  // A row of a page's grid copied into the page's controls.
  void LineRowClick(int row);
  void HatchRowClick(int row);
  void FontRowClick(int row);
  void ColourRowClick(int row);
  QLineEdit* hatchScale_ = nullptr;
  QLabel *acadLine_ = nullptr, *acadHatch_ = nullptr, *acadFont_ = nullptr, *acadColour_ = nullptr;
  QLabel* noHatch_ = nullptr;
  QWidget* preview_ = nullptr;
  QLabel *linePic_ = nullptr, *hatchPic_ = nullptr, *fontPic_ = nullptr;
  QListWidget *on_ = nullptr, *off_ = nullptr;
  QLabel* dfg_ = nullptr;
};

// Made once with the main window and shown for every attended export, bound to its settings then.
class TAssignFormOutQt : public TKvForm {
 public:
  explicit TAssignFormOutQt(QWidget* owner = nullptr);
  TAssignFormOutQt(TAssignFormOut& form, QWidget* owner);
  void Bind(TAssignFormOut& form);
  void Unbind() { form_ = nullptr; }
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
  void ShowOptions();
  void LayerState();
  void ShowPictures();
  QWidget* preview_ = nullptr;
  QLabel *linePic_ = nullptr, *fontPic_ = nullptr;
  TAssignFormOut* form_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTableWidget *lineGrid_ = nullptr, *fontGrid_ = nullptr, *colourGrid_ = nullptr;
  QComboBox *lineBox_ = nullptr, *colourBox_ = nullptr, *version_ = nullptr, *faces_ = nullptr;
  QCheckBox *koordOn_ = nullptr, *koordRound_ = nullptr, *gradOn_ = nullptr, *elements_ = nullptr, *shx_ = nullptr;
  QCheckBox *interpret_ = nullptr, *all_ = nullptr;
  QSpinBox *koordSpin_ = nullptr, *gradSpin_ = nullptr;
  QLabel* vectorLabel_ = nullptr;
  QLineEdit* vector_[3] = {};
  QPushButton* moveButtons_[4] = {};
  QListWidget *on_ = nullptr, *off_ = nullptr;
  QLabel* dfg_ = nullptr;
};

}  // namespace kv
