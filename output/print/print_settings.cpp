/*
 * Keeps one print record in step with the drawing's named attributes, the print library and the
 * drawing's plot paper index, and works out paper sizes from it. Loading reads the attributes,
 * selects the device, derives the paper code, stores the plot paper for the route and refreshes
 * the resolution; saving writes the record back, updating an attribute or adding it. Printers are
 * looked up afresh in the library's list by name, ignoring case. Size queries enter through
 * GetPaperDimensions, which for the printer's own paper needs the resolution first, then
 * GetPrintableArea, which has ComputePaperSize fill the shared TPrintState.
 */
#include "output/print/print_settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <vector>

#include "database/drawing/drawing_state.h"
#include "database/records/attributes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/devices/print_library.h"

namespace kv {
namespace {

constexpr int kCaptionText = 1000;  // string table: the caption of the program's boxes
constexpr std::int16_t kNoDefaultPrinterTexts[] = {Msg(6801), Msg(6802), Msg(6803), Msg(6790)};
constexpr std::int16_t kDefaultPenFileText = Msg(6804);
constexpr int kPenFolderSlot = 22;
constexpr const char* kDeviceRefused = "FEHLER: Device NICHT gesetzt in DIDOVIV.DLL";
constexpr float kMmPerInch = 25.4f;
// Drawing units per inch: 297 mm is 297 / 25.4 * 32, about 374.17 units.
constexpr float kUnitsPerInch = 32.0f;

// Paper table, millimetres, long side first; indices 1..5 are inches.
constexpr float kPaperTable[24][2] = {
    {0, 0},        {11, 8.5f},    {17, 11},      {24, 18},      {36, 24},      {48, 36},
    {210, 148},    {297, 210},    {420, 297},    {594, 420},    {841, 594},    {1189, 841},
    {250, 176},    {353, 250},    {500, 353},    {707, 500},    {1000, 707},   {1414, 1000},
    {229, 162},    {324, 229},    {458, 324},    {648, 458},    {917, 648},    {1297, 917}};
// Replaces rows 1 to 5 of kPaperTable in GetPaperDimensions when Sys().plottersInConfig is set:
// index 1 then gives 10.5 by 8 inches, not 11 by 8.5.
constexpr float kOldStyleInches[6][2] = {{0, 0}, {10.5f, 8}, {16, 10}, {21, 16}, {33, 21}, {43, 33}};
// Repeats the first column of kPaperTable in the same order, so that an index found by length
// names the same row there. Change both tables together.
constexpr float kPaperLengths[24] = {0,   11,  17,  24,  36,   48,   210, 297, 420, 594, 841,  1189,
                                     250, 353, 500, 707, 1000, 1414, 229, 324, 458, 648, 917, 1297};

// The name is cut only here, on the way to an add; FindInDrawing hands its name on uncut. Keep new
// names within kAttributeNameMax so that both work with the same text.
TAttributeRecord NamedRecord(std::int16_t kind, std::string_view name) {
  TAttributeRecord record;
  InitAttribute(record, kind);
  record.name = TShortString(name.substr(0, kAttributeNameMax));
  return record;
}

// AddAttribute works on local copies of the chain's two ends, so both are stored again afterwards;
// without that a new end of the chain would not reach the drawing settings.
bool AppendToDrawing(TAttributeRecord& record) {
  TEntityAddress head = DrawingSettings().AttributeHead();
  TEntityAddress tail = DrawingSettings().AttributeTail();
  const bool ok = AddAttribute(record, head, tail);
  DrawingSettings().SetAttributeHead(head);
  DrawingSettings().SetAttributeTail(tail);
  return ok;
}

bool FindInDrawing(std::string_view name, TAttributeRecord& record) {
  return FindAttribute(DrawingSettings().AttributeHead(), name, record);
}

// Limits instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
std::int16_t Clamp16(std::int32_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

// The text must be in the OEM code page, since it is converted here; the caption from the string
// table is passed as it is.
void ShowPlainMessage(const std::string& oemText) {
  MessageBoxPort().ShowMessageBox(platform::OemToAnsi(oemText), LoadResourceText(kCaptionText),
                                  kMbOk);
}

// The pointer returned leads into the caller's list, so the list must outlive it; callers that
// read the facts hold the list in a local. The first printer of equal name wins, and null means
// none matched.
const platform::TPrinterFacts* FindFacts(const std::vector<platform::TPrinterFacts>& printers,
                                         std::string_view name) {
  for (const platform::TPrinterFacts& facts : printers) {
    if (facts.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      // The casts keep characters above 127 in the range toupper accepts.
      same = std::toupper(static_cast<unsigned char>(facts.name[i])) == std::toupper(static_cast<unsigned char>(name[i]));
    }
    if (same) return &facts;
  }
  return nullptr;
}

// Takes the default printer into the record; false when there is none.
bool TakeDefaultPrinter(bool showMessage) {
  platform::TPrintLibrary& library = platform::PrintLibrary();
  int orientation = 0, paperCode = 0;
  // Called without a buffer just to learn the length of the name; zero or less counts as no
  // default printer, and the record is then left untouched.
  const int n = library.GetDefaultPrn(nullptr, 0, orientation, paperCode);
  if (n <= 0) {
    if (showMessage) {
      std::string text;
      for (std::int16_t number : kNoDefaultPrinterTexts) {
        if (!text.empty()) text += ' ';
        text += MessageText(number);
      }
      ShowPlainMessage(text);
    }
    return false;
  }
  // One byte more than the reported length, all zeros, so the name read back below is always
  // terminated.
  std::vector<char> buffer(static_cast<std::size_t>(n) + 1, '\0');
  library.GetDefaultPrn(buffer.data(), n + 1, orientation, paperCode);
  PrintSetupType& setup = PrintSetup();
  setup.PaperCode = paperCode;
  setup.PrnName = std::string(buffer.data());
  // Both routes start on the same printer. The paper indices are not touched here; a caller that
  // needs them must set them.
  setup.PrnNameTo = setup.PrnName;
  setup.DvRot = orientation != 1 ? 1 : 0;
  return true;
}

}  // namespace

// SavePrintSettings and LoadPrintSettings pick these names by position, so inserting or reordering
// one means changing the numbers in both. DeletePrintAttributes walks the whole array.
const char* const kPrintAttributeNames[kPrintAttributeCount] = {
    "VX-PrnName", "VX-PrnNameTo", "VX-SzIndex", "VX-SzIndexTo", "VX-DvRot",  "VX-DvRotTo",   "VX-LayoutRot",
    "VX-PaperW",  "VX-PaperL",    "VX-UnitsEng", "VX-Scale",    "VX-Factor", "VX-FSzIndex", "VX-DrvIndex"};

TPrintState& PrintState() { return Ctx().State<TPrintState>(); }

// ---- Attributes ----

bool AddStringAttribute(std::string_view name, std::string_view value) {
  // Does not look for an attribute of the same name: callers try the update first, otherwise a
  // second one of that name would join the chain.
  TAttributeRecord record = NamedRecord(kAttrString, name);
  record.str = TShortString(value.substr(0, kAttributeStringMax));
  return AppendToDrawing(record);
}

bool UpdateStringAttribute(std::string_view name, std::string_view value) {
  TAttributeRecord record;
  if (!FindInDrawing(name, record)) return false;
  // The type is set along with the value, so an attribute found with another type becomes a
  // string; the rest of the record goes back as it was found.
  record.typ = kAttrString;
  record.str = TShortString(value.substr(0, kAttributeStringMax));
  return WriteAttribute(record);
}

bool ReadStringAttribute(std::string_view name, std::string& value) {
  TAttributeRecord record;
  // On false the caller's value stays as it was; the stored type is not checked. LoadPrintSettings
  // relies on the first when it supplies its own fallback.
  if (!FindInDrawing(name, record)) return false;
  value = record.str.Str();
  return true;
}

bool AddIntegerAttribute(std::string_view name, std::int32_t value) {
  TAttributeRecord record = NamedRecord(kAttrInteger, name);
  record.Int = Clamp16(value);
  return AppendToDrawing(record);
}

bool UpdateIntegerAttribute(std::string_view name, std::int32_t value) {
  TAttributeRecord record;
  if (!FindInDrawing(name, record)) return false;
  record.typ = kAttrInteger;
  // Values outside 16 bits are stored at the limit, so a later read gives the limit and not the
  // value passed.
  record.Int = Clamp16(value);
  return WriteAttribute(record);
}

bool ReadIntegerAttribute(std::string_view name, std::int32_t& value) {
  TAttributeRecord record;
  if (!FindInDrawing(name, record)) return false;
  value = record.Int;
  return true;
}

bool ReadByteAttribute(std::string_view name, std::uint8_t& value) {
  std::int32_t v = 0;
  if (!ReadIntegerAttribute(name, v)) return false;
  // Only the lowest bit counts: a stored 3 reads as 1 and a stored 2 as 0. SavePrintSettings
  // therefore writes its flags as comparisons with 0.
  value = static_cast<std::uint8_t>(v & 1);
  return true;
}

bool AddRealAttribute(std::string_view name, float value) {
  TAttributeRecord record = NamedRecord(kAttrReal, name);
  record.rl = value;
  return AppendToDrawing(record);
}

bool UpdateRealAttribute(std::string_view name, float value) {
  TAttributeRecord record;
  if (!FindInDrawing(name, record)) return false;
  record.typ = kAttrReal;
  record.rl = value;
  return WriteAttribute(record);
}

bool ReadRealAttribute(std::string_view name, float& value) {
  TAttributeRecord record;
  if (!FindInDrawing(name, record)) return false;
  value = record.rl;
  return true;
}

void DeleteDrawingAttribute(std::string_view name) {
  TAttributeRecord record;
  // Bounded: each pass deletes one, and a name no longer found ends it.
  for (int guard = 0; guard < 1000 && FindInDrawing(name, record); ++guard) {
    // Fetched again on every pass, because the deletion before may have moved either end of the
    // chain.
    TEntityAddress head = DrawingSettings().AttributeHead();
    TEntityAddress tail = DrawingSettings().AttributeTail();
    DeleteAttribute(record, head, tail);
    DrawingSettings().SetAttributeHead(head);
    DrawingSettings().SetAttributeTail(tail);
  }
}

// ---- The print settings ----

bool SavePrintSettings() {
  PrintSetupType& s = PrintSetup();
  bool ok = true;
  auto str = [&](const char* name, const std::string& v) {
    // The write stands left of "&& ok", so it runs even after an earlier one failed; the other way
    // round, the first failure would skip all the rest.
    ok = (UpdateStringAttribute(name, v) || AddStringAttribute(name, v)) && ok;
  };
  auto num = [&](const char* name, std::int32_t v) {
    ok = (UpdateIntegerAttribute(name, v) || AddIntegerAttribute(name, v)) && ok;
  };
  auto real = [&](const char* name, float v) { ok = (UpdateRealAttribute(name, v) || AddRealAttribute(name, v)) && ok; };
  str(kPrintAttributeNames[0], s.PrnName);
  str(kPrintAttributeNames[1], s.PrnNameTo);
  num(kPrintAttributeNames[2], s.SzIndex);
  num(kPrintAttributeNames[3], s.SzIndexTo);
  // Reduced to 0 or 1 for ReadByteAttribute, which would read a stored 2 as 0.
  num(kPrintAttributeNames[4], s.DvRot != 0);
  num(kPrintAttributeNames[5], s.DvRotTo != 0);
  num(kPrintAttributeNames[6], s.LayoutRot != 0);
  real(kPrintAttributeNames[7], s.PaperW);
  real(kPrintAttributeNames[8], s.PaperL);
  num(kPrintAttributeNames[9], s.UnitsEng != 0);
  num(kPrintAttributeNames[10], s.Scale);
  num(kPrintAttributeNames[11], s.Factor);
  num(kPrintAttributeNames[12], s.FSzIndex);
  num(kPrintAttributeNames[13], s.DrvIndex);
  // PaperCode, UserSize and this state are not among the attributes; a later load derives them
  // again through ApplyPaperCode and the device selection.
  s.SettingsState = kSettingsPresent;
  EraseOptionSection("Plotter");
  SetPlotPaperOfRoute(s);
  return ok;
}

void LoadPrintSettings(bool allowDefault) {
  TPrintState& state = PrintState();
  PrintSetupType& s = state.PrintSetup;
  // Set first, so that each early return below for a missing printer list or attribute leaves the
  // state at not loaded. Fields read before such a return keep their new values.
  s.SettingsState = kSettingsNotLoaded;
  // The printer's paper is the current drawing's choice: its attributes give it again below.
  state.printerPaper = false;
  const std::vector<platform::TPrinterFacts> printers = platform::PrintLibrary().Printers();
  if (printers.empty()) return;
  std::string name;
  if (ReadStringAttribute(kPrintAttributeNames[0], name)) {
    s.PrnName = name;
    if (FindFacts(printers, s.PrnName) == nullptr) {
      // The drawing's printer is not here (an offline queue, another machine): its attributes stay
      // for the run that has it; this run prints on the default printer until the setup is confirmed.
      TakeDefaultPrinter(false);
      s.SettingsState = kSettingsPrinterMissing;
      return;
    }
    // The attributes of the target side may be missing and then copy their source counterpart; the
    // others are required, and the first one absent ends the load.
    if (!ReadStringAttribute(kPrintAttributeNames[1], s.PrnNameTo)) s.PrnNameTo = s.PrnName;
    if (!ReadIntegerAttribute(kPrintAttributeNames[2], s.SzIndex)) return;
    if (!ReadIntegerAttribute(kPrintAttributeNames[3], s.SzIndexTo)) s.SzIndexTo = s.SzIndex;
    if (!ReadByteAttribute(kPrintAttributeNames[4], s.DvRot)) return;
    if (!ReadByteAttribute(kPrintAttributeNames[5], s.DvRotTo)) s.DvRotTo = s.DvRot;
    if (!ReadByteAttribute(kPrintAttributeNames[6], s.LayoutRot)) return;
    if (!ReadRealAttribute(kPrintAttributeNames[7], s.PaperW)) return;
    if (!ReadRealAttribute(kPrintAttributeNames[8], s.PaperL)) return;
    if (!ReadByteAttribute(kPrintAttributeNames[9], s.UnitsEng)) return;
    if (!ReadIntegerAttribute(kPrintAttributeNames[10], s.Scale)) return;
    if (!ReadIntegerAttribute(kPrintAttributeNames[11], s.Factor)) return;
    if (!ReadIntegerAttribute(kPrintAttributeNames[12], s.FSzIndex)) return;
    if (!ReadIntegerAttribute(kPrintAttributeNames[13], s.DrvIndex)) return;
    // Percent to ratio: 150 gives 1.5. GetPrintableArea multiplies the device's pixel sizes by it
    // on the two scaling routes.
    state.PlotFactor = static_cast<float>(s.Factor) / 100.0f;
    // The appended zero character is part of the string, making it one longer than PrnName;
    // comparing the two directly gives unequal.
    state.PrintDeviceName = s.PrnName + '\0';
    if (platform::PrintLibrary().SetPrintDevice(s.PrnName) != 0) {
      // Comes after the device is selected, because a changed paper code is sent to the print
      // library. An SzIndex equal to the count means the user paper.
      ApplyPaperCode(PrinterPaperCount(s.PrnName));
      s.SettingsState = kSettingsPresent;
    } else {
      ShowPlainMessage(kDeviceRefused);
      s.SettingsState = kSettingsPrinterMissing;
    }
    SetPlotPaperOfRoute(s);
    // With both user sizes at 0, GetPaperDimensions falls back to PaperW and PaperL for index 0
    // when no plotters are configured.
    DrawingSettings().SetUserPaperWidth(0);
    DrawingSettings().SetUserPaperLength(0);
    // Needs the route and both printer names in place, as Scale decides which printer gives the
    // resolution.
    UpdatePrinterDpi();
    return;
  }
  if (!allowDefault) return;
  if (TakeDefaultPrinter(false)) {
    s.SettingsState = kSettingsPresent;
    float x = 0, y = 0;
    // printerPaper was cleared above, so this is the index stored in the drawing. With 7 the
    // result is about 374.17 by 264.57 units, which the next lines turn back into 297 by 210 mm.
    GetPaperDimensions(PlotPaperInUse(), x, y, 0, DrawingSettings().UserPaperLength(),
                       DrawingSettings().UserPaperWidth());
    s.PaperW = x / kUnitsPerInch * kMmPerInch;
    s.PaperL = y / kUnitsPerInch * kMmPerInch;
    const platform::TPrinterFacts* facts = FindFacts(printers, s.PrnName);
    if (facts != nullptr && SupportsUserPaper(s.PrnName)) {
      // One past the last listed paper stands for the user paper: with 12 papers, 0 to 11 are the
      // driver's and 12 is the user's.
      s.SzIndex = static_cast<std::int32_t>(facts->papers.size());
    } else {
      s.SzIndex = 0;
      if (facts != nullptr) {
        for (std::size_t i = 0; i < facts->papers.size(); ++i) {
          // Compared as 16-bit values. The loop runs to its end, so the last paper with the code
          // wins; with no match SzIndex stays 0.
          if (static_cast<std::int16_t>(facts->papers[i].code) == static_cast<std::int16_t>(s.PaperCode)) {
            s.SzIndex = static_cast<std::int32_t>(i);
          }
        }
      }
    }
  }
  // Reached also when no default printer was found: the state then stays not loaded, but these
  // fields are reset all the same.
  s.SzIndexTo = 0;
  s.Scale = kRoutePresentation;
  s.UnitsEng = 0;
}

void DeletePrintAttributes() {
  for (const char* name : kPrintAttributeNames) DeleteDrawingAttribute(name);
}

bool SetPenTableAttr(std::string_view path) {
  return UpdateStringAttribute(kPenTableAttribute, path) || AddStringAttribute(kPenTableAttribute, path);
}

void GetPenTableName(std::string& path) {
  // The drawing's own attribute comes first, then the option entry, then the default file name. A
  // name from the latter two gets the folder in front and is stored in the drawing, so the next
  // call finds it there.
  if (!ReadStringAttribute(kPenTableAttribute, path)) {
    std::string file = ReadOptionString("PaletteFile", "PenFile");
    if (file.empty()) file = MessageText(kDefaultPenFileText);
    path = GetPath(kPenFolderSlot) + file;
    SetPenTableAttr(path);
  }
  // Must follow the read above, which takes the file name from this same entry.
  WriteOptionString("PaletteFile", "PenFile", "");
}

bool GetDefaultPrinter() { return TakeDefaultPrinter(true); }

// The user paper is in use when the route's paper is the one past the driver's and both sizes are
// given; otherwise the driver's code of the paper is handed on.
void ApplyPaperCode(int count) {
  PrintSetupType& setup = PrintSetup();
  const bool presentation = setup.Scale == kRoutePresentation;
  // The presentation route prints on the source paper; every other route uses the target's.
  const std::int32_t index = presentation ? setup.SzIndex : setup.SzIndexTo;
  const std::int32_t previous = setup.PaperCode;
  // With count 12, index 12 and sizes 500 by 300 this is a user paper. If either size is 0, the
  // other branch clears UserSize, and an index outside the list leaves PaperCode as it was.
  if (index >= count && setup.PaperW > 0 && setup.PaperL > 0) {
    setup.UserSize = 1;
    setup.PaperCode = platform::kUserPaperCode;
  } else {
    setup.UserSize = 0;
    const std::vector<platform::TPrinterFacts> printers = platform::PrintLibrary().Printers();
    const platform::TPrinterFacts* facts = FindFacts(printers, presentation ? setup.PrnName : setup.PrnNameTo);
    if (facts != nullptr && index >= 0 && index < static_cast<std::int32_t>(facts->papers.size())) {
      setup.PaperCode = facts->papers[static_cast<std::size_t>(index)].code;
    }
  }
  if (setup.PaperCode != previous) platform::PrintLibrary().SetPaperSize(setup.PaperCode);
}


bool FindPrinterEx(std::string_view name) {
  // The temporary list lives until the end of this expression, long enough for the null test; the
  // pointer must not be kept.
  return FindFacts(platform::PrintLibrary().Printers(), name) != nullptr;
}

bool FindPrinterFacts(std::string_view name, platform::TPrinterFacts& facts) {
  const std::vector<platform::TPrinterFacts> printers = platform::PrintLibrary().Printers();
  const platform::TPrinterFacts* found = FindFacts(printers, name);
  if (found == nullptr) return false;
  // Copied out, because the list that found points into ends with this function.
  facts = *found;
  return true;
}

int PrinterPaperCount(std::string_view name) {
  const std::vector<platform::TPrinterFacts> printers = platform::PrintLibrary().Printers();
  const platform::TPrinterFacts* facts = FindFacts(printers, name);
  return facts == nullptr ? 0 : static_cast<int>(facts->papers.size());
}

bool SupportsUserPaper(std::string_view name) {
  const std::vector<platform::TPrinterFacts> printers = platform::PrintLibrary().Printers();
  const platform::TPrinterFacts* facts = FindFacts(printers, name);
  if (facts == nullptr) return false;
  return std::any_of(facts->papers.begin(), facts->papers.end(),
                     [](const platform::TPrinterPaper& p) { return p.code >= platform::kUserPaperCode; });
}

void UpdatePrinterDpi() {
  const PrintSetupType& s = PrintSetup();
  const std::vector<platform::TPrinterFacts> printers = platform::PrintLibrary().Printers();
  // Presentation takes the source printer, all other routes the target.
  const platform::TPrinterFacts* facts = FindFacts(printers, s.Scale != kRoutePresentation ? s.PrnNameTo : s.PrnName);
  if (facts == nullptr) {
    // The printer the program would print on without a choice.
    int orientation = 0, code = 0;
    const int n = platform::PrintLibrary().GetDefaultPrn(nullptr, 0, orientation, code);
    if (n > 0) {
      std::vector<char> buffer(static_cast<std::size_t>(n) + 1, '\0');
      platform::PrintLibrary().GetDefaultPrn(buffer.data(), n + 1, orientation, code);
      facts = FindFacts(printers, buffer.data());
    }
  }
  // 0 means the resolution is unknown; GetPrintableArea then treats the whole paper as printable
  // instead of dividing by it.
  PrintState().PrinterDpiX = facts == nullptr ? 0 : Clamp16(facts->resolution);
}

std::int16_t PlotPaperInUse() {
  const std::int16_t stored = DrawingSettings().PlotPaperIndex();
  // A stored index other than 0 overrides the flag: with printerPaper on, a stored 7 still answers
  // 7, and only a stored 0 becomes -1.
  return PrintState().printerPaper && stored == 0 ? std::int16_t{-1} : stored;
}

void ChoosePrinterPaper(bool on) {
  PrintState().printerPaper = on;
  if (on) DrawingSettings().SetPlotPaperIndex(0);
}

void SetPlotPaperOfRoute(const PrintSetupType& setup) {
  if (setup.Scale < kRouteToFile) {
    ChoosePrinterPaper(true);
    return;
  }
  // Clears the flag before the index is stored; left on, the 0 of a user-defined file paper would
  // be read by PlotPaperInUse as the printer's paper. An FSzIndex of 6 is stored as 7, the A4 row.
  ChoosePrinterPaper(false);
  DrawingSettings().SetPlotPaperIndex(
      static_cast<std::int16_t>(setup.FSzIndex == kFileUserPaper ? 0 : setup.FSzIndex + 1));
}

std::int16_t PaperIndexFromLength(float length) {
  std::int16_t index = 0;
  for (int i = 1; i <= kPaperTableLast; ++i) {
    // The exact comparison works for whole millimetres, to which ComputePaperSize rounds the
    // driver's papers: 297 gives 7, while 297.5 gives 0.
    if (length == kPaperLengths[i]) {
      index = static_cast<std::int16_t>(i);
      break;
    }
  }
  Sys().plotPaperIndex = index;
  return index;
}

void ComputePaperSize() {
  TPrintState& state = PrintState();
  const PrintSetupType& s = state.PrintSetup;
  // Cleared first, so that every early return leaves 0, which GetPrintableArea takes as no paper
  // size. Those returns also leave Sys().plotPaperIndex unchanged.
  state.PaperLength = 0;
  state.PaperWidth = 0;
  if (s.Scale == kRouteToFile) return;
  const std::vector<platform::TPrinterFacts> printers = platform::PrintLibrary().Printers();
  const platform::TPrinterFacts* source = FindFacts(printers, s.PrnName);
  if (source == nullptr || source->papers.empty()) return;
  const auto n = static_cast<std::int32_t>(source->papers.size());
  const TSetupPaperView& view = state.setupView;
  // Works in 0.1 mm. An index outside the printer's list means the user paper, whose millimetres
  // are multiplied by 10 to match.
  auto paperOf = [&](const platform::TPrinterFacts& facts, std::int32_t index, double& width, double& length) {
    if (index >= 0 && index < static_cast<std::int32_t>(facts.papers.size())) {
      width = facts.papers[static_cast<std::size_t>(index)].width;
      length = facts.papers[static_cast<std::size_t>(index)].length;
    } else {
      width = s.PaperW * 10.0;
      length = s.PaperL * 10.0;
    }
  };
  if (s.Scale == kRoutePresentation) {
    if (s.SzIndex >= 0 && s.SzIndex < n) {
      double width = 0, length = 0;
      paperOf(*source, s.SzIndex, width, length);
      // The dialog's resized paper takes the place of the driver's size, in the same 0.1 mm.
      if (view.userPaperActive) {
        width = view.userPaperWidth;
        length = view.userPaperLength;
      }
      state.PaperLength = static_cast<float>(std::round(length / 10));
      state.PaperWidth = static_cast<float>(std::round(width / 10));
    } else {
      state.PaperLength = s.PaperW;
      state.PaperWidth = s.PaperL;
    }
  } else {
    const platform::TPrinterFacts* target = FindFacts(printers, s.PrnNameTo);
    if (target == nullptr || target->papers.empty()) return;
    double sw = 0, sl = 0, tw = 0, tl = 0;
    paperOf(*source, s.SzIndex, sw, sl);
    paperOf(*target, s.SzIndexTo, tw, tl);
    // A source paper of no size gives no ratio: the factor is then 1 rather than a division by 0.
    const double ex = sw > 0 ? tw / sw : 1.0;
    const double ey = sl > 0 ? tl / sl : 1.0;
    // The smaller ratio keeps both sides within the target. From 2100 by 2970 to 2970 by 4200 the
    // ratios are about 1.4143 and 1.4141; with the latter the result rounds to 297 by 420 mm,
    // index 8.
    const double f = s.Scale == kRouteFactor ? s.Factor / 100.0 : std::min(ex, ey);
    // Replaced only after the ratio is taken, so the factor still rests on the listed paper while
    // the result scales the resized one.
    if (view.userPaperActive) {
      sw = view.userPaperWidth;
      sl = view.userPaperLength;
    }
    state.PaperLength = static_cast<float>(std::round(sl * f / 10));
    state.PaperWidth = static_cast<float>(std::round(f * sw / 10));
  }
  PaperIndexFromLength(state.PaperLength);
}

void GetPrintableArea(float& first, float& second) {
  TPrintState& state = PrintState();
  const PrintSetupType& s = state.PrintSetup;
  // Applies to the pixel sizes below only; ComputePaperSize has already worked the scaling into
  // PaperLength and PaperWidth.
  const double f = (s.Scale == kRouteFitToPaper || s.Scale == kRouteFactor) ? state.PlotFactor : 1.0;
  ComputePaperSize();
  if (state.PaperLength != 0 && state.PaperWidth != 0) {
    // Converts in place: after this call PaperLength and PaperWidth hold drawing units, not
    // millimetres, until ComputePaperSize runs again. Repeated calls do not convert twice, because
    // it runs afresh each time.
    auto toUnits = [](float& v) { v = v / kMmPerInch * kUnitsPerInch; };
    toUnits(state.PaperLength);
    toUnits(state.PaperWidth);
    state.SheetLength = state.PaperLength;
    state.SheetWidth = state.PaperWidth;
    if (state.setupView.deviceRotatedChecked) {
      if (state.PaperLength < state.PaperWidth) std::swap(state.PaperLength, state.PaperWidth);
      if (state.SheetLength < state.SheetWidth) std::swap(state.SheetLength, state.SheetWidth);
    }
  }
  double a = 0, b = 0;
  platform::TPrintLibrary& library = platform::PrintLibrary();
  if (state.setupView.userPaperActive) {
    // From 0.1 mm to inches: 2540 becomes 10, and 320 units further down.
    a = state.setupView.userPaperWidth / 254.0;
    b = state.setupView.userPaperLength / 254.0;
  } else if (state.PrinterDpiX > 0) {
    // Pixels over dots per inch: 6600 at 600 dpi is 11 inches, or 352 units, at factor 1.
    // PrinterDpiX serves both directions.
    a = library.GetDeviceCapsVERTRES() * f / state.PrinterDpiX;
    b = library.GetDeviceCapsHORZRES() * f / state.PrinterDpiX;
  } else {
    // A queue that gives no resolution: the whole paper is taken as printable.
    a = state.PaperLength / kUnitsPerInch;
    b = state.PaperWidth / kUnitsPerInch;
  }
  a *= kUnitsPerInch;
  b *= kUnitsPerInch;
  if (a < b) std::swap(a, b);
  // Without a paper size there is nothing to clamp to: the printable area stands.
  if (state.PaperLength > 0 && state.PaperWidth > 0 && (a > state.PaperLength || b > state.PaperWidth)) {
    // Both values are replaced when either is too large, so the pair stays a real sheet and not a
    // mix of two sizes.
    a = state.PaperLength;
    b = state.PaperWidth;
  }
  // A user paper, as marked by ApplyPaperCode, is not reduced to the device's printable area: its
  // own size in whole millimetres is used, so 297.6 counts as 297.
  if (s.UserSize != 0 && !(a >= state.PaperLength && b >= state.PaperWidth)) {
    a = std::trunc(s.PaperW) / kMmPerInch * kUnitsPerInch;
    b = std::trunc(s.PaperL) / kMmPerInch * kUnitsPerInch;
  }
  first = static_cast<float>(a);
  second = static_cast<float>(b);
}

bool PaperTableInches(int index, float& width, float& length) {
  if (index < 1 || index > kPaperTableLast) return false;
  // Indices 1 to 5 are inches already, the others millimetres.
  const float k = index <= 5 ? 1.0f : kMmPerInch;
  width = kPaperTable[index][0] / k;
  length = kPaperTable[index][1] / k;
  return true;
}

// Works in inches and converts to drawing units at the end, so the user sizes must come in inches.
// With plotters configured the printer is not consulted, and an index of -1 gives the user size
// like 0.
void GetPaperDimensions(int index, float& width, float& length, int /*flag*/, float userLength, float userWidth) {
  double w = 0, l = 0;
  if (Sys().plottersInConfig) {
    if (index <= 0) {
      w = userWidth;
      l = userLength;
    } else if (index <= 5) {
      w = kOldStyleInches[index][0];
      l = kOldStyleInches[index][1];
    } else {
      // Any index past the table becomes 24, which selects the fixed 1189 by 841 below and never
      // reads a row that does not exist.
      const int i = std::min(index, kPaperTableLast + 1);
      w = i > kPaperTableLast ? 1189 / kMmPerInch : kPaperTable[i][0] / kMmPerInch;
      l = i > kPaperTableLast ? 841 / kMmPerInch : kPaperTable[i][1] / kMmPerInch;
    }
  } else {
    // GetPrintableArea divides by this resolution but does not refresh it itself.
    UpdatePrinterDpi();
    if (index < 0) {
      GetPrintableArea(width, length);
      // The area is already in drawing units; going on to the end would multiply by 32 again.
      return;
    }
    if (index == 0) {
      w = userWidth;
      l = userLength;
      // Only when both are 0 do the record's millimetres step in; a single size given is used with
      // the other left at 0.
      if (w == 0 && l == 0) {
        w = PrintSetup().PaperW / kMmPerInch;
        l = PrintSetup().PaperL / kMmPerInch;
      }
    } else if (float tw = 0, tl = 0; PaperTableInches(index, tw, tl)) {
      w = tw;
      l = tl;
    } else {
      w = 1189 / kMmPerInch;
      l = 841 / kMmPerInch;
    }
  }
  width = static_cast<float>(w * kUnitsPerInch);
  length = static_cast<float>(l * kUnitsPerInch);
}

}  // namespace kv
