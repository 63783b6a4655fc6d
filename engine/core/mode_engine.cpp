#include "engine/core/mode_engine.h"

#include <exception>
#include <string>

#include "database/access/entity_filter.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/core/mode_stack.h"
#include "engine/ports/files.h"
#include "engine/ports/seams.h"
#include "engine/ports/shell.h"
#include "engine/commands/root_menu.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {

// String-table texts of the boxes.
constexpr int kBoxCaptionText = 1000;
constexpr int kReadOnlyDrawingText = 1009;  // the drawing "%s" is write-protected
constexpr int kSaveUnderNewNameText = 1010; // save it under a new name?

// The question box of a read-only drawing at quit, with the Windows values.
constexpr unsigned kQuestionBoxStyle = 0x04 /* Yes, No */ | 0x20 /* question icon */;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
// The kind of the save-as dialog that saves the drawing under a new name.
constexpr int kSaveAsDialogKind = 1;

constexpr const char* kDrawingExtension = ".VX6";

struct TModeEngineState {
  TModeEngineFields fields;
  bool setUp = false;
  bool running = false;
  bool abortRequest = false;
  bool waiting = false;  // stopped inside a read: the next run reads first
  std::int16_t lastResult = kModeStay;
  std::uint8_t nextAct = kModeEnter;
  // Aborts of the root menu in a row: a root that cannot even be entered would otherwise be
  // restarted (and reported) for ever.
  int rootAborts = 0;
};

constexpr int kRootAbortsTolerated = 3;

TModeEngineState& Engine() { return Ctx().State<TModeEngineState>(); }

}  // namespace

std::string ExceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return OemToAnsiText(MessageText(kModeFailedMessage));
  }
}

namespace {

void ShowExceptionBox(std::exception_ptr error) {
  MessageBoxPort().ShowMessageBox(ExceptionText(error), LoadResourceText(kBoxCaptionText), kMbOk | kMbIconError);
}

// Calls the current mode with `act`. Whatever escapes the mode is shown and answered with an abort:
// the loop must outlive any mode.
std::int16_t CallCurrentMode(TModeAct act) {
  try {
    return ModeDispatcher(CurrentMode(), act, CurrentState(), CurrentIo());
  } catch (...) {
    ShowExceptionBox(std::current_exception());
    return kModeAbort;
  }
}

std::string DrawingFileName() { return Sys().drawingName.Str() + kDrawingExtension; }

// A save that failed leaves the drawing open: the user gets the report and a fresh root menu.
void ReportFailedSave(std::string_view fileName, int code) {
  DrawingFilesPort().ReportSaveError(fileName, code);
  StartRootMode();
}

void HandleModeReturn() {
  TModeEngineState& s = Engine();
  if (!PopMode()) {
    InternalModeError(kInternalErrorNoFrame);
    return;
  }
  if (ModeDepth() > 0) return;  // the caller continues with an event call
  const std::int16_t root = CurrentMode();
  const bool quit = s.fields.fixedRoot || ConfirmQuit(root, s.fields.quitKind);
  if (!quit) return;
  // Only now is the quit final (the questions answered, the drawing saved): the automation clients
  // hear of it once, and never of a quit that was taken back.
  if (root == kRootMode) SendRootQuitEvents();
  s.running = false;
}

// Root 0 left with a save asked for, the drawing being write-protected: save it under a new name,
// or, on an explicit No, drop the changes.
bool ConfirmQuitReadOnly() {
  const std::string shownName = OemToAnsiText(DrawingFileName());
  std::string text = LoadResourceText(kReadOnlyDrawingText);
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, shownName);
  text += "\r\n";
  text += LoadResourceText(kSaveUnderNewNameText);
  const int answer = MessageBoxPort().ShowMessageBox(text, LoadResourceText(kBoxCaptionText), kQuestionBoxStyle);
  TDrawingFilesPort& files = DrawingFilesPort();
  if (answer == kAnswerNo) {
    files.CloseDrawingFiles();
    return true;
  }
  std::string name;
  if (answer == kAnswerYes && files.ChooseDrawingFileName(name, kSaveAsDialogKind)) {
    if (const int code = files.SaveDrawingAs(name); code != 0) {
      ReportFailedSave(name, code);
      return false;
    }
    files.CloseDrawingFiles();
    return true;
  }
  // A cancelled dialog is no answer to "discard the changes?": back to the drawing.
  StartRootMode();
  return false;
}

}  // namespace

TModeEngineFields& ModeEngine() { return Engine().fields; }

bool InitModeEngine() {
  TModeEngineState& s = Engine();
  s.fields.quitKind = kQuitSave;
  s.fields.drawingOpen = false;
  s.running = false;
  s.abortRequest = false;
  s.waiting = false;
  if (!AllocModeStack()) return false;
  StartRootMode();
  s.setUp = true;
  return true;
}

void DoneModeEngine() {
  TModeEngineState& s = Engine();
  FreeModeStack();
  s.setUp = false;
  s.running = false;
  s.waiting = false;
}

void ModeEngineLoop(std::int16_t start) {
  TModeEngineState& s = Engine();
  if (!s.setUp) return;
  bool readFirst = s.waiting;
  s.waiting = false;
  if (!readFirst && s.fields.fixedRoot) {
    ResetModeStack();
    EnterMode(start);
  }
  s.running = true;
  s.lastResult = kModeStay;
  while (s.running) {
    // Modes are guarded call by call; this catches what the engine's own services throw (a save
    // at quit, a read), so that the program stays in its loop and goes back to the root menu.
    try {
      if (readFirst) {
        readFirst = false;
        ReadEventForMode();
        continue;
      }
      StepMode();
      if (s.lastResult == kModeReadEvent) {
        ReadEventForMode();
      } else {
        ApplyModeResult(s.lastResult);
      }
    } catch (...) {
      ShowExceptionBox(std::current_exception());
      s.abortRequest = true;
    }
  }
}

bool ModeEngineWaiting() { return Engine().waiting; }

void RequestAbortModes() { Engine().abortRequest = true; }

void EnterMode(std::int16_t mode) {
  TModeEngineState& s = Engine();
  std::size_t size = 0;
  ModeDispatcher(mode, kModeSizeQuery, nullptr, nullptr, &size);
  if (!PushMode(mode, size, ModeParameterPointer())) {
    // The asking mode stays on top with the stack's overflow flag; the next step aborts, so it is
    // cancelled like every frame below it.
    ShowInfoText(MessageText(kModeStackFullMessage));
    KeyMenuPort().SetKeyMenuMode(kKeyMenuDisabled);
  }
  s.nextAct = kModeEnter;
}

void StepMode() {
  TModeEngineState& s = Engine();
  if (s.abortRequest || ModeStackOverflowed()) {
    s.abortRequest = false;
    s.lastResult = kModeAbort;
  } else {
    if (s.nextAct == kModeEnter) MarkCurrentModeEntered();
    const bool root = ModeDepth() == 1;
    s.lastResult = CallCurrentMode(static_cast<TModeAct>(s.nextAct));
    if (root) s.rootAborts = s.lastResult == kModeAbort ? s.rootAborts + 1 : 0;
    if (s.rootAborts >= kRootAbortsTolerated) {
      s.rootAborts = 0;
      Trace("the root menu failed " + std::to_string(kRootAbortsTolerated) + " times in a row: fatal stop");
      ProgramStatePort().FatalStop(kFatalStopExitCode);
      s.running = false;
      s.lastResult = kModeStay;
    }
  }
  s.nextAct = kModeEvent;
}

void ApplyModeResult(std::int16_t result) {
  switch (result) {
    case kModeLeave:
      HandleModeReturn();
      break;
    case kModeStay:
      break;
    case kModeAbort:
      AbortToRoot();
      break;
    case kModeCloseDrawing:
      CloseDrawingPath();
      break;
    default:
      EnterMode(result);
      break;
  }
}

void ReadEventForMode() {
  TModeEngineState& s = Engine();
  // A mode that waits without naming its record still gets its keys read, Ctrl+C included.
  TInputEvent scratch;
  TInputEvent& event =
      ModeParameterPointer() ? *static_cast<TInputEvent*>(ModeParameterPointer()) : scratch;
  if (!InputEventPort().ReadInputEvent(event)) {
    s.waiting = true;
    s.running = false;
    return;
  }
  if (event.kind == kInputEventKey && event.key == kResetKey) {
    AbortAllModes();
    StartRootMode();
  }
}

void AbortAllModes() {
  while (ModeDepth() > 0) {
    // A frame pushed but never entered (an abort came first) holds a record nobody set up: it is
    // dropped without a call. A mode whose cancel throws is reported and dropped all the same.
    if (CurrentModeEntered()) (void)CallCurrentMode(kModeCancel);
    PopMode();
  }
  TAbortResetsPort& resets = AbortResetsPort();
  resets.ResetCursorEcho();
  SetGroupClosingSuppressed(false);
  SetGlobalCommandsFlag(true);
}

void AbortToRoot() {
  AbortAllModes();
  StartRootMode();
  if (!ModeEngine().drawingOpen) ProgramStatePort().ResetDrawingState();
}

void StartRootMode() {
  const TModeEngineFields& f = ModeEngine();
  ResetModeStack();
  EnterMode(f.fixedRoot || f.drawingOpen ? kRootMode : kNoDrawingRoot);
}

void CloseDrawingPath() {
  TModeEngineFields& f = ModeEngine();
  TDrawingFilesPort& files = DrawingFilesPort();
  AbortAllModes();
  if (!files.IsReadOnlyDrawing()) {
    // Closing must not lose the changes when they cannot be saved: the drawing stays open.
    if (const int code = files.SaveDrawingOnClose(); code != 0) {
      ReportFailedSave(DrawingFileName(), code);
      return;
    }
  }
  files.CloseDrawingFiles();
  AbortResetsPort().ResetCommandLevel();
  f.drawingOpen = false;
  files.ClearStartupDrawingName();
  StartRootMode();
  if (!f.drawingOpen) ProgramStatePort().ResetDrawingState();
}

bool ConfirmQuit(std::int16_t root, std::int16_t quitKind) {
  TDrawingFilesPort& files = DrawingFilesPort();
  if (root == kNoDrawingRoot) {
    // The start-up drawing choice hands over to the root menu once it has opened a drawing.
    if (!ModeEngine().drawingOpen) return true;
    StartRootMode();
    return false;
  }
  if (root != kRootMode) return true;
  if (quitKind == kQuitWithoutSaving) {
    files.CloseDrawingFiles();
    return true;
  }
  if (files.IsReadOnlyDrawing()) return ConfirmQuitReadOnly();
  const int code = files.SaveDrawingOnClose();
  files.SetNewDrawing(false);
  if (code != 0) {
    ReportFailedSave(DrawingFileName(), code);
    return false;
  }
  files.AppendJournalRecord("S");
  files.CloseDrawingFiles();
  return true;
}

void InternalModeError(std::int16_t code) {
  TModeEngineState& s = Engine();
  TShortString text;
  AssignMessageText(text, kShortStringMax, kInternalErrorMessage);
  AppendSmallInt(text, kShortStringMax, code);
  if (s.fields.internalErrorContext != 0) {
    AppendMessageText(text, kShortStringMax, kInternalErrorContextMessage);
    AppendSmallInt(text, kShortStringMax, s.fields.internalErrorContext);
  }
  ShowInfoText(text.View());
  (void)InputEventPort().ReadKey();
  ProgramStatePort().FatalStop(kFatalStopExitCode);
  s.running = false;
}

std::int16_t LastModeResult() { return Engine().lastResult; }
std::uint8_t NextModeAct() { return Engine().nextAct; }

}  // namespace kv
