/*
 * Writes the drawing in one step, as a facility-management file or as a DXF or VRML file opened in
 * a viewer. The facility export asks for a target and leaves the run to RunDxfExportLoaded, while
 * the quick DXF export drives the writer module itself, call by call, and sends the entities as
 * lines. Both need the layer list built and the module loaded first, and share the export state
 * and block counters with the other exports. The viewer exports end in StartExternalViewer, which
 * tries the configured program before the desktop's default.
 */
#include "dxf/export/quick_exports.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "dxf/export/block_conversion.h"
#include "dxf/export/entity_conversion.h"
#include "dxf/export/export_layers.h"
#include "dxf/export/export_run.h"
#include "dxf/export/export_state.h"
#include "dxf/export/writer_dll.h"
#include "dxf/mapping/mapping_file.h"
#include "dxf/mapping/mapping_tables.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/paths.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/system/process.h"
#include "platform/text/codepages.h"

namespace kv {
namespace {
namespace quick_exports {

struct TQuickExportState {
  // Empty until SetVrmlFileWriter is called; ExportVrmlToViewer then falls back to
  // VrmlNotAvailable.
  TVrmlFileWriter vrmlWriter;
};
TQuickExportState& State() { return Ctx().State<TQuickExportState>(); }

// Until the VRML export is there: it says so and writes nothing.
bool VrmlNotAvailable(const std::string&) {
  ShowInfoMessage(Msg(kNoVrmlExportMessage));
  return false;
}

// Keeps the closing slash, so a file name can be appended directly; a name without a slash gives
// an empty folder.
std::string FolderOf(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}
std::string FilePartOf(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}
// The name without the extension of its file-name part.
std::string WithoutExtension(std::string_view name) {
  // A dot before the last slash belongs to a folder: "a.b/plan" stays as it is, while "a.b/plan.x"
  // becomes "a.b/plan".
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string(name);
  return std::string(name.substr(0, dot));
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // A folder can carry the execute right too, hence the test for a regular file.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string ViewerProgram() { return ReadOptionString(kViewerSection, kViewerProgramKey); }

// Every entity of the visible layers as the lines the view shows, each on its entity's layer.
void SendShownEntitiesAsLines() {
  std::int64_t total = 0;
  TEntityAddress at = DrawingState().firstLayer;
  TLayerRecord layer;
  // This first walk only adds up the entities for the gauge. The count bounds it, so a chain of
  // layers that loops back on itself still ends.
  for (int i = 0; i <= DrawingState().layerCount && !IsNilAddress(at) && ReadLayer(at, layer); ++i) {
    if (layer.Visible) total += std::max<std::int32_t>(layer.cnt, 0);
    at = layer.next;
  }
  ShowPromptMessage(Msg(kQuickExportCaption));
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, kExportVisibleLayers);
  std::int64_t count = 0;
  int shown = -1;
  TEntityRecord entity;
  for (TEntityAddress a = FirstFilteredEntity(filter); !IsNilAddress(a);) {
    if (!ReadEntity(entity, a)) break;
    // The successor is fetched before the entity is sent, so the walk does not depend on what
    // sending does with the record.
    const TEntityAddress next = NextFilteredEntity(entity, filter);
    if (IsExportedLayer(entity.layer)) SendEntityVectorised(entity);
    // Entities that are not sent count as well, because the total above was taken from whole
    // layers.
    ++count;
    // Capped at 100 in case more entities turn up than the layers' counts promised; a total of 0
    // shows 100 instead of dividing by zero.
    const int percent = total > 0 ? static_cast<int>(std::min<std::int64_t>(count * 100 / total, 100)) : 100;
    // The gauge is touched only when the whole percentage changes: with 1000 entities, once in
    // ten.
    if (percent != shown) {
      shown = percent;
      StatusPort().SetGaugePercent(percent);
    }
    a = next;
  }
  StatusPort().SetGaugePercent(0);
}

}  // namespace quick_exports
}  // namespace

void SetVrmlFileWriter(TVrmlFileWriter writer) { quick_exports::State().vrmlWriter = std::move(writer); }

// Proposes the drawing's name in the folder used last, asks for the target and runs the export
// with fixed options. False means that the dialog was cancelled, the module did not load or the
// file was not written.
bool ExportFacilityManagement() {
  using namespace quick_exports;
  const std::string drawing = Sys().drawingName.Str();
  const std::string proposed = GetPath(kFacilityPathSlot) + WithoutExtension(FilePartOf(drawing)) + ".kfm";
  platform::TFileDialogRequest request;
  request.kind = platform::TFileDialogKind::save;
  request.title = platform::OemToUtf8(MessageText(Msg(kFacilityDialogTitle)));
  request.fileName = platform::OemToUtf8(proposed);
  request.initialFolder = platform::OemToUtf8(FolderOf(proposed));
  request.filter = "Kavrel FM (*.kfm)|*.kfm";
  request.defaultExtension = "kfm";
  request.options = platform::kFileDialogOverwritePrompt | platform::kFileDialogPathMustExist;
  const platform::TFileDialogAnswer answer = platform::FileDialog().RunFileDialog(request);
  TBlockCounters& counters = BlockCounters();
  // Rooms are blocks from now on, in every later export of this run too.
  counters.roomBlocks = true;
  // Cancelling leaves the layer list and the remembered folder untouched, but the room setting
  // above has already been made.
  if (!answer.accepted || answer.fileName.empty()) return false;
  const std::string target = platform::Utf8ToOem(answer.fileName);
  BuildExportLayerList(kExportAllLayers);
  // Remembered before the export runs, so the next dialog opens in this folder even if the export
  // fails.
  SetPath(kFacilityPathSlot, FolderOf(target));
  // No library writes DWG here: the file holds DXF 2000, and the info line says so.
  ShowInfoMessage(Msg(kFacilityFileInfo));
  if (!LoadDxfOutDll()) {
    ExportLayerList().clear();
    return false;
  }
  // Set for the length of this run only. The load failure above returns before it, so no path out
  // of here leaves it on.
  counters.facilityManagement = true;
  TDxfExportOptions options;
  options.settingsDialog = false;
  options.moveVector = false;
  options.shapeFile = false;
  options.version = kFacilityVersion;
  // The two scopes differ: dimensions come from the visible layers, the other entities from all
  // layers.
  options.dimensionScope = kExportVisibleLayers;
  options.entityScope = kExportAllLayers;
  const TDxfExportResult result = RunDxfExportLoaded(target, options);
  counters.facilityManagement = false;
  return result == TDxfExportResult::written;
}

// Writes the drawing as a DXF file beside it and opens that file. The module's calls keep a fixed
// order: start, new file, header and layers, model space, entities, layer update, save, close.
// Whatever stops the sequence, the code after the block restores the cursor, shows the module's
// error text, clears the layer list and unloads the module.
bool QuickDwgToViewer() {
  using namespace quick_exports;
  const std::string drawing = Sys().drawingName.Str();
  std::string target = WithoutExtension(drawing) + ".dxf";
  BuildExportLayerList(kExportAllLayers);
  if (!LoadDxfOutDll()) {
    ExportLayerList().clear();
    return false;
  }
  TDxfExportState& state = DxfExportState();
  state.target = target;
  state.version = kFacilityVersion;
  state.shapeFiles = false;
  state.moveVector = false;
  // Style numbers follow from the position in this list, so styles left from an earlier export
  // would shift them.
  state.dimStyles.clear();
  state.dimensionBlocks = 0;
  bool written = false;
  StatusPort().ShowHourglass();
  // Runs once; a break jumps to the shared clean-up below, with written still false.
  do {
    if (DxfInitAcad(GetPath(kExportSupportPathSlot)) == -1 || BreakPort().CheckBreak() != kBreakNone) break;
    if (DxfCreateNewFile(kFacilityVersion) == -1 || BreakPort().CheckBreak() != kBreakNone) break;
    SetIdentityColourMap(DxfColourMap());
    // Without rows LineTypeExportName finds no mapping and falls back to continuous. This and the
    // identity colour map keep the tables of an earlier export out of this file.
    ExportLineTypeList().clear();
    ExportFontList().clear();
    DxfAddVxadHeader(BuildDxfExportHeader());
    DxfAddVxadLayers(ExportLayerNodes(), false);
    DxfSettoModelSpace();
    SendShownEntitiesAsLines();
    DxfUpdateLayers(ExportLayerNodes());
    std::int32_t saved = DxfSaveFile(platform::OemToUtf8(target), kFacilityVersion);
    // The first name may be refused, for instance when the file cannot be overwritten;
    // "plan_1.dxf" is then tried in place of "plan.dxf". Changing target also makes the viewer
    // open the file that was really written.
    if (saved < 0) {
      target = WithoutExtension(drawing) + "_1.dxf";
      saved = DxfSaveFile(platform::OemToUtf8(target), kFacilityVersion);
    }
    written = saved >= 0;
    WrittenBlockList().clear();
    state.dimStyles.clear();
    DxfCloseAll();
    FreeLineTypeTable(kExportTable);
    FreeFontTable(kExportTable);
  } while (false);
  StatusPort().RestoreCursor();
  // Read before the module is unloaded below, since the text comes from the module object.
  const std::string error = DxfOutDll ? DxfOutDll->ErrorText() : std::string();
  if (!error.empty()) ShowInfoText(error);
  ExportLayerList().clear();
  UnloadDxfOutDll();
  // Back to the default, so that a later export applies the drawing's move vector again.
  state.moveVector = true;
  // A file never written is not shown: the module's text above says why.
  if (written) StartExternalViewer(target, kDxfMimeType);
  return written;
}

bool ExportVrmlToViewer() {
  using namespace quick_exports;
  const std::string target = WithoutExtension(Sys().drawingName.Str()) + ".wrl";
  const TVrmlFileWriter& writer = State().vrmlWriter;
  const bool written = writer ? writer(target) : VrmlNotAvailable(target);
  if (written) StartExternalViewer(target, kVrmlMimeType);
  return written;
}

// Asks xdg-mime which desktop entry opens the type. The answer is empty when the tool is absent,
// when it fails or when no default is set.
std::string DesktopDefaultFor(std::string_view mimeType) {
  const std::string query = platform::FindProgramInPath("xdg-mime");
  if (query.empty()) return {};
  std::string out;
  if (platform::ReadProgramOutput(query, {"query", "default", std::string(mimeType)}, out, 3000) != 0) return {};
  // Only the first line counts, without its line end: "viewer.desktop" and a newline give
  // "viewer.desktop".
  const std::size_t end = out.find_first_of("\r\n");
  if (end != std::string::npos) out.resize(end);
  // Leading blanks go as well; a line of nothing but blanks counts as no default.
  const std::size_t a = out.find_first_not_of(" \t");
  return a == std::string::npos ? std::string() : out.substr(a);
}

// Takes the file name in the OEM code page and converts it for the system calls; the message at
// the end uses the name as it came.
bool StartExternalViewer(const std::string& file, std::string_view mimeType) {
  using namespace quick_exports;
  const std::string name = platform::OemToUtf8(file);
  const std::string program = ViewerProgram();
  // A configured viewer that does not start is no failure yet: the desktop's default gets its
  // turn.
  if (!program.empty() && platform::SpawnProgram(program, {name}, FolderOf(name)) == platform::kLaunchOk) return true;
  // The default is checked first, so xdg-open is not asked to open a type that has no program.
  if (!DesktopDefaultFor(mimeType).empty() && platform::FindProgramInPath("xdg-open").size() > 0 &&
      platform::ShellOpen(name, {}, {}) == platform::kLaunchOk)
    return true;
  ShowInfoText(MessageText(Msg(kNoViewerMessage)) + file);
  return false;
}

// Answers without starting a viewer. One default, for DXF or for VRML, is enough for true, so
// StartExternalViewer can still fail for the other type.
bool ExternalViewerInstalled() {
  using namespace quick_exports;
  if (IsExecutableFile(ViewerProgram())) return true;
  if (platform::FindProgramInPath("xdg-open").empty()) return false;
  return !DesktopDefaultFor(kDxfMimeType).empty() || !DesktopDefaultFor(kVrmlMimeType).empty();
}

}  // namespace kv
