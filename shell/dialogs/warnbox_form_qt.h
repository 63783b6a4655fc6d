#pragma once
// The warning box's form TWarnbox: the warning's text, the box "Toto varování příště nezobrazovat"
// and the OK button in the middle; the left and right buttons stay hidden. OK closes it with
// kWarnboxOk, the window's close button and Escape with 2, as a cancelled form.
#include <QtWidgets/QDialog>
#include <string_view>

#include "shell/dialogs/warnbox.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace kv {

class TWarnbox final : public QDialog, public TWarnboxView {
 public:
  explicit TWarnbox(QWidget* owner = nullptr);

  void SetWarnboxCaption(std::string_view ansi) override;
  void SetWarnboxText(std::string_view ansi) override;
  int ShowWarnboxModal() override;
  bool DontShowAgain() const override;

  // The form's controls, by their names.
  QLabel* Text() const { return text_; }
  QCheckBox* CheckBoxDontShow() const { return dontShow_; }
  QPushButton* ButtonLeft() const { return left_; }
  QPushButton* ButtonMiddle() const { return middle_; }
  QPushButton* ButtonRight() const { return right_; }

 protected:
  void reject() override;

 private:
  QLabel* text_;
  QCheckBox* dontShow_;
  QPushButton* left_;
  QPushButton* middle_;
  QPushButton* right_;
};

// What the program installs with InstallWarnboxForm: a new TWarnbox without owner for each warning.
TWarnboxViewMaker WarnboxFormMaker();

}  // namespace kv
