#include "files/drawing_files_port.h"

#include "files/drawing_files.h"
#include "files/save_thread.h"
#include "foundation/core/port.h"

namespace kv {

bool TFileLayerDrawingFiles::IsReadOnlyDrawing() { return DrawingFileState().readOnlyDrawing; }
int TFileLayerDrawingFiles::SaveDrawingOnClose() { return kv::SaveDrawingOnClose(); }
int TFileLayerDrawingFiles::SaveDrawingAs(std::string_view name) { return kv::SaveDrawingAs(name); }
bool TFileLayerDrawingFiles::ChooseDrawingFileName(std::string& name, int kind) {
  return DefaultPort<TDrawingFilesPort>().ChooseDrawingFileName(name, kind);
}
void TFileLayerDrawingFiles::CloseDrawingFiles() { kv::CloseDrawingFiles(); }
void TFileLayerDrawingFiles::SetNewDrawing(bool flag) { kv::SetNewDrawing(flag); }
void TFileLayerDrawingFiles::ReportSaveError(std::string_view fileName, int code) {
  kv::ReportSaveError(fileName, code);
}
void TFileLayerDrawingFiles::AppendJournalRecord(std::string_view tag) {
  DefaultPort<TDrawingFilesPort>().AppendJournalRecord(tag);
}
void TFileLayerDrawingFiles::ClearStartupDrawingName() { DefaultPort<TDrawingFilesPort>().ClearStartupDrawingName(); }
int TFileLayerDrawingFiles::StartCommitSave() { return kv::StartCommitSave(); }
bool TFileLayerDrawingFiles::SaveRunning() { return kv::SaveRunning(); }
void TFileLayerDrawingFiles::SetSavedBeforeLoad(bool flag) { kv::SetSavedBeforeLoad(flag); }

TDrawingFilesPort* InstallDrawingFiles() {
  static TFileLayerDrawingFiles files;
  DrawingFileHooks().waitForSave = [] { WaitForSaveThread(); };
  TDrawingFilesPort& before = DrawingFilesPort();
  InstallDrawingFilesPort(&files);
  return &before;
}

}  // namespace kv
