#pragma once
// The printer setup "Parametry tiskárny / plotru" as a Qt dialog over TFPrintSetup: it shows the
// model, hands every click and edit to the model's handler of the same name and shows the model
// again. The names of the controls are the form's own (ComboPrinters, RBToFile, ...).
#include <QtWidgets/QDialog>

#include "output/print/print_setup_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv {

class TEdit_Field;

class TPrintSetupForm final : public QDialog, public TPrintSetupView {
 public:
  explicit TPrintSetupForm(QWidget* owner = nullptr);
  bool RunPrintSetup(TFPrintSetup& setup) override;
  // Shows the model's values (the tests call it after driving the model).
  void Fill(TFPrintSetup& setup);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  template <typename F>
  void Forward(F&& handler);

  TFPrintSetup* setup_ = nullptr;
  bool filling_ = false;
  QGroupBox* groupPrinter_ = nullptr;
  QComboBox* comboPrinters_ = nullptr;
  QPushButton* buttonSetup_ = nullptr;
  QComboBox* comboDrivers_ = nullptr;
  QLabel* labelSize_ = nullptr;
  QComboBox* comboSizes_ = nullptr;
  QComboBox* comboToFile_ = nullptr;
  QRadioButton* radioFitTo_ = nullptr;
  QComboBox* comboSizesTo_ = nullptr;
  QRadioButton* radioFactor_ = nullptr;
  TEdit_Field* spinEditFactor_ = nullptr;
  QLabel* labelPct_ = nullptr;
  QLabel* labelWidth_ = nullptr;
  QLineEdit* editWidth_ = nullptr;
  QLabel* labelLength_ = nullptr;
  QLineEdit* editLength_ = nullptr;
  QLabel* portraitWidth_ = nullptr;
  QLabel* landscapeWidth_ = nullptr;
  QLabel* portraitLength_ = nullptr;
  QLabel* landscapeLength_ = nullptr;
  QLabel* labelEffectiveSize_ = nullptr;
  QRadioButton* radioDeviceNormal_ = nullptr;
  QRadioButton* radioDeviceRotated_ = nullptr;
  QRadioButton* radioEnglish_ = nullptr;
  QRadioButton* radioMetric_ = nullptr;
  QRadioButton* radioLayoutNormal_ = nullptr;
  QRadioButton* radioLayoutRotated_ = nullptr;
  TEdit_Field* eRotationAngle_ = nullptr;
  TEdit_Field* spinEditNumCopies_ = nullptr;
  QRadioButton* rbPresentation_ = nullptr;
  QRadioButton* rbTest_ = nullptr;
  QRadioButton* rbToFile_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

TPrintSetupViewMaker PrintSetupFormMaker();

}  // namespace kv
