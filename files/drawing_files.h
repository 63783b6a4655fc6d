#pragma once
// The drawing file's life on disk around one opening: the file taken under its in-use name,
// copied into the private work file on which the drawing store opens, and given back at the end.
//
// The in-use name tells other runs that the drawing is taken; the lock makes it true. While a
// drawing is open this process holds its in-use file open for reading with writing denied (others
// may copy it, nobody may write it or move it), and the store holds the work file denying every
// other opener. The file is locked before it is renamed into its role, and only the holder ever
// renames it back: a run that opened the drawing read-only beside a live owner holds nothing and
// moves nothing, while a run that took a stale in-use file over gives it back even though its
// opening was read-only.
//
// Names are OEM, as the core keeps them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/text/short_string.h"
#include "platform/files/files.h"

namespace kv {

// The drawing's identity and the files this run holds for it.
struct TDrawingFileState {
  // Folder and base name without extension; the base name alone is the system record's drawing
  // name.
  TShortString drawingPath;
  // The open drawing may not be saved under its own name.
  bool readOnlyDrawing = false;
  // Of the drawing file read, or the program's own before a new drawing is created.
  std::int16_t fileVersion = 0;
  bool isNewDrawing = false;
  bool savedBeforeLoad = false;
  // Our lock on the drawing file and the two names it moves between: heldName is where it lies
  // now, giveBackName where closing puts it.
  platform::THandle hold = platform::kInvalidHandle;
  std::string heldName;
  std::string giveBackName;
  // A drawing of this run is open: its store was opened or created here.
  bool filesOpen = false;

  TDrawingFileState() = default;
  TDrawingFileState(const TDrawingFileState&) = delete;
  TDrawingFileState& operator=(const TDrawingFileState&) = delete;
  // A context thrown away mid-drawing still lets the file go.
  ~TDrawingFileState();
};
TDrawingFileState& DrawingFileState();

// What opening and closing run of subsystems above this one or not built yet. Empty ones do
// nothing. waitForSave returns once no background save runs: closing and releasing must not race
// the save thread, which would otherwise recreate the in-use file beside the at-rest one.
struct TDrawingFileHooks {
  std::function<void()> resetAutosaveClock;
  std::function<void()> rejoinMarkedWalls;
  // Forgets the library symbols whose files were missing, as the new drawing may bring them.
  std::function<void()> forgetMissingSymbols;
  std::function<void()> waitForSave;
  // Drops the closed drawing from the recent-file list.
  std::function<void()> pruneRecentFiles;
};
TDrawingFileHooks& DrawingFileHooks();

// ---- Names of the open drawing -----------------------------------------------------------------
// Each false, with the name empty, when the name does not fit a short string (it is never cut).

// The drawing path + the text of message (274 at rest, 2361 in use), its extension lower-cased.
bool MakeDrawingFileName(TShortString& name, int message);
// The swap folder + the drawing name + the text of message 1019.
bool GetWorkFileName(TShortString& name);
// In the autosave folder when one is set, else beside the drawing.
bool GetAutosaveFileName(TShortString& name);
// The text of message; the fixed text when the message file lacks it, since the save and recovery
// paths compare the extensions with those.
std::string DrawingExtensionText(int message);

// ---- Taking the drawing file -------------------------------------------------------------------

inline constexpr int kTakeOk = 0;
inline constexpr int kTakeNoDrawing = 1;      // neither name exists: a new drawing is to be made
inline constexpr int kTakeOpenElsewhere = 2;  // the in-use file is held by another run
inline constexpr int kTakeStaleInUse = 3;     // an in-use file nobody holds
inline constexpr int kTakeRefused = 4;        // the at-rest file exists but cannot be taken

// The file opens for reading and writing (permissions and other openers allow it); closed again.
bool FileCanBeOpened(std::string_view name);
// The file is there but the program may not read it (its permissions deny us): nothing of it can
// be opened, not even a read-only copy.
bool FileReadDenied(std::string_view name);
// Locks the at-rest file, renames it to the in-use name and keeps the lock (0); nothing is renamed
// on any other result. Never raises.
int TakeDrawingFile(std::string_view atRestName, std::string_view inUseName);
// Takes over a lock some other path made (a stale in-use file taken over for a read-only opening):
// closing gives heldName back as giveBackName. A lock held already is let go first.
void AdoptDrawingFileHold(platform::THandle hold, std::string_view heldName, std::string_view giveBackName);
// Gives the held file back to its at-rest name and lets the lock go; nothing without a lock. True
// when the file is back (or nothing was held).
bool GiveBackDrawingFile();

// ---- The work file and the store ---------------------------------------------------------------

inline constexpr int kOpenCopyOk = 0;
inline constexpr int kOpenCopyFailed = 5;  // the copy failed for another cause: the disk, the work file
inline constexpr int kOpenCopyBadSize = 8;
inline constexpr int kOpenCopyBadVersion = 11;
inline constexpr int kOpenCopyAccessDenied = 13;  // the source may not be read
inline constexpr int kOpenCopyTooLarge = -123;

// The header versions a drawing opens with.
bool IsAcceptedDrawingVersion(std::int16_t version);
// Copies the drawing file into the work file and opens the drawing store on it (see the codes).
// A work file that another run holds is never overwritten (5). On any failure the drawing store is
// closed and no work file is left behind; the source is only read.
int OpenDrawingCopy(std::string_view source, std::string_view workFile);
// The store of a new drawing on a new work file (the database's CreateDrawingStore: block 0
// reserved for the header), held against other openers, with the program's own version; 0 or -1.
// A work file that another run holds is never truncated (-1).
int CreateNewDrawingStore(std::string_view workFile);
// Message 285 + name + message 278 on the input line and in the trace log.
void TraceDrawingOpen(std::string_view name);

// ---- Closing -----------------------------------------------------------------------------------

// Releases every file of the open drawing: the snapshot deleted, the drawing file given back by
// its holder, and unless the drawing is read-only the autosave deleted, and a new drawing never
// saved deleted too; the store closed with its work file. Called again it does nothing more.
void CloseDrawingFiles();
// The drawing file given back and the store closed with its work file; nothing else is deleted.
void ReleaseDrawingFiles();

// ---- Process-wide flags ------------------------------------------------------------------------

bool IsNewDrawing();
void SetNewDrawing(bool flag);
bool GetSavedBeforeLoad();
void SetSavedBeforeLoad(bool flag);

}  // namespace kv
