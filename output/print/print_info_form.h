#pragma once
// "Informace o tisku" without widgets: what the form shows before a plot (device, paper, scale,
// copies, pen table), computed from the print settings by the output route, and the answer it
// closed with. The Qt form (print_info_form_qt) draws the labels and returns the button's answer.
// Texts are OEM.
#include <functional>
#include <memory>
#include <string>

namespace kv {

// The buttons' answers (ModalResult).
inline constexpr int kPrintInfoOk = 1;
inline constexpr int kPrintInfoCancel = 2;
inline constexpr int kPrintInfoSetup = 10;

class TFDruckInfo {
 public:
  // FormCreate: the labels filled from the print settings.
  TFDruckInfo();

  std::string LDeviceName;
  std::string LPaperSize;
  std::string LPlotScale;
  std::string LNumCopies;
  std::string LPenFile;
  int ModalResult = 0;

  void BtnOKClick() { ModalResult = kPrintInfoOk; }
  void BtnCancelClick() { ModalResult = kPrintInfoCancel; }
  void BtnDoPrintersettingsClick() { ModalResult = kPrintInfoSetup; }
};

// The form as shown: answers the ModalResult it closed with.
class TPrintInfoView {
 public:
  virtual ~TPrintInfoView() = default;
  virtual int RunPrintInfo(TFDruckInfo& form) = 0;
};
using TPrintInfoViewMaker = std::function<std::unique_ptr<TPrintInfoView>()>;

// The form made for one showing, shown through the installed maker (or, without one, answered OK
// as an unattended run does), and freed; its ModalResult.
int ShowPrintInfo();
// The maker ShowPrintInfo uses; answers the one replaced.
TPrintInfoViewMaker InstallPrintInfoForm(TPrintInfoViewMaker maker);

}  // namespace kv
