/*
 * Turns the user's actions in the import assignment dialog into edits of a shared assignment
 * model, registry options and the mapping file. FormShow fills the fields; the choosing methods
 * then edit the model and raise changed or colourChanged, and BtnOkClick asks about saving when
 * either is up. A full save writes line types, hatches and fonts first and then adds the colours
 * to the same file. Extents, scale and line-type definitions are fetched only while the reader is
 * loaded, so the form also works without it.
 */
#include "dxf/dialogs/import_assign_form.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "dxf/import/reader_dll.h"
#include "dxf/mapping/font_files.h"
#include "dxf/mapping/import_mapping.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/mapping/mapping_tables.h"
#include "foundation/files/paths.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "foundation/text/number_text.h"
#include "platform/files/ini_file.h"
#include "platform/dialogs/message_box.h"

namespace kv {
namespace {
namespace assign_form {

// Goes byte by byte; the cast to unsigned char is needed because toupper is undefined for negative
// char values.
std::string Upper(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Strips spaces only, so tabs stay. The early return keeps npos out of substr when the text is
// empty or blank.
std::string Trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}
void WriteOption(std::string_view name, std::string_view value) {
  WriteUserRegistryValue(kDxfRegistrySubkey, name, value);
}
std::string Option(std::string_view name) { return ReadUserRegistryValue(kDxfRegistrySubkey, name, ""); }
// The error_code overload does not throw on a path that cannot be examined; such a path counts as
// missing.
bool Exists(const std::string& name) {
  std::error_code error;
  return !name.empty() && std::filesystem::exists(name, error);
}
std::string FormMessage(std::int16_t n) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, n);
  return std::string(text.View());
}
std::string ExtentText(double x) { return FloatToText(static_cast<float>(x)).Str(); }

}  // namespace assign_form
}  // namespace

// Three passes, the first match winning: exact standard names, exact words, then loaded types.
// With {138} as the fourth standard name it gives 4, DOTDASH gives 3 and the first loaded type
// gives 5.
std::int16_t ImportLineTypeNumber(std::string_view programName) {
  const std::vector<std::string> names = ProgramLineTypeNames();
  for (std::size_t i = 0; i < names.size() && i < 4; ++i)
    if (names[i] == programName) return static_cast<std::int16_t>(i + 1);
  constexpr std::string_view kWords[] = {"CONTINUOUS", "DOT", "DOTDASH", "DASHED1"};
  for (std::size_t i = 0; i < 4; ++i)
    if (programName == kWords[i]) return static_cast<std::int16_t>(i + 1);
  // Only loaded types are compared trimmed and without case: " tecka " finds TECKA at index 5 and
  // gives 6, while a lower-case "dot" does not match the word DOT above.
  const std::string wanted = assign_form::Upper(assign_form::Trimmed(programName));
  // Every loaded line type up to the last one counts.
  for (std::size_t i = 4; i < names.size(); ++i)
    if (assign_form::Upper(assign_form::Trimmed(names[i])) == wanted) return static_cast<std::int16_t>(i + 1);
  return 1;
}

void TAssignForm::FormShow() {
  using namespace assign_form;
  changed = colourChanged = false;
  page = kAssignGeneral;
  std::string dfg = MappingFileName();
  // A remembered mapping file that is gone is also forgotten in the setting, so a later save
  // proposes the default name instead of the lost path.
  if (!Exists(dfg)) {
    if (!dfg.empty()) SetMappingFileName("");
    dfg.clear();
  }
  clrLabel = dfg;
  if (Option("DXFIN_EIN") != "TRUE") dfgLabel = dfg;
  // The two tests are opposite on purpose of their defaults: with no stored value, currentLayer
  // becomes false and keepOrigPos true.
  currentLayer = Option(kDxfActLayerValue) == "TRUE";
  keepOrigPos = Option(kDxfOriginalPositionValue) != "FALSE";
  bvecEnabled = !keepOrigPos;

  vector.minMaxChecked = true;
  WriteOption("DXFIN_MINMAX", "TRUE");
  double extents[6] = {};
  if (DxfReaderLoaded()) GetDxfMaximum(extents);
  TVector::FillExtents(vector.minMax, extents);

  unitItems.clear();
  // The first entry doubles as the default when no unit is stored; Setzen restores the same
  // message, 2390.
  for (int n : {2390, 2391, 2392, 2389}) unitItems.push_back(FormMessage(static_cast<std::int16_t>(n)));
  unitText = Option("DXFIN_UNIT");
  if (unitText.empty()) unitText = unitItems.front();
  SetDxfUnitFactor();
  ltFactorText = ExtentText(DxfReaderLoaded() ? GetDxfLtScale() : 1.0);
  vector.LoadVector();
}

void TAssignForm::EinheitenChange(std::string_view text) {
  unitText = text;
  assign_form::WriteOption("DXFIN_UNIT", text);
  SetDxfUnitFactor();
}

void TAssignForm::CBCurrentLayerClick(bool checked) {
  currentLayer = checked;
  assign_form::WriteOption(kDxfActLayerValue, checked ? "TRUE" : "FALSE");
}

// Keeps bvecEnabled the opposite of keepOrigPos, as FormShow does: the insert vector can be opened
// only when the original position is given up.
void TAssignForm::CBKeepOrigPosClick(bool checked) {
  keepOrigPos = checked;
  bvecEnabled = !checked;
  assign_form::WriteOption(kDxfOriginalPositionValue, checked ? "TRUE" : "FALSE");
}

void TAssignForm::BvecClick() {
  double extents[6] = {};
  if (DxfReaderLoaded()) GetDxfMinimum(extents);
  TVector::FillExtents(vector.minOrg, extents);
  // Cleared so that the result of an earlier showing does not linger. Any outcome but OK, a
  // missing showVector included, reloads the stored vector and drops what was typed.
  vector.result = 0;
  const int result = showVector ? showVector(vector) : kFormCancel;
  if (result != kFormOk) vector.LoadVector();
}

void TAssignForm::ChooseLineType(std::size_t row, std::string_view programName) {
  if (row >= model_.lineTypes.size()) return;
  model_.lineTypes[row].programName = programName;
  changed = true;
}

// The first letter picks the lookup: "SROMAN" stores ROMAN, while "TDejaVu Sans" stores the font's
// file name. A lone letter has no face and is ignored.
void TAssignForm::ChooseFont(std::size_t row, std::string_view item) {
  if (row >= model_.fonts.size() || item.size() < 2) return;
  const std::string face(item.substr(1));
  // A vector font is named by its face; a Windows font by its file, as the converters look it up.
  model_.fonts[row].programName = item[0] == 'S' ? face : FontFileForFace(face);
  changed = true;
}

void TAssignForm::ChooseHatch(std::size_t row, std::string_view pattern) {
  if (row >= model_.hatches.size()) return;
  // Keeps at most eight characters; substr from 0 is valid for shorter and empty patterns too.
  model_.hatches[row].programName = std::string(pattern.substr(0, 8));
  changed = true;
}

// The text is judged before the row, so a bad scale is refused for any row. A good one is stored
// as typed, only trimmed, and a row past the end accepts it without storing.
bool TAssignForm::HatchScaleExit(std::size_t row, std::string_view text) {
  double scale = 0;
  try {
    scale = TextToFloatLocal(text);
  } catch (...) {
    // Text that does not convert becomes 0, which falls into the refused range below.
    scale = 0;
  }
  if (scale <= kImportSmallestHatchScale) {
    if (inform) inform(kImportHatchScaleMessage);
    return false;
  }
  if (row < model_.hatches.size()) {
    model_.hatches[row].scale = assign_form::Trimmed(text);
    changed = true;
  }
  return true;
}

void TAssignForm::ChooseColour(int row, int colour) {
  if (row < 1 || colour < 1 || colour > kDxfColourCount) return;
  // Grows a short table to full length so that any valid row can be indexed. Entries at 0 get
  // their own number, so index 6 becomes 7, and colours already set stay.
  if (model_.colours.size() < static_cast<std::size_t>(kDxfColourCount)) {
    model_.colours.resize(kDxfColourCount);
    for (std::size_t n = 0; n < model_.colours.size(); ++n)
      if (model_.colours[n] == 0) model_.colours[n] = static_cast<std::int16_t>(n + 1);
  }
  if (row > kDxfColourCount) return;
  model_.colours[static_cast<std::size_t>(row - 1)] = static_cast<std::int16_t>(colour);
  colourChanged = true;
}

// Names not found in the source list are skipped, so a repeated request cannot list a layer twice.
// The argument must not be one of the model's own two lists, since erase would shift it under the
// loop.
void TAssignForm::MoveLayers(bool toOff, const std::vector<std::string>& names) {
  std::vector<std::string>& from = toOff ? model_.layersOn : model_.layersOff;
  std::vector<std::string>& to = toOff ? model_.layersOff : model_.layersOn;
  for (const std::string& name : names) {
    const auto at = std::find(from.begin(), from.end(), name);
    if (at == from.end()) continue;
    from.erase(at);
    to.push_back(name);
  }
}

// Raises no flag, like MoveLayers: the mapping file written here holds no layers, so there is
// nothing to save.
void TAssignForm::MoveAllLayers(bool toOff) {
  std::vector<std::string>& from = toOff ? model_.layersOn : model_.layersOff;
  std::vector<std::string>& to = toOff ? model_.layersOff : model_.layersOn;
  to.insert(to.end(), from.begin(), from.end());
  from.clear();
}

void TAssignForm::SaveImportAssignment(const std::string& fileName) {
  platform::TIniFile ini;
  if (!BeginMappingFileSaveAs(fileName, ini)) return;
  const bool reader = DxfReaderLoaded();
  for (const TImportAssignmentModel::TRow& r : model_.lineTypes) {
    if (r.fileName.empty()) continue;
    ini.WriteString(kLineTypeSection, r.fileName, r.programName);
    if (!reader) continue;
    TShortString segments;
    GetDxfLineTypeSegments(TShortString(r.fileName), segments);
    // The reader gives the definition in the ".lin" form, a "*name,description" line before the
    // pattern; no line of the file holds a line break, so the pattern line, all the export reads,
    // is what is kept.
    std::string definition = segments.Str();
    // For example, "*ZIGZAG,z z", a line break and "A,0.5,-0.25" leave "A,0.5,-0.25"; a definition
    // without a break is kept whole.
    if (const std::size_t lineEnd = definition.find_last_of("\r\n"); lineEnd != std::string::npos)
      definition.erase(0, lineEnd + 1);
    if (!definition.empty()) ini.WriteString(kLineTypeSegmentSection, r.fileName, definition);
  }
  for (const TImportAssignmentModel::TRow& r : model_.hatches)
    if (!r.fileName.empty()) ini.WriteString(kHatchSection, r.fileName, r.programName + "," + r.scale);
  for (const TImportAssignmentModel::TRow& r : model_.fonts) {
    if (assign_form::Trimmed(r.fileName).empty()) continue;
    ini.WriteString(kFontsSection, r.fileName, r.programName);
    if (!reader) continue;
    TShortString style;
    GetDxfStyleFont(TShortString(r.fileName), style);
    if (!style.Str().empty()) ini.WriteString(kFontStyleSection, r.fileName, style.Str());
  }
  ini.Save();
}

bool TAssignForm::BtnSaveAsClick() {
  std::string proposed = MappingFileName();
  if (proposed.empty()) proposed = DefaultMappingFileName();
  const std::string chosen = chooseSaveFile ? chooseSaveFile(proposed) : std::string();
  if (chosen.empty()) return false;
  SaveImportAssignment(chosen);
  dfgLabel = MappingFileName();
  changed = false;
  // Must follow the save above, because it loads the current mapping file again and adds the
  // colours to what is there. It also clears colourChanged.
  ClrSaveAsClick();
  return true;
}

void TAssignForm::ClrSaveAsClick() {
  std::string name = MappingFileName();
  if (name.empty()) {
    name = DefaultMappingFileName();
    SetMappingFileName(name);
  }
  platform::TIniFile ini;
  LoadMappingFile(ini, name);
  TColourMap map;
  // Starting from identity means a model entry outside 1 to kDxfColourCount, such as 0, is written
  // as its own number.
  SetIdentityColourMap(map);
  for (std::size_t n = 0; n < model_.colours.size() && n < map.size(); ++n)
    if (model_.colours[n] >= 1 && model_.colours[n] <= kDxfColourCount) map[n] = static_cast<std::uint8_t>(model_.colours[n]);
  WriteColourSection(ini, map);
  ini.Save();
  clrLabel = name;
  colourChanged = false;
}

bool TAssignForm::NeuLaden() {
  std::string folder = MappingFileName();
  folder = folder.empty() ? GetPath(kMappingFilePathSlot) : std::filesystem::path(folder).parent_path().string() + "/";
  const std::string chosen = chooseOpenFile ? chooseOpenFile(folder) : std::string();
  if (chosen.empty()) return false;
  // The name is set before the grids are refilled, as the refill takes its assignments from the
  // current mapping file.
  SetMappingFileName(chosen);
  dfgLabel = clrLabel = chosen;
  if (DxfReaderLoaded()) FillDxfAssignmentGrids(model_);
  LoadDxfColourMap(kColourSection, kColourKeyPrefix);
  model_.colours.assign(DxfColourMap().begin(), DxfColourMap().end());
  return true;
}

// Dropping the file name first makes the refill give the standard assignments. The click handlers
// are reused so that the stored options are reset with the fields, and all layers return to the
// import.
void TAssignForm::Setzen() {
  SetMappingFileName("");
  dfgLabel.clear();
  clrLabel.clear();
  if (DxfReaderLoaded()) FillDxfAssignmentGrids(model_);
  TColourMap identity;
  SetIdentityColourMap(identity);
  model_.colours.assign(identity.begin(), identity.end());
  CBKeepOrigPosClick(true);
  CBCurrentLayerClick(false);
  ltFactorText = assign_form::ExtentText(DxfReaderLoaded() ? GetDxfLtScale() : 1.0);
  assign_form::WriteOption("DXFIN_UNIT", "");
  unitText = assign_form::FormMessage(2390);
  SetDxfUnitFactor();
  MoveAllLayers(false);
}

int TAssignForm::BtnOkClick() {
  if (model_.layersOn.empty()) {
    if (inform) inform(kImportNoLayersMessage);
    page = kAssignLayers;
    return 0;
  }
  int result = kFormOk;
  if (changed || colourChanged) {
    // With no question function the answer is No, so the form closes without saving. Yes followed
    // by a cancelled save dialog keeps it open.
    const int answer = askYesNoCancel ? askYesNoCancel(kImportChangedMessage) : platform::kIdNo;
    if (answer == platform::kIdCancel) result = 0;
    else if (answer == platform::kIdYes && !BtnSaveAsClick()) result = 0;
  }
  // The factor goes to the reader whether the form closes or not, as the lists are rebuilt then.
  if (DxfReaderLoaded()) SetDxfLtScale(TextToFloatLocal(ltFactorText));
  return result;
}

int TAssignForm::BtnCancelClick() { return kFormCancel; }

int TAssignForm::FormMouseUp(int button) {
  if (button == 3) return BtnOkClick();
  if (button == 2) return BtnCancelClick();
  return 0;
}

}  // namespace kv
