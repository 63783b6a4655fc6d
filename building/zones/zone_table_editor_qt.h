#pragma once
// "Editor zón" (TFZoneEdit) as a Qt form over the model of zone_table_editor.h: a tool bar with
// print, delete and insert, the grid of five columns edited in place, "Upravit sousední zóny", OK
// and Storno, and a status bar of two panels. The grid forwards every cell move, edit and key to
// the model and shows it again; the width stays 516 pixels.
#include <QtCore/QPointer>
#include <QtWidgets/QStyledItemDelegate>

#include <string>
#include <vector>

#include "building/zones/zone_table_editor.h"
#include "shell/dialogs/kv_form_qt.h"

class QAction;
class QCheckBox;
class QLabel;
class QPrinter;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QToolBar;

namespace kv {

class TFZoneEditForm final : public TKvForm {
 public:
  static constexpr int kWidth = 516;
  static constexpr int kZoneColHeight = 325;
  static constexpr int kMinHeight = 200;

  TFZoneEditForm(QWidget* owner, TFZoneEdit& model);
  ~TFZoneEditForm() override;

  // The grid, the buttons and the panels shown again from the model.
  void Refresh();

  QToolBar* ZEditToolBar() const { return toolBar_; }
  QAction* ZEditDruck() const { return print_; }
  QAction* ZEditLoeschen() const { return delete_; }
  QAction* ZEditEinfuegen() const { return insert_; }
  QTableWidget* StringGrid() const { return grid_; }
  QCheckBox* ZoneAnpassen() const { return neighbours_; }
  QPushButton* BtnOK() const { return ok_; }
  QPushButton* BtnCancel() const { return cancel_; }
  QStatusBar* EditZoneStatusBar() const { return statusBar_; }
  QLabel* StatusPanel(int n) const { return panels_[n]; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TCellDelegate;
  void OnCurrentCellChanged(int row, int col);
  // Tab, Enter or Esc from the grid or its cell editor: false for any other key.
  bool GridKey(int key);
  void CloseCellEditor();
  void Print();

  TFZoneEdit& model_;
  bool refreshing_ = false;
  QToolBar* toolBar_ = nullptr;
  QAction* print_ = nullptr;
  QAction* delete_ = nullptr;
  QAction* insert_ = nullptr;
  QTableWidget* grid_ = nullptr;
  TCellDelegate* delegate_ = nullptr;
  QPointer<QWidget> cellEditor_;
  QCheckBox* neighbours_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* panels_[2] = {nullptr, nullptr};
};

// The font of the printout: the window's font's size at fixed pitch.
QFont ZonePrintFont(const QFont& font);
// The printout on the printer: one line of text per line in the font given at fixed pitch.
void PrintZoneLines(QPrinter& printer, const std::vector<std::string>& lines, const QFont& font);

// The runner ShowZoneEditor uses: the form made over the window given, shown once, freed.
TZoneEditorRunner ZoneEditorFormRunner(QWidget* owner);

}  // namespace kv
