/*
 * Keeps the state behind the two DXF export dialogs and writes each option to the user's registry
 * settings as soon as it is set. FormShow loads the settings dialog by passing stored options
 * through the same setters the clicks use, so showing it also writes. It must run before layers
 * can be sorted by visibility, since it supplies the layer list. Edits in the grids change the
 * assignment model and the shared colour map, and reach the mapping file through SaveAssignment,
 * which BtnOk calls after asking. The target dialog reads the same options and remembers, beyond
 * its own lifetime, which folder was chosen for which drawing.
 */
#include "dxf/dialogs/export_settings_form.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "dxf/export/export_state.h"
#include "dxf/mapping/font_files.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/dialogs/import_forms.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/text/number_text.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "platform/files/ini_file.h"
#include "platform/dialogs/message_box.h"
#include "shell/dialogs/file_name_modes.h"

namespace kv {
namespace {
namespace export_form {

constexpr std::string_view kKey = "RUDUDO";
constexpr int kExportTargetSlot = 13;

// Held by the context and not by a form, so the folder outlives the TDlgDXFOut that chose it and
// the next one can start there.
struct TDxfOutPanelState {
  TDxfOutPanelMaker maker;
  // The folder chosen by the last export of this run and the drawing it was made from.
  std::string chosenFolder, chosenFor;
};
TDxfOutPanelState& DxfOutPanelState() { return Ctx().State<TDxfOutPanelState>(); }

std::string Option(std::string_view name, std::string_view fallback) {
  return ReadUserRegistryValue(kKey, name, fallback);
}
// Only the exact text "TRUE" is on. Any other stored text, such as "true" or "1", reads as off
// even when the fallback is on.
bool OptionOn(std::string_view name, bool fallback) { return Option(name, fallback ? "TRUE" : "FALSE") == "TRUE"; }
void WriteOption(std::string_view name, std::string_view value) { WriteUserRegistryValue(kKey, name, value); }
void WriteFlag(std::string_view name, bool on) { WriteOption(name, on ? "TRUE" : "FALSE"); }

// "0", "0.0" ... with at most `most` places: the places; anything else -1.
int PlacesOfText(std::string_view text, int most) {
  if (text == "0") return 0;
  // The lower bound refuses a bare "0." and the upper bound refuses more places than the spin box
  // allows. With `most` 6, "0.000" gives 3, while seven places (9 characters) give -1.
  if (text.size() >= 3 && text.size() <= std::size_t(2 + most) && text.substr(0, 2) == "0." &&
      text.find_first_not_of('0', 2) == std::string_view::npos)
    return static_cast<int>(text.size() - 2);
  return -1;
}
// Inverse of PlacesOfText: 3 gives "0.000", and the "Original" written for a negative count reads
// back as -1.
std::string TextOfPlaces(int places) {
  if (places < 0) return "Original";
  return places == 0 ? std::string("0") : "0." + std::string(static_cast<std::size_t>(places), '0');
}

void Remove(std::vector<std::string>& list, const std::string& name) {
  list.erase(std::remove(list.begin(), list.end(), name), list.end());
}

// Rewrites one section from the grid and keeps the entries the file held for keys no row writes:
// a row the user just changed must win over the value the file had.
void RewriteKeptSection(platform::TIniFile& ini, std::string_view section,
                        const std::vector<std::pair<std::string, std::string>>& rows) {
  // Read before the section is erased, otherwise the entries no row covers would be lost.
  const std::vector<TMappingEntry> before = ReadMappingSection(ini, section);
  ini.EraseSection(section);
  std::vector<std::string> written;
  for (const auto& [key, value] : rows) {
    // A row without key or value is not noted as written either, so an entry the file had under
    // that key survives.
    if (key.empty() || value.empty()) continue;
    ini.WriteString(section, key, value);
    // Keys are compared in upper case, so an old "hidden" counts as replaced by a row "HIDDEN".
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    std::string upper = key;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    written.push_back(upper);
  }
  for (const TMappingEntry& e : before) {
    std::string upper = e.key;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::find(written.begin(), written.end(), upper) != written.end()) continue;
    ini.WriteString(section, e.key, e.value);
    // Noting the kept key as well means that of several old entries with the same name only the
    // first is written back.
    written.push_back(upper);
  }
}

}  // namespace export_form
}  // namespace

std::int16_t DxfVersionOfText(std::string_view text) {
  if (text == kDxfVersion12) return 12;
  if (text == kDxfVersion13) return 13;
  if (text == kDxfVersion14) return 14;
  if (text == kDxfVersion2000) return 2000;
  return 0;
}

void TAssignFormOut::FormShow(const std::vector<std::pair<std::string, bool>>& layers) {
  using namespace export_form;
  layers_ = layers;
  changed = colourChanged = false;
  versionText = Option("DXFOUT_VERSION", kDxfVersion14);
  // An unknown stored version shows as 14, but the registry keeps its text until SetVersionText is
  // called.
  version = DxfVersionOfText(versionText);
  if (version == 0) {
    version = 14;
    versionText = kDxfVersion14;
  }

  // Anything but a valid precision gives -1, which switches the option off and shows the largest
  // spin value.
  const int koord = PlacesOfText(Option("DXFOUT_KOORD_EXACT", "Original"), 6);
  koordOn = koord >= 0;
  koordSpin = koordOn ? koord : 6;
  koordRound = Option("DXFOUT_KOORD_ROUND", "") == "TRUE";
  // Derives koordExact and koordText from the three values and stores them again, so an unusable
  // stored precision is replaced by "Original" here.
  SetKoord(koordOn, koordSpin, koordRound);
  const int grad = PlacesOfText(Option("DXFOUT_GRAD_EXACT", "Original"), 3);
  gradOn = grad >= 0;
  gradSpin = gradOn ? grad : 3;
  SetGrad(gradOn, gradSpin);
  // Display text only. It is set after SetGrad so that the registry keeps "Original".
  if (!gradOn) gradText = "Original Werte";

  const TDxfMoveVector& v = DxfMoveVector();
  vectorVisible = v.on;
  if (v.on) {
    vectorTexts = {FloatToText(static_cast<float>(v.x)).Str(), FloatToText(static_cast<float>(v.y)).Str(), FloatToText(static_cast<float>(v.z)).Str()};
  }

  interpretLayers = OptionOn("DXFOUT_FOLIEN", true);
  // Needs layers_ from the top of this method, because it sorts the model's lists by the visible
  // flags.
  SetInterpretLayers(interpretLayers);

  elements = OptionOn("DXFOUT_ELEMENTE", true);
  shapeFiles = OptionOn("DXFOUT_SHX", false);

  const std::string dfg = MappingFileName();
  std::error_code error;
  // A mapping file that no longer exists is forgotten before the label is filled. The error_code
  // overload keeps exists from throwing, and a failed check counts as missing.
  if (!dfg.empty() && !std::filesystem::exists(dfg, error)) SetMappingFileName("");
  if (Option("DXFIN_EIN", "") != "TRUE" && !MappingFileName().empty()) dfgLabel = MappingFileName();
}

void TAssignFormOut::SetVersionText(std::string_view text) {
  versionText = text;
  version = DxfVersionOfText(text);
  if (version == 0) {
    version = 14;
    versionText = kDxfVersion14;
  }
  export_form::WriteOption("DXFOUT_VERSION", versionText);
}

// Packs precision and rounding into koordExact: -1 is off, 0 to 6 are plain places, 10 to 16 the
// same places with half steps. On, 3 places and rounding give 13, stored as the text "0.000" plus
// a separate rounding flag.
void TAssignFormOut::SetKoord(bool on, int spin, bool round) {
  koordOn = on;
  koordSpin = std::clamp(spin, 0, 6);
  koordRound = round;
  koordExact = static_cast<std::int16_t>(on ? koordSpin : -1);
  // Must come before the 10 is added, or 3 places with rounding would be written as thirteen
  // zeros.
  koordText = export_form::TextOfPlaces(koordExact);
  // Half places only refine a precision that is on: off stays "original", never 9.
  if (on && round) koordExact = static_cast<std::int16_t>(koordExact + 10);
  export_form::WriteOption("DXFOUT_KOORD_EXACT", koordText);
  export_form::WriteFlag("DXFOUT_KOORD_ROUND", round);
}

void TAssignFormOut::SetGrad(bool on, int spin) {
  gradOn = on;
  gradSpin = std::clamp(spin, 0, 3);
  gradExact = static_cast<std::int16_t>(on ? gradSpin : -1);
  gradText = export_form::TextOfPlaces(gradExact);
  export_form::WriteOption("DXFOUT_GRAD_EXACT", gradText);
}

void TAssignFormOut::EditVector(int axis, std::string_view text) {
  if (axis < 0 || axis > 2) return;
  // The text is kept before it is parsed, so the field holds a half-typed entry while the vector
  // still holds its last number.
  vectorTexts[static_cast<std::size_t>(axis)] = text;
  double x = 0;
  try {
    x = TextToFloatLocal(text);
  } catch (...) {
    return;
  }
  TDxfMoveVector& v = DxfMoveVector();
  (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = x;
}

void TAssignFormOut::SetElements(bool on) {
  elements = on;
  export_form::WriteFlag("DXFOUT_ELEMENTE", on);
}
void TAssignFormOut::SetShapeFiles(bool on) {
  shapeFiles = on;
  export_form::WriteFlag("DXFOUT_SHX", on);
}

// Rebuilds both lists from the visible flags and so discards layers moved by hand.
void TAssignFormOut::FillLayersByVisibility() {
  model_.layersOn.clear();
  model_.layersOff.clear();
  for (const auto& [name, visible] : layers_) (visible ? model_.layersOn : model_.layersOff).push_back(name);
}

// On, visibility decides the lists and their controls are locked. Off, SetAllLayers sets up the
// lists from the stored option.
void TAssignFormOut::SetInterpretLayers(bool on) {
  interpretLayers = on;
  export_form::WriteFlag("DXFOUT_FOLIEN", on);
  if (on) {
    writeAllFlag = 0;
    listsEnabled = moveButtonsEnabled = allLayersEnabled = false;
    // The fallback TRUE makes an absent option count as set, so FALSE is written then too.
    // Switching interpretation on and off again therefore ends with all layers off and the lists
    // sorted by visibility.
    if (allLayers || export_form::OptionOn("DXFOUT_ALL_LAYER", true)) export_form::WriteFlag("DXFOUT_ALL_LAYER", false);
    allLayers = false;
    // Before FormShow there are no flags to sort by, and filling would empty the model's lists.
    if (!layers_.empty()) FillLayersByVisibility();
    return;
  }
  listsEnabled = allLayersEnabled = true;
  // Runs last because it has the final say: with all layers on it disables the lists again.
  SetAllLayers(export_form::OptionOn("DXFOUT_ALL_LAYER", true));
}

void TAssignFormOut::SetAllLayers(bool on) {
  allLayers = on;
  export_form::WriteFlag("DXFOUT_ALL_LAYER", on);
  writeAllFlag = on ? 1 : 0;
  if (on) {
    // Hidden layers are appended after the visible ones. Switching off later sorts by visibility
    // again and does not bring back the earlier division.
    for (const std::string& name : model_.layersOff) model_.layersOn.push_back(name);
    model_.layersOff.clear();
    moveButtonsEnabled = false;
    listsEnabled = false;
  } else {
    if (!layers_.empty()) FillLayersByVisibility();
    moveButtonsEnabled = listsEnabled = true;
  }
}

void TAssignFormOut::MoveLayers(bool toOff, const std::vector<std::string>& names) {
  std::vector<std::string>& from = toOff ? model_.layersOn : model_.layersOff;
  std::vector<std::string>& to = toOff ? model_.layersOff : model_.layersOn;
  for (const std::string& name : names) {
    // A name not in the source list is skipped, so a repeated or stale selection cannot add a
    // layer twice. Remove takes out every equal entry and one is pushed back.
    if (std::find(from.begin(), from.end(), name) == from.end()) continue;
    export_form::Remove(from, name);
    to.push_back(name);
  }
}

void TAssignFormOut::MoveAllLayers(bool toOff) {
  std::vector<std::string>& from = toOff ? model_.layersOn : model_.layersOff;
  std::vector<std::string>& to = toOff ? model_.layersOff : model_.layersOn;
  to.insert(to.end(), from.begin(), from.end());
  from.clear();
}

// Rows count from 1 and the map from 0, so row 7 sets entry 6. The shared map changes at once,
// even when the grid has no such row; colourChanged only records that the mapping file lags
// behind.
void TAssignFormOut::ChooseColour(int row, int colour) {
  if (row < 1 || row > kDxfColourCount || colour < 1 || colour > kDxfColourCount) return;
  DxfColourMap()[static_cast<std::size_t>(row - 1)] = static_cast<std::uint8_t>(colour);
  if (static_cast<std::size_t>(row - 1) < model_.colourRows.size() && model_.colourRows[row - 1].size() > 1)
    model_.colourRows[static_cast<std::size_t>(row - 1)][1] = std::to_string(colour);
  colourChanged = true;
}

void TAssignFormOut::ChooseLineType(int row, std::string_view dxfName) {
  if (row < 1 || static_cast<std::size_t>(row) > model_.lineTypeRows.size()) return;
  std::vector<std::string>& r = model_.lineTypeRows[static_cast<std::size_t>(row - 1)];
  // Column 0 holds the program's name and column 1 the DXF name; a short row is widened so that
  // column 1 exists.
  if (r.size() < 2) r.resize(2);
  r[1] = dxfName;
  changed = true;
}

void TAssignFormOut::ChooseFontFace(int row, std::string_view face) {
  if (row < 1 || static_cast<std::size_t>(row) > model_.fontRows.size()) return;
  std::vector<std::string>& r = model_.fontRows[static_cast<std::size_t>(row - 1)];
  if (r.size() < 3) r.resize(3);
  r[1] = FontFileForFace(face);
  // "DEJAVUSANS.TTF" gives "DEJAVUSANS". A name without a dot stays whole, since rfind then
  // returns npos.
  std::string style = r[1].substr(0, r[1].rfind('.'));
  for (char& c : style) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  r[2] = style;
  changed = true;
}

bool TAssignFormOut::SaveAssignment() {
  std::string proposed = MappingFileName();
  if (proposed.empty()) proposed = DefaultMappingFileName();
  const std::string chosen = chooseSaveFile ? chooseSaveFile(proposed) : std::string();
  if (chosen.empty()) return false;
  platform::TIniFile target;
  if (!BeginMappingFileSaveAs(chosen, target)) return false;
  // The grids run from program name to DXF name, the file the other way: row {"CARKA", "HIDDEN"}
  // becomes HIDDEN=CARKA.
  std::vector<std::pair<std::string, std::string>> rows;
  for (const std::vector<std::string>& r : model_.lineTypeRows)
    if (r.size() > 1 && !r[0].empty()) rows.emplace_back(r[1], r[0]);
  export_form::RewriteKeptSection(target, kLineTypeSection, rows);
  rows.clear();
  for (const std::vector<std::string>& r : model_.fontRows)
    if (r.size() > 1 && !r[0].empty()) rows.emplace_back(r[1], r[0]);
  export_form::RewriteKeptSection(target, kFontsSection, rows);
  WriteColourSection(target, DxfColourMap());
  if (!target.Save()) return false;
  dfgLabel = chosen;
  // Cleared only once the file is written, so after a cancelled or failed save the next OK asks
  // again.
  changed = colourChanged = false;
  return true;
}

void TAssignFormOut::ResetOptions() {
  SetMappingFileName("");
  dfgLabel.clear();
  LoadDxfMappingTables();
  // Colour n maps to n again, and the loop below repeats that in the grid's cells because they
  // hold their own text.
  SetIdentityColourMap(DxfColourMap());
  for (int n = 1; n <= kDxfColourCount; ++n)
    if (static_cast<std::size_t>(n - 1) < model_.colourRows.size() && model_.colourRows[n - 1].size() > 1)
      model_.colourRows[static_cast<std::size_t>(n - 1)][1] = std::to_string(n);
  // Going through the setters stores the defaults in the registry as well as in the fields.
  SetKoord(false, 6, false);
  SetGrad(false, 3);
  SetElements(true);
  SetShapeFiles(false);
  SetInterpretLayers(true);
  SetVersionText(kDxfVersion14);
}

int TAssignFormOut::BtnOk(int* pageShown) {
  if (model_.layersOn.empty()) {
    if (inform) inform(kExportNoLayersMessage);
    if (pageShown) *pageShown = 1;
    return 0;
  }
  if (!interpretLayers) writeAllFlag = 1;
  int result = kExportAssignmentOk;
  if (changed || colourChanged) {
    // Without a question box the answer is No: the dialog closes and the changes stay out of the
    // file. Yes closes it only if the save succeeds.
    const int answer = askYesNoCancel ? askYesNoCancel(kExportChangedMessage) : platform::kIdNo;
    if (answer == platform::kIdCancel) result = 0;
    else if (answer == platform::kIdYes && !SaveAssignment()) result = 0;
  }
  return result;
}

// ---- The target dialog ------------------------------------------------------------------------------

std::vector<std::string> TDlgDXFOut::VersionItems() {
  // Version 2000 is not offered here, although DxfVersionOfText accepts it when it is already
  // stored.
  return {std::string(kDxfVersion12), std::string(kDxfVersion13), std::string(kDxfVersion14)};
}

// Fills the fields directly and not through the setters, so creating the form writes nothing to
// the registry.
TDlgDXFOut::TDlgDXFOut() {
  using namespace export_form;
  versionText = Option("DXFOUT_VERSION", "");
  if (versionText.empty()) versionText = kDxfVersion14;
  version = DxfVersionOfText(versionText);
  if (version == 0) {
    version = 14;
    versionText = kDxfVersion14;
  }
  allLayers = OptionOn("DXFOUT_ALL_LAYER", true);
  writeAllFlag = allLayers ? 1 : 0;
  elements = OptionOn("DXFOUT_ELEMENTE", true);
  shapeFiles = OptionOn("DXFOUT_SHX", false);
}

void TDlgDXFOut::SetVersionText(std::string_view text) {
  versionText = text;
  version = DxfVersionOfText(text);
  if (version == 0) version = 14;
  export_form::WriteOption("DXFOUT_VERSION", versionText);
}
void TDlgDXFOut::SetAllLayers(bool on) {
  allLayers = on;
  writeAllFlag = on ? 1 : 0;
  export_form::WriteFlag("DXFOUT_ALL_LAYER", on);
}
void TDlgDXFOut::SetElements(bool on) {
  elements = on;
  export_form::WriteFlag("DXFOUT_ELEMENTE", on);
}
void TDlgDXFOut::SetShapeFiles(bool on) {
  shapeFiles = on;
  export_form::WriteFlag("DXFOUT_SHX", on);
}

// The remembered folder counts only while the same drawing is open; for another one its own folder
// comes first. Candidates are OEM text, converted just for the existence check and returned
// unconverted.
std::string TDlgDXFOut::StartFolder() {
  const export_form::TDxfOutPanelState& state = export_form::DxfOutPanelState();
  const std::string drawing = DrawingFileState().drawingPath.Str();
  const std::string candidates[] = {
      !drawing.empty() && state.chosenFor == drawing ? state.chosenFolder : std::string(),
      std::string(FolderOf(drawing)),
      GetPath(export_form::kExportTargetSlot),
  };
  for (const std::string& folder : candidates)
    if (!folder.empty() && platform::FolderExists(OemNameToSystem(folder))) return folder;
  return HomeDirectory();
}

int TDlgDXFOut::OpenDXFoutDLG() {
  drawingFileName = Sys().drawingName.Str() + ".VX6";
  TFileNameQuery query;
  query.titleText = platform::Utf8ToOem("Uložení DXF/DWG") + " - [ " + drawingFileName + " ]";
  query.name = Sys().drawingName.Str();
  query.folder = StartFolder();
  // DWG stays out: no library here writes it.
  query.filter = "AutoCad (*.DXF)|*.DXF";
  query.keepExtension = true;
  // The panel is optional: an empty maker leaves the query without one. The maker gets this form,
  // so clicks in the panel can reach its setters while the dialog is open.
  if (const TDxfOutPanelMaker& maker = export_form::DxfOutPanelState().maker) query.sidePanel = maker(*this);
  FileDialogKind() = kFileDialogKindSave;
  FileNameInput(query);
  // On cancel or an empty name the target fields and the remembered folder stay as they were.
  if (query.status == kFileNameCancelled || query.fullName.empty()) return kFormCancel;
  targetName = query.fullName;
  targetFolder = query.folder;
  if (!targetFolder.empty()) {
    SetPath(export_form::kExportTargetSlot, targetFolder);
    export_form::DxfOutPanelState().chosenFolder = targetFolder;
    export_form::DxfOutPanelState().chosenFor = DrawingFileState().drawingPath.Str();
  }
  return kFormOk;
}

TDxfOutPanelMaker InstallDxfOutPanel(TDxfOutPanelMaker maker) {
  // Hands back the previous maker so that the caller can put it back later.
  return std::exchange(export_form::DxfOutPanelState().maker, std::move(maker));
}

}  // namespace kv
