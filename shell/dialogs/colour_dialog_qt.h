#pragma once
// The colour dialog of the program (TFrmColorDlg): Qt's colour dialog, shown full, whose 16
// custom colours survive between runs in Kavrel32.ini [COLORDLG] (custom_colours.h). The list is
// read once when the dialog is made and written once when it goes; every Execute hands it to the
// dialog and takes it back, chosen or cancelled. ActColor is the colour the dialog opens with and
// the one last chosen. The options dialog and the pen table share it.
#include <QtGui/QColor>

#include <memory>
#include <string>
#include <vector>

class QColorDialog;
class QWidget;

namespace kv {

class TFrmColorDlg {
 public:
  // The INI file is the home's Kavrel32.ini unless named.
  explicit TFrmColorDlg(QWidget* owner = nullptr, std::string iniFileName = {});
  ~TFrmColorDlg();
  TFrmColorDlg(const TFrmColorDlg&) = delete;
  TFrmColorDlg& operator=(const TFrmColorDlg&) = delete;

  // Runs the dialog modally; true when a colour was chosen (then in ActColor).
  bool Execute();

  void SetSection(std::string section) { section_ = std::move(section); }
  void SetIdent(std::string ident) { ident_ = std::move(ident); }
  const std::string& Section() const { return section_; }
  const std::string& Ident() const { return ident_; }
  std::vector<std::string>& StoredList() { return stored_; }
  // The dialog while Execute runs (tests pick a colour in it); nullptr otherwise.
  QColorDialog* Dialog() const { return dialog_; }

  QColor ActColor = Qt::black;

 private:
  void LoadCustomColours();
  void SaveCustomColours();

  QWidget* owner_ = nullptr;
  std::string iniFileName_;
  std::string section_;
  std::string ident_;
  std::vector<std::string> stored_;
  QColorDialog* dialog_ = nullptr;
};

}  // namespace kv
