/*
 * Takes a drawing from its at-rest name to an in-use name, works on a copy of it, and puts
 * everything back on closing. Taking the file locks and renames it, and the handle in the shared
 * drawing state keeps other runs out until it is given back. The store opens a work file copied
 * from the source, or a newly created one, and marks the files as open only once that has
 * succeeded. Closing waits for a running save, renames the drawing back, deletes the files that
 * are no longer needed and then closes the store; releasing does the same without the autosave and
 * new-drawing cleanup.
 */
#include "files/drawing_files.h"

#include <string>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_header.h"
#include "database/drawing/pen_tables.h"
#include "database/drawing/settings_repair.h"
#include "database/ports/catalogue.h"
#include "database/ports/shell.h"
#include "database/store/record_store.h"
#include "database/undo/undo_journal.h"
#include "files/drawing_file_names.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/ports/shell.h"
#include "foundation/text/text_builders.h"
#include "shell/startup/version_texts.h"

namespace kv {

namespace {

constexpr int kRolesMsgOpening = 285;
constexpr int kRolesMsgOpeningEnd = 278;
// Read and write, every other opener denied: the work file is this run's alone.
constexpr std::int16_t kRolesWorkFileMode = 0x12;

// The hourglass for the whole of an operation, the cursor back on every way out.
class TRolesHourglass {
 public:
  TRolesHourglass() { StatusPort().ShowHourglass(); }
  ~TRolesHourglass() { StatusPort().RestoreCursor(); }
  // A copy would restore the cursor a second time, and too early.
  TRolesHourglass(const TRolesHourglass&) = delete;
  TRolesHourglass& operator=(const TRolesHourglass&) = delete;
};

// Refuses a name over the short string's limit instead of cutting it, as a cut name could be
// another file's. The output is emptied and the error set, so callers can report it like a failed
// file call.
bool RolesIntoShort(TShortString& out, const std::string& name) {
  if (name.size() > static_cast<std::size_t>(kShortStringMax)) {
    out = TShortString();
    platform::SetLastFileError(platform::kErrorFilenameTooLong);
    return false;
  }
  out = TShortString(name);
  return true;
}

// The resolved system path of an OEM name: the case the file has on disk when it exists.
std::string RolesSystemPath(std::string_view name) {
  std::string path;
  // A name that cannot be resolved is used as converted, without the spelling from the disk.
  if (platform::ResolvePath(OemNameToSystem(name), path) != 0) return OemNameToSystem(name);
  return path;
}

void RolesDeleteQuietly(std::string_view oemName) {
  const std::string path = OemNameToSystem(oemName);
  if (platform::FileExists(path)) platform::DeleteFile(path);
}

void RolesWaitForSave() {
  // The hook may be empty, in which case there is nothing to wait for.
  if (const auto& wait = DrawingFileHooks().waitForSave) wait();
}

// The drawing store with its work file gone; a work file the store could not open is deleted by
// name, unless another run holds it.
void RolesDropWorkFile(std::string_view workFile) {
  // Read before the close, since the store cannot tell afterwards whether it had the file open.
  const bool wasOpen = DrawingStore().FileHandle > 0;
  CloseRecordStoreEx(DrawingStore(), true, false);
  if (!wasOpen) RolesDeleteQuietly(workFile);
}

}  // namespace

TDrawingFileState::~TDrawingFileState() {
  // Only closes the handle and does not rename. The file keeps its in-use name, and a later
  // TakeDrawingFile reports it as kTakeStaleInUse.
  if (hold != platform::kInvalidHandle) platform::CloseFile(hold);
}

TDrawingFileState& DrawingFileState() { return Ctx().State<TDrawingFileState>(); }
TDrawingFileHooks& DrawingFileHooks() { return Ctx().State<TDrawingFileHooks>(); }

// ---- Names -------------------------------------------------------------------------------------

std::string DrawingExtensionText(int message) {
  // A message file without the text (or with something that is no extension) must not name files.
  std::string text = MessageText(message);
  // A lone "." or a text without a leading dot is turned down, and the fixed text below is used
  // instead.
  if (text.size() > 1 && text.front() == '.') return text;
  switch (message) {
    case kMsgAtRestExtension: return std::string(kAtRestExtension);
    case kMsgInUseExtension: return std::string(kInUseExtension);
    case kMsgWorkFileExtension: return std::string(kWorkFileExtension);
    case kMsgAutosaveExtension: return std::string(kAutosaveExtension);
    default: return {};
  }
}

bool MakeDrawingFileName(TShortString& name, int message) {
  return RolesIntoShort(name, DrawingFileNameFor(DrawingFileState().drawingPath.View(), DrawingExtensionText(message)));
}

bool GetWorkFileName(TShortString& name) {
  return RolesIntoShort(
      name, WorkFileNameFor(SwapFolder(), Sys().drawingName.View(), DrawingExtensionText(kMsgWorkFileExtension)));
}

bool GetAutosaveFileName(TShortString& name) {
  return RolesIntoShort(name, AutosaveFileNameFor(AutosaveFolder(), DrawingFileState().drawingPath.View(),
                                                  Sys().drawingName.View(),
                                                  DrawingExtensionText(kMsgAutosaveExtension)));
}

// ---- Taking the drawing file -------------------------------------------------------------------

bool FileCanBeOpened(std::string_view name) {
  // Shares reading and writing, so the probe itself does not get in the way of others. The handle
  // is closed at once, so the answer holds only for that moment.
  const platform::THandle handle =
      platform::OpenFile(OemNameToSystem(name), platform::kAccessRead | platform::kAccessWrite,
                         platform::kShareRead | platform::kShareWrite, platform::TDisposition::kOpenExisting);
  if (handle == platform::kInvalidHandle) return false;
  platform::CloseFile(handle);
  return true;
}

bool FileReadDenied(std::string_view name) {
  const platform::THandle handle = platform::OpenFile(
      OemNameToSystem(name), platform::kAccessRead, platform::kShareRead | platform::kShareWrite,
      platform::TDisposition::kOpenExisting);
  if (handle != platform::kInvalidHandle) {
    platform::CloseFile(handle);
    return false;
  }
  // Only a denied access counts; a missing file also fails to open but gives false. The error is
  // read before another file call can change it.
  return platform::LastFileError() == platform::kErrorAccessDenied;
}

// On success the state owns the lock and remembers both names. Otherwise nothing is held, and the
// result tells whether the drawing is open elsewhere, left over from an earlier run, refused or
// absent.
int TakeDrawingFile(std::string_view atRestName, std::string_view inUseName) {
  // The state has room for one held file, so the previous one goes back first.
  GiveBackDrawingFile();
  const std::string atRest = RolesSystemPath(atRestName);
  const std::string inUse = OemNameToSystem(inUseName);
  // Writable first (the lock below denies writing, our own probe too), then locked, then renamed:
  // no moment exists in which the in-use name stands unheld.
  platform::THandle hold = platform::kInvalidHandle;
  if (FileCanBeOpened(atRestName)) {
    // Sharing only reading is what keeps every other writer out while the drawing is open.
    hold = platform::OpenFile(atRest, platform::kAccessRead, platform::kShareRead, platform::TDisposition::kOpenExisting);
  }
  if (hold != platform::kInvalidHandle) {
    if (platform::MoveHeldFile(hold, atRest, inUse, false)) {
      TDrawingFileState& state = DrawingFileState();
      state.hold = hold;
      // Resolved after the rename, when the file can be found under its new name; the at-rest name
      // was resolved before it, while that one still existed.
      state.heldName = RolesSystemPath(inUseName);
      state.giveBackName = atRest;
      return kTakeOk;
    }
    platform::CloseFile(hold);
  }
  // Reached when locking or renaming failed. The in-use name is looked at first, because it
  // explains the failure better than the at-rest file does.
  if (platform::FileExists(inUse)) {
    // A run that holds the file shares only reading, so asking to write fails while it is alive
    // and works once it is gone.
    const platform::THandle probe =
        platform::OpenFile(inUse, platform::kAccessWrite, platform::kShareRead | platform::kShareWrite,
                           platform::TDisposition::kOpenExisting);
    if (probe == platform::kInvalidHandle) return kTakeOpenElsewhere;
    platform::CloseFile(probe);
    return kTakeStaleInUse;
  }
  return platform::FileExists(atRest) ? kTakeRefused : kTakeNoDrawing;
}

// The handle passes to the state, which closes it later, so the caller must not close it. Any file
// held before is given back first.
void AdoptDrawingFileHold(platform::THandle hold, std::string_view heldName, std::string_view giveBackName) {
  GiveBackDrawingFile();
  TDrawingFileState& state = DrawingFileState();
  state.hold = hold;
  state.heldName = RolesSystemPath(heldName);
  state.giveBackName = OemNameToSystem(giveBackName);
}

// True also when nothing is held, so it may be called twice. After a failed rename the handle is
// closed and the state cleared all the same, and the file stays under its in-use name.
bool GiveBackDrawingFile() {
  TDrawingFileState& state = DrawingFileState();
  if (state.hold == platform::kInvalidHandle) return true;
  // Renamed while still locked, so no other run takes it half-way.
  const bool back = platform::MoveHeldFile(state.hold, state.heldName, state.giveBackName, false);
  platform::CloseFile(state.hold);
  state.hold = platform::kInvalidHandle;
  state.heldName.clear();
  state.giveBackName.clear();
  return back;
}

// ---- The work file and the store ---------------------------------------------------------------

bool IsAcceptedDrawingVersion(std::int16_t version) {
  return version == 110 || version == 500 || version == 600 || version == 1000;
}

int OpenDrawingCopy(std::string_view source, std::string_view workFile) {
  TRolesHourglass hourglass;
  const std::int64_t size = GetFileSizeByName(source);
  // An empty source counts as a bad size, and so does a length that is not a whole number of
  // blocks, such as one block and a single byte.
  int code = (size <= 0 || size % kBlockSize != 0) ? kOpenCopyBadSize : kOpenCopyOk;
  // Tested last, so a source that is both uneven and too big is reported as too large.
  if (GetMaxBlockCount() < size / kBlockSize) code = kOpenCopyTooLarge;
  if (code != kOpenCopyOk) return code;
  // Another run's work file of a drawing of the same name is its only copy of that work.
  if (platform::FileInUse(OemNameToSystem(workFile))) return kOpenCopyFailed;
  // The copy's own result does not name the reason, so the source is probed to tell a denied
  // access from other failures.
  if (CopyFileByName(source, workFile) != 0) return FileReadDenied(source) ? kOpenCopyAccessDenied : kOpenCopyFailed;
  // The store opens the work file for writing, which a read-only mark would prevent.
  ClearReadOnly(workFile);

  // The mode is a shared setting: it is changed for this one open and put back before the result
  // is examined, so that the failure path restores it too.
  const std::int16_t mode = StoreOpenMode();
  SetStoreOpenMode(kRolesWorkFileMode);
  const std::int16_t opened = OpenRecordStore(workFile, DrawingStore());
  SetStoreOpenMode(mode);
  if (opened != kOpenStoreOk) {
    RolesDropWorkFile(workFile);
    return kOpenCopyTooLarge;
  }
  // Starts at a value that is not accepted, so a header that yields no version is refused.
  std::int16_t version = -1;
  ReadDrawingHeader(version);
  DrawingFileState().fileVersion = version;
  LayerShellPort().ShowCoordinateStatus();
  LoadPenTablesFromAttributes();
  CataloguePort().ShowCurrentComponentInfo();
  if (!IsAcceptedDrawingVersion(version)) {
    RolesDropWorkFile(workFile);
    return kOpenCopyBadVersion;
  }
  // CloseDrawingFiles deletes the autosave only when this is set. A refused copy returns before
  // this line and does not set it.
  DrawingFileState().filesOpen = true;
  // The journals belong to the drawing that was open before and must not be applied to this one.
  ClearUndoJournals();
  RepairDrawingSettings();
  ValidateDrawingSettings();
  ValidateViewState();
  if (const auto& reset = DrawingFileHooks().resetAutosaveClock) reset();
  if (const auto& rejoin = DrawingFileHooks().rejoinMarkedWalls) rejoin();
  if (const auto& forget = DrawingFileHooks().forgetMissingSymbols) forget();
  return kOpenCopyOk;
}

int CreateNewDrawingStore(std::string_view workFile) {
  // A work file held by someone is left alone, as in OpenDrawingCopy.
  if (platform::FileInUse(OemNameToSystem(workFile))) return -1;
  if (CreateDrawingStore(workFile) != 0) return -1;
  // Created with others not denied; held like an opened drawing's work file from here on.
  if (CloseDrawingStoreFile() != 0 || ReopenDrawingStoreFile(workFile) != 0) {
    RolesDropWorkFile(workFile);
    return -1;
  }
  // There is no file to read a version from, so a new drawing counts as written by this program.
  DrawingFileState().fileVersion = GetProgramVersionNumber();
  DrawingFileState().filesOpen = true;
  ClearUndoJournals();
  return 0;
}

void TraceDrawingOpen(std::string_view name) {
  TShortString text;
  // The line is the opening text, the name and the closing text, built once and then shown on the
  // input line and written to the trace.
  AssignMessageText(text, kShortStringMax, kRolesMsgOpening);
  AppendStringMax(text, kShortStringMax, name);
  AppendMessageText(text, kShortStringMax, kRolesMsgOpeningEnd);
  ShowInputLine(text.View());
  WriteTraceLine(text.View());
}

// ---- Closing -----------------------------------------------------------------------------------

void CloseDrawingFiles() {
  // A background save still uses the snapshot that is deleted below, so it has to finish first.
  RolesWaitForSave();
  TDrawingFileState& state = DrawingFileState();
  const bool storeOpen = HasRecordStores() && DrawingStore().FileHandle > 0;
  // With no files, no store and no lock there is nothing to undo, so a repeated close does
  // nothing.
  if (!state.filesOpen && !storeOpen && state.hold == platform::kInvalidHandle) return;
  // Taken from the store while it still knows its file; the name is built from the drawing's name
  // only when the store gives none.
  std::string workFile = GetStoreFileNameText(DrawingStore());
  if (workFile.empty()) {
    TShortString name;
    if (GetWorkFileName(name)) workFile = name.Str();
  }
  // For "Dum.SWP" this is "Dum.TMP" in the same folder.
  if (!workFile.empty()) RolesDeleteQuietly(SnapshotFileNameFor(workFile));
  // Must come before the deletions: a new drawing is deleted below by its at-rest name, which it
  // has again only after this rename.
  GiveBackDrawingFile();
  // A read-only drawing leaves the autosave where it is, and so does a close without a completed
  // open.
  if (!state.readOnlyDrawing && state.filesOpen) {
    TShortString name;
    if (GetAutosaveFileName(name)) RolesDeleteQuietly(name.View());
    // A drawing still marked as new leaves no file behind, and pruning then lets the recent list
    // drop its name.
    if (state.isNewDrawing) {
      if (MakeDrawingFileName(name, kMsgAtRestExtension)) RolesDeleteQuietly(name.View());
      if (const auto& prune = DrawingFileHooks().pruneRecentFiles) prune();
    }
  }
  state.isNewDrawing = false;
  // The reference stores are closed before the drawing's own store.
  if (storeOpen) CloseAllReferenceStores();
  CloseRecordStore(DrawingStore(), true);
  state.filesOpen = false;
  ClearUndoJournals();
}

// Unlike CloseDrawingFiles it leaves the autosave, the snapshot, a new drawing's file and the undo
// journals alone.
void ReleaseDrawingFiles() {
  RolesWaitForSave();
  GiveBackDrawingFile();
  DrawingFileState().filesOpen = false;
  // Checked after the drawing is given back, so the lock is released even when no stores exist.
  if (!HasRecordStores()) return;
  CloseAllReferenceStores();
  CloseRecordStore(DrawingStore(), true);
}

// ---- Process-wide flags ------------------------------------------------------------------------

bool IsNewDrawing() { return DrawingFileState().isNewDrawing; }
// While set, CloseDrawingFiles deletes the drawing's at-rest file, so it must be cleared once the
// drawing is to be kept.
void SetNewDrawing(bool flag) { DrawingFileState().isNewDrawing = flag; }
bool GetSavedBeforeLoad() { return DrawingFileState().savedBeforeLoad; }
void SetSavedBeforeLoad(bool flag) { DrawingFileState().savedBeforeLoad = flag; }

}  // namespace kv
