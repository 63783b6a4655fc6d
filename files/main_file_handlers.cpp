/*
 * Carries out the user's file commands (new, open, save, save as, save a copy, a recent file, a
 * dropped file or URL) and answers whether the main window may close. A command that leads on to
 * another drawing does not load it itself: it asks whether to save, posts a close command through
 * the TFileCommandKeys it was given, and leaves the next step in PendingFile(). Saves go through
 * DrawingFilesPort() or the replaceable functions of MainFileSaves(), where code 0 is success and
 * another code goes to ReportSaveError. The ports for the automation client, printing, office link
 * and URL download have defaults here that do nothing, so the handlers can call them without
 * asking whether they exist.
 */
#include "files/main_file_handlers.h"

#include <algorithm>
#include <utility>

#include "engine/commands/global_commands.h"
#include "engine/core/mode_engine.h"
#include "engine/ports/files.h"
#include "engine/ports/global_commands.h"
#include "files/autosave.h"
#include "files/drawing_caption.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/layers/layer_import_form.h"
#include "files/save_thread.h"
#include "files/start_choice.h"
#include "foundation/core/context.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "platform/text/codepages.h"
#include "platform/desktop/event_source.h"
#include "platform/files/files.h"
#include "platform/dialogs/message_box.h"
#include "shell/window/main_window_state.h"

namespace kv {

namespace {
namespace main_files {

constexpr int kMainFilesCaption = 1000;
constexpr int kMainFilesSaveAsKind = 1;
// Both extensions are appended to DrawingPathNow(), which holds the drawing's path without one: a
// path ending in PLAN is reported as PLAN.VX6. A path that already had its extension would get a
// second one.
constexpr std::string_view kMainFilesAtRest = ".VX6";
constexpr std::string_view kMainFilesInUse = ".VX$";

// Without a client CloseQuery puts its questions to the user, and the closed events are not fired,
// since their callers ask ClientConnected first.
class TNoAutomationClient final : public TAutomationClientPort {
 public:
  bool ClientConnected() override { return false; }
  bool QuitByClient() override { return false; }
  bool SaveOnQuit() override { return false; }
  void SetSaveOnQuit(bool) override {}
  void SetNotInteractive() override {}
  void FireDrawingClosed(bool, std::string_view, std::string_view) override {}
};
// With these answers neither preview nor printing is ever an obstacle to closing, so StopPrinting
// is not reached.
class TNoPrinting final : public TPrintingStatePort {
 public:
  bool PrintPreviewActive() override { return false; }
  bool Printing() override { return false; }
  void StopPrinting() override {}
};
// An inactive link keeps the callers from adding history entries; the notices, which they send
// without asking, are dropped here.
class TNoOfficeHistory final : public TOfficeHistoryPort {
 public:
  bool OfficeLinkActive() override { return false; }
  void AddHistoryEntry(int, std::string_view) override {}
  bool DrawingChangedForLink() override { return false; }
  void FreeImportNotices() override {}
  void NoticeSavedUnderNewName(std::string_view) override {}
  void NoticeSavedCopy(std::string_view) override {}
};
// False means that no download began and that the callback will not be called; UrlDropped then
// clears the dropped file.
class TNoUrlDownload final : public TUrlDownloadPort {
 public:
  bool StartDownload(std::string_view, std::string_view, std::function<void()>) override { return false; }
};

TNoAutomationClient noAutomationClient;
TNoPrinting noPrinting;
TNoOfficeHistory noOfficeHistory;
TNoUrlDownload noUrlDownload;
TMainFileHandlers mainFileHandlers;

// The path is OEM text, as MainFilesFormat expects; it needs converting before it is shown or
// handed to the system.
std::string DrawingPathNow() { return DrawingFileState().drawingPath.Str(); }

// A string-table text with its "%s" given the OEM `value`; ANSI.
std::string MainFilesFormat(int text, std::string_view value) {
  std::string format = LoadResourceText(text);
  // Just the first "%s" is replaced, and the value goes in as plain text, so a percent sign in a
  // file name is not read as a format. A text without "%s" comes back unchanged.
  if (const std::size_t at = format.find("%s"); at != std::string::npos) format.replace(at, 2, platform::OemToAnsi(value));
  return format;
}

int MainFilesBox(const std::string& text, unsigned style) {
  return MessageBoxPort().ShowMessageBox(text, LoadResourceText(kMainFilesCaption), style);
}

void MainFilesWarn(int text) { MainFilesBox(LoadResourceText(text), platform::kMbOk | platform::kMbIconWarning); }

// The save dialog until it gives another name than the open drawing's own; false when cancelled.
// Saving a drawing "as" itself would be a plain save that the user did not ask for.
bool ChooseOtherDrawingName(int kind, std::string& name) {
  // The own path has no extension, so the chosen name is cut before the comparison: choosing
  // PLAN.VX6 while PLAN is open counts as the same drawing and brings the dialog back. Cancelling
  // is the other way out of the loop.
  const std::string own = DrawingPathNow();
  for (;;) {
    if (!DrawingFilesPort().ChooseDrawingFileName(name, kind)) return false;
    if (!SameDrawingName(CutFileExtension(name), own)) return true;
  }
}

// The read-only drawing saved under a name the user chooses; true when it was saved.
bool ReadOnlySave() {
  const std::string text = MainFilesFormat(kReadOnlyDrawingText, DrawingPathNow() + std::string(kMainFilesInUse)) +
                           "\n" + LoadResourceText(kSaveUnderNewNameText);
  if (MainFilesBox(text, platform::kMbYesNo | platform::kMbIconQuestion) != platform::kIdYes) return false;
  std::string name;
  if (!DrawingFilesPort().ChooseDrawingFileName(name, kMainFilesSaveAsKind)) return false;
  // SaveDrawingAs gives its result at once, so a failure is reported here and the caller only
  // learns that nothing was saved.
  if (const int code = DrawingFilesPort().SaveDrawingAs(name); code != 0) {
    DrawingFilesPort().ReportSaveError(name, code);
    return false;
  }
  return true;
}

// "Nový" and "Otevřít": the current drawing closed by a file command, saved when the user wants.
void CloseForStartDialog(bool makeNew, TFileCommandKeys& keys) {
  if (IsModuleActive()) {
    MainFilesWarn(makeNew ? kNewModuleActiveText : kOpenModuleActiveText);
    return;
  }
  // An answer other than yes or no leaves posted false, and the drawing stays open with nothing
  // pending.
  const int answer = AskSaveBeforeLoad();
  bool posted = false;
  if (answer == kStartAnswerYes) {
    if (DrawingFilesPort().IsReadOnlyDrawing()) {
      if (ReadOnlySave()) {
        PruneRecentFiles();
        DrawingFileState().readOnlyDrawing = false;
        // ReadOnlySave has just written the drawing under its new name, so it is closed without a
        // further save.
        posted = keys.PostFileCommand(kFileCommandCloseUnsaved);
      }
    } else {
      posted = keys.PostFileCommand(kFileCommandCloseSaved);
      if (makeNew && Port<TOfficeHistoryPort>().OfficeLinkActive())
        Port<TOfficeHistoryPort>().AddHistoryEntry(kOfficeDrawingChangedText, DrawingPathNow());
    }
  } else if (answer == kStartAnswerNo) {
    posted = keys.PostFileCommand(kFileCommandCloseUnsaved);
  }
  // The next step is noted only once the close command was accepted; otherwise it would wait with
  // no close of its own to follow.
  if (posted)
    PendingFile() = {makeNew ? TPendingFileAction::newFromStartDialog : TPendingFileAction::openFromStartDialog, {}};
}

// The last part of a URL's path: the name the download is kept under.
std::string_view UrlFileName(std::string_view url) {
  // The query and fragment go first because they may hold slashes: from "a/plan.zip?p=x/y" this
  // leaves "a/plan.zip" and then "plan.zip", where the other order would give "y". A URL ending in
  // a slash gives an empty name. The result points into the caller's text and lives no longer than
  // that.
  url = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = url.find_last_of("/\\");
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

// The close question's steps before the save question; false when the window stays.
bool CloseObstaclesCleared(bool byClient) {
  TPrintingStatePort& printing = Port<TPrintingStatePort>();
  bool printingStopped = false;
  for (;;) {
    // The facts are gathered anew in each round, since a box was open in between and a module or a
    // save may have started. After the user agreed to stop printing, that fact is held at false: a
    // printer still winding down would otherwise bring the same question again.
    const TCloseFacts facts{IsModuleActive(), printing.PrintPreviewActive(), !printingStopped && printing.Printing(),
                            DrawingFilesPort().SaveRunning()};
    switch (FirstCloseObstacle(facts)) {
      case TCloseObstacle::moduleActive:
        // A client's quit is refused without a box here; the false result alone tells it.
        if (!byClient) MainFilesWarn(kCloseModuleActiveText);
        return false;
      case TCloseObstacle::printPreview:
        MainFilesWarn(kClosePreviewText);
        return false;
      case TCloseObstacle::printing:
        if (MainFilesBox(LoadResourceText(kClosePrintingText), platform::kMbYesNo | platform::kMbIconQuestion) !=
            platform::kIdYes)
          return false;
        printing.StopPrinting();
        printingStopped = true;
        continue;
      case TCloseObstacle::saveRunning:
        // A running save is told through the save error report, with its own code, and the window
        // stays until the user tries again.
        DrawingFilesPort().ReportSaveError(DrawingPathNow() + std::string(kMainFilesAtRest), kSaveStillRunning);
        return false;
      case TCloseObstacle::none:
        return true;
    }
  }
}

// Yes to the close question: the drawing saved to the end; true when it was.
bool SaveBeforeClose(bool clientConnected) {
  TOfficeHistoryPort& office = Port<TOfficeHistoryPort>();
  TDrawingFilesPort& files = DrawingFilesPort();
  // Read-only and new are both asked before SetNewDrawing(false) below, which would make the
  // office check miss a new drawing.
  const bool readOnly = files.IsReadOnlyDrawing();
  bool officeGotDrawing = false;
  if (office.OfficeLinkActive() && MainFileSaves().isNewDrawing() && !readOnly) {
    OfficeLinkPort().SendNewDrawingToOffice();
    // Remembered so that a drawing just sent to the office does not also get a "changed" history
    // entry after the save.
    officeGotDrawing = true;
  }
  files.SetNewDrawing(false);
  if (readOnly) return ReadOnlySave();
  const std::string name = DrawingPathNow() + std::string(kMainFilesAtRest);
  // Code 0 says only that the save has started; whether the drawing was written is known after
  // waitForSave below.
  if (const int code = files.StartCommitSave(); code != 0) {
    files.ReportSaveError(name, code);
    return false;
  }
  StatusPort().ShowHourglass();
  // Closing has to wait here, as the quit command must not overtake the save. The cursor is
  // restored before the code is looked at, so a failure does not leave the hourglass on.
  const int code = MainFileSaves().waitForSave();
  StatusPort().RestoreCursor();
  // The save thread's end has reported a failure already: a second box would say it twice.
  if (code != 0) return false;
  if (office.OfficeLinkActive() && !officeGotDrawing) office.AddHistoryEntry(kOfficeDrawingChangedText, DrawingPathNow());
  if (clientConnected) Port<TAutomationClientPort>().SetSaveOnQuit(true);
  return true;
}

}  // namespace main_files
}  // namespace

// This and the next three specializations give the objects that do nothing; they are file-level
// objects, so the references stay valid as long as the program runs.
template <>
TAutomationClientPort& DefaultPort<TAutomationClientPort>() {
  return main_files::noAutomationClient;
}
template <>
TPrintingStatePort& DefaultPort<TPrintingStatePort>() {
  return main_files::noPrinting;
}
template <>
TOfficeHistoryPort& DefaultPort<TOfficeHistoryPort>() {
  return main_files::noOfficeHistory;
}
template <>
TUrlDownloadPort& DefaultPort<TUrlDownloadPort>() {
  return main_files::noUrlDownload;
}

void ListMainFileHandlerPorts(TPortList& list) {
  ListPort<TAutomationClientPort>(list, "TAutomationClientPort", "files");
  ListPort<TPrintingStatePort>(list, "TPrintingStatePort", "files");
  ListPort<TOfficeHistoryPort>(list, "TOfficeHistoryPort", "files");
  ListPort<TUrlDownloadPort>(list, "TUrlDownloadPort", "files");
}

// Fills in whichever functions are still empty, at each call, in the state of the current context.
// A replacement set beforehand is kept, and clearing one brings its default back at the next call.
TMainFileSaves& MainFileSaves() {
  TMainFileSaves& saves = Ctx().State<TMainFileSaves>();
  if (!saves.startSaveAsCopy) saves.startSaveAsCopy = [](std::string_view name) { return StartSaveAsCopy(name); };
  if (!saves.waitForSave) {
    // The wait comes first: read before the thread has ended, the last result could be that of an
    // earlier save.
    saves.waitForSave = [] {
      WaitForSaveThread();
      return LastSaveResult();
    };
  }
  if (!saves.isNewDrawing) saves.isNewDrawing = [] { return IsNewDrawing(); };
  return saves;
}

void TMainFileHandlers::NewDrawing(TFileCommandKeys& keys) {
  main_files::CloseForStartDialog(true, keys);
  // Whatever the answer: a menu the dialog left behind is left.
  keys.PushChar(platform::kVkEscape);
}

void TMainFileHandlers::OpenDrawing(TFileCommandKeys& keys) { main_files::CloseForStartDialog(false, keys); }

void TMainFileHandlers::SaveDrawing() {
  using namespace main_files;
  TDrawingFilesPort& files = DrawingFilesPort();
  const std::string name = DrawingPathNow() + std::string(kMainFilesAtRest);
  if (files.IsReadOnlyDrawing()) {
    ShowWriteProtectedBox(name);
    return;
  }
  // Asked before the next line takes the new mark away; after it the office would never get a new
  // drawing.
  if (MainFileSaves().isNewDrawing()) OfficeLinkPort().SendNewDrawingToOffice();
  files.SetNewDrawing(false);
  // Returns as soon as the save is started, without waiting as SaveBeforeClose does; the code
  // covers the start alone.
  if (const int code = files.StartCommitSave(); code != 0) files.ReportSaveError(name, code);
}

void TMainFileHandlers::SaveDrawingAs() {
  using namespace main_files;
  TDrawingFilesPort& files = DrawingFilesPort();
  // The old name and the new mark are taken before anything is saved, because the closed event and
  // the checks at the end need the drawing as it was.
  const std::string oldName = DrawingPathNow() + std::string(kMainFilesAtRest);
  const bool wasNew = MainFileSaves().isNewDrawing();
  std::string name;
  if (!ChooseOtherDrawingName(kMainFilesSaveAsKind, name)) return;
  if (const int code = files.SaveDrawingAs(name); code != 0) {
    files.ReportSaveError(name, code);
    return;
  }
  Port<TOfficeHistoryPort>().NoticeSavedUnderNewName(name);
  // No close command is posted here, unlike for the open commands: the pending entry just carries
  // the new name. It is set only after a successful save, so a failed one is not remembered.
  PendingFile() = {TPendingFileAction::rememberedSavedAs, name};
  DrawingFileState().readOnlyDrawing = false;
  if (wasNew) files.SetSavedBeforeLoad(false);
  files.SetNewDrawing(false);
  if (TAutomationClientPort& client = Port<TAutomationClientPort>(); client.ClientConnected())
    client.FireDrawingClosed(false, oldName, name);
}

void TMainFileHandlers::SaveCopy() {
  using namespace main_files;
  std::string name;
  // The open drawing's own name is refused here too. The drawing stays what it was: its read-only
  // and new marks are not touched, as they are in SaveDrawingAs.
  if (!ChooseOtherDrawingName(kSaveCopyDialogKind, name)) return;
  if (const int code = MainFileSaves().startSaveAsCopy(name); code != 0) {
    DrawingFilesPort().ReportSaveError(name, code);
    return;
  }
  Port<TOfficeHistoryPort>().NoticeSavedCopy(name);
  PendingFile() = {TPendingFileAction::rememberedSavedAs, name};
}

void TMainFileHandlers::OpenRecentFile(std::string_view name, TFileCommandKeys& keys) {
  using namespace main_files;
  // Checked before the save question, so that the user is not asked to save and close a drawing
  // for a file that is gone.
  if (!platform::FileExists(OemNameToSystem(name))) {
    MainFilesBox(MainFilesFormat(kRecentFileMissingText, BaseNameOf(name)), platform::kMbOk | platform::kMbIconError);
    return;
  }
  const int answer = AskSaveBeforeLoad();
  // Cancelling ends here, before the client is told that the drawing closes.
  if (answer != kStartAnswerYes && answer != kStartAnswerNo) return;
  const bool save = answer == kStartAnswerYes;
  if (keys.PostFileCommand(save ? kFileCommandCloseSaved : kFileCommandCloseUnsaved))
    PendingFile() = {TPendingFileAction::openRemembered, std::string(name)};
  if (TAutomationClientPort& client = Port<TAutomationClientPort>(); client.ClientConnected()) {
    client.SetSaveOnQuit(save);
    client.FireDrawingClosed(save, DrawingPathNow() + std::string(kMainFilesAtRest), name);
  }
}

void TMainFileHandlers::FilesDropped(const std::vector<std::string>& names, TFileCommandKeys& keys) {
  if (names.empty()) return;
  // Only the first of several dropped names is used. It is noted before the check below, which is
  // why a name that fails must be cleared again.
  SetDroppedFile(names.front());
  // A folder, or a file gone meanwhile, opens nothing.
  if (!platform::FileExists(OemNameToSystem(names.front()))) {
    DroppedFile() = {};
    return;
  }
  DispatchDroppedFile(keys);
}

void TMainFileHandlers::UrlDropped(std::string_view url, TFileCommandKeys& keys) {
  using namespace main_files;
  if (url.empty()) return;
  const std::string_view file = UrlFileName(url);
  if (!IsDownloadableDrop(file)) {
    DroppedFile() = {};
    return;
  }
  SetDownloadedFile(url);
  // A copy, because DroppedFile() is shared and another drop may replace it while the download
  // runs; the callback puts its own file back before dispatching.
  const TDroppedFile fetched = DroppedFile();
  // The callback keeps this pointer, so the keys object must outlive the download and not just
  // this call.
  TFileCommandKeys* to = &keys;
  const bool started = Port<TUrlDownloadPort>().StartDownload(url, fetched.name, [fetched, to] {
    // A download that ended without leaving its file opens nothing.
    if (!platform::FileExists(OemNameToSystem(fetched.name))) return;
    DroppedFile() = fetched;
    DispatchDroppedFile(*to);
  });
  if (!started) DroppedFile() = {};
}

void TMainFileHandlers::LayerFiles() {
  if (ModeEngine().drawingOpen) ShowLayerImportForm();
}

// Each refusal returns false and leaves the window open. The order matters: obstacles are cleared
// before the save question, so the user does not answer it in vain, and the quit is posted last,
// after a save has run to its end.
bool TMainFileHandlers::CloseQuery(TFileCommandKeys& keys) {
  using namespace main_files;
  CheckAutosave();
  TAutomationClientPort& client = Port<TAutomationClientPort>();
  const bool connected = client.ClientConnected();
  // Told before the obstacles are checked, and not taken back when the window stays.
  if (connected) client.SetNotInteractive();
  const bool byClient = connected && client.QuitByClient();
  if (!CloseObstaclesCleared(byClient)) return false;
  // When the client quits, its SaveOnQuit flag stands in for the user's answer and no question is
  // shown; a cancel can then not occur.
  const int answer = byClient ? (client.SaveOnQuit() ? kStartAnswerYes : kStartAnswerNo) : AskSaveBeforeExit();
  if (answer == kStartAnswerYes) {
    if (!SaveBeforeClose(connected)) return false;
  } else if (answer == kStartAnswerNo) {
    TOfficeHistoryPort& office = Port<TOfficeHistoryPort>();
    if (office.OfficeLinkActive() && office.DrawingChangedForLink())
      office.AddHistoryEntry(kOfficeDrawingChangedText, DrawingPathNow());
    if (connected) client.SetSaveOnQuit(false);
  } else {
    return false;
  }
  // Reached only when nothing can keep the drawing open except a refused quit command, so a
  // cancelled close keeps its notices.
  Port<TOfficeHistoryPort>().FreeImportNotices();
  return keys.PostFileCommand(kFileCommandQuit);
}

// The installed handler is a file-level object, so the port's pointer stays valid and nobody has
// to free it.
TMainFileCommandsPort* InstallMainFileHandlers() { return InstallPort<TMainFileCommandsPort>(&main_files::mainFileHandlers); }

}  // namespace kv
