#pragma once
// What the command engine asks of drawing files: its ports, each naming its implementer.
#include <string>
#include <string_view>

#include "foundation/core/port.h"

namespace kv {

// What the engine asks of the drawing-file layer when the root menu is left or a command closes
// the drawing: save it, or close its files without saving, and report a save that failed. The
// file layer installs its implementation at start-up; until then (and in tests) a default with
// nothing to save, or a fake, stands in.
class TDrawingFilesPort {
 public:
  static constexpr std::string_view kImplementer = "files";
  virtual ~TDrawingFilesPort() = default;
  // The open drawing may not be written in place.
  virtual bool IsReadOnlyDrawing() = 0;
  // Saves the drawing before it is closed; 0 on success, else an error code for ReportSaveError.
  virtual int SaveDrawingOnClose() = 0;
  // Saves the drawing under `name` (OEM); 0 on success, else an error code.
  virtual int SaveDrawingAs(std::string_view name) = 0;
  // The save-as dialog of kind `kind`: true with the chosen name (OEM), false when cancelled.
  virtual bool ChooseDrawingFileName(std::string& name, int kind) = 0;
  // Deletes the work and autosave files, gives the drawing file back its resting name and closes
  // the store; nothing is saved.
  virtual void CloseDrawingFiles() = 0;
  // The emergency exit's: gives the drawing file back its resting name and closes the store,
  // deleting nothing else (the work of a fatal stop stays for the recovery).
  virtual void ReleaseDrawingFiles() = 0;
  virtual void SetNewDrawing(bool flag) = 0;
  // Empties the key buffer and reports the failed save of `fileName` (OEM) on the info panel and
  // in a message box.
  virtual void ReportSaveError(std::string_view fileName, int code) = 0;
  // Appends a record with `tag` to the work journal (nothing without a user name).
  virtual void AppendJournalRecord(std::string_view tag) = 0;
  // Forgets the drawing named at start-up, so that the no-drawing root does not open it again.
  virtual void ClearStartupDrawingName() = 0;
  // Starts saving the drawing in place on the save thread; 0 when the save started, else an error
  // code for ReportSaveError.
  virtual int StartCommitSave() = 0;
  // The save thread is running. A thread that has ended is collected first, and its end reported
  // (the info line's "done", or the error), so asking is also how the end gets reported.
  virtual bool SaveRunning() = 0;
  // The drawing was saved on the way out of the program (the next start's drawing choice reads it).
  virtual void SetSavedBeforeLoad(bool flag) = 0;
};

template <>
TDrawingFilesPort& DefaultPort<TDrawingFilesPort>();
inline TDrawingFilesPort& DrawingFilesPort() { return Port<TDrawingFilesPort>(); }
// nullptr restores the default, which has no drawing files: saves succeed with nothing to write,
// the save-as dialog is cancelled, the drawing is never read-only; journal records go to the
// user's work journal.
inline void InstallDrawingFilesPort(TDrawingFilesPort* port) { InstallPort(port); }

// Criteria files: the selection criteria of the open drawing (its settings blobs 4, 5, 6 and 8)
// kept in a file with a description, so that a set of criteria can be taken into another drawing.
// Names are OEM. Each operation answers false when it failed, and then changes nothing.
class TCriteriaFilesPort {
 public:
  static constexpr std::string_view kImplementer = "files";
  virtual ~TCriteriaFilesPort() = default;
  // The description of the file (up to 132 characters).
  virtual bool ReadCriteriaDescription(std::string_view fileName, std::string& description) = 0;
  // The file's criteria replace the drawing's criteria blobs; its description comes back.
  virtual bool ReadCriteriaFile(std::string_view fileName, std::string& description) = 0;
  // The drawing's criteria blobs (their defaults when the drawing has none) with the description
  // (cut to 132 characters) replace the file or make it.
  virtual bool WriteCriteriaFile(std::string_view fileName, std::string_view description) = 0;
};

template <>
TCriteriaFilesPort& DefaultPort<TCriteriaFilesPort>();
inline TCriteriaFilesPort& CriteriaFilesPort() { return Port<TCriteriaFilesPort>(); }

}  // namespace kv
