/*
 * Holds the state and the rules of the printer setup dialog without any widgets: handlers change
 * public fields, which a view then shows, and write most choices straight into the shared print
 * settings. FormShow loads the settings and builds the lists, the handlers keep paper, route,
 * factor and texts in step, and BtnOKClick checks the paper and saves through Apply. Three routes
 * share the fields: presentation, test plot (fitted or by factor) and plot to file; the route in
 * Scale decides how the factor is computed. Sizes are stored in millimetres, while printer papers
 * come in tenths of a millimetre and drawing sizes in 1/32 inch. One instance lives in the context
 * and is reused at each showing.
 */
#include "output/print/print_setup_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_state.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_builders.h"
#include "output/print/print_settings.h"
#include "platform/text/codepages.h"
#include "platform/devices/print_library.h"

namespace kv {
namespace {

constexpr std::int16_t kUserPaperSizeMissing = Msg(6791);
constexpr std::int16_t kEffectiveSizeText = Msg(6792);
constexpr std::int16_t kInchUnitText = Msg(6793);
constexpr std::int16_t kMillimetreText = Msg(93);
constexpr std::int16_t kSizeSeparator = Msg(1568);
constexpr int kSetupBoxCaption = 1000;  // string table: the caption of the program's boxes
constexpr double kSetupMmPerInch = 25.4;
// Drawing sizes count 32 units to the inch: 254 mm is 10 inches, so 320 units.
constexpr double kSetupUnitsPerInch = 32.0;
constexpr double kSetupTwoPi = 6.283185307179586;
constexpr double kSetupPi = 3.141592653589793;
// Longest side accepted for a free size, used for the file paper and for printers that take no
// user paper.
constexpr std::int16_t kFileUserMaxMm = 1189;

// The file papers' key labels (GetKeyLabelText numbers) whose first words name them.
constexpr int kInchLabelFirst = 258;   // 3505..3509
constexpr int kDinALabelFirst = 651;   // 3898..3903
constexpr int kDinBcLabelFirst = 724;  // 3971..3982
constexpr int kFileUserLabel = 243;    // 3490

std::string SetupLabelFirstWord(int label) {
  // 3247 turns a label number into its message number: label 258 is message 3505. A text without a
  // blank is taken whole, since find then gives npos.
  const std::string text = MessageText(static_cast<std::int16_t>(3247 + label));
  return text.substr(0, text.find(' '));
}

// Fixed with two decimals and "." whatever the locale.
std::string SetupFixed(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

// Compares byte by byte without regard to case. The casts to unsigned char are needed because
// toupper is undefined for negative values, which letters beyond ASCII can give.
bool SetupSamePrinter(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

void ShowSetupMessage(std::int16_t number) {
  MessageBoxPort().ShowMessageBox(platform::OemToAnsi(MessageText(number)), LoadResourceText(kSetupBoxCaption), kMbOk);
}

// Kept in the context's state. The form is made at first use and stays, so its fields live on from
// one showing to the next.
struct TPrintSetupHolder {
  std::unique_ptr<TFPrintSetup> form;
  TPrintSetupViewMaker maker;
  bool open = false;
};

TPrintSetupHolder& SetupHolder() { return Ctx().State<TPrintSetupHolder>(); }

// The source and target paper sizes of the test routes (0.1 mm); false without both printers'
// papers.
bool SetupTestPaperSizes(double& sw, double& sl, double& tw, double& tl) {
  const PrintSetupType& s = PrintSetup();
  platform::TPrinterFacts source, target;
  if (!FindPrinterFacts(s.PrnName, source) || !FindPrinterFacts(s.PrnNameTo, target)) return false;
  if (source.papers.empty() || target.papers.empty()) return false;
  // An index outside the printer's papers means the user paper, whose millimetres are scaled to
  // the papers' tenths: a PaperW of 210 becomes 2100. Source and target share that one user size.
  auto paperOf = [&](const platform::TPrinterFacts& facts, std::int32_t index, double& w, double& l) {
    if (index >= 0 && index < static_cast<std::int32_t>(facts.papers.size())) {
      w = facts.papers[static_cast<std::size_t>(index)].width;
      l = facts.papers[static_cast<std::size_t>(index)].length;
    } else {
      w = s.PaperW * 10.0;
      l = s.PaperL * 10.0;
    }
  };
  paperOf(source, s.SzIndex, sw, sl);
  paperOf(target, s.SzIndexTo, tw, tl);
  return true;
}

}  // namespace

// Puts a new size into a paper name and keeps the words around it. "Custom 100 x 200 mm" with 120
// and 250 gives "Custom 120 x 250 mm": the blank before 100 ends the kept front, the blank after
// 200 starts the kept tail. A name without " x " comes back unchanged.
std::string ResizedPaperName(std::string_view text, int x, int y) {
  const std::size_t at = text.find(" x ");
  if (at == std::string_view::npos) return std::string(text);
  // With at being 0, at - 1 would wrap round and search the whole text, so that case is taken out
  // first.
  const std::size_t blank = at == 0 ? std::string_view::npos : text.rfind(' ', at - 1);
  const std::size_t from = blank == std::string_view::npos ? 0 : blank;
  std::size_t to = text.find(' ', at + 3);
  if (to == std::string_view::npos) to = text.size();
  return std::string(text.substr(0, from)) + " " + std::to_string(x) + " x " + std::to_string(y) +
         std::string(text.substr(to));
}

// Takes off whole turns, so 7.0 becomes about 0.717. Negative angles are returned as they are.
double NormaliseSetupAngle(double angle) {
  // Bounded: a huge stored angle does not hold the dialog.
  for (int guard = 0; angle >= kSetupTwoPi && guard < 1000; ++guard) angle -= kSetupTwoPi;
  return angle;
}

bool IsDeviceRotated() { return PrintSetup().DvRot != 0; }

// ---- Form creation and showing ----

TFPrintSetup::TFPrintSetup() {
  TPrintState& state = PrintState();
  PrintSetupType& s = state.PrintSetup;
  GroupPrinterCaption = platform::Utf8ToOem("Tiskárna");
  HasResizedPapers = 0;
  UserPaperActive = 0;
  ResetUserDefs();
  std::vector<platform::TPrinterFacts> printers = platform::PrintLibrary().Printers();
  for (std::size_t i = 0; i < printers.size(); ++i)
    if (SetupSamePrinter(printers[i].name, s.PrnName)) state.PrinterComboIndex = static_cast<std::int32_t>(i);
  // Without stored settings the dialog starts from the presentation route, the first paper, no
  // user size and a factor of 1.
  if (s.SettingsState != kSettingsPresent) {
    s.PaperW = s.PaperL = 0;
    s.SzIndex = s.SzIndexTo = 0;
    state.PlotFactor = 1.0f;
    PresentationChecked = true;
    FitToChecked = FactorChecked = false;
    PrintersEnabled = true;
  }
  // The order of these items is binding: index + 1 is handed on as the paper number by
  // ComboToFileClick and ShowSizeEdits. Five inch papers, six and then twelve DIN papers fill
  // indexes 0 to 22, and the free size follows at 23.
  for (int i = 0; i < 5; ++i) ToFileItems.push_back("INCH " + SetupLabelFirstWord(kInchLabelFirst + i));
  for (int i = 0; i < 6; ++i) ToFileItems.push_back("DIN-" + SetupLabelFirstWord(kDinALabelFirst + i));
  for (int i = 0; i < 12; ++i) ToFileItems.push_back("DIN-" + SetupLabelFirstWord(kDinBcLabelFirst + i));
  ToFileItems.push_back(SetupLabelFirstWord(kFileUserLabel));
  DriverItems = {platform::Utf8ToOem("HP-GL/2 (nekomprimovaný)"), platform::Utf8ToOem("HP-GL/2 (komprimovaný)"),
                 "HP Small Size", "HP Large Size", platform::Utf8ToOem("Tiskový soubor Windows")};
  DriverIndex = 0;
}

// Brings the fields up to date with the stored settings before a view shows them. The order
// matters: settings are loaded first, the lists are built from the stored printer name, and only
// then can stored indexes be checked against the lists.
void TFPrintSetup::FormShow() {
  TPrintState& state = PrintState();
  PrintSetupType& s = state.PrintSetup;
  LoadPrintSettings(true);
  QueryPaperExtents();
  get_printers(s.PrnName);
  get_papers(s.PrnName, true);
  // A stored index that no longer fits the list falls back to the first item, or to -1 when the
  // list is empty.
  const auto pick = [](const std::vector<std::string>& items, std::int32_t index) {
    return index >= 0 && index < static_cast<std::int32_t>(items.size()) ? static_cast<int>(index) : (items.empty() ? -1 : 0);
  };
  SizeIndex = pick(SizeItems, s.SzIndex);
  SizeToIndex = pick(SizeToItems, s.SzIndexTo);
  ToFileIndex = pick(ToFileItems, s.FSzIndex);
  DriverIndex = pick(DriverItems, s.DrvIndex);
  setCustomOptions();
  // When the stored printer is missing, the name of the one picked by get_printers takes its
  // place.
  const bool installed = FindPrinterEx(s.PrnName);
  if (!installed && PrinterIndex >= 0) s.PrnName = PrinterItems[static_cast<std::size_t>(PrinterIndex)];
  DeviceRotatedChecked = s.DvRot != 0;
  EnglishChecked = s.UnitsEng != 0;
  ShowEffectiveSize();
  state.PlotFactor = ComputePlotFactor();
  // Asked again because the printer name may have just changed, and the limits depend on it.
  QueryPaperExtents();
  std::int32_t route = s.Scale;
  // A test plot needs its printer. If that is missing, the dialog opens on the presentation route.
  if ((route == kRouteFitToPaper || route == kRouteFactor) && !installed) route = kRoutePresentation;
  // The stored factor replaces the one ComputePlotFactor writes for the fit route.
  FactorValue = s.Factor;
  // ShowRoute sets the controls and Scale but not the three route buttons, so those are set from
  // the same local route afterwards.
  ShowRoute(route);
  PresentationChecked = route == kRoutePresentation;
  TestChecked = route == kRouteFitToPaper || route == kRouteFactor;
  ToFileChecked = route == kRouteToFile;
  if (route == kRouteToFile) SizeEditsEnabled = ToFileIndex == kToFileUserPaper;
  ShowSizeEdits();
  const TDrawingSettings& d = DrawingSettings();
  LayoutRotatedChecked = d.LayoutRotated();
  if (LayoutRotatedChecked) {
    // Goes through the handler so that the stored angle is formatted just as after a click.
    LayoutRotatedClick();
  } else {
    AngleText = "0";
    AngleEnabled = false;
  }
  Copies = std::max<std::int32_t>(1, d.PlotCopies());
  // A remembered list position, if it is still in range, takes precedence over the one found by
  // name.
  if (state.PrinterComboIndex >= 0 && state.PrinterComboIndex < static_cast<std::int32_t>(PrinterItems.size()))
    PrinterIndex = state.PrinterComboIndex;
  lastRotation_ = s.DvRot;
  SyncPaperView();
}

// Selects the named printer, else the first one. PrinterIndex stays -1 only when there are no
// printers.
void TFPrintSetup::get_printers(std::string_view name) {
  PrinterItems.clear();
  PrinterIndex = -1;
  const std::vector<platform::TPrinterFacts> printers = platform::PrintLibrary().Printers();
  for (std::size_t i = 0; i < printers.size(); ++i) {
    PrinterItems.push_back(printers[i].name);
    if (SetupSamePrinter(printers[i].name, name)) PrinterIndex = static_cast<int>(i);
  }
  if (PrinterIndex < 0 && !PrinterItems.empty()) PrinterIndex = 0;
}

// Fills both paper lists and returns the number of the printer's own papers. The free-size entry
// is added after them and not counted, so its index equals DriverPaperCount: with three papers it
// stands at index 3. UserPaperSelected and SizeEditsHoldUserPaper rely on this. An unknown printer
// leaves the lists empty and the count 0.
int TFPrintSetup::get_papers(std::string_view printer, bool addUserEntry) {
  SizeItems.clear();
  platform::TPrinterFacts facts;
  int count = 0;
  if (FindPrinterFacts(printer, facts)) {
    for (const platform::TPrinterPaper& paper : facts.papers) {
      std::string name = paper.name;
      if (HasResizedPapers != 0) {
        // Papers resized through ButtonSetupClick keep their new names when the list is rebuilt.
        // The match is by the name the entry was stored under.
        for (int i = 1; i <= UserPaperCount; ++i)
          if (UserPapers[static_cast<std::size_t>(i)].DriverName == paper.name)
            name = UserPapers[static_cast<std::size_t>(i)].DisplayName;
      }
      SizeItems.push_back(name);
    }
    count = static_cast<int>(facts.papers.size());
    if (addUserEntry && SupportsUserPaper(printer)) SizeItems.push_back(platform::Utf8ToOem("Volná definice"));
  }
  SizeToItems = SizeItems;
  PrintState().DriverPaperCount = count;
  return count;
}

// Translates the printer's default paper code into a list index. Codes are not positions: in a
// list of A4 with code 9 and A3 with code 8, code 8 is index 1. An unknown printer or code gives
// 0.
int TFPrintSetup::GetDefaultPaperIndex(std::string_view printer) const {
  platform::TPrinterFacts facts;
  if (!FindPrinterFacts(printer, facts)) return 0;
  for (std::size_t i = 0; i < facts.papers.size(); ++i)
    if (facts.papers[i].code == facts.defaultPaper) return static_cast<int>(i);
  return 0;
}

int TFPrintSetup::SetNewPaperIndex(std::string_view printer, int paperCode) const {
  platform::TPrinterFacts facts;
  if (!FindPrinterFacts(printer, facts)) return 0;
  for (std::size_t i = 0; i < facts.papers.size(); ++i)
    if (facts.papers[i].code == paperCode) return static_cast<int>(i);
  return 0;
}

// Entries are numbered from 1, so an index of 0 means that no entry is current.
void TFPrintSetup::ResetUserDefs() {
  UserPapers = {};
  UserPaperCount = 0;
  UserPaperIndex = 0;
}

bool TFPrintSetup::UserPaperSelected() const {
  const int count = PrintState().DriverPaperCount;
  // The second test matters for printers without a free-size entry: there the count lies just past
  // the end of the list.
  return SizeIndex == count && SizeIndex < static_cast<int>(SizeItems.size());
}

void TFPrintSetup::setCustomOptions() {
  SizeEditsEnabled = UserPaperSelected();
  UnitsEnabled = true;
}

// Sets the limits that EditWidthChange and EditLengthChange check typed sizes against. It has to
// run again whenever the printer changes.
void TFPrintSetup::QueryPaperExtents() {
  TPrintState& state = PrintState();
  const PrintSetupType& s = state.PrintSetup;
  // Millimetres, low word width, high word length.
  auto pack = [](int width, int length) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(length & 0xFFFF) << 16) | static_cast<std::uint32_t>(width & 0xFFFF));
  };
  platform::TPrinterFacts facts;
  // The file route is asked first, since its free size does not depend on the printer.
  if (s.Scale == kRouteToFile && s.FSzIndex == kFileUserPaper) {
    state.MinPaperExtent = pack(0, 0);
    state.MaxPaperExtent = pack(kFileUserMaxMm, kFileUserMaxMm);
  } else if (SupportsUserPaper(s.PrnName) && FindPrinterFacts(s.PrnName, facts)) {
    // The printer gives tenths of a millimetre, the limits are whole millimetres; a remainder is
    // dropped.
    state.MinPaperExtent = pack(facts.minUserWidth / 10, facts.minUserLength / 10);
    state.MaxPaperExtent = pack(facts.maxUserWidth / 10, facts.maxUserLength / 10);
  } else {
    state.MinPaperExtent = pack(0, 0);
    state.MaxPaperExtent = pack(kFileUserMaxMm, kFileUserMaxMm);
  }
}

// ---- Sizes and factor ----

float TFPrintSetup::ComputePlotFactor() {
  const PrintSetupType& s = PrintSetup();
  switch (s.Scale) {
    case kRouteFitToPaper: {
      double sw = 0, sl = 0, tw = 0, tl = 0;
      if (!SetupTestPaperSizes(sw, sl, tw, tl)) return 1.0f;
      // A source paper of no size gives no ratio: the factor is then 1.
      const double ex = sw > 0 ? tw / sw : 1.0;
      const double ey = sl > 0 ? tl / sl : 1.0;
      // The smaller ratio makes both sides fit. From A4 to A3 the ratios are 4200 / 2970 = 1.4141
      // for the length and 2970 / 2100 = 1.4143 for the width, so the factor is 1.4141 and
      // FactorValue 141.
      const double f = std::min(ex, ey);
      FactorValue = static_cast<std::int32_t>(std::trunc(f * 100));
      return static_cast<float>(f);
    }
    case kRouteFactor: return static_cast<float>(FactorValue) / 100.0f;
    default: return 1.0f;
  }
}

// Recomputes the paper state as well as the text, so handlers call it after a change of paper,
// size or rotation. SyncPaperView comes first so that the shared view holds the current rotation
// and user paper.
void TFPrintSetup::ShowEffectiveSize() {
  TPrintState& state = PrintState();
  const PrintSetupType& s = state.PrintSetup;
  SyncPaperView();
  float first = 0, second = 0;
  const bool userFilePaper = ToFileChecked && ToFileIndex == kToFileUserPaper;
  if (userFilePaper || (!ToFileChecked && UserPaperSelected())) {
    // Note the crossing: PaperW goes into PaperLength and PaperL into PaperWidth.
    state.PaperLength = static_cast<float>(s.PaperW / kSetupMmPerInch * kSetupUnitsPerInch);
    state.PaperWidth = static_cast<float>(s.PaperL / kSetupMmPerInch * kSetupUnitsPerInch);
    GetPaperDimensions(-1, first, second, 0, 0, 0);
  } else {
    // A listed paper takes its size from its code, so the sizes left by a user paper are cleared
    // first.
    state.PaperLength = state.PaperWidth = 0;
    ApplyPaperCode(state.DriverPaperCount);
    UpdatePrinterDpi();
    GetPrintableArea(first, second);
  }
  std::string text = MessageText(kEffectiveSizeText);
  // The second value is written first. The sizes are in millimetres here, whichever unit the edits
  // use.
  text += SetupFixed(second / kSetupUnitsPerInch * kSetupMmPerInch);
  text += MessageText(kMillimetreText);
  text += MessageText(kSizeSeparator);
  text += SetupFixed(first / kSetupUnitsPerInch * kSetupMmPerInch);
  text += MessageText(kMillimetreText);
  EffectiveSizeText = text;
}

// Collects the choices from the fields into the settings that are saved. A test plot with neither
// fit nor factor checked is stored as a presentation.
void TFPrintSetup::ReadDialogIntoSettings() {
  PrintSetupType& s = PrintSetup();
  s.DvRot = DeviceRotatedChecked ? 1 : 0;
  s.LayoutRot = LayoutRotatedChecked ? 1 : 0;
  s.UnitsEng = EnglishChecked ? 1 : 0;
  if (PresentationChecked) {
    s.Scale = kRoutePresentation;
  } else if (TestChecked && FitToChecked) {
    s.Scale = kRouteFitToPaper;
  } else if (TestChecked && FactorChecked) {
    s.Scale = kRouteFactor;
  } else if (ToFileChecked) {
    s.Scale = kRouteToFile;
  } else {
    s.Scale = kRoutePresentation;
  }
  s.Factor = FactorValue;
  // The upper limit of 1000 also keeps the count within the 16-bit field.
  PrintState().PrintCopies = static_cast<std::int16_t>(std::clamp<std::int32_t>(Copies, 1, 1000));
}

void TFPrintSetup::Apply() {
  TPrintState& state = PrintState();
  // Comes before ReadDialogIntoSettings because the fit route may change FactorValue here, and
  // that value is then stored as Factor. Saving has to wait until both are done.
  state.PlotFactor = ComputePlotFactor();
  ApplyPaperCode(state.DriverPaperCount);
  ReadDialogIntoSettings();
  SavePrintSettings();
  ShowEffectiveSize();
}

// Copies the dialog's rotation and resized paper into the shared print state. With no current
// entry the width and length there stay as they were.
void TFPrintSetup::SyncPaperView() {
  TPrintState& state = PrintState();
  state.setupView.deviceRotatedChecked = DeviceRotatedChecked;
  state.setupView.userPaperActive = UserPaperActive != 0;
  if (UserPaperIndex >= 1 && UserPaperIndex <= kUserPaperEntries) {
    const TUserPaper& entry = UserPapers[static_cast<std::size_t>(UserPaperIndex)];
    state.setupView.userPaperWidth = entry.Width;
    state.setupView.userPaperLength = entry.Length;
  }
}

// Tells whether the two edits stand for the user paper or merely show a listed one. BtnOKClick
// relies on it so as not to store a listed paper's size as the user size. No selection at all
// counts as the user paper.
bool TFPrintSetup::SizeEditsHoldUserPaper() const {
  if (ToFileChecked) return ToFileIndex == kToFileUserPaper;
  return SizeIndex < 0 || SizeIndex >= PrintState().DriverPaperCount;
}

// A paper of the printer or of the table shows its own size, so that the form never shows a size
// other than the paper chosen; the user paper's values stay for when it is chosen again.
void TFPrintSetup::ShowSizeEdits() {
  const PrintSetupType& s = PrintSetup();
  double width = s.PaperW, length = s.PaperL;
  if (!SizeEditsHoldUserPaper()) {
    if (ToFileChecked) {
      // The table's papers in drawing units, the long side first as the table has it.
      float w = 0, l = 0;
      GetPaperDimensions(ToFileIndex + 1, w, l, 0, 0, 0);
      width = w / kSetupUnitsPerInch * kSetupMmPerInch;
      length = l / kSetupUnitsPerInch * kSetupMmPerInch;
    } else {
      platform::TPrinterFacts facts;
      // SizeIndex cannot be negative here, as SizeEditsHoldUserPaper has already answered for that
      // case.
      if (FindPrinterFacts(s.PrnName, facts) && SizeIndex < static_cast<int>(facts.papers.size())) {
        width = facts.papers[static_cast<std::size_t>(SizeIndex)].width / 10.0;
        length = facts.papers[static_cast<std::size_t>(SizeIndex)].length / 10.0;
      }
    }
  }
  // Only the text is converted: 297 mm shows as 11.69 in inches, while the stored size stays in
  // millimetres.
  const double k = EnglishChecked ? 1.0 / kSetupMmPerInch : 1.0;
  WidthText = SetupFixed(width * k);
  LengthText = SetupFixed(length * k);
}

// ---- Handlers ----

void TFPrintSetup::ComboPrintersClick(int index) {
  TPrintState& state = PrintState();
  PrintSetupType& s = state.PrintSetup;
  if (index < 0 || index >= static_cast<int>(PrinterItems.size())) return;
  PrinterIndex = index;
  state.PrinterComboIndex = index;
  const std::string name = PrinterItems[static_cast<std::size_t>(index)];
  const bool presentation = s.Scale == kRoutePresentation;
  const bool test = s.Scale == kRouteFitToPaper || s.Scale == kRouteFactor;
  // Must be worked out before the names are overwritten below. The test routes compare with the
  // target printer, the presentation with the source; on the file route no printer counts as new.
  const bool isNew = (presentation && !SetupSamePrinter(name, s.PrnName)) || (test && !SetupSamePrinter(name, s.PrnNameTo));
  if (isNew) {
    // The resized papers belong to the former printer, and their list indexes mean nothing for
    // another one.
    ResetUserDefs();
    HasResizedPapers = 0;
    UserPaperActive = 0;
  }
  s.PrnName = s.PrnNameTo = name;
  QueryPaperExtents();
  get_papers(name, true);
  if (presentation || !test) {
    if (isNew) {
      // A new printer starts with its default paper. The same printer chosen again keeps the
      // stored one, cut to the list's end, or -1 for an empty list.
      SizeIndex = GetDefaultPaperIndex(name);
      platform::PrintLibrary().SetPrintDevice(name);
      s.SzIndex = SizeIndex;
    } else {
      SizeIndex = std::min<int>(s.SzIndex, static_cast<int>(SizeItems.size()) - 1);
    }
  } else {
    if (isNew) {
      SizeToIndex = GetDefaultPaperIndex(name);
      platform::PrintLibrary().SetPrintDevice(name);
      s.SzIndexTo = SizeToIndex;
    } else {
      SizeToIndex = std::min<int>(s.SzIndexTo, static_cast<int>(SizeToItems.size()) - 1);
    }
  }
  setCustomOptions();
  ShowEffectiveSize();
  ShowSizeEdits();
  state.PlotFactor = ComputePlotFactor();
}

void TFPrintSetup::ComboSizesClick(int index) {
  TPrintState& state = PrintState();
  PrintSetupType& s = state.PrintSetup;
  if (index < 0 || index >= static_cast<int>(SizeItems.size())) return;
  SizeIndex = index;
  // Compared before the index is stored, since the search for a resized paper is needed only after
  // a real change.
  const bool changed = s.SzIndex != index;
  s.SzIndex = index;
  if (changed && HasResizedPapers != 0) {
    UserPaperActive = 0;
    for (int i = 1; i <= UserPaperCount; ++i) {
      // If the chosen list position belongs to a resized paper, that entry becomes current and its
      // size reaches the paper calculation through SyncPaperView.
      if (UserPapers[static_cast<std::size_t>(i)].ComboIndex == index) {
        UserPaperIndex = static_cast<std::int16_t>(i);
        UserPaperActive = 1;
      }
    }
    SyncPaperView();
    ComputePaperSize();
  }
  setCustomOptions();
  // The free size needs typing, so the view is asked to put the cursor into the width.
  if (UserPaperSelected()) FocusWidth = true;
  state.PlotFactor = ComputePlotFactor();
  ShowEffectiveSize();
  ShowSizeEdits();
}

void TFPrintSetup::FitToSizesClick(int index) {
  PrintSetupType& s = PrintSetup();
  if (index < 0 || index >= static_cast<int>(SizeToItems.size())) return;
  SizeToIndex = index;
  s.SzIndexTo = index;
  // Choosing a target paper implies the fit route. It is stored before the factor is computed,
  // because ComputePlotFactor branches on it.
  s.Scale = kRouteFitToPaper;
  PrintState().PlotFactor = ComputePlotFactor();
}

// Chooses the paper for plotting to file. Listed papers go by number, index + 1; the free size
// goes as paper 0 with its sides given in inches.
void TFPrintSetup::ComboToFileClick(int index) {
  TPrintState& state = PrintState();
  PrintSetupType& s = state.PrintSetup;
  if (index < 0 || index >= static_cast<int>(ToFileItems.size())) return;
  ToFileIndex = index;
  s.FSzIndex = index;
  std::int16_t paper = 0;
  float customLength = 0, customWidth = 0;
  if (index == kToFileUserPaper) {
    SizeEditsEnabled = true;
    customWidth = static_cast<float>(s.PaperW / kSetupMmPerInch);
    customLength = static_cast<float>(s.PaperL / kSetupMmPerInch);
  } else {
    SizeEditsEnabled = false;
    paper = static_cast<std::int16_t>(index + 1);
  }
  ChoosePrinterPaper(false);
  DrawingSettings().SetPlotPaperIndex(paper);
  // The system variable and the drawing's setting hold the same paper number and are changed
  // together.
  Sys().plotPaperIndex = paper;
  float width = 0, length = 0;
  GetPaperDimensions(paper, width, length, 0, customLength, customWidth);
  state.PaperLength = length + 1;
  state.PaperWidth = width + 1;
  // A side of 352 units is 11.00 inches or 279.40 mm, by the unit chosen in the dialog.
  const double k = EnglishChecked ? 1.0 : kSetupMmPerInch;
  const std::int16_t unit = EnglishChecked ? kInchUnitText : kMillimetreText;
  std::string text = MessageText(kEffectiveSizeText);
  text += SetupFixed(length / kSetupUnitsPerInch * k) + MessageText(unit);
  text += MessageText(kSizeSeparator);
  text += SetupFixed(width / kSetupUnitsPerInch * k) + MessageText(unit);
  EffectiveSizeText = text;
  ShowSizeEdits();
}

void TFPrintSetup::ComboDriversClick(int index) {
  if (index < 0 || index >= static_cast<int>(DriverItems.size())) return;
  DriverIndex = index;
  PrintSetup().DrvIndex = index;
}

namespace {

// The typed size in millimetres; false for a text that is no number.
bool SetupTypedMillimetres(std::string_view text, bool english, float& mm) {
  constexpr float kNoNumber = -1e30f;
  // The fallback value lies far outside any paper size, so getting it back means that the text was
  // no number. In that case mm is left untouched.
  const float v = TextToFloat(text, kNoNumber);
  if (v == kNoNumber) return false;
  mm = english ? static_cast<float>(v * kSetupMmPerInch) : v;
  return true;
}

}  // namespace

// Called as the text changes, so half-typed numbers are normal. The text is kept as typed, but
// PaperW takes only values within the limits: with a minimum of 100, "2" and "29" are passed over
// and "297" is stored.
void TFPrintSetup::EditWidthChange(std::string_view text) {
  TPrintState& state = PrintState();
  WidthText = std::string(text);
  float mm = 0;
  if (!SetupTypedMillimetres(text, EnglishChecked, mm)) return;
  const int lo = state.MinPaperExtent & 0xFFFF, hi = state.MaxPaperExtent & 0xFFFF;
  if (lo >= 0 && hi >= 0 && mm >= lo && mm <= hi) state.PrintSetup.PaperW = mm;
  ShowEffectiveSize();
}

void TFPrintSetup::EditLengthChange(std::string_view text) {
  TPrintState& state = PrintState();
  LengthText = std::string(text);
  float mm = 0;
  if (!SetupTypedMillimetres(text, EnglishChecked, mm)) return;
  // The length limits sit in the high words, the width limits in the low ones.
  const int lo = (state.MinPaperExtent >> 16) & 0xFFFF, hi = (state.MaxPaperExtent >> 16) & 0xFFFF;
  if (lo >= 0 && hi >= 0 && mm >= lo && mm <= hi) state.PrintSetup.PaperL = mm;
  ShowEffectiveSize();
}

void TFPrintSetup::EditWidthExit(std::string_view text) {
  PrintSetupType& s = PrintSetup();
  WidthText = std::string(text);
  float mm = 0;
  if (SetupTypedMillimetres(text, EnglishChecked, mm)) s.PaperW = mm;
  // Marks the size as set by the user, which makes BtnOKClick pass its dimensions on to the print
  // library.
  s.UserSize = 1;
  ShowEffectiveSize();
}

void TFPrintSetup::EditLengthExit(std::string_view text) {
  PrintSetupType& s = PrintSetup();
  LengthText = std::string(text);
  float mm = 0;
  if (SetupTypedMillimetres(text, EnglishChecked, mm)) s.PaperL = mm;
  s.UserSize = 1;
  ShowEffectiveSize();
}

// Takes over what was chosen in the printer's own setup: copies, paper and rotation. A paper with
// its own size gets an entry in UserPapers, so that its changed size can be shown in the list and
// found again.
void TFPrintSetup::ButtonSetupClick() {
  TPrintState& state = PrintState();
  PrintSetupType& s = state.PrintSetup;
  platform::TPrintLibrary& library = platform::PrintLibrary();
  // Rotation and paper code are copied before GetDefaultPrinter, because the comparisons below
  // need the values from before the call.
  const std::uint8_t oldRotation = s.DvRot;
  const std::int32_t oldCode = s.PaperCode;
  if (library.GetDevMode(0) == 0) return;
  if (!GetDefaultPrinter()) return;
  Copies = std::max(1, library.GetNumCopies());
  state.PrintCopies = static_cast<std::int16_t>(std::min(Copies, 1000));
  if (s.PaperCode != oldCode) {
    library.SetPaperSize(s.PaperCode);
    const int index = SetNewPaperIndex(s.PrnName, s.PaperCode);
    bool differed = false;
    if (s.PaperCode > platform::kUserPaperCode) {
      DriverPaperX = static_cast<std::int16_t>(library.GetPaperSizeX());
      DriverPaperY = static_cast<std::int16_t>(library.GetPaperSizeY());
      // For a paper without an entry the earlier size counts as 0 by 0, so its first size is taken
      // as a change.
      std::int16_t previousX = 0, previousY = 0;
      int found = 0;
      for (int i = 1; i <= UserPaperCount; ++i)
        if (UserPapers[static_cast<std::size_t>(i)].ComboIndex == index) found = i;
      if (found != 0) {
        UserPaperIndex = static_cast<std::int16_t>(found);
        previousX = UserPapers[static_cast<std::size_t>(found)].Width;
        previousY = UserPapers[static_cast<std::size_t>(found)].Length;
      } else {
        // Fifteen entries at most: a sixteenth takes the last one's place.
        UserPaperIndex = static_cast<std::int16_t>(std::min(UserPaperCount + 1, kUserPaperEntries));
        UserPaperCount = std::max(UserPaperCount, UserPaperIndex);
        UserPapers[static_cast<std::size_t>(UserPaperIndex)] = TUserPaper{};
        UserPapers[static_cast<std::size_t>(UserPaperIndex)].ComboIndex = static_cast<std::int16_t>(index);
      }
      TUserPaper& entry = UserPapers[static_cast<std::size_t>(UserPaperIndex)];
      entry.Width = DriverPaperX;
      entry.Length = DriverPaperY;
      differed = previousX != DriverPaperX || previousY != DriverPaperY;
      HasResizedPapers = differed ? 1 : 0;
    }
    SizeIndex = std::min<int>(index, static_cast<int>(SizeItems.size()) - 1);
    s.SzIndex = SizeIndex;
    // The entry must be filled and current by now, since SyncPaperView passes its size on before
    // the paper is computed.
    SyncPaperView();
    ComputePaperSize();
    setCustomOptions();
    if (UserPaperSelected()) FocusWidth = true;
    state.PlotFactor = ComputePlotFactor();
    if (differed && SizeIndex >= 0) {
      TUserPaper& entry = UserPapers[static_cast<std::size_t>(UserPaperIndex)];
      const std::string current = SizeItems[static_cast<std::size_t>(SizeIndex)];
      // The name in the list is kept as the key by which get_papers finds this entry when it
      // rebuilds the list.
      entry.DriverName = current;
      if (current.find(" x ") != std::string::npos) {
        // The driver's tenths become whole millimetres: 1200 by 2500 puts "120 x 250" into the
        // name. Names without " x " stay as they are.
        entry.DisplayName = ResizedPaperName(current, DriverPaperX / 10, DriverPaperY / 10);
        SizeItems[static_cast<std::size_t>(SizeIndex)] = entry.DisplayName;
        UserPaperActive = 1;
      }
    }
    ShowEffectiveSize();
    ShowSizeEdits();
  }
  // The check follows only a rotation that changed during the call.
  if (oldRotation == 0 && s.DvRot != 0) DeviceRotatedChecked = true;
  if (oldRotation != 0 && s.DvRot == 0) DeviceRotatedChecked = false;
  SyncPaperView();
}

void TFPrintSetup::FitToClick() {
  PrintersEnabled = true;
  SizesToEnabled = true;
  SizeEditsEnabled = false;
  FitToChecked = true;
  FactorChecked = false;
  // Stored before ComputePlotFactor, which would otherwise compute for the former route.
  PrintSetup().Scale = kRouteFitToPaper;
  PrintState().PlotFactor = ComputePlotFactor();
}

void TFPrintSetup::FactorClick(std::int32_t value) {
  // The factor is a percentage from 1 to 1000: 150 gives a PlotFactor of 1.5, and 2500 is cut to
  // 1000, which gives 10.
  FactorValue = std::clamp<std::int32_t>(value, 1, 1000);
  FactorChecked = true;
  FitToChecked = false;
  PrintState().PlotFactor = static_cast<float>(FactorValue) / 100.0f;
  PrintersEnabled = true;
  SizesToEnabled = true;
  SizeEditsEnabled = false;
  PrintSetup().Scale = kRouteFactor;
}

void TFPrintSetup::DeviceNormalClick() {
  DeviceRotatedChecked = false;
  PrintSetup().DvRot = 0;
  ShowEffectiveSize();
  // On the test routes the paper pictures are hidden, and turning the device must not bring them
  // back.
  if (!TestChecked) Pictures = TPaperPictures::portrait;
}

void TFPrintSetup::DeviceRotatedClick() {
  DeviceRotatedChecked = true;
  PrintSetup().DvRot = 1;
  ShowEffectiveSize();
  if (!TestChecked) Pictures = TPaperPictures::landscape;
}

void TFPrintSetup::englishclick() {
  // Rewrites the size texts in the new unit; the stored millimetres do not change. The choice
  // itself reaches the settings with Apply.
  EnglishChecked = true;
  ShowSizeEdits();
}

void TFPrintSetup::metricclick() {
  EnglishChecked = false;
  ShowSizeEdits();
}

void TFPrintSetup::LayoutNormalClick() {
  AngleText = "0";
  AngleEnabled = false;
  LayoutRotatedChecked = false;
  DrawingSettings().SetLayoutRotated(false);
}

// Shows the drawing's stored angle as whole degrees and opens the edit for it. FormShow uses it
// too, for a layout already turned.
void TFPrintSetup::LayoutRotatedClick() {
  TDrawingSettings& d = DrawingSettings();
  LayoutRotatedChecked = true;
  // The drawing's angle unit is shared state: it is switched for this one formatting and put back
  // at once.
  const std::int16_t unit = DrawingAngleUnit();
  SetDrawingAngleUnit(3);
  TShortString text;
  FormatAngle(text, true, false, NormaliseSetupAngle(d.LayoutRotation()));
  SetDrawingAngleUnit(unit);
  std::string shown(text.View());
  const std::size_t dot = shown.find('.');
  // The decimals are cut off, not rounded, so 29.9 would show as 29.
  if (dot != std::string::npos) shown.resize(dot);
  while (!shown.empty() && shown.front() == ' ') shown.erase(shown.begin());
  AngleText = shown.empty() ? "0" : shown;
  AngleEnabled = true;
  d.SetLayoutRotated(true);
}

void TFPrintSetup::ERotationAngleChange(std::string_view text) {
  AngleText = std::string(text);
  // Without a turned layout the text is kept but the drawing's angle is not touched, so the "0"
  // shown for a normal layout cannot overwrite it.
  if (!LayoutRotatedChecked) return;
  float degrees = 0;
  if (ParseSingle(text, degrees) != 0) return;
  // The angle is stored in radians with the sign reversed: 90 becomes about -1.5708.
  DrawingSettings().SetLayoutRotation(static_cast<float>(-(degrees / 180.0 * kSetupPi)));
}

void TFPrintSetup::SpinEditNumCopiesChange(std::int32_t copies) {
  // The limited count goes to the field, the print state and the library alike, so the three
  // agree.
  Copies = std::clamp<std::int32_t>(copies, 1, 1000);
  PrintState().PrintCopies = static_cast<std::int16_t>(Copies);
  platform::PrintLibrary().SetNumCopies(Copies);
}

// Sets which controls show for a route, then stores the route and derives the fit and factor flags
// from it. Callers that need the plot factor compute it afterwards, since it depends on the Scale
// stored here.
void TFPrintSetup::ShowRoute(int route) {
  PrintSetupType& s = PrintSetup();
  const TPaperPictures byDevice = DeviceRotatedChecked ? TPaperPictures::landscape : TPaperPictures::portrait;
  switch (route) {
    case kRouteFitToPaper:
    case kRouteFactor:
      GroupPrinterCaption = platform::Utf8ToOem("Tiskárna");
      SetupShown = true;
      PctShown = true;
      ToFileShown = false;
      SizesShown = false;
      SizeEditsShown = false;
      TestControlsShown = true;
      Pictures = TPaperPictures::hidden;
      ChoosePrinterPaper(true);
      break;
    case kRouteToFile:
      GroupPrinterCaption = platform::Utf8ToOem("používaný ovladač");
      SetupShown = false;
      PctShown = false;
      ToFileShown = true;
      SizesShown = false;
      TestControlsShown = false;
      Pictures = byDevice;
      break;
    default:
      GroupPrinterCaption = platform::Utf8ToOem("Tiskárna");
      SetupShown = true;
      ToFileShown = false;
      SizesShown = true;
      SizeEditsShown = true;
      TestControlsShown = false;
      Pictures = byDevice;
      ChoosePrinterPaper(true);
      break;
  }
  s.Scale = route;
  FitToChecked = s.Scale == kRouteFitToPaper;
  FactorChecked = s.Scale == kRouteFactor;
  SizesToEnabled = s.Scale == kRouteFitToPaper || s.Scale == kRouteFactor;
  PrintersEnabled = true;
}

void TFPrintSetup::RBPresentationplotClick() {
  PresentationChecked = true;
  TestChecked = ToFileChecked = false;
  ShowRoute(kRoutePresentation);
  setCustomOptions();
  ShowEffectiveSize();
  ShowSizeEdits();
}

void TFPrintSetup::RBTestPlotClick() {
  TestChecked = true;
  PresentationChecked = ToFileChecked = false;
  // A test plot begins with fitting to the paper; FitToSizesClick keeps that route and FactorClick
  // leaves it.
  ShowRoute(kRouteFitToPaper);
  PrintState().PlotFactor = ComputePlotFactor();
  ShowEffectiveSize();
}

void TFPrintSetup::RBToFileClick() {
  ToFileChecked = true;
  PresentationChecked = TestChecked = false;
  ShowRoute(kRouteToFile);
  // Runs the choice again for the paper already selected, so that paper number, effective size and
  // edits match the route. An index of -1 does nothing there.
  ComboToFileClick(ToFileIndex);
}

// Checks and saves the dialog; false means that it must stay open. The edits are read first, so
// the check sees the latest typed size.
bool TFPrintSetup::BtnOKClick() {
  TPrintState& state = PrintState();
  PrintSetupType& s = state.PrintSetup;
  float mm = 0;
  // Edits that show a chosen paper's size leave the user paper's values as they are.
  if (SizeEditsHoldUserPaper()) {
    if (SetupTypedMillimetres(WidthText, EnglishChecked, mm)) s.PaperW = mm;
    if (SetupTypedMillimetres(LengthText, EnglishChecked, mm)) s.PaperL = mm;
  }
  // An index at or past the printer's own papers is the free size: with two papers, SzIndex 2
  // gives 3 > 2. It needs both sides above zero.
  if (s.SzIndex + 1 > state.DriverPaperCount && (s.PaperW <= 0 || s.PaperL <= 0)) {
    ShowSetupMessage(kUserPaperSizeMissing);
    FocusWidth = true;
    return false;
  }
  Apply();
  DrawingSettings().SetPlotCopies(static_cast<std::int16_t>(std::clamp<std::int32_t>(Copies, 1, 1000)));
  if (s.UserSize != 0) {
    platform::TPrintLibrary& library = platform::PrintLibrary();
    library.SetPaperSize(platform::kUserPaperCode);
    // Here an inch counts 320 units: a side of 254 mm is passed as 3200.
    library.SetPaperDimension(static_cast<int>(std::trunc(s.PaperW / kSetupMmPerInch * 10 * 32)),
                              static_cast<int>(std::trunc(s.PaperL / kSetupMmPerInch * 10 * 32)));
  }
  return true;
}

// ---- The one instance ----

TFPrintSetup& PrintSetupForm() {
  TPrintSetupHolder& holder = SetupHolder();
  if (!holder.form) holder.form = std::make_unique<TFPrintSetup>();
  return *holder.form;
}

// Returns the maker it replaces, so that a caller can put it back later. An empty maker brings
// back the unattended way in ShowPrintSetup.
TPrintSetupViewMaker InstallPrintSetupForm(TPrintSetupViewMaker maker) {
  TPrintSetupViewMaker replaced = std::move(SetupHolder().maker);
  SetupHolder().maker = std::move(maker);
  return replaced;
}

// Returns true when the settings were accepted. The fields are refreshed before the view is made,
// and a maker that yields no view counts as a cancel.
bool ShowPrintSetup() {
  TFPrintSetup& form = PrintSetupForm();
  form.FormShow();
  const TPrintSetupViewMaker& maker = SetupHolder().maker;
  if (!maker) return form.BtnOKClick();  // unattended: the headless view answers OK
  std::unique_ptr<TPrintSetupView> view = maker();
  return view != nullptr && view->RunPrintSetup(form);
}

void RunPrinterSetup() {
  // Without a default printer the dialog is not opened at all.
  if (!GetDefaultPrinter()) return;
  TPrintSetupHolder& holder = SetupHolder();
  // The flag covers just the time the dialog runs, which is what PrintSetupOpen reports.
  holder.open = true;
  ShowPrintSetup();
  holder.open = false;
}

bool PrintSetupOpen() { return SetupHolder().open; }

}  // namespace kv
