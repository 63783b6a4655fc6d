#pragma once
// Saving a drawing: the save thread, its end on the main thread, the synchronous saves, and the
// one write sequence every kind of save goes through.
//
// Nothing is ever written over a drawing's file in place. A save writes a temporary beside the
// file it replaces, writes it through to the disk, reads it back and compares it by CRC-32 when
// asked, gives the current file its backup name by a hard link (a copy where links are not had),
// and renames the temporary over the name; the folder is written through after each rename. Up
// to the rename every file is as it was; from it on the new version has the name and the previous
// one is the backup. So a crash at any point leaves the old version or the new one under the
// drawing's names, never a half-written file, and a failure leaves every file as it was.
//
// The background saves (a commit to the drawing's own name, an autosave, a copy under another
// name) read a snapshot of the work file, taken on the main thread through the store's own
// handle: the work file stays open and the drawing usable whatever happens to the copy. The
// thread touches no core state: it gets names and handles, turns exceptions into codes and
// publishes its result; the main thread collects it (CollectSaveThread, run by the autosave
// check at every timer tick, by SaveRunning and before anything that touches the drawing's files)
// and runs ThreadDone there. Autosaves and copies run at nice 19 and idle I/O.
//
// Codes are Windows error codes, plus the ones below; ReportSaveError shows them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace kv {

inline constexpr int kSaveCrcMismatch = 23;     // the copy read back differs from its source
inline constexpr int kSaveStoreFailed = 1158;   // the store could not be written, or no snapshot
inline constexpr int kSaveStillRunning = 1159;  // a background save is still running
inline constexpr int kSaveAdvice = 1160;        // the advice added to every report but 1159's
// String-table texts (a code's own is 10000 + code): the report's fallback ("%s" the file, "%d"
// the code); the info line while saving, after a save, and while autosaving ("%s" the autosave).
inline constexpr int kSaveFailedText = 2016;
inline constexpr int kSavingText = 2019;
inline constexpr int kSaveDoneText = 2020;
inline constexpr int kAutosavingText = 2021;
inline constexpr int kSaveBoxCaption = 1000;
inline constexpr unsigned kSaveWarningBoxStyle = 0x30;  // MB_ICONWARNING

// ---- The write sequence (any thread; no core state) -------------------------------------------

// One file a save replaces or makes. Names are system names (UTF-8).
struct TSaveWrite {
  std::string target;
  // The previous version's name (".BAK") and the name it is staged under (".~AK"); empty: no
  // backup is kept.
  std::string backup;
  std::string backupStage;
  bool verify = true;
  // The new file is held for reading with writing denied before it takes the target's name (it is
  // the drawing's in-use file): the hold comes back in the result.
  bool holdTarget = false;
  // Our own hold on the file at the target's name; it never stops the rename, another's does.
  platform::THandle heldTarget = platform::kInvalidHandle;
};

struct TSaveWriteResult {
  int code = 0;
  platform::THandle hold = platform::kInvalidHandle;  // with holdTarget, on success
};

// Copies the open source, from its start, over write.target by the sequence above.
TSaveWriteResult WriteFileSafely(platform::THandle source, const TSaveWrite& write);
// The same from a file by name (opened for reading, others may read).
TSaveWriteResult WriteFileSafelyFrom(std::string_view source, const TSaveWrite& write);

// ---- What the saves ask of the open drawing ---------------------------------------------------

// The drawing as the file layer holds it; names OEM.
struct TSaveDrawing {
  bool open = false;
  std::string drawingPath;  // folder and base name, without extension
  std::string drawingName;  // base name
  bool readOnly = false;
  bool isNew = false;
  platform::THandle inUseHold = platform::kInvalidHandle;  // our hold on the in-use file
};

// A save under a new name moved the drawing: its new names and the hold on its new in-use file.
struct TSavedAs {
  std::string drawingPath;
  std::string drawingName;
  std::string workFile;
  platform::THandle inUseHold = platform::kInvalidHandle;
};

// Installed by the file layer (and by tests). Each runs on the main thread but wake, which the
// ending thread calls so that a blocking wait of the main loop comes round (nothing to do when
// the timer ticks anyway).
struct TSaveHooks {
  std::function<TSaveDrawing()> drawing;
  // A commit or a synchronous save put a new in-use file in place: the hold to keep from now on
  // (the previous hold now reaches the backup and is to be closed).
  std::function<void(platform::THandle hold)> adoptInUseHold;
  std::function<void(const TSavedAs& saved)> savedAs;
  std::function<void(bool flag)> setNewDrawing;
  std::function<void()> wake;
};
void SetSaveHooks(TSaveHooks hooks);
const TSaveHooks& SaveHooks();

// ---- The save thread ---------------------------------------------------------------------------

enum class TSaveKind : std::uint8_t { kCommit = 0, kCopy = 1, kAutosave = 2 };

// What the thread is handed: every name made on the main thread.
struct TSaveJob {
  TSaveKind kind = TSaveKind::kCommit;
  std::string snapshot;  // system name of the work file's snapshot; the thread deletes it
  TSaveWrite write;
};
// The thread's body, callable on any thread: never throws.
TSaveWriteResult RunSaveJob(const TSaveJob& job) noexcept;

// Flushes the drawing store (header, current view, pen tables, the time counters brought up to
// date in the file only) and copies the work file to its snapshot through the store's handle.
// 0, or 1158 with the store as it was and no snapshot left.
int SnapshotWorkFile();

// Background saves: 0 started, 1158 no snapshot, 1159 one is running. The info line shows the
// busy icon while the thread lives.
int StartCommitSave();
int StartAutosave();
int StartSaveAsCopy(std::string_view fileName);

// The thread lives (its end not collected yet); collects it first when it has ended.
bool SaveRunning();
// Runs ThreadDone when the thread has ended; nothing otherwise.
void CollectSaveThread();
// Waits for the thread's end and runs ThreadDone: closing, releasing or a synchronous save never
// race the thread.
void WaitForSaveThread();
// The end of a thread on the main thread: its code kept, a failure reported, a success resets the
// autosave clock and says so on the info line.
void ThreadDone(int code, platform::THandle hold);
// The code of the last ended thread.
int LastSaveResult();

// ---- Synchronous saves -------------------------------------------------------------------------

// To the drawing's own name with a backup; verified when the file system asks for it.
int SaveDrawingSync();
// SaveDrawingSync, then the drawing store closed and the work file deleted; the rest of the
// closing is CloseDrawingFiles's.
int SaveDrawingOnClose();
// Under a new name (OEM; ".VX6" given unless it has a drawing extension); the drawing takes it.
// Each rename done is undone in reverse on a failure; a target another process holds is refused.
int SaveDrawingAs(std::string_view fileName);

// Empties the key buffer; the info line and a box: 1159 as a warning with the file name on its
// second line, any other code as an error with the advice after it.
void ReportSaveError(std::string_view fileName, int code);

// The autosave's file of the open drawing (OEM).
std::string CurrentAutosaveName(const TSaveDrawing& drawing);

}  // namespace kv
