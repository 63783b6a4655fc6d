#pragma once
// The pen table dialog "Tabulka per" (TFPenTable) as a Qt dialog over TPenTableDialog: fifteen
// rows of pen number, width and colour box beside a scroll bar over the 255 pens, the colour
// assignment list with its pen field, "Vše černě", and the buttons. Every edit, click and key goes
// to the model's handler of the same name and the dialog shows the model again. The colour boxes
// choose through the program's colour dialog; an .RGB whose .pen exists asks through TFrmFileEx.
#include <QtWidgets/QDialog>

#include <array>
#include <memory>
#include <string>

#include "symbols/pens/pen_table_dialog.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace kv {

class TFrmColorDlg;

class TFPenTable final : public QDialog, public TPenTableView {
 public:
  explicit TFPenTable(QWidget* owner = nullptr);
  ~TFPenTable() override;

  // Shows the model modally (FormShow first).
  void Run(TPenTableDialog& model);

  // TPenTableView
  bool ChooseColour(TRgb& colour) override;
  void ShowMessage(std::string_view title, std::string_view text) override;
  bool AskLoadFile(std::string_view folder, std::int16_t title, std::string& name, bool& rgb) override;
  bool AskSaveFile(std::string_view folder, std::int16_t title, std::string& name) override;
  TFileExistsAnswer AskFileExists(std::string& name) override;
  void Refresh() override;

  // The controls by their form names, for the tests.
  QLineEdit* WidthEdit(int r) const { return widths_[r]; }
  QCheckBox* ColourBox(int r) const { return boxes_[r]; }
  QLabel* RowLabel(int r) const { return labels_[r]; }
  QLineEdit* EditPen() const { return editPen_; }
  QListWidget* ListBoxPens() const { return list_; }
  QScrollBar* ScrollBar1() const { return scroll_; }
  QPushButton* BtnOk() const { return ok_; }
  QPushButton* BtnCancel() const { return cancel_; }
  TFrmColorDlg& ColourDialog() { return *colourDialog_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Build();
  void RefreshRow(int r);
  void RefreshList();
  void OnScrollAction(int action);
  void CheckWidth(int r);
  void OnOk();
  void OnCancel();

  TPenTableDialog* model_ = nullptr;
  bool filling_ = false;
  bool checking_ = false;
  std::array<QLabel*, kPenRows + 1> labels_{};
  std::array<QLineEdit*, kPenRows + 1> widths_{};
  std::array<QCheckBox*, kPenRows + 1> boxes_{};
  QScrollBar* scroll_ = nullptr;
  QListWidget* list_ = nullptr;
  QFrame* panelColour_ = nullptr;
  QLabel* labelColour_ = nullptr;
  QLineEdit* editPen_ = nullptr;
  QCheckBox* checkAllBlack_ = nullptr;
  QLabel* labelAllBlack_ = nullptr;
  QLabel* headColour_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::unique_ptr<TFrmColorDlg> colourDialog_;
};

// "Přepsání souboru potvrzeno.": the pen file a conversion would write exists. Přepsat keeps the
// name, OK takes the new name found by Hledat or typed, Storno abandons.
class TFrmFileEx final : public QDialog {
 public:
  // The result of "Přepsat" (OK gives Accepted, Storno Rejected).
  static constexpr int kOverwritten = 2;
  TFrmFileEx(QWidget* owner, std::string name);
  const std::string& Name() const { return name_; }
  // A name that differs from the one asked about and names no file is taken (OK enabled).
  bool TakeNewName(const std::string& chosen);

 private:
  void Search();
  std::string name_;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* accept_ = nullptr;
};

// The Qt form as the runner ShowPenTableForm uses: one dialog for the run, owned by the window
// given (the active window at its first use without one).
TPenTableFormRunner PenTableFormRunner(QWidget* owner);

}  // namespace kv
