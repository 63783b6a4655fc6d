#pragma once
// The Qt form "Informace o tisku": draws the labels of TFDruckInfo and answers the button pressed.
#include <QtWidgets/QDialog>

#include "output/print/print_info_form.h"

class QLabel;

namespace kv {

class TPrintInfoForm final : public QDialog, public TPrintInfoView {
 public:
  explicit TPrintInfoForm(QWidget* owner = nullptr);
  int RunPrintInfo(TFDruckInfo& form) override;
  void Fill(const TFDruckInfo& form);

 private:
  QLabel* deviceName_ = nullptr;
  QLabel* paperSize_ = nullptr;
  QLabel* plotScale_ = nullptr;
  QLabel* numCopies_ = nullptr;
  QLabel* penFile_ = nullptr;
};

TPrintInfoViewMaker PrintInfoFormMaker();

}  // namespace kv
