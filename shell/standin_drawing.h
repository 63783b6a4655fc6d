#pragma once
// Stand-ins that the program runs on until the drawing files and the start-up drawing choice exist:
// the no-drawing root (mode -1), which makes a new drawing at once and hands over to the root menu,
// and the drawing files of the engine, which save that drawing by writing its header and flushing
// its store.
//
// The new drawing's store is opened on the drawing file itself (there is no work file yet), so the
// file on disk is complete after every save. It lies where the program's first argument names it
// when no file of that name exists; otherwise, and without an argument, in the swap folder (the
// user's private folder unless configured) as "NOVY.vx6", "NOVY1.vx6", ... An existing file is
// never written over: each name is taken with an exclusive create. Closing never deletes the file:
// the user asked for it, or will look for the work in the private folder.
//
// Closing without saving drops the changes that are still in the page cache; blocks the store had
// to append in the meantime stay in the file as empty blocks, which the header of the last save
// does not reach. A drawing too large for the page cache may have had changed blocks written
// back before the save.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ports/files.h"
#include "foundation/text/short_string.h"

namespace kv {

inline constexpr std::string_view kStandInDrawingBase = "NOVY";
// The at-rest extension, lower-cased as drawing files are named on disk.
inline constexpr std::string_view kStandInDrawingExtension = ".vx6";
// How many numbered names of the private folder are tried before giving up.
inline constexpr int kStandInDrawingNames = 100;
// The save codes: the store could not be written, and a save under another name, which the
// stand-in does not offer (the Windows code "not supported", so the report has a text).
inline constexpr int kStandInSaveFailed = 1158;
inline constexpr int kStandInSaveAsRefused = 50;
// The string-table texts of the box shown when no drawing can be made: the file that cannot be
// opened ("%s" its name), its caption, and the texts of the Windows codes (10000 + code).
inline constexpr int kStandInNoFileText = 64792;
inline constexpr int kStandInBoxCaption = 64793;
inline constexpr int kStandInErrorTexts = 10000;

// What the stand-ins keep for the run.
struct TStandInDrawing {
  // The program's first argument as the start took it (system form, absolute); empty for none.
  std::string firstArgument;
  // The open drawing's file and its path without extension (OEM); empty while none is open.
  TShortString fileName;
  TShortString drawingPath;
};
TStandInDrawing& StandInDrawing();

// Makes a new drawing and leaves it open: the file taken (see above), the drawing store created on
// it, the header of a new drawing, a scratch layer and one layer in the list made current, the
// undo journals emptied, the drawing name set, and the header written and flushed, so that the
// file is a complete empty drawing from the start. On failure the box is shown, nothing is left
// open and a file made on the way is deleted again; false. The engine's drawing-open flag is the
// caller's.
bool MakeStandInDrawing();
// Writes the header and flushes every store; 0, or kStandInSaveFailed. Nothing to do (0) when no
// drawing store is open.
int SaveStandInDrawing();
// Closes the drawing store without writing what the page cache still holds; the file stays.
void CloseStandInDrawing();

// Registers mode -1 with the argument kept for it: on entry it makes a new drawing, sets the
// engine's drawing-open flag and leaves, so that the engine enters the root menu; when no drawing
// can be made it leaves without one, and the program ends. False when mode -1 is registered already.
bool RegisterStandInDrawingModes(std::string firstArgument);

// The engine's drawing files on the stand-in drawing. What it does not offer (a save under a new
// name, its dialog) is declined; the journal, the flags and the report of a failed save are the
// default's.
class TStandInDrawingFiles final : public TDrawingFilesPort {
 public:
  bool IsReadOnlyDrawing() override { return false; }
  int SaveDrawingOnClose() override { return SaveStandInDrawing(); }
  int SaveDrawingAs(std::string_view name) override;
  bool ChooseDrawingFileName(std::string& name, int kind) override;
  void CloseDrawingFiles() override { CloseStandInDrawing(); }
  void SetNewDrawing(bool flag) override;
  void ReportSaveError(std::string_view fileName, int code) override;
  void AppendJournalRecord(std::string_view tag) override;
  void ClearStartupDrawingName() override;
  // There is no save thread: the save is done before this returns.
  int StartCommitSave() override { return SaveStandInDrawing(); }
  bool SaveRunning() override { return false; }
  void SetSavedBeforeLoad(bool flag) override;
};

// Installs one TStandInDrawingFiles for the run; the port it replaced.
TDrawingFilesPort* InstallStandInDrawingFiles();

}  // namespace kv
