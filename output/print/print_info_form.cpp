/*
 * Fills the label texts of the print information form from the print settings and runs the form
 * through a replaceable view maker. The output route decides which device and paper are named. The
 * paper lists belong to the shared setup form, and building this form may fill them as a side
 * effect.
 */
#include "output/print/print_info_form.h"

#include <string>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "output/print/print_settings.h"
#include "output/print/print_setup_model.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"

namespace kv {
namespace {
namespace print_info_form {

// An index outside the list, such as -1 or any index into an empty list, gives an empty text.
std::string ItemOf(const std::vector<std::string>& items, int index) {
  return index >= 0 && index < static_cast<int>(items.size()) ? items[index] : std::string();
}

std::string PlotScaleName() {
  const int n = DrawingSettings().PlotScaleIndex();
  char label[kZoomLabelLength] = {};
  // Steps count from 1, so step 3 starts two label lengths into the table. For any other index the
  // label stays zeroed and the name is trimmed to nothing.
  if (TZoomTable::IsStep(n)) ZoomTable().Chars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
  // The label has no room for a terminator, hence the explicit length.
  std::string name(label, kZoomLabelLength);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

TPrintInfoViewMaker& InfoViewMaker() {
  static TPrintInfoViewMaker maker;
  return maker;
}

}  // namespace print_info_form
}  // namespace

TFDruckInfo::TFDruckInfo() {
  using namespace print_info_form;
  const PrintSetupType& s = PrintSetup();
  TFPrintSetup& setup = PrintSetupForm();
  if (s.Scale == kRoutePresentation) {
    LDeviceName = s.PrnName;
    // A setup never shown has no paper list yet: the printer's papers name the paper all the same.
    if (setup.SizeItems.empty()) setup.get_papers(s.PrnName, true);
    LPaperSize = ItemOf(setup.SizeItems, s.SzIndex);
  } else if (s.Scale == kRouteFitToPaper || s.Scale == kRouteFactor) {
    LDeviceName = s.PrnNameTo;
    if (setup.SizeItems.empty()) setup.get_papers(s.PrnNameTo.empty() ? s.PrnName : s.PrnNameTo, false);
    LPaperSize = ItemOf(setup.SizeToItems, s.SzIndexTo);
  } else {
    LDeviceName = ItemOf(setup.DriverItems, s.DrvIndex);
    LPaperSize = ItemOf(setup.ToFileItems, s.FSzIndex);
  }
  LPlotScale = "M = " + PlotScaleName();
  LNumCopies = std::to_string(DrawingSettings().PlotCopies());
  GetPenTableName(LPenFile);
  // A stored name may hold Windows separators; the form shows it as every other path is shown.
  LPenFile = platform::SystemForm(LPenFile);
}

TPrintInfoViewMaker InstallPrintInfoForm(TPrintInfoViewMaker maker) {
  // Moved out before the new maker goes in, so the caller can install the old one again later.
  TPrintInfoViewMaker replaced = std::move(print_info_form::InfoViewMaker());
  print_info_form::InfoViewMaker() = std::move(maker);
  return replaced;
}

int ShowPrintInfo() {
  TFDruckInfo form;
  const TPrintInfoViewMaker& maker = print_info_form::InfoViewMaker();
  if (!maker) {
    form.BtnOKClick();
    return form.ModalResult;
  }
  std::unique_ptr<TPrintInfoView> view = maker();
  // A maker that yields no view counts as Cancel, unlike a missing maker.
  return view != nullptr ? view->RunPrintInfo(form) : kPrintInfoCancel;
}

}  // namespace kv
