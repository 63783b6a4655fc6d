#include "files/start_choice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "database/drawing/line_types.h"
#include "display/pipeline/screen_areas.h"
#include "display/ports/render.h"
#include "engine/input/event_layer.h"
#include "engine/core/mode_engine.h"
#include "files/drawing_caption.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/open_drawing.h"
#include "files/recovery.h"
#include "files/start_dialog.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/file_dos.h"
#include "foundation/files/file_helpers.h"
#include "foundation/files/paths.h"
#include "foundation/modes/file_dialog_kind.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "shell/birds_eye/birds_eye_placement.h"
#include "platform/text/codepages.h"
#include "platform/files/files.h"
#include "shell/window/main_window_state.h"
#include "shell/startup/startup_files.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace start_choice {

// The box styles, with the Windows values.
constexpr unsigned kStartYesNoCancelBox = 0x03 | 0x20;
constexpr unsigned kStartYesNoBox = 0x04 | 0x20;
constexpr unsigned kStartWarningBox = 0x00 | 0x30;
constexpr unsigned kStartErrorBox = kMbOk | kMbIconError;
constexpr int kStartBoxCaption = 1000;

constexpr std::int16_t kStartLineTypeMode = 586;
constexpr std::int16_t kStartPrototypeSlot = 14;

// The steps of the mode.
constexpr std::int16_t kStartLeave = 0;
constexpr std::int16_t kStartChoose = 1;
constexpr std::int16_t kStartOpen = 2;
constexpr std::int16_t kStartPrototype = 7;
constexpr std::int16_t kStartConfirmQuit = 8;
constexpr std::int16_t kStartOpened = 9;

// How the choice of step 1 ended.
constexpr std::uint8_t kStartChosen = 0;
constexpr std::uint8_t kStartKeyEnded = 2;

// The drawing the start named, kept until mode -1 takes it.
struct TStartupDrawingName {
  std::string drawingPath;
  bool byAutomation = false;
  std::string offered;  // the file the recovery made of it, for the start dialog to offer once
};
TStartupDrawingName& StartupDrawingName() { return Ctx().State<TStartupDrawingName>(); }

int ShowStartBox(int text, unsigned style) {
  return MessageBoxPort().ShowMessageBox(LoadResourceText(text), LoadResourceText(kStartBoxCaption), style);
}

std::string AtRestExtension() { return DrawingExtensionText(kMsgAtRestExtension); }

// The configured prototype name cut before its first ".".
std::string PrototypeBaseName() {
  const std::string name = Dev().defaultName.Str();
  return name.substr(0, name.find('.'));
}

// The mode's record: plain data, dropped with the frame.
struct TStartChoiceState {
  std::int16_t step;
  TShortString prototypeName;  // handed to mode 532
  TShortString buffer;         // the name being chosen
  TShortString fullName;       // mode 504's answer
  bool toggle;
  std::uint8_t dialogResult;
  std::int16_t key;
  TNewDrawingRequest open;
  TYesNoRequest yesNo;
  TOpenFileRequest openFile;
  TMode586Request lineTypes;
};

// A Yes/No box that could not be shown (the default port answers OK) must not keep the program in
// its start loop for ever: only an explicit No keeps it.
bool StartQuitAnswered() { return ShowStartBox(kQuitProgramText, kStartYesNoBox) != kStartAnswerNo; }

// Step 1: the start dialog until a drawing is chosen or the user ends the program. A new drawing's
// page comes back after a prototype copy that failed, so that the user can give another name;
// leaving that page goes back to the open page.
void RunStartLoop(TStartChoiceState& s) {
  for (;;) {
    std::string name = s.buffer.Str();
    if (ChooseStartDrawing(name)) {
      s.buffer = TShortString(name);
      s.dialogResult = kStartChosen;
      return;
    }
    const int choice = StartQuitAnswered() ? kStartChoiceQuit : AskNewDrawing() ? kStartChoiceNew : kStartChoiceNeither;
    if (choice == kStartChoiceQuit) {
      s.dialogResult = kStartKeyEnded;
      s.key = kStartQuitKey;
      return;
    }
    if (choice != kStartChoiceNew) continue;
    std::string fresh = platform::AnsiToOem(LoadResourceText(kNewDrawingNameText));
    while (ChooseStartDrawing(fresh)) {
      if (CopyPrototypeDrawing(fresh)) {
        s.buffer = TShortString(fresh);
        s.dialogResult = kStartChosen;
        return;
      }
      PendingFile().action = TPendingFileAction::newFromStartDialog;
    }
  }
}

void TakeDrawingPath(const std::string& drawingPath) {
  DrawingFileState().drawingPath = TShortString(drawingPath);
  Sys().drawingName = TShortString(std::string(BaseNameOf(drawingPath)));
}

// Enter, step 3: the drawing named at start opens without a dialog once its leftovers are dealt
// with; the automation client has prepared its drawing itself.
std::int16_t TakeStartupDrawing(TStartupDrawingName& startup) {
  const std::string path = std::exchange(startup.drawingPath, {});
  SetDrawingCaption(std::string(BaseNameOf(path)) + AtRestExtension());
  if (startup.byAutomation) {
    TakeDrawingPath(path);
    return kStartOpen;
  }
  std::string name = path;
  const TOpenPreparation prepared = PrepareDrawingForOpen(name);
  if (prepared.openNow) {
    TakeDrawingPath(CutFileExtension(name));
    return kStartOpen;
  }
  if (prepared.decision == TOpenDecision::kNothing) {
    // Nothing of the drawing exists: the start goes on as one without a drawing.
    SetDrawingCaption(MessageText(kNoDrawingCaptionMessage));
    Sys().drawingName = Dev().lastDrawingName;
    return kStartChoose;
  }
  // The recovery made a drawing file of what was left: the start dialog offers it, in its folder.
  if (const std::string_view folder = FolderOf(name); name != path && !folder.empty()) {
    SetPath(kDefaultDrawingPathSlot, folder);
    Sys().drawingName = TShortString(CutFileExtension(BaseNameOf(name)));
    startup.offered = name;
  }
  return kStartChoose;
}

std::int16_t CarryOutStartStep(TStartChoiceState& s) {
  std::int16_t result = 0;
  switch (s.step) {
    case kStartChoose:
      SetMenuNumber(kStartMenuNumber);
      ClearKeyMenu();
      s.buffer = Sys().drawingName;
      Sys().repaintFlag = true;
      RunStartLoop(s);
      return kModeStay;
    case kStartOpen:
      ShowDefaultInfoMessage();
      RequestNewDrawing(&s.prototypeName, s.open, result);
      return result;
    case kStartPrototype:
      ShowDefaultInfoMessage();
      SetMenuNumber(kStartMenuNumber);
      s.buffer = TShortString(PrototypeBaseName());
      ShowPromptMessage(kStartPrototypePrompt);
      ClearKeyMenu();
      FileDialogKind() = kFileDialogKindOpen;
      RequestOpenFile(&s.buffer, kStartPrototypeSlot, Msg(274), 0, 0, 0, &s.fullName, 0, s.openFile, result);
      return result;
    case kStartConfirmQuit:
      ShowInfoMessage(kStartQuitInfo);
      ShowPromptMessage(kStartQuitPrompt);
      RequestYesNo(0, s.yesNo, result);
      return result;
    case kStartOpened: {
      // The bird's-eye window as the configuration asks, over the drawing now open.
      ShowBirdEye();
      // The drawing's own line-type file, when it names one; else the table loaded at start stays.
      const TShortString lineTypes = LineTypeFileName();
      if (lineTypes.Empty()) return kModeLeave;
      RequestMode586(lineTypes.View(), s.lineTypes, result);
      return result;
    }
    default:
      return kModeLeave;
  }
}

void ReportFailedOpening(const TNewDrawingRequest& open) {
  if (open.word == 5) {
    ShowStartBox(kOpenDiskSpaceText, kStartErrorBox);
  } else if (open.word == kOpenAccessDenied) {
    // Not the disk's fault, and nothing for the user to delete: the file's permissions, named.
    const std::string file = DrawingFileNameFor(DrawingFileState().drawingPath.View(), kAtRestExtension);
    MessageBoxPort().ShowMessageBox(platform::OemToAnsi(open.name.Str() + "\r\n" + file),
                                    LoadResourceText(kStartBoxCaption), kStartErrorBox);
  } else if (open.word == -123) {
    ShowInfoMessage(kStartTooLargeInfo);
  } else if (!open.name.Empty()) {
    // Every cause with a text says it, the unreadable list files and a declined opening too.
    ShowInfoText(open.name.View());
  }
}

void AdvanceStartStep(TStartChoiceState& s) {
  switch (s.step) {
    case kStartChoose:
      if (s.dialogResult == kStartChosen) {
        ReloadDefaultPathAndName();
        s.prototypeName = TShortString(NormalizePrototypeName());
        TakeDrawingPath(GetPath(kDefaultDrawingPathSlot) + s.buffer.Str());
        s.step = kStartOpen;
      } else if (s.key == kStartToggleKey) {
        ToggleWithMessage(s.toggle, kStartToggleOnInfo, kStartToggleOffInfo);
      } else if (s.key == kStartPrototypeKey) {
        s.step = kStartPrototype;
      } else if (s.key == kStartQuitKey) {
        s.step = TimerAlarm() ? kStartConfirmQuit : kStartLeave;
      }
      return;
    case kStartOpen: {
      if (s.open.word != 0) {
        ReportFailedOpening(s.open);
        s.step = kStartChoose;
        return;
      }
      const std::string extension = AtRestExtension();
      SetDrawingCaption(Sys().drawingName.Str() + extension);
      AddRecentFile(DrawingFileState().drawingPath.Str() + extension);
      ModeEngine().drawingOpen = true;
      ShowDefaultInfoMessage();
      s.step = kStartOpened;
      return;
    }
    case kStartPrototype:
      if (s.openFile.status == kInputDone) s.prototypeName = TShortString(s.buffer.Str() + AtRestExtension());
      ShowInfoMessage(kStartChooseInfo);
      s.step = kStartChoose;
      return;
    case kStartConfirmQuit:
      if (s.yesNo.answer != 0) {
        s.step = kStartLeave;
      } else {
        ShowInfoMessage(kStartChooseInfo);
        s.step = kStartChoose;
      }
      return;
    default:
      s.step = kStartLeave;
      return;
  }
}

std::int16_t EnterStartChoice(TStartChoiceState& s) {
  ShowInfoMessage(kStartChooseInfo);
  s.step = kStartChoose;
  s.prototypeName = TShortString(NormalizePrototypeName());
  s.toggle = false;
  RenderDisplayPort().ClearImageSlots();
  ClearActiveScreenArea();
  TStartupDrawingName& startup = StartupDrawingName();
  if (!startup.drawingPath.empty()) {
    s.step = TakeStartupDrawing(startup);
  } else {
    SetDrawingCaption(MessageText(kNoDrawingCaptionMessage));
    Sys().drawingName = Dev().lastDrawingName;
  }
  return CarryOutStartStep(s);
}

std::int16_t StepStartChoice(TStartChoiceState& s) {
  AdvanceStartStep(s);
  return CarryOutStartStep(s);
}

// Until the line-type loading exists: it has nothing to load.
struct TStartStandInState {
  std::uint8_t unused;
};


}  // namespace start_choice
}  // namespace

int AskSaveBeforeLoad() {
  const int answer = start_choice::ShowStartBox(kSaveBeforeLoadText, start_choice::kStartYesNoCancelBox);
  SetSavedBeforeLoad(answer == kStartAnswerYes);
  return answer;
}

int AskSaveBeforeExit() { return start_choice::ShowStartBox(kSaveBeforeExitText, start_choice::kStartYesNoCancelBox); }

bool AskQuit() { return start_choice::ShowStartBox(kQuitProgramText, start_choice::kStartYesNoBox) == kStartAnswerYes; }

bool AskNewDrawing() {
  const bool yes = start_choice::ShowStartBox(kNewDrawingText, start_choice::kStartYesNoBox) == kStartAnswerYes;
  PendingFile().action = yes ? TPendingFileAction::newFromStartDialog : TPendingFileAction::openFromStartDialog;
  return yes;
}

int AskQuitOrNewDrawing() {
  if (start_choice::StartQuitAnswered()) return kStartChoiceQuit;
  return AskNewDrawing() ? kStartChoiceNew : kStartChoiceNeither;
}

void WarnDrawingExists() { start_choice::ShowStartBox(kDrawingExistsText, start_choice::kStartWarningBox); }

void WarnPrototypeMissing() { start_choice::ShowStartBox(kPrototypeMissingText, start_choice::kStartWarningBox); }

std::string NormalizePrototypeName() {
  const std::string name = start_choice::PrototypeBaseName() + start_choice::AtRestExtension();
  Dev().defaultName = TShortString(name);
  return name;
}

std::int32_t CopyDrawingFileExclusively(std::string_view source, std::string_view target) {
  return CopyFileByHandles(source, target, false);
}

bool CopyPrototypeDrawing(std::string_view name) {
  std::string folder = ReadConfigPath("PATHDEFAULT");
  if (!folder.empty()) folder = IncludeTrailingBackslash(folder);
  const std::string prototype = folder + Dev().defaultName.Str();
  if (Dev().defaultName.Empty() || !FileExistsByName(prototype)) {
    WarnPrototypeMissing();
    return false;
  }
  const std::string drawingPath = GetPath(kDefaultDrawingPathSlot) + std::string(name);
  const std::string target = DrawingFileNameFor(drawingPath, kAtRestExtension);
  if (FileExistsByName(target) || FileExistsByName(DrawingFileNameFor(drawingPath, kInUseExtension))) {
    WarnDrawingExists();
    return false;
  }
  if (const std::int32_t code = CopyDrawingFileExclusively(prototype, target); code != 0) {
    Trace("prototype " + prototype + " not copied to " + target + ", code " + std::to_string(code));
    // A drawing that appeared meanwhile is taken as one that existed before.
    if (code == platform::kErrorFileExists) WarnDrawingExists();
    return false;
  }
  return true;
}

void SetStartupDrawing(std::string_view drawingPath, bool startedByAutomation) {
  start_choice::TStartupDrawingName& startup = start_choice::StartupDrawingName();
  startup.drawingPath = std::string(drawingPath);
  startup.byAutomation = startedByAutomation;
}

void ClearStartupDrawing() { start_choice::StartupDrawingName() = {}; }

bool ChooseStartDrawing(std::string& name) {
  TPendingFile& pending = PendingFile();
  std::string chosen;
  if (pending.action == TPendingFileAction::openRemembered || pending.action == TPendingFileAction::rememberedSavedAs) {
    chosen = std::exchange(pending.name, {});
    pending.action = TPendingFileAction::openFromStartDialog;
  } else {
    TStartDialogRequest request;
    request.page = pending.action == TPendingFileAction::newFromStartDialog ? TStartDialogPage::newDrawing
                                                                            : TStartDialogPage::open;
    request.folder = GetPath(kDefaultDrawingPathSlot);
    request.name = name;
    request.offered = std::exchange(start_choice::StartupDrawingName().offered, {});
    // The page asked for is shown once; the next dialog opens on the open page again.
    pending.action = TPendingFileAction::openFromStartDialog;
    const std::unique_ptr<TStartDialogView> view = StartDialogMaker()();
    if (!view || !view->RunStartDialog(request, chosen)) return false;
  }
  if (chosen.empty()) return false;
  if (const std::string_view folder = FolderOf(chosen); !folder.empty()) SetPath(kDefaultDrawingPathSlot, folder);
  name = CutFileExtension(BaseNameOf(chosen));
  return true;
}

bool RegisterStartChoiceMode() {
  using namespace start_choice;
  if (FindMode(kStartLineTypeMode) == nullptr) {
    RegisterMode(kStartLineTypeMode, DefineMode<TStartStandInState, void>([](TStartStandInState&) { return kModeLeave; },
                                                                          [](TStartStandInState&) { return kModeLeave; }));
  }
  return RegisterMode(kNoDrawingRoot, DefineMode<TStartChoiceState, void>(
                                          EnterStartChoice, StepStartChoice,
                                          [](TStartChoiceState& s) { s.step = kStartLeave; }));
}

}  // namespace kv
