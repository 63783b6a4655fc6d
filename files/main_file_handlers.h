#pragma once
// The main window's file commands, drops and close question (shell/window/main_file_commands.h), served
// by the file layer: the save questions, the save-as and copy name choice, the saves, and the note
// (PendingFile) that tells the start-up drawing choice what to open once the current drawing is
// closed by the posted key sequence.
//
// The note is written only once the thing it describes happened: the close is posted, the save
// under a new name succeeded, the copy started. A command cancelled or failed on the way leaves
// the note as it was, so the next end of drawing never opens a file nobody asked for.
//
// Names are OEM; box texts are string-table texts (ANSI).
#include <functional>
#include <string>
#include <string_view>

#include "foundation/core/port.h"
#include "shell/window/main_file_commands.h"

namespace kv {

// ---- What the commands ask of later subsystems ----------------------------------------------------

// The automation client's connection: whether one is connected, whether it asked for the end (and
// with a save), its saved flag, and the event of a drawing closed or renamed (111).
class TAutomationClientPort {
 public:
  static constexpr std::string_view kImplementer = "automation";
  virtual ~TAutomationClientPort() = default;
  virtual bool ClientConnected() = 0;
  virtual bool QuitByClient() = 0;
  virtual bool SaveOnQuit() = 0;
  virtual void SetSaveOnQuit(bool saved) = 0;
  // The user interface is no longer to be driven by the client.
  virtual void SetNotInteractive() = 0;
  virtual void FireDrawingClosed(bool saved, std::string_view oldName, std::string_view newName) = 0;
};

// The print preview and the printer thread.
class TPrintingStatePort {
 public:
  static constexpr std::string_view kImplementer = "output";
  virtual ~TPrintingStatePort() = default;
  virtual bool PrintPreviewActive() = 0;
  virtual bool Printing() = 0;
  // Terminates the printer thread and waits for its end.
  virtual void StopPrinting() = 0;
};

// The office link's history and notices.
class TOfficeHistoryPort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TOfficeHistoryPort() = default;
  // The link's state is 1 (connected to a project).
  virtual bool OfficeLinkActive() = 0;
  // A history entry of string-table text `text` for the drawing (OEM path).
  virtual void AddHistoryEntry(int text, std::string_view drawingPath) = 0;
  // The drawing changed since the link last heard of it.
  virtual bool DrawingChangedForLink() = 0;
  virtual void FreeImportNotices() = 0;
  // The drawing was saved under a new name (OEM), or a copy of it was saved under one.
  virtual void NoticeSavedUnderNewName(std::string_view fileName) = 0;
  virtual void NoticeSavedCopy(std::string_view fileName) = 0;
};

// A dropped URL fetched into a local file on a thread of its own; `done` runs on the main thread
// at the thread's end, whatever came of it. False when nothing was started.
class TUrlDownloadPort {
 public:
  static constexpr std::string_view kImplementer = "links";
  virtual ~TUrlDownloadPort() = default;
  virtual bool StartDownload(std::string_view url, std::string_view target, std::function<void()> done) = 0;
};

template <>
TAutomationClientPort& DefaultPort<TAutomationClientPort>();
template <>
TPrintingStatePort& DefaultPort<TPrintingStatePort>();
template <>
TOfficeHistoryPort& DefaultPort<TOfficeHistoryPort>();
template <>
TUrlDownloadPort& DefaultPort<TUrlDownloadPort>();

// The four above, for the program's listing.
void ListMainFileHandlerPorts(TPortList& list);

// ---- The handlers ---------------------------------------------------------------------------------

// The save thread's calls that are no port's; a seam kept for tests, the save thread by default.
struct TMainFileSaves {
  std::function<int(std::string_view name)> startSaveAsCopy;
  // Waits for the save thread's end; the save's code.
  std::function<int()> waitForSave;
  std::function<bool()> isNewDrawing;
};
TMainFileSaves& MainFileSaves();

class TMainFileHandlers final : public TMainFileCommandsPort {
 public:
  void NewDrawing(TFileCommandKeys& keys) override;
  void OpenDrawing(TFileCommandKeys& keys) override;
  void SaveDrawing() override;
  void SaveDrawingAs() override;
  void SaveCopy() override;
  void OpenRecentFile(std::string_view name, TFileCommandKeys& keys) override;
  void FilesDropped(const std::vector<std::string>& names, TFileCommandKeys& keys) override;
  void UrlDropped(std::string_view url, TFileCommandKeys& keys) override;
  bool CloseQuery(TFileCommandKeys& keys) override;
  void LayerFiles() override;
};

// Installs the file layer's handlers; gives back what it replaced.
TMainFileCommandsPort* InstallMainFileHandlers();

}  // namespace kv
