#include "files/save_thread.h"

#include <atomic>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/pen_tables.h"
#include "database/store/record_store.h"
#include "engine/input/key_buffer.h"
#include "files/autosave.h"
#include "files/drawing_caption.h"
#include "files/drawing_file_names.h"
#include "foundation/core/context.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace save_thread {

// What the thread hands back; written before `done`, read after it.
struct TSaveShared {
  std::atomic<bool> done{false};
  int code = 0;
  platform::THandle hold = platform::kInvalidHandle;
  std::function<void()> wake;
};

struct TSaveState {
  TSaveHooks hooks;
  std::thread thread;
  std::shared_ptr<TSaveShared> shared;
  std::string reportName;  // OEM: the file the running save writes, for the report
  TSaveKind doneKind = TSaveKind::kCommit;  // what the running save writes
  int lastResult = 0;
  ~TSaveState() {
    // A context thrown away under a running save must not end the process: its files are the
    // thread's alone, and its hold goes with the process.
    if (thread.joinable()) thread.join();
  }
};

TSaveState& SaveState() { return Ctx().State<TSaveState>(); }

// The office link keeps a note that the drawing was saved (a copy or an autosave is no save of it).
void NoteDrawingSaved() {
  if (const auto& saved = OfficeFileHooks().drawingSaved) saved();
}

int SaveLastError(int fallback = platform::kErrorGenFailure) {
  const int code = platform::LastFileError();
  return code != 0 ? code : fallback;
}

std::string SystemFolderOf(const std::string& systemName) {
  const std::size_t slash = systemName.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : systemName.substr(0, slash);
}

// The CRC-32 of both from their start: 0 equal, 23 different, else the read's code.
int SaveCompare(platform::THandle a, platform::THandle b) {
  std::uint32_t crcA = 0;
  std::uint32_t crcB = 0;
  if (const std::int32_t code = FileCrc32(a, crcA)) return code;
  if (const std::int32_t code = FileCrc32(b, crcB)) return code;
  return crcA == crcB ? 0 : kSaveCrcMismatch;
}

// A copy of the file at name as a new file at copyName, written through; the copy is removed
// again when it cannot be had whole.
int SaveCopyToNew(const std::string& name, const std::string& copyName) {
  const platform::THandle from =
      platform::OpenFile(name, platform::kAccessRead, platform::kShareRead, platform::TDisposition::kOpenExisting);
  if (from == platform::kInvalidHandle) return SaveLastError();
  const platform::THandle to = platform::OpenFile(copyName, platform::kAccessRead | platform::kAccessWrite,
                                                  platform::kShareRead, platform::TDisposition::kCreateNew);
  if (to == platform::kInvalidHandle) {
    const int code = SaveLastError();
    platform::CloseFile(from);
    return code;
  }
  int code = CopyOpenFiles(from, to);
  if (code == 0 && !platform::CopyPermissions(from, to)) code = SaveLastError();
  platform::CloseFile(from);
  platform::CloseFile(to);
  if (code != 0) platform::DeleteFile(copyName);
  return code;
}

// The temporary given the mode of the file it replaces, or a new file's.
void SaveTakeMode(platform::THandle temp, const std::string& target) {
  const platform::THandle old = platform::OpenFile(target, 0, platform::kShareRead | platform::kShareWrite,
                                                   platform::TDisposition::kOpenExisting);
  if (old == platform::kInvalidHandle) {
    platform::SetNewFileMode(temp);
    return;
  }
  platform::CopyPermissions(old, temp);
  platform::CloseFile(old);
}

// Stages the current file at the target as write.backupStage: a second name of the same file, or
// a copy where the file system has no links. 0 or the code.
int SaveStageBackup(const TSaveWrite& write) {
  if (platform::FileExists(write.backupStage)) {
    // A leftover of a save that ended early: a name of a file that has a better one.
    const bool removed = (write.heldTarget != platform::kInvalidHandle &&
                          platform::DeleteHeldFile(write.heldTarget, write.backupStage)) ||
                         platform::DeleteFile(write.backupStage);
    if (!removed) return SaveLastError();
  }
  const bool linked = write.heldTarget != platform::kInvalidHandle
                          ? platform::LinkHeldFile(write.heldTarget, write.target, write.backupStage)
                          : platform::LinkFile(write.target, write.backupStage);
  if (linked) return 0;
  if (platform::LastFileError() != platform::kErrorInvalidFunction) return SaveLastError();
  return SaveCopyToNew(write.target, write.backupStage);
}

void SaveUnstageBackup(const TSaveWrite& write) {
  if (write.heldTarget != platform::kInvalidHandle && platform::DeleteHeldFile(write.heldTarget, write.backupStage)) {
    return;
  }
  platform::DeleteFile(write.backupStage);
}

}  // namespace save_thread
}  // namespace

// ---- The write sequence ------------------------------------------------------------------------

TSaveWriteResult WriteFileSafely(platform::THandle source, const TSaveWrite& write) {
  using namespace save_thread;
  // A target another process holds is refused before anything is made: the backup staged as a
  // second name of that file could not be taken back while the other holds it.
  if (write.heldTarget == platform::kInvalidHandle && platform::FileInUse(write.target)) {
    return {platform::kErrorSharingViolation};
  }
  std::string tempName;
  platform::THandle temp = platform::CreateUniqueFile(SystemFolderOf(write.target), kCommitTempPrefix,
                                                      kSnapshotExtension, tempName);
  if (temp == platform::kInvalidHandle) return {SaveLastError()};
  const auto fail = [&](int code) {
    if (temp != platform::kInvalidHandle) platform::CloseFile(temp);
    platform::DeleteFile(tempName);
    return TSaveWriteResult{code};
  };
  SaveTakeMode(temp, write.target);
  if (const int code = CopyOpenFiles(source, temp)) return fail(code);
  if (write.verify) {
    if (const int code = SaveCompare(source, temp)) return fail(code);
  }
  const bool keepBackup = !write.backup.empty() && platform::FileExists(write.target);
  if (keepBackup) {
    if (const int code = SaveStageBackup(write)) return fail(code);
  }
  // A file is held before it takes a held role, so that no other process finds it unheld.
  if (write.holdTarget) {
    platform::CloseFile(temp);
    temp = platform::OpenFile(tempName, platform::kAccessRead, platform::kShareRead,
                              platform::TDisposition::kOpenExisting);
    if (temp == platform::kInvalidHandle) {
      const int code = SaveLastError();
      if (keepBackup) SaveUnstageBackup(write);
      return fail(code);
    }
  }
  if (!platform::MoveHeldFile(temp, tempName, write.target, true, write.heldTarget)) {
    const int code = SaveLastError();
    if (keepBackup) SaveUnstageBackup(write);
    return fail(code);
  }
  // From here the new version has the name: what follows cannot make the save a failure. A folder
  // that cannot be written through keeps the rename in the page cache, as every other program's.
  platform::SyncFolderOf(write.target);
  if (keepBackup && platform::MoveFile(write.backupStage, write.backup, true)) platform::SyncFolderOf(write.backup);
  if (write.holdTarget) return {0, temp};
  platform::CloseFile(temp);
  return {0};
}

TSaveWriteResult WriteFileSafelyFrom(std::string_view source, const TSaveWrite& write) {
  const platform::THandle from =
      platform::OpenFile(source, platform::kAccessRead, platform::kShareRead, platform::TDisposition::kOpenExisting);
  if (from == platform::kInvalidHandle) return {save_thread::SaveLastError()};
  const TSaveWriteResult result = WriteFileSafely(from, write);
  platform::CloseFile(from);
  return result;
}

TSaveWriteResult RunSaveJob(const TSaveJob& job) noexcept {
  TSaveWriteResult result;
  try {
    result = WriteFileSafelyFrom(job.snapshot, job.write);
  } catch (const std::bad_alloc&) {
    result = {platform::kErrorNotEnoughMemory};
  } catch (...) {
    result = {platform::kErrorGenFailure};
  }
  platform::DeleteFile(job.snapshot);
  return result;
}

// ---- Hooks -------------------------------------------------------------------------------------

void SetSaveHooks(TSaveHooks hooks) { save_thread::SaveState().hooks = std::move(hooks); }

const TSaveHooks& SaveHooks() { return save_thread::SaveState().hooks; }

std::string CurrentAutosaveName(const TSaveDrawing& drawing) {
  return AutosaveFileNameFor(AutosaveFolder(), drawing.drawingPath, drawing.drawingName, kAutosaveExtension);
}

namespace {
namespace save_thread {

TSaveDrawing CurrentDrawing() {
  const TSaveHooks& hooks = SaveHooks();
  return hooks.drawing ? hooks.drawing() : TSaveDrawing{};
}

void SaveInfo(int icon, const std::string& ansi) {
  StatusPort().SetInfoIcon(icon);
  StatusPort().SetInfoText(platform::AnsiToOem(ansi));
}

std::string SaveFormat(std::string text, std::string_view ansiName, int code) {
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, ansiName);
  if (const auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(code));
  return text;
}

// Minutes of the open drawing added to the two counters in the file only; kept to be put back.
struct TSaveCounters {
  std::int32_t minutes = 0;
  std::int32_t total = 0;
};

// Writes what the store holds into the work file: the counters brought up to date for the file,
// the view, the pen tables, the header, every dirty page. False when the store could not be
// written.
bool FlushForSave(TSaveCounters& kept) {
  TDrawingSettings& settings = DrawingSettings();
  kept.minutes = settings.Long(settings_at::kEditMinutes);
  kept.total = settings.Long(settings_at::kEditMinutesTotal);
  const std::uint32_t opened = Sys().drawingOpenedTime;
  const auto since = static_cast<std::int32_t>(opened != 0 ? MinutesSincePacked(opened) : 0);
  settings.SetLong(settings_at::kEditMinutes, kept.minutes + since);
  settings.SetLong(settings_at::kEditMinutesTotal, kept.total + since);
  SaveCurrentView();
  SavePenTablesToAttributes();
  // Both run, so that a header that cannot be had still leaves the records on disk.
  const bool header = WriteDrawingHeader();
  const bool flushed = FlushRecordStores();
  return header && flushed;
}

void FinishSave(const TSaveCounters& kept) {
  TDrawingSettings& settings = DrawingSettings();
  settings.SetLong(settings_at::kEditMinutes, kept.minutes);
  settings.SetLong(settings_at::kEditMinutesTotal, kept.total);
}

bool DrawingStoreOpen() { return HasRecordStores() && DrawingStore().FileOpen; }

void AdoptHold(platform::THandle hold) {
  if (hold == platform::kInvalidHandle) return;
  const TSaveHooks& hooks = SaveHooks();
  if (hooks.adoptInUseHold) {
    hooks.adoptInUseHold(hold);
  } else {
    platform::CloseFile(hold);
  }
}

int StartBackgroundSave(TSaveKind kind, std::string_view copyName) {
  CollectSaveThread();
  TSaveState& state = SaveState();
  if (state.thread.joinable()) return kSaveStillRunning;
  const TSaveDrawing drawing = CurrentDrawing();
  if (!drawing.open || !DrawingStoreOpen()) return 0;
  if (kind == TSaveKind::kCommit && drawing.readOnly) return platform::kErrorAccessDenied;
  TSaveJob job;
  job.kind = kind;
  std::string reportName;
  switch (kind) {
    case TSaveKind::kCommit:
      reportName = DrawingFileNameFor(drawing.drawingPath, kInUseExtension);
      job.write.backup = OemNameToSystem(BackupFileNameFor(drawing.drawingPath));
      job.write.backupStage = OemNameToSystem(BackupRotationFileNameFor(drawing.drawingPath));
      job.write.holdTarget = true;
      job.write.heldTarget = drawing.inUseHold;
      break;
    case TSaveKind::kAutosave:
      reportName = CurrentAutosaveName(drawing);
      // A configured autosave folder that nobody made yet is made once, not failed every interval.
      if (const std::string folder(FolderOf(reportName));
          !folder.empty() && !platform::FolderExists(OemNameToSystem(folder))) {
        platform::MakeFolder(OemNameToSystem(folder));
      }
      break;
    case TSaveKind::kCopy:
      reportName = SaveAsTargetNameFor(copyName, kAtRestExtension);
      break;
  }
  job.write.target = OemNameToSystem(reportName);
  if (kind == TSaveKind::kAutosave) {
    SaveInfo(kInfoIconBusy, SaveFormat(LoadResourceText(kAutosavingText), platform::OemToAnsi(reportName), 0));
  } else {
    SaveInfo(kInfoIconBusy, LoadResourceText(kSavingText));
  }
  if (SnapshotWorkFile() != 0) return kSaveStoreFailed;
  job.snapshot = OemNameToSystem(SnapshotFileNameFor(GetStoreFileNameText(DrawingStore())));
  auto shared = std::make_shared<TSaveShared>();
  shared->wake = state.hooks.wake;
  try {
    state.thread = std::thread([job = std::move(job), shared] {
      // Only the user's own saves keep their share of the disk and the processor.
      if (job.kind != TSaveKind::kCommit) platform::LowerThreadPriority();
      const TSaveWriteResult result = RunSaveJob(job);
      shared->code = result.code;
      shared->hold = result.hold;
      shared->done.store(true, std::memory_order_release);
      if (shared->wake) shared->wake();
    });
  } catch (const std::exception&) {
    platform::DeleteFile(OemNameToSystem(SnapshotFileNameFor(GetStoreFileNameText(DrawingStore()))));
    return kSaveStoreFailed;
  }
  state.shared = std::move(shared);
  state.reportName = std::move(reportName);
  state.doneKind = kind;
  StatusPort().SetInfoIcon(kInfoIconBusy);
  return 0;
}

void JoinSaveThread() {
  TSaveState& state = SaveState();
  state.thread.join();
  const std::shared_ptr<TSaveShared> shared = std::move(state.shared);
  ThreadDone(shared->code, shared->hold);
}

}  // namespace save_thread
}  // namespace

// ---- The save thread ---------------------------------------------------------------------------

int SnapshotWorkFile() {
  using namespace save_thread;
  if (!DrawingStoreOpen()) return kSaveStoreFailed;
  TSaveCounters kept;
  const bool flushed = FlushForSave(kept);
  FinishSave(kept);
  if (!flushed) return kSaveStoreFailed;
  const std::string snapshot = OemNameToSystem(SnapshotFileNameFor(GetStoreFileNameText(DrawingStore())));
  StatusPort().ShowHourglass();
  // A snapshot left by a save that never ended is ours and stale.
  if (platform::FileExists(snapshot)) platform::DeleteFile(snapshot);
  const platform::THandle target = platform::OpenFile(snapshot, platform::kAccessRead | platform::kAccessWrite,
                                                      platform::kShareRead, platform::TDisposition::kCreateNew);
  int code = target == platform::kInvalidHandle ? SaveLastError() : 0;
  // Through the store's own handle: the work file stays open, whatever the copy meets.
  if (code == 0) code = CopyOpenFiles(static_cast<TWinHandle>(DrawingStore().FileHandle), target);
  if (target != platform::kInvalidHandle) platform::CloseFile(target);
  if (code != 0) platform::DeleteFile(snapshot);
  StatusPort().RestoreCursor();
  return code == 0 ? 0 : kSaveStoreFailed;
}

int StartCommitSave() {
  const TSaveHooks& hooks = SaveHooks();
  if (hooks.setNewDrawing && !save_thread::SaveState().thread.joinable()) hooks.setNewDrawing(false);
  return save_thread::StartBackgroundSave(TSaveKind::kCommit, {});
}

int StartAutosave() { return save_thread::StartBackgroundSave(TSaveKind::kAutosave, {}); }

int StartSaveAsCopy(std::string_view fileName) {
  return save_thread::StartBackgroundSave(TSaveKind::kCopy, fileName);
}

bool SaveRunning() {
  CollectSaveThread();
  return save_thread::SaveState().thread.joinable();
}

void CollectSaveThread() {
  save_thread::TSaveState& state = save_thread::SaveState();
  if (state.thread.joinable() && state.shared && state.shared->done.load(std::memory_order_acquire)) {
    save_thread::JoinSaveThread();
  }
}

void WaitForSaveThread() {
  if (save_thread::SaveState().thread.joinable()) save_thread::JoinSaveThread();
}

void ThreadDone(int code, platform::THandle hold) {
  using namespace save_thread;
  TSaveState& state = SaveState();
  state.lastResult = code;
  if (code != 0) {
    if (hold != platform::kInvalidHandle) platform::CloseFile(hold);
    ReportSaveError(state.reportName, code);
    return;
  }
  AdoptHold(hold);
  ResetAutosaveClock();
  if (state.doneKind == TSaveKind::kCommit) NoteDrawingSaved();
  SaveInfo(kInfoIconInfo, LoadResourceText(kSaveDoneText));
}

int LastSaveResult() { return save_thread::SaveState().lastResult; }

// ---- Synchronous saves -------------------------------------------------------------------------

int SaveDrawingSync() {
  using namespace save_thread;
  WaitForSaveThread();
  const TSaveDrawing drawing = CurrentDrawing();
  if (!drawing.open || !DrawingStoreOpen()) return 0;
  if (drawing.readOnly) return platform::kErrorAccessDenied;
  TSaveCounters kept;
  const bool flushed = FlushForSave(kept);
  FinishSave(kept);
  if (!flushed) return kSaveStoreFailed;
  TSaveWrite write;
  write.target = OemNameToSystem(DrawingFileNameFor(drawing.drawingPath, kInUseExtension));
  write.backup = OemNameToSystem(BackupFileNameFor(drawing.drawingPath));
  write.backupStage = OemNameToSystem(BackupRotationFileNameFor(drawing.drawingPath));
  write.verify = platform::NeedsCopyVerification(write.target);
  write.holdTarget = true;
  write.heldTarget = drawing.inUseHold;
  StatusPort().ShowHourglass();
  const TSaveWriteResult result = WriteFileSafely(static_cast<TWinHandle>(DrawingStore().FileHandle), write);
  StatusPort().RestoreCursor();
  if (result.code != 0) return result.code;
  AdoptHold(result.hold);
  // Written under its name, the drawing is no longer new: closing it unsaved must not delete it.
  if (const TSaveHooks& hooks = SaveHooks(); hooks.setNewDrawing) hooks.setNewDrawing(false);
  ResetAutosaveClock();
  NoteDrawingSaved();
  return 0;
}

int SaveDrawingOnClose() {
  WaitForSaveThread();
  const TSaveHooks& hooks = SaveHooks();
  if (hooks.setNewDrawing) hooks.setNewDrawing(false);
  if (const int code = SaveDrawingSync()) return code;
  if (!save_thread::DrawingStoreOpen()) return 0;
  CloseAllReferenceStores();
  return CloseRecordStore(DrawingStore(), true) ? 0 : kSaveStoreFailed;
}

int SaveDrawingAs(std::string_view fileName) {
  using namespace save_thread;
  WaitForSaveThread();
  const TSaveDrawing drawing = CurrentDrawing();
  if (!drawing.open || !DrawingStoreOpen()) return 0;
  SaveInfo(kInfoIconBusy, LoadResourceText(kSavingText));
  const std::string target = ReplaceExtension(fileName, LowerExtension(kAtRestExtension));
  const std::string newPath = ReplaceExtension(target, "");
  const std::string newName(BaseNameOf(newPath));
  if (SameDrawingName(newPath, drawing.drawingPath) && !drawing.readOnly) {
    const int code = SaveDrawingSync();
    if (code == 0) SaveInfo(kInfoIconInfo, LoadResourceText(kSaveDoneText));
    return code;
  }
  const std::string newInUse = OemNameToSystem(DrawingFileNameFor(newPath, kInUseExtension));
  const std::string newAtRest = OemNameToSystem(DrawingFileNameFor(newPath, kAtRestExtension));
  const std::string oldInUse = OemNameToSystem(DrawingFileNameFor(drawing.drawingPath, kInUseExtension));
  const std::string oldAtRest = OemNameToSystem(DrawingFileNameFor(drawing.drawingPath, kAtRestExtension));
  const std::string work = GetStoreFileNameText(DrawingStore());
  const std::string newWork = WorkFileNameFor(FolderOf(work), newName, kWorkFileExtension);
  // Another drawing's files are never taken: one held by another process is refused, and so is
  // an in-use file of the new name (open elsewhere, or waiting for its recovery).
  if (platform::FileInUse(newAtRest)) return platform::kErrorSharingViolation;
  if (platform::FileExists(newInUse)) return platform::kErrorAlreadyExists;

  TSaveCounters kept;
  const bool flushed = FlushForSave(kept);
  FinishSave(kept);
  if (!flushed) return kSaveStoreFailed;
  // Each step that can be undone leaves its undoing here; a failure runs them newest first.
  std::vector<std::function<void()>> undo;
  const auto fail = [&undo](int code) {
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
    return code;
  };
  TSaveWrite write;
  write.target = newInUse;
  write.verify = platform::NeedsCopyVerification(newInUse);
  write.holdTarget = true;
  StatusPort().ShowHourglass();
  const TSaveWriteResult written = WriteFileSafely(static_cast<TWinHandle>(DrawingStore().FileHandle), write);
  StatusPort().RestoreCursor();
  if (written.code != 0) return written.code;
  const platform::THandle hold = written.hold;
  undo.push_back([hold, newInUse] {
    platform::DeleteHeldFile(hold, newInUse);
    platform::CloseFile(hold);
  });
  const std::string workSystem = OemNameToSystem(work);
  const std::string newWorkSystem = OemNameToSystem(newWork);
  // The chosen drawing's own work file, left by a run that ended badly, stands where ours goes: it
  // is moved aside, and goes only once the save succeeded (a run that holds it refuses the move).
  const std::string staleWork = OemNameToSystem(SaveAsTemporaryNameFor(newWork));
  bool staleWorkAside = false;
  if (workSystem != newWorkSystem && platform::FileExists(newWorkSystem)) {
    if (platform::FileInUse(newWorkSystem)) return fail(platform::kErrorSharingViolation);
    if (!platform::MoveFile(newWorkSystem, staleWork, false)) return fail(SaveLastError());
    staleWorkAside = true;
    undo.push_back([newWorkSystem, staleWork] { platform::MoveFile(staleWork, newWorkSystem, false); });
  }
  if (workSystem != newWorkSystem) {
    if (!platform::MoveFile(workSystem, newWorkSystem, false)) return fail(SaveLastError());
    undo.push_back([workSystem, newWorkSystem] { platform::MoveFile(newWorkSystem, workSystem, false); });
  }
  // The drawing it was is given back: at rest again, unless it never was anything but new or was
  // another's all along.
  if (!drawing.readOnly && !drawing.isNew && drawing.inUseHold != platform::kInvalidHandle) {
    if (!platform::MoveHeldFile(drawing.inUseHold, oldInUse, oldAtRest, false)) return fail(SaveLastError());
    const platform::THandle oldHold = drawing.inUseHold;
    undo.push_back([oldHold, oldInUse, oldAtRest] { platform::MoveHeldFile(oldHold, oldAtRest, oldInUse, false); });
  }
  // The file the user chose to replace goes last: nothing after it can fail the save.
  if (platform::FileExists(newAtRest) && !platform::DeleteFile(newAtRest)) return fail(SaveLastError());
  platform::SyncFolderOf(newInUse);
  if (drawing.isNew && drawing.inUseHold != platform::kInvalidHandle) {
    platform::DeleteHeldFile(drawing.inUseHold, oldInUse);
  }
  platform::DeleteFile(OemNameToSystem(CurrentAutosaveName(drawing)));
  // The replaced drawing's leftovers would be offered for its recovery, over the drawing just saved.
  platform::DeleteFile(
      OemNameToSystem(AutosaveFileNameFor(AutosaveFolder(), newPath, newName, kAutosaveExtension)));
  if (staleWorkAside) platform::DeleteFile(staleWork);
  SetStoreFileName(DrawingStore(), newWork);
  const TSaveHooks& hooks = SaveHooks();
  if (hooks.savedAs) {
    hooks.savedAs({newPath, newName, newWork, hold});
  } else {
    platform::CloseFile(hold);
  }
  ResetAutosaveClock();
  SaveInfo(kInfoIconInfo, LoadResourceText(kSaveDoneText));
  return 0;
}

void ReportSaveError(std::string_view fileName, int code) {
  using namespace save_thread;
  FlushKeys();
  const std::string ansiName = platform::OemToAnsi(fileName);
  const std::string failed = SaveFormat(LoadResourceText(kSaveFailedText), ansiName, code);
  const std::string reason = LoadErrorText(code);
  const std::string advice = LoadErrorText(kSaveAdvice);
  const bool running = code == kSaveStillRunning;
  SaveInfo(running ? kInfoIconWarning : kInfoIconError, reason.empty() ? failed : reason);
  const std::string caption = LoadResourceText(kSaveBoxCaption);
  if (running) {
    MessageBoxPort().ShowMessageBox(reason + "\r\n" + ansiName, caption, kMbOk | kSaveWarningBoxStyle);
  } else {
    MessageBoxPort().ShowMessageBox((reason.empty() ? failed : reason) + advice, caption, kMbOk | kMbIconError);
  }
}

}  // namespace kv
