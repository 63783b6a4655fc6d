/*
 * Runs the opening of a drawing as a small state machine that survives between events.
 * EnterOpenDrawing settles the file names, takes the drawing file or makes a new drawing, and
 * picks the first state; after that each event goes through StepOpenDrawing, which judges the
 * outcome and moves the state, and then Request, which issues what the new state needs. The
 * caller's block word carries the result throughout, while TOpenProgress records what has to be
 * given back. Every failure sets its result before Cleanup undoes the opening, and a success ends
 * in Finish, which initialises the opened drawing.
 */
#include "files/open_drawing.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/named_views.h"
#include "database/drawing/view_state.h"
#include "database/layers/layers.h"
#include "database/objects/integrity_check.h"
#include "database/ports/catalogue.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/store/record_store.h"
#include "display/pipeline/redraw.h"
#include "engine/ports/global_commands.h"
#include "files/drawing_file_names.h"
#include "files/drawing_files.h"
#include "files/new_drawing.h"
#include "foundation/core/context.h"
#include "foundation/core/date_time.h"
#include "foundation/core/system_variables.h"
#include "foundation/core/trace.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/shell.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/text_builders.h"
#include "platform/text/codepages.h"
#include "shell/startup/engine_startup.h"
#include "shell/startup/version_texts.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace open_drawing {

constexpr int kOpenMenuNumber = 180;
constexpr std::int16_t kPasswordPrompt = Msg(279);
constexpr std::int16_t kWrongPasswordInfo = Msg(280);
constexpr std::int16_t kNewDrawingInfo = Msg(282);
constexpr std::int16_t kNewDrawingInfoEnd = Msg(283);
constexpr std::int16_t kOpenElsewhereInfo = Msg(2367);
constexpr std::int16_t kCannotTakeInfo = Msg(2892);
constexpr std::int16_t kReadOnlyQuestion = Msg(2890);
constexpr std::int16_t kOldVersionInfo = Msg(6445);
constexpr std::int16_t kStoreCheckQuestion = Msg(6446);
constexpr std::int16_t kStoreCheckPrompt = Msg(6239);
constexpr std::int16_t kStoreCheckSound = Msg(6242);
constexpr std::int16_t kStoreCheckErrors = Msg(6244);
// The stored password holds up to 11 characters; it is typed with at most 10, as it is set.
constexpr int kPasswordAt = settings_at::kPassword;
constexpr int kPasswordMax = 11;
constexpr std::int16_t kPasswordTyped = 10;

struct TResultMessage {
  std::int16_t result;
  std::int16_t message;
};
// Looked up by OpenResultMessage. Results without a row, such as 0, -1 and -123, yield message 0,
// and Leave then keeps the block's name empty.
constexpr TResultMessage kResultMessages[] = {
    {1, Msg(35)},  {2, Msg(36)},  {3, Msg(37)},  {4, Msg(38)},     {5, Msg(39)},     {6, Msg(40)},     {7, Msg(41)},
    {8, Msg(42)},  {9, Msg(43)},  {10, Msg(44)}, {11, Msg(1456)}, {12, Msg(1457)}, {13, Msg(7020)},
    {14, Msg(2367)}, {15, Msg(6537)},
};
constexpr int kOpenBoxCaption = 1000;
constexpr unsigned kOpenWarningBox = 0x00 | 0x30;

// Each value names what the opening is waiting for. Request acts on the value, and StepOpenDrawing
// reads the outcome under the same value, so a new state needs a case in both; one missing from
// Request would leave the mode at once.
enum : std::int16_t {
  kStateLeave = 0,
  kStatePassword = 1,
  kStateOpenElsewhere = 2,
  kStateCannotTake = 3,
  kStateCopyInUse = 4,
  kStateStoreCheck = 6,
  kStateCopyAtRest = 7,
};

// The group's values after a reset. The first level byte gets 1, inside the range the check asks
// for, so that a reset group stays as it is at the next opening.
constexpr std::int16_t kGroupWordReset = 20;
constexpr std::uint8_t kGroupLevelAReset = 1;
constexpr std::uint8_t kGroupLevelBReset = 1;
constexpr std::uint8_t kGroupSwitchesReset[3] = {0, 0, 1};
constexpr float kGroupRealReset = 3840;  // ten feet

// Lives from entering to leaving the mode. The typed text, answer and edit members are handed to
// requests that are answered by a later event, so they have to be here and not local to a
// function.
struct TOpenDrawingState {
  std::int16_t state;
  TShortString workFile;
  TShortString inUse;
  TShortString atRest;
  TShortString typed;  // the password as typed: wiped as soon as it is compared
  TOpenProgress progress;
  THeaderLinkDamage damage;  // of the file copied, told once the drawing is open
  std::int16_t attempts;
  std::int16_t keptAutosave;
  std::uint8_t autosaveKept;
  TYesNoRequest answer;
  TStringRequest edit;
};
// A member that needs a destructor, a std::string for instance, stops the build here.
static_assert(std::is_trivially_destructible_v<TOpenDrawingState>);

// Clears the whole array and not just the first len characters, so that the tail of a longer
// earlier entry does not stay in memory.
void WipeTyped(TOpenDrawingState& s) {
  std::fill(std::begin(s.typed.ch), std::end(s.typed.ch), '\0');
  s.typed.len = 0;
}

// Gives OpenCleanup a word to write to when the caller passed no block. The spare is the caller's
// own variable and must outlive the returned reference.
std::int16_t& ResultOf(TNewDrawingRequest* block, std::int16_t& spare) { return block ? block->word : spare; }

void SetResult(TNewDrawingRequest* block, std::int16_t result) {
  if (block) block->word = result;
}

std::int16_t Result(const TNewDrawingRequest* block) { return block ? block->word : std::int16_t{0}; }

// The autosave interval is 0 while the password is asked; the value the drawing had is kept once.
void SuspendAutosave(TOpenDrawingState& s) {
  // Request comes through here again after each wrong password. With an interval of 10, the first
  // pass keeps 10 and writes 0; without the flag the second pass would keep that 0 and the drawing
  // would lose its interval.
  if (!s.autosaveKept) {
    s.keptAutosave = DrawingSettings().Short(kAutosaveIntervalAt);
    s.autosaveKept = 1;
  }
  DrawingSettings().SetShort(kAutosaveIntervalAt, 0);
}

void RestoreAutosave(TOpenDrawingState& s) {
  if (!s.autosaveKept) return;
  DrawingSettings().SetShort(kAutosaveIntervalAt, s.keptAutosave);
  s.autosaveKept = 0;
}

// Set the precise result before calling this, since OpenCleanup turns a remaining 0 into -1. The
// state becomes kStateLeave, so the Request that follows ends the mode.
void Cleanup(TOpenDrawingState& s, TNewDrawingRequest* block) {
  std::int16_t spare = 0;
  OpenCleanup(ResultOf(block, spare), s.progress);
  RestoreAutosave(s);
  WipeTyped(s);
  s.state = kStateLeave;
}

TShortString StoredPassword() { return DrawingSettings().String(kPasswordAt, kPasswordMax); }

// Leaving: a result other than 0 gets its text, which the trace log keeps too.
std::int16_t Leave(TOpenDrawingState& s, TNewDrawingRequest* block) {
  WipeTyped(s);
  if (block == nullptr) return kModeLeave;
  block->name = TShortString();
  if (block->word != 0) {
    if (const int message = OpenResultMessage(block->word); message != 0) {
      AssignMessageText(block->name, kShortStringMax, static_cast<std::int16_t>(message));
    }
    Trace("drawing not opened (" + std::to_string(block->word) + "): " + block->name.Str());
  }
  return kModeLeave;
}

// Shows the two texts and issues the request; the reply is not known on return. It is read from
// s.answer by the next StepOpenDrawing.
std::int16_t AskYesNo(TOpenDrawingState& s, std::int16_t info, std::int16_t prompt) {
  ShowInfoMessage(info);
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  RequestYesNo(0, s.answer, result);
  return result;
}

// Stays in the mode whether or not the copy succeeded: the code goes into the block's word, and
// StepOpenDrawing decides in the next step between cleanup and the password. This also replaces
// the "declined" result that EnterOpenDrawing stored before a question.
std::int16_t Copy(TOpenDrawingState& s, TNewDrawingRequest* block, const TShortString& source) {
  TraceDrawingOpen(source.View());
  const int code = OpenDrawingCopy(source.View(), s.workFile.View());
  SetResult(block, static_cast<std::int16_t>(code));
  s.progress.storeOpened = code == kOpenCopyOk;
  if (code == kOpenCopyOk) {
    s.damage = DrawingHeader().linkDamage;
    // Sets the flag but does not clear it, so a read-only opening the user has already agreed to
    // stays read-only when the file is sound.
    if (ReadOnlyForDamage(s.damage)) DrawingFileState().readOnlyDrawing = true;
  }
  return kModeStay;
}

// What the current state asks for; run after entering and after every event.
std::int16_t Request(TOpenDrawingState& s, TNewDrawingRequest* block) {
  switch (s.state) {
    case kStatePassword: {
      SuspendAutosave(s);
      WipeTyped(s);
      // Without a stored password nothing is asked. The typed text was just wiped, so the next
      // step compares two empty strings, finds a match and goes on along the same path as after a
      // correct password.
      if (StoredPassword().Empty()) return kModeStay;
      ShowPromptMessage(kPasswordPrompt);
      std::int16_t result = kModeLeave;
      RequestEditSecret(&s.typed, kPasswordTyped, s.edit, result);
      return result;
    }
    case kStateOpenElsewhere: return AskYesNo(s, kOpenElsewhereInfo, kReadOnlyQuestion);
    case kStateCannotTake: return AskYesNo(s, kCannotTakeInfo, kReadOnlyQuestion);
    case kStateCopyInUse: return Copy(s, block, s.inUse);
    case kStateStoreCheck: return AskYesNo(s, kOldVersionInfo, kStoreCheckQuestion);
    case kStateCopyAtRest: return Copy(s, block, s.atRest);
    default: return Leave(s, block);
  }
}

void Finish(TOpenDrawingState& s, TNewDrawingRequest* block) {
  if (Result(block) == 0) {
    // Before the first walk of the drawing: what a walk meets in a damaged file follows the word
    // on the damage.
    ReportDrawingDamage(s.damage, s.atRest.View());
    AfterOpenInit();
    RestoreAutosave(s);
  }
  s.state = kStateLeave;
}

// A wrong entry leaves the state unchanged, so Request asks again. With three attempts allowed,
// the first two misses return to the prompt, and the third sets kOpenWrongPassword and undoes the
// opening.
void PasswordGiven(TOpenDrawingState& s, TNewDrawingRequest* block) {
  const bool match = s.typed == StoredPassword();
  WipeTyped(s);
  if (!match) {
    ++s.attempts;
    ShowInfoMessage(kWrongPasswordInfo);
    if (s.attempts >= kOpenPasswordAttempts) {
      SetResult(block, kOpenWrongPassword);
      Cleanup(s, block);
    }
    return;
  }
  if (Result(block) == 0) {
    if (const auto& refresh = OpenDrawingHooks().refreshLayerOwnerFlags) refresh();
    if (!EnsureCurrentLayer()) {
      SetResult(block, kOpenBadDrawing);
      Cleanup(s, block);
      return;
    }
  }
  // A file of version 599 is offered the store check, one of version 600 goes straight to Finish.
  if (DrawingFileState().fileVersion >= kOpenCheckedVersion) {
    Finish(s, block);
  } else {
    s.state = kStateStoreCheck;
  }
}

// Reports and nothing more: whatever the check finds, StepOpenDrawing goes on to Finish and the
// drawing opens. Errors wait for a key so that the message is seen before the initialisation
// writes over the screen.
void CheckStore() {
  ShowPromptMessage(kStoreCheckPrompt);
  if (CheckDrawingStore() != kCheckSound) {
    ShowInfoMessage(kStoreCheckErrors);
    ShowMessageAndWaitKey(false);
    return;
  }
  TShortString text;
  AssignMessageText(text, kShortStringMax, kStoreCheckSound);
  ShowInputLine(text.View());
  WriteTraceLine(text.View());
}

// A drawing that is held elsewhere or cannot be taken opens as a read-only copy on Yes.
void ReadOnlyAnswer(TOpenDrawingState& s, TNewDrawingRequest* block, std::int16_t copyState,
                    std::int16_t declined) {
  if (s.answer.answer) {
    // This opening has not taken the file, so a later Cleanup must not rename it back.
    s.progress.renamed = false;
    DrawingFileState().readOnlyDrawing = true;
    s.state = copyState;
    return;
  }
  SetResult(block, declined);
  Cleanup(s, block);
}

std::int16_t EnterOpenDrawing(TOpenDrawingState& s, TNewDrawingRequest* block) {
  s.state = kStateLeave;
  s.damage = {};
  SetResult(block, kOpenOk);
  SetMenuNumber(kOpenMenuNumber);
  // PasswordGiven decides on the store check by this version. It is set before any branch, so that
  // the previous drawing's version cannot decide for a drawing newly made.
  DrawingFileState().fileVersion = GetProgramVersionNumber();
  // Read-only is this opening's answer to a drawing held elsewhere, not the last drawing's.
  DrawingFileState().readOnlyDrawing = false;
  if (!MakeDrawingFileName(s.atRest, kMsgAtRestExtension) || !MakeDrawingFileName(s.inUse, kMsgInUseExtension) ||
      !GetWorkFileName(s.workFile)) {
    SetResult(block, kOpenCopyFailedResult);
    Cleanup(s, block);
    return Request(s, block);
  }
  switch (const int taken = TakeDrawingFile(s.atRest.View(), s.inUse.View())) {
    case kTakeOpenElsewhere:
      // The refusal is stored before the question is asked. If the user aborts instead of
      // answering, Cleanup finds 14 and keeps it; with a 0 here the caller would get -1 and no
      // message.
      SetResult(block, kOpenElsewhereDeclined);
      s.state = kStateOpenElsewhere;
      break;
    case kTakeRefused:
      // Not even a read-only copy can be had of a file we may not read: no question about one.
      if (FileReadDenied(s.atRest.View())) {
        SetResult(block, kOpenAccessDenied);
        Cleanup(s, block);
        break;
      }
      SetResult(block, kOpenRefusedDeclined);
      s.state = kStateCannotTake;
      break;
    case kTakeNoDrawing: {
      const std::int16_t made = CreateNewDrawing(s.atRest, s.workFile, s.progress);
      SetResult(block, made);
      if (made != 0) {
        Cleanup(s, block);
      } else {
        // A new drawing skips the copy states, since its store is already open on the work file.
        // It still passes through the password state, where the current layer is ensured.
        s.state = kStatePassword;
      }
      break;
    }
    case kTakeOk:
      // From here on the file carries its in-use name, so the copy is made from that name and
      // Cleanup has to give the file back.
      s.progress.renamed = true;
      s.state = kStateCopyInUse;
      break;
    default:
      (void)taken;
      SetResult(block, kOpenBadDrawing);
      Cleanup(s, block);
      break;
  }
  return Request(s, block);
}

std::int16_t StepOpenDrawing(TOpenDrawingState& s, TNewDrawingRequest* block) {
  switch (s.state) {
    case kStatePassword: PasswordGiven(s, block); break;
    case kStateOpenElsewhere: ReadOnlyAnswer(s, block, kStateCopyInUse, kOpenElsewhereDeclined); break;
    // The file was not renamed in this case, so the copy is read from the at-rest name, unlike the
    // drawing held elsewhere, which is read under its in-use name.
    case kStateCannotTake: ReadOnlyAnswer(s, block, kStateCopyAtRest, kOpenRefusedDeclined); break;
    case kStateCopyInUse:
    case kStateCopyAtRest:
      if (Result(block) != 0) {
        Cleanup(s, block);
      } else {
        SetNewDrawing(false);
        s.state = kStatePassword;
      }
      break;
    case kStateStoreCheck:
      if (s.answer.answer) CheckStore();
      Finish(s, block);
      break;
    default: break;
  }
  return Request(s, block);
}

// An abort (Ctrl+C at the password, say) lets go of whatever this opening holds.
void CancelOpenDrawing(TOpenDrawingState& s, TNewDrawingRequest* block) {
  // Once the state is kStateLeave the opening has either finished or been undone already. Cleaning
  // up then would close the store of a drawing that opened successfully.
  if (s.state != kStateLeave) Cleanup(s, block);
  WipeTyped(s);
}

void ResetViewGroup(TViewState& view) {
  using namespace open_view_at;
  view.SetShort(kGroupWordA, kGroupWordReset);
  view.SetShort(kGroupWordB, kGroupWordReset);
  view.SetByte(kGroupLevelA, kGroupLevelAReset);
  view.SetByte(kGroupLevelB, kGroupLevelBReset);
  for (int i = 0; i < 3; ++i) view.SetByte(kGroupSwitches + i, kGroupSwitchesReset[i]);
  view.SetReal(kGroupReal, kGroupRealReset);
}

// Modes 5 to 8 are set afresh through the display (each stored as another kind first, so that
// the switch is not skipped as one to the kind already shown); the other kinds get the view of
// their slot (a kind without one of its own the plan's). An empty or damaged slot leaves the view
// the drawing's zoom record gave, without a word: the drawing is there to work on either way.
void RestoreDisplayMode() {
  TViewState& view = ViewState();
  const std::int16_t kind = view.ViewKind();
  // Kind 6, for example, is stored as 8 and then set to 6 through the display; kind 8 takes the
  // detour over 6.
  if (kind >= 5 && kind <= 7) {
    view.SetViewKind(8);
    SetDisplayMode(kind);
  } else if (kind == 8) {
    view.SetViewKind(6);
    SetDisplayMode(8);
  } else {
    TViewRecord stored;
    InitViewRecord(stored);
    // The record must carry the kind of the slot it came from: 2 for kind 2, but 0 for kind 4,
    // which has no slot of its own. A mismatch counts as a damaged slot.
    const int slotKind = kind >= 0 && kind <= 3 ? kind : 0;
    if (ReadView(stored, ViewSlotAddress(kind)) && stored.kind == slotKind && IsSoundView(stored)) ShowView(stored);
  }
}

}  // namespace open_drawing
}  // namespace

int OpenResultMessage(std::int16_t result) {
  for (const auto& row : open_drawing::kResultMessages)
    if (row.result == result) return row.message;
  return 0;
}

bool ReadOnlyForDamage(const THeaderLinkDamage& damage) { return damage.pastEnd > 0; }

void ReportDrawingDamage(const THeaderLinkDamage& damage, std::string_view fileName) {
  using namespace open_drawing;
  if (damage.pastEnd == 0 && damage.dropped == 0) return;
  // One box at most: when links both reach past the end and were dropped, the truncation text
  // wins, being the one that explains the read-only opening.
  const std::string text = MessageText(damage.pastEnd > 0 ? kOpenTruncatedText : kOpenHeaderLinksText);
  Trace(text + " " + std::string(fileName));
  // The box takes the text converted from the OEM to the ANSI code page; the trace line above gets
  // it unconverted.
  MessageBoxPort().ShowMessageBox(platform::OemToAnsi(text + "\r\n" + std::string(fileName)),
                                  LoadResourceText(kOpenBoxCaption), kOpenWarningBox);
}

TOpenDrawingHooks& OpenDrawingHooks() { return Ctx().State<TOpenDrawingHooks>(); }

std::int16_t CreateNewDrawing(const TShortString& atRestName, const TShortString& workFileName,
                              TOpenProgress& progress) {
  using namespace open_drawing;
  TShortString info;
  AssignMessageText(info, kShortStringMax, kNewDrawingInfo);
  AppendStringMax(info, kShortStringMax, atRestName.View());
  AppendMessageText(info, kShortStringMax, kNewDrawingInfoEnd);
  ShowInfoText(info.View());
  // Returns before storeOpened is set, so the cleanup does not try to close a store that was not
  // created. Failures further down return with the flag set.
  if (CreateNewDrawingStore(workFileName.View()) != 0) return kOpenNoStore;
  progress.storeOpened = true;
  SetNewDrawing(true);
  if (const int code = InitNewDrawing(); code != kNewDrawingOk) return static_cast<std::int16_t>(code);
  if (!InitNewDrawingHeader()) return kOpenNoHeader;
  const TSystemVariables& sys = Sys();
  // With no user name configured, the project fields are left alone too, even if a current project
  // is set.
  if (!sys.userName.Empty()) {
    TDrawingSettings& settings = DrawingSettings();
    const std::string_view user = sys.userName.View();
    const std::string_view project = sys.currentProject.View();
    settings.SetString(kDesignerAt, kProjectFieldMax, user.substr(0, kDesignerWritten));
    settings.SetString(kProjectNumberAt, kProjectFieldMax, project.substr(0, kProjectFieldMax));
    settings.SetString(kSecondProjectAt, kProjectFieldMax, project.substr(0, kProjectFieldMax));
  }
  return kOpenOk;
}

// Each flag is cleared once its part is undone, so a second call neither closes the store nor
// renames the file again. The store goes first, and the layer count is zeroed whatever the flags
// say.
void OpenCleanup(std::int16_t& result, TOpenProgress& progress) {
  if (result == 0) result = kOpenCleanedUp;
  if (progress.storeOpened) {
    if (HasRecordStores()) CloseRecordStore(DrawingStore(), true);
    DrawingFileState().filesOpen = false;
    SetNewDrawing(false);
    progress.storeOpened = false;
  }
  if (progress.renamed) {
    GiveBackDrawingFile();
    progress.renamed = false;
  }
  DrawingState().layerCount = 0;
}

// The limits are inclusive: a word of 500 passes, 501 or 0 resets the group. The three switches
// and the real are not tested themselves, but are reset along with the rest.
bool CheckViewStateGroup() {
  using namespace open_view_at;
  TViewState& view = ViewState();
  const auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
  if (inRange(view.Short(kGroupWordA), 1, 500) && inRange(view.Short(kGroupWordB), 1, 500) &&
      inRange(view.Byte(kGroupLevelA), 1, 10) && inRange(view.Byte(kGroupLevelB), 1, 10)) {
    return false;
  }
  open_drawing::ResetViewGroup(view);
  return true;
}

// Needs an open store with a current layer, which PasswordGiven ensures before Finish gets here.
// The view group is checked first, ahead of the display mode and the repaint that work on the
// view.
void AfterOpenInit() {
  using namespace open_drawing;
  const TOpenDrawingHooks& hooks = OpenDrawingHooks();
  CheckViewStateGroup();
  // One stamp serves both editing counters: the save adds the minutes since it to each.
  GetNowPacked(Sys().drawingOpenedTime);
  if (const auto& reset = DrawingFileHooks().resetAutosaveClock) reset();
  TLayerRecord current;
  if (ReadCurrentLayer(current)) LayerStatusPort().ShowLayerStatus(current);
  ViewDisplayPort().UpdateScaleStatus();
  if (hooks.showLineTypeStatus) hooks.showLineTypeStatus();
  LayerStatusPort().UpdateSwitchesBar();
  GlobalShellPort().ShowSelectionSetStatus();
  CataloguePort().ShowCurrentComponentInfo();
  ReadD3TestSwitch(EngineStartState().d3Test);
  RestoreDisplayMode();
  // The warning comes only when a load hook is set and returned false. The scale status is then
  // shown a second time, because restoring the display mode may have changed the view since the
  // first.
  if (hooks.loadAllXrefs && !hooks.loadAllXrefs() && hooks.warnMissingXrefs) hooks.warnMissingXrefs();
  ViewDisplayPort().UpdateScaleStatus();
  if (hooks.readImageAttributes) hooks.readImageAttributes();
  // Comes after the reference drawings and image attributes are loaded, so that one repaint can
  // show them.
  RepaintDrawing(1);
  if (hooks.officeLinkActive && hooks.officeLinkActive() && hooks.clearOfficeLinkChanged) hooks.clearOfficeLinkChanged();
}

bool RegisterOpenDrawingMode() {
  using namespace open_drawing;
  return RegisterMode(kOpenDrawingMode, DefineMode<TOpenDrawingState, TNewDrawingRequest*>(
                                            EnterOpenDrawing, StepOpenDrawing, CancelOpenDrawing));
}

}  // namespace kv
