#include "shell/standin_drawing.h"

#include <cstdint>
#include <string>
#include <utility>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/store/record_store.h"
#include "database/undo/undo_journal.h"
#include "engine/mode_engine.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/ports/shell.h"
#include "platform/files.h"

namespace kv {

TStandInDrawing& StandInDrawing() { return Ctx().State<TStandInDrawing>(); }

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace standin_drawing {

// The mode's record: it never waits, so it keeps nothing.
struct TStandInRootState {
  std::uint8_t unused;
};

// The file where a drawing is to be made, and what went wrong when none could be had.
struct TStandInFile {
  std::string name;      // OEM
  std::int32_t code = 0;  // Windows code of the failure; 0 when there is none to name
};

void ShowNoDrawingBox(const TStandInFile& file) {
  std::string text = LoadResourceText(kStandInNoFileText);
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, OemToAnsiText(file.name));
  if (file.code != 0) {
    if (const std::string reason = LoadResourceText(kStandInErrorTexts + file.code); !reason.empty()) {
      text += "\r\n";
      text += reason;
    }
  }
  Trace("no new drawing in " + file.name + ", code " + std::to_string(file.code));
  MessageBoxPort().ShowMessageBox(text, LoadResourceText(kStandInBoxCaption), kMbOk | kMbIconError);
}

// Creates the file, failing when the name exists in any case of its letters: 0 or the Windows code
// (80 for a name that exists). The empty file holds the name until the store is made on it.
std::int32_t TakeNewFile(const std::string& oemName) {
  if (oemName.size() > static_cast<std::size_t>(kShortStringMax)) return platform::kErrorFilenameTooLong;
  const platform::THandle handle =
      platform::OpenFile(OemNameToSystem(oemName), platform::kAccessRead | platform::kAccessWrite,
                         platform::kShareRead | platform::kShareWrite, platform::TDisposition::kCreateNew);
  if (handle == platform::kInvalidHandle) return platform::LastFileError();
  platform::CloseFile(handle);
  return 0;
}

// The drawing file the first argument names, in OEM with the drawing extension; false when there
// is no argument or the code page cannot hold it.
bool ArgumentDrawingFile(std::string& oemName) {
  const std::string& argument = StandInDrawing().firstArgument;
  std::string oem;
  if (argument.empty()) return false;
  if (!SystemNameToOem(argument, oem)) {
    Trace("the first argument is not in the OEM code page: a new drawing in the private folder");
    return false;
  }
  oemName = CutFileExtension(oem) + std::string(kStandInDrawingExtension);
  return true;
}

// Takes the file of the new drawing: the argument's when it is new, else the first free name of the
// private folder. False with the name and code to report.
bool TakeStandInFile(TStandInFile& file) {
  if (ArgumentDrawingFile(file.name)) {
    file.code = TakeNewFile(file.name);
    if (file.code == 0) return true;
    if (file.code != platform::kErrorFileExists) return false;
    Trace("the drawing " + file.name + " exists and is left as it is: a new drawing in the private folder");
  }
  const std::string folder = GetPath(kPathSlotTemp);
  const std::string base = std::string(kStandInDrawingBase);
  const std::string extension = std::string(kStandInDrawingExtension);
  if (folder.empty()) {
    file = {base + extension, platform::kErrorPathNotFound};
    return false;
  }
  const std::string stem = IncludeTrailingBackslash(folder) + base;
  for (int n = 0; n < kStandInDrawingNames; ++n) {
    file.name = stem + (n == 0 ? std::string() : std::to_string(n)) + extension;
    file.code = TakeNewFile(file.name);
    if (file.code != platform::kErrorFileExists) return file.code == 0;
  }
  return false;
}

// The records of a drawing that has nothing yet: no layers, the header of a new drawing, nothing to
// undo (the journals would replay the previous drawing's steps into this one).
void ResetNewDrawingRecords() {
  TDrawingState& state = DrawingState();
  state.firstLayer = NilAddress();
  state.lastLayer = NilAddress();
  state.layerCount = 0;
  state.scratchLayer = NilAddress();
  DrawingHeader().version = kProgramVersion;
  DefaultDrawingHeader();
  TDrawingSettings& settings = DrawingSettings();
  settings.SetCurrentLayer(NilAddress());
  settings.SetAttributeHead(NilAddress());
  settings.SetAttributeTail(NilAddress());
  RecomputeZoomScales();
  ClearUndoJournals();
}

// The scratch layer outside the list, then the one layer of the list, named as new layers are, and
// made current.
bool MakeStandInLayers() {
  TLayerRecord scratch;
  if (!CreateLayerRecord(scratch)) return false;
  DrawingState().scratchLayer = scratch.addr;
  TLayerRecord layer;
  if (CreateLayer(layer) != kCreateLayerOk) return false;
  MakeUniqueLayerName(layer.name);
  if (!WriteLayer(layer)) return false;
  ResetEntityStyle();
  return MakeLayerCurrent(layer.addr, true);
}

std::int16_t EnterStandInRoot(TStandInRootState&) {
  // Without a drawing the engine ends once this mode leaves; with one it enters the root menu.
  if (MakeStandInDrawing()) ModeEngine().drawingOpen = true;
  return kModeLeave;
}

}  // namespace standin_drawing
}  // namespace

bool MakeStandInDrawing() {
  using namespace standin_drawing;
  TStandInFile file;
  if (!HasRecordStores()) {
    file = {std::string(kStandInDrawingBase) + std::string(kStandInDrawingExtension), platform::kErrorNotEnoughMemory};
    ShowNoDrawingBox(file);
    return false;
  }
  if (DrawingStore().FileOpen) {
    Trace("a drawing store was still open without a drawing: closed unsaved");
    CloseStandInDrawing();
  }
  if (!TakeStandInFile(file)) {
    ShowNoDrawingBox(file);
    return false;
  }
  if (CreateDrawingStore(file.name) != 0) {
    file.code = LastDosError();
    CloseRecordStoreEx(DrawingStore(), false, false);
    platform::DeleteFile(OemNameToSystem(file.name));
    ShowNoDrawingBox(file);
    return false;
  }
  ResetNewDrawingRecords();
  TStandInDrawing& standIn = StandInDrawing();
  standIn.fileName = TShortString(file.name);
  standIn.drawingPath = TShortString(CutFileExtension(file.name));
  Sys().drawingName = ExtractFileNameShort(standIn.drawingPath.View());
  // Saved at once: a drawing closed before its first save is still a drawing that opens.
  if (!MakeStandInLayers() || SaveStandInDrawing() != 0) {
    file.code = 0;
    CloseRecordStoreEx(DrawingStore(), true, false);
    standIn.fileName = TShortString();
    standIn.drawingPath = TShortString();
    Sys().drawingName = TShortString();
    ShowNoDrawingBox(file);
    return false;
  }
  DrawingWindowPort().UpdateViewWindow();
  Trace("new drawing " + file.name);
  return true;
}

int SaveStandInDrawing() {
  if (!HasRecordStores() || !DrawingStore().FileOpen) return 0;
  // Both run, so that a header that cannot be had still leaves the records on disk.
  const bool header = WriteDrawingHeader();
  const bool flushed = FlushRecordStores();
  return header && flushed ? 0 : kStandInSaveFailed;
}

void CloseStandInDrawing() {
  if (HasRecordStores() && DrawingStore().FileOpen) CloseRecordStoreEx(DrawingStore(), false, false);
  TStandInDrawing& standIn = StandInDrawing();
  standIn.fileName = TShortString();
  standIn.drawingPath = TShortString();
}

bool RegisterStandInDrawingModes(std::string firstArgument) {
  using namespace standin_drawing;
  StandInDrawing().firstArgument = std::move(firstArgument);
  return RegisterMode(kNoDrawingRoot, DefineMode<TStandInRootState, void>(
                                          EnterStandInRoot, [](TStandInRootState&) { return kModeLeave; }));
}

// ---- The drawing files -----------------------------------------------------------------------

int TStandInDrawingFiles::SaveDrawingAs(std::string_view) { return kStandInSaveAsRefused; }

bool TStandInDrawingFiles::ChooseDrawingFileName(std::string&, int) { return false; }

void TStandInDrawingFiles::SetNewDrawing(bool flag) { DefaultPort<TDrawingFilesPort>().SetNewDrawing(flag); }

void TStandInDrawingFiles::ReportSaveError(std::string_view fileName, int code) {
  DefaultPort<TDrawingFilesPort>().ReportSaveError(fileName, code);
}

void TStandInDrawingFiles::AppendJournalRecord(std::string_view tag) {
  DefaultPort<TDrawingFilesPort>().AppendJournalRecord(tag);
}

void TStandInDrawingFiles::ClearStartupDrawingName() { DefaultPort<TDrawingFilesPort>().ClearStartupDrawingName(); }

void TStandInDrawingFiles::SetSavedBeforeLoad(bool flag) { DefaultPort<TDrawingFilesPort>().SetSavedBeforeLoad(flag); }

TDrawingFilesPort* InstallStandInDrawingFiles() {
  static TStandInDrawingFiles files;
  return InstallPort<TDrawingFilesPort>(&files);
}

}  // namespace kv
