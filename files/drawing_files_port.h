#pragma once
// The engine's drawing files served by the file layer: the flags, the closing and releasing of
// this folder's drawing files, the saves of the save thread and the autosave check of the timer
// ticks. What belongs to later work (the save-as dialog, the start-up drawing name) and the work
// journal stay with the engine's default.
#include <string>
#include <string_view>

#include "engine/ports/files.h"
#include "engine/ports/shell.h"

namespace kv {

class TFileLayerDrawingFiles final : public TDrawingFilesPort {
 public:
  bool IsReadOnlyDrawing() override;
  int SaveDrawingOnClose() override;
  int SaveDrawingAs(std::string_view name) override;
  bool ChooseDrawingFileName(std::string& name, int kind) override;
  // Runs after SaveDrawingOnClose too (the engine calls both): it finds nothing left to do then.
  void CloseDrawingFiles() override;
  void ReleaseDrawingFiles() override;
  void SetNewDrawing(bool flag) override;
  void ReportSaveError(std::string_view fileName, int code) override;
  void AppendJournalRecord(std::string_view tag) override;
  void ClearStartupDrawingName() override;
  int StartCommitSave() override;
  bool SaveRunning() override;
  void SetSavedBeforeLoad(bool flag) override;
};

class TFileLayerAutosave final : public TAutosavePort {
 public:
  void CheckAutosave() override;
  bool AutosaveDue() override;
};

// The save thread's view of the open drawing as the drawing files hold it, and what a save changes
// of it: a new in-use file's hold, the names a save under another name gives the drawing.
void InstallDrawingSaveHooks();

// Installs one TFileLayerDrawingFiles and one TFileLayerAutosave for the run, the save hooks, and
// the hooks the drawing files need of the save thread (the wait before closing, the autosave clock
// started again at every opening); the drawing-files port it replaced.
TDrawingFilesPort* InstallDrawingFiles();

}  // namespace kv
