#pragma once
// The text-search form TFrmTxtSearch: the group "Parametry textu" with the font check box and the
// face list (each face marked by its kind), the height check box and field, bold and italic, and
// OK, Storno and Nápověda. Every click and edit goes to the model; leaving the height field asks
// the model unless the focus goes to Storno; OK closes the form only when the model has stored.
#include <QtWidgets/QDialog>

#include "engine/selection/text_search_dialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kv {

class TTextSearchForm final : public QDialog, public TTextSearchView {
 public:
  explicit TTextSearchForm(QWidget* owner = nullptr);

  bool RunTextSearchDialog(TTextSearchDialog& dialog) override;
  void FocusHeight() override;

  // Fills the controls from the model without showing the form (RunTextSearchDialog does it first).
  void Fill(TTextSearchDialog& dialog);

  // The form's controls, by their names.
  QGroupBox* GroupBoxTextPara() const { return group_; }
  QCheckBox* CBFont() const { return font_; }
  QCheckBox* CBHeight() const { return height_; }
  QCheckBox* CBBold() const { return bold_; }
  QCheckBox* CBItalic() const { return italic_; }
  QComboBox* FaceCombo() const { return face_; }  // CB_Face of the frame FaceName
  QLineEdit* EditHeight() const { return edit_; }
  QPushButton* BtnOk() const { return ok_; }
  QPushButton* BtnCancel() const { return cancel_; }
  QPushButton* BtnHelp() const { return help_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void HeightEdited();
  void OkClicked();
  void Enable();

  TTextSearchDialog* dialog_ = nullptr;
  bool checking_ = false;  // a refused height's box is up: the focus it takes is no leaving
  QGroupBox* group_;
  QCheckBox* font_;
  QCheckBox* height_;
  QCheckBox* bold_;
  QCheckBox* italic_;
  QComboBox* face_;
  QLineEdit* edit_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* help_;
};

// What the program installs with InstallTextSearchForm: a new form without owner for each showing.
TTextSearchViewMaker TextSearchFormMaker();

}  // namespace kv
