#pragma once
// The drawing properties form TFProperties ("Vlastnosti - [drawing]"): the pages "Informace o
// projektu", "Fólie", "Složky" and "Symboly" over the model of properties_form.h, and the buttons
// OK, Storno, Tisk, Uložit and Vyčistit. Made on first use and kept above the main window; its
// position is kept in "PROPERTYDLG".
#include <memory>
#include <string>

#include "files/properties/properties_form.h"
#include "shell/dialogs/kv_form_qt.h"

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace kv {

namespace platform {
class TBeep;
}

class TFProperties final : public TKvForm {
 public:
  explicit TFProperties(QWidget* owner = nullptr);
  ~TFProperties() override;

  // Reads the drawing again and fills every page; the position kept last time comes back.
  void Fill();

  // The report of the pages (all, or with `selectionOnly` the active page's) printed on the printer.
  void PrintReport(QPrinter& printer, bool selectionOnly);
  // Save: the file dialog proposes the drawing's name + ".rtf"; false when cancelled or unwritten.
  bool SaveReport();
  // Vyčistit: asks, then removes the unused symbol definitions.
  void ClearSymbols();

  TPropertiesFormModel& Model() { return model_; }
  QTabWidget* Pages() const { return pages_; }
  QLineEdit* Edit(int n) const { return edits_[n]; }  // 0 project number ... 5 service type
  QTableWidget* Grid(int n) const { return grids_[n]; }  // 0 layers, 1 folders, 2 symbols
  QLabel* Elements() const { return elements_; }
  QPushButton* ButtonOk() const { return ok_; }
  QPushButton* ButtonCancel() const { return cancel_; }
  QPushButton* ButtonClear() const { return clear_; }
  // The beep of a refused key (a counting one in tests).
  void SetBeep(platform::TBeep* beep) { beep_ = beep; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void PageChanged();
  void OkClicked();
  void PrintClicked();
  void FillGrid(QTableWidget* grid, const TGridRows& rows);
  void TakeEdits();

  TPropertiesFormModel model_;
  QTabWidget* pages_;
  QLineEdit* edits_[6];
  QTableWidget* grids_[3];
  QLabel* system_[4];
  QLabel* times_[5];
  QLabel* elements_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* print_;
  QPushButton* save_;
  QPushButton* clear_;
  std::unique_ptr<platform::TBeep> ownBeep_;
  platform::TBeep* beep_;
};

// Resource 3101 on the info line, then the form, made on first use (owner: the main window) and kept.
TFProperties& GetPropertiesForm(QWidget* owner = nullptr);
// Frees the form and forgets it.
void FreePropertiesForm();

// The project properties port of the program: the form shown modally; without forms (an
// unattended run) a scripted twin that reads the drawing, as the form does, and stores nothing.
void InstallPropertiesForm(QWidget* owner, bool forms);

}  // namespace kv
