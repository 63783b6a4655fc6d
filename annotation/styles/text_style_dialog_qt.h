#pragma once
// TFrmTextStyle, the text style dialog "Nastavení textu": the style box, the style file with its
// open button, the text parameters with the change boxes of the change commands, the preview and
// the seven buttons, built in code at 685 x 467 and centred on the main window. Every click and
// edit goes to the dialog model (text_style_dialog.h), which the form then shows again; leaving a
// value field asks the model unless the focus goes to Storno.
#include <QtWidgets/QWidget>
#include <functional>
#include <map>

#include "annotation/styles/text_style_dialog.h"
#include "shell/dialogs/kv_form_qt.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class TFrmTextStyle final : public TKvForm, public TTextStyleFormView {
 public:
  TFrmTextStyle(TTextStyleDialog& dialog, QWidget* owner = nullptr);

  // The model's state shown by the controls.
  void ShowModel();

  int ShowStyleBox(std::string_view text, std::string_view caption, unsigned style) override;
  bool AskStyleName(std::string_view caption, std::string_view prompt, std::string& name) override;
  void FocusStyleField(int bit) override;
  void RepaintPreview() override;

  // The control of a bit of the masks (nullptr for none).
  QWidget* Control(int bit) const;
  QComboBox* CBTextStyle() const { return styleBox_; }
  QComboBox* FaceCombo() const { return face_; }  // CB_Face of the chooser FaceName
  QLineEdit* Field(int bit) const;
  QLineEdit* StyleFile() const { return styleFile_; }
  QPushButton* OpenStyleFile() const { return openFile_; }
  QWidget* PreviewBox() const { return preview_; }

  // Replaces the Qt boxes and input box (tests): the box answers the button, the input box false
  // for Cancel.
  std::function<int(std::string_view, std::string_view, unsigned)> boxHook;
  std::function<bool(std::string_view, std::string_view, std::string&)> nameHook;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FieldEdited(int bit);
  void ChooseStyleFile();
  template <typename F>
  void Act(F&& act) {
    if (updating_) return;
    act();
    ShowModel();
  }

  TTextStyleDialog& dialog_;
  bool updating_ = false;
  bool checking_ = false;  // a refused value's box is up: the focus it takes is no leaving
  QComboBox* styleBox_;
  QLineEdit* styleFile_;
  QPushButton* openFile_;
  QComboBox* face_;
  QWidget* faceFrame_;
  QCheckBox* byPlotScale_;
  QCheckBox* bold_;
  QCheckBox* italic_;
  QRadioButton* fixed_;
  QRadioButton* free_;
  QComboBox* lineDist_;
  QWidget* preview_;
  std::map<int, QWidget*> controls_;
  std::map<int, QLineEdit*> fields_;
  std::map<int, QCheckBox*> changes_;
  QPushButton* cancel_;
};

// The openers' dialog over the form: a new model and form for each opening.
class TQtTextStyleDialogView final : public TTextStyleDialogView {
 public:
  bool RunTextStyleDialog(const TTextStyleDialogInput& input, TTextStyleDialogOutput& output) override;
};

// Installed by the program when it is attended.
void InstallTextStyleForm();

}  // namespace kv
