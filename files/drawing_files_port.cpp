/*
 * Hands the engine's drawing-file and autosave calls to the file layer's functions, and ties the
 * save code to the open drawing's state. The two port classes hold no data; what they report comes
 * from DrawingFileState() and the save functions. The hooks run both ways: a save asks for the
 * drawing as it stands, then hands back a new hold, new names or a changed flag.
 * InstallDrawingFiles connects all of this and has to run before the engine's calls reach this
 * layer.
 */
#include "files/drawing_files_port.h"

#include <string>

#include "files/autosave.h"
#include "files/drawing_caption.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/save_thread.h"
#include "files/start_choice.h"
#include "foundation/core/port.h"
#include "foundation/core/system_variables.h"

namespace kv {

bool TFileLayerDrawingFiles::IsReadOnlyDrawing() { return DrawingFileState().readOnlyDrawing; }
// The kv:: prefix matters here and below: inside the member the bare name would find the member
// itself, which would then call itself without end.
int TFileLayerDrawingFiles::SaveDrawingOnClose() { return kv::SaveDrawingOnClose(); }
int TFileLayerDrawingFiles::SaveDrawingAs(std::string_view name) { return kv::SaveDrawingAs(name); }
bool TFileLayerDrawingFiles::ChooseDrawingFileName(std::string& name, int kind) {
  return kv::ChooseDrawingFileName(name, kind);
}
void TFileLayerDrawingFiles::CloseDrawingFiles() { kv::CloseDrawingFiles(); }
void TFileLayerDrawingFiles::ReleaseDrawingFiles() { kv::ReleaseDrawingFiles(); }
void TFileLayerDrawingFiles::SetNewDrawing(bool flag) { kv::SetNewDrawing(flag); }
void TFileLayerDrawingFiles::ReportSaveError(std::string_view fileName, int code) {
  kv::ReportSaveError(fileName, code);
}
// The journal is not kept by this layer, so the record goes on to the default port.
void TFileLayerDrawingFiles::AppendJournalRecord(std::string_view tag) {
  DefaultPort<TDrawingFilesPort>().AppendJournalRecord(tag);
}
void TFileLayerDrawingFiles::ClearStartupDrawingName() { ClearStartupDrawing(); }
int TFileLayerDrawingFiles::StartCommitSave() { return kv::StartCommitSave(); }
bool TFileLayerDrawingFiles::SaveRunning() { return kv::SaveRunning(); }
void TFileLayerDrawingFiles::SetSavedBeforeLoad(bool flag) { kv::SetSavedBeforeLoad(flag); }

void TFileLayerAutosave::CheckAutosave() { kv::CheckAutosave(); }
bool TFileLayerAutosave::AutosaveDue() { return kv::AutosaveDue(); }

void InstallDrawingSaveHooks() {
  TSaveHooks hooks;
  hooks.drawing = [] {
    const TDrawingFileState& state = DrawingFileState();
    // Filled from the live state at each call, so a save started after a save-as gets the new
    // path, name and flags.
    TSaveDrawing drawing;
    drawing.open = state.filesOpen;
    drawing.drawingPath = state.drawingPath.Str();
    drawing.drawingName = Sys().drawingName.Str();
    drawing.readOnly = state.readOnlyDrawing;
    drawing.isNew = state.isNewDrawing;
    // Only a hold on the in-use file is the save's to replace: a read-only opening holds nothing
    // of the drawing's own.
    if (!state.readOnlyDrawing) drawing.inUseHold = state.hold;
    return drawing;
  };
  hooks.adoptInUseHold = [](platform::THandle hold) {
    const std::string path = DrawingFileState().drawingPath.Str();
    // Both names come from the current path: for a drawing dum the file is held as dum.vx$ and
    // closing puts it back as dum.vx6.
    AdoptDrawingFileHold(hold, DrawingFileNameFor(path, kInUseExtension), DrawingFileNameFor(path, kAtRestExtension));
  };
  hooks.savedAs = [](const TSavedAs& saved) {
    TDrawingFileState& state = DrawingFileState();
    state.drawingPath = TShortString(saved.drawingPath);
    // The drawing now has a writable file of its own, so both flags fall. With isNewDrawing left
    // set, closing would delete the file just saved.
    state.readOnlyDrawing = false;
    state.isNewDrawing = false;
    Sys().drawingName = TShortString(saved.drawingName);
    AdoptDrawingFileHold(saved.inUseHold, DrawingFileNameFor(saved.drawingPath, kInUseExtension),
                         DrawingFileNameFor(saved.drawingPath, kAtRestExtension));
    // The window and the recent files follow the drawing to its new name.
    const std::string extension = DrawingExtensionText(kMsgAtRestExtension);
    SetDrawingCaption(saved.drawingName + extension);
    AddRecentFile(saved.drawingPath + extension);
  };
  hooks.setNewDrawing = [](bool flag) { kv::SetNewDrawing(flag); };
  // The main window's timer ticks collect an ended thread: nothing needs waking.
  SetSaveHooks(std::move(hooks));
}

TDrawingFilesPort* InstallDrawingFiles() {
  static TFileLayerDrawingFiles files;
  static TFileLayerAutosave autosave;
  // Closing waits through this hook, so that a running save cannot recreate the in-use file after
  // the drawing file was given back.
  DrawingFileHooks().waitForSave = [] { WaitForSaveThread(); };
  DrawingFileHooks().resetAutosaveClock = [] { ResetAutosaveClock(); };
  InstallDrawingSaveHooks();
  InstallAutosavePort(&autosave);
  // Taken before the new port goes in; afterwards DrawingFilesPort() would answer with the new one
  // and the caller could not restore the old.
  TDrawingFilesPort& before = DrawingFilesPort();
  InstallDrawingFilesPort(&files);
  return &before;
}

}  // namespace kv
