#pragma once
// The printer and plotter setup "Parametry tiskárny / plotru" without widgets: what its controls
// show and what their clicks do to the print settings (print_settings.h) and the drawing. One
// instance is made on first use and stays for the run; the Qt form (print_setup_form_qt) draws it
// and forwards every click and edit to the handler of the same name, then shows the model again.
//
// The output routes (the record's Scale): presentation on the chosen printer and paper, a test
// print fitted to another paper or scaled by a factor, or to a file through a plotter driver on a
// paper of the plot paper table. OK stores everything in the drawing's print attributes; Storno
// stores nothing. Texts are OEM.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// A driver paper whose size the user changed in the printer's properties.
struct TUserPaper {
  std::string DriverName;   // the name as the driver lists it
  std::string DisplayName;  // the same with the new size written into it
  std::int16_t ComboIndex = 0;
  std::int16_t Width = 0;   // 0.1 mm
  std::int16_t Length = 0;
};

inline constexpr int kUserPaperEntries = 15;
inline constexpr int kToFileUserPaper = 23;  // ComboToFile's user-defined file paper


// Which paper pictures stand beside the size edits.
enum class TPaperPictures { hidden, portrait, landscape };

class TFPrintSetup;

// The form as the model drives it: shown modally, true when it closed with OK. The form calls
// BtnOKClick for OK and closes only when it answers true.
class TPrintSetupView {
 public:
  virtual ~TPrintSetupView() = default;
  virtual bool RunPrintSetup(TFPrintSetup& setup) = 0;
};
using TPrintSetupViewMaker = std::function<std::unique_ptr<TPrintSetupView>()>;

class TFPrintSetup {
 public:
  // FormCreate.
  TFPrintSetup();

  // ---- What the controls show ----
  std::string GroupPrinterCaption;
  std::vector<std::string> PrinterItems;
  int PrinterIndex = -1;
  std::vector<std::string> SizeItems;  // ComboSizes
  int SizeIndex = -1;
  std::vector<std::string> SizeToItems;  // ComboSizesTo
  int SizeToIndex = -1;
  std::vector<std::string> ToFileItems;
  int ToFileIndex = 0;
  std::vector<std::string> DriverItems;
  int DriverIndex = 0;
  std::string WidthText, LengthText;
  bool SizeEditsEnabled = false;
  bool UnitsEnabled = true;
  bool PresentationChecked = true, TestChecked = false, ToFileChecked = false;
  bool FitToChecked = false, FactorChecked = false;
  std::int32_t FactorValue = 100;
  bool DeviceRotatedChecked = false;
  bool EnglishChecked = false;
  bool LayoutRotatedChecked = false;
  std::string AngleText = "0";
  bool AngleEnabled = false;
  std::int32_t Copies = 1;
  std::string EffectiveSizeText;
  // Visibility and enabling by route.
  bool PortShown = false;  // no port is known of a queue: the port labels stay hidden
  bool SetupShown = true;
  bool PctShown = false;
  bool ToFileShown = false;  // ComboToFile and ComboDrivers
  bool SizesShown = true;    // ComboSizes
  bool SizeEditsShown = true;
  bool TestControlsShown = false;  // the fit and factor radios, the factor edit, ComboSizesTo
  bool SizesToEnabled = false;
  bool PrintersEnabled = true;
  TPaperPictures Pictures = TPaperPictures::portrait;
  // Set when a handler moves the focus to EditWidth; the form clears it.
  bool FocusWidth = false;

  // ---- State besides the controls ----
  std::array<TUserPaper, kUserPaperEntries + 1> UserPapers{};  // 1..15
  std::int16_t UserPaperCount = 0;
  std::int16_t UserPaperIndex = 0;
  std::uint8_t UserPaperActive = 0;
  std::uint8_t HasResizedPapers = 0;
  std::int16_t DriverPaperX = 0, DriverPaperY = 0;

  // ---- Form events and handlers ----
  void FormShow();
  void ComboPrintersClick(int index);
  void ButtonSetupClick();
  void ComboDriversClick(int index);
  void ComboSizesClick(int index);
  void FitToSizesClick(int index);
  void ComboToFileClick(int index);
  void EditWidthChange(std::string_view text);
  void EditLengthChange(std::string_view text);
  void EditWidthExit(std::string_view text);
  void EditLengthExit(std::string_view text);
  void FitToClick();
  void FactorClick(std::int32_t value);
  void DeviceNormalClick();
  void DeviceRotatedClick();
  void englishclick();
  void metricclick();
  void LayoutNormalClick();
  void LayoutRotatedClick();
  void ERotationAngleChange(std::string_view text);
  void SpinEditNumCopiesChange(std::int32_t copies);
  void RBPresentationplotClick();
  void RBTestPlotClick();
  void RBToFileClick();
  // OK: false, with message 6791 and the focus on EditWidth, for a user paper without a size;
  // otherwise everything is stored and true.
  bool BtnOKClick();

  // ---- Plain operations ----
  void ResetUserDefs();
  void setCustomOptions();
  void ShowEffectiveSize();
  void ReadDialogIntoSettings();
  void Apply();
  float ComputePlotFactor();
  void QueryPaperExtents();
  // The paper list of a printer into both paper combos; the number of driver papers.
  int get_papers(std::string_view printer, bool addUserEntry);
  void get_printers(std::string_view name);
  int GetDefaultPaperIndex(std::string_view printer) const;
  int SetNewPaperIndex(std::string_view printer, int paperCode) const;

 private:
  void ShowSizeEdits();
  // The size edits stand for the user-defined paper (PaperW, PaperL); otherwise they show the
  // chosen paper's size.
  bool SizeEditsHoldUserPaper() const;
  void ShowRoute(int route);
  void SyncPaperView();
  bool UserPaperSelected() const;
  std::uint8_t lastRotation_ = 0;
};

// The one instance, made on first use.
TFPrintSetup& PrintSetupForm();

// The setup shown modally through the installed maker (or, without one, the headless view, which
// answers OK); true when it closed with OK.
bool ShowPrintSetup();
// The maker ShowPrintSetup uses (the program installs the Qt form's); answers the one replaced.
TPrintSetupViewMaker InstallPrintSetupForm(TPrintSetupViewMaker maker);

// The main window's "Nastavení tisku...": the default printer first (its messages when there is
// none), then the setup, with PrintSetupOpen set meanwhile.
void RunPrinterSetup();
bool PrintSetupOpen();

// The number ahead of the first " x " and the one behind it replaced by x and y (whole
// millimetres); a text without " x " comes back as it is.
std::string ResizedPaperName(std::string_view text, int x, int y);
// True when the paper is rotated on the device, whatever the route (the plot command asks it).
bool IsDeviceRotated();
// The angle brought below 2π.
double NormaliseSetupAngle(double angle);

}  // namespace kv
