/*
 * Runs the layer menu as a step machine. EnterManager starts at the menu, Ask puts the question of
 * the current step and returns the code that hands control to it, and StepManager takes the
 * answer, acts on it and asks again; Back on the menu returns kModeLeave. What must survive
 * between two calls lives in TManagerState, so step has to be right before Ask is called and
 * before control goes to another mode. Layer records are handled as copies: read by address,
 * changed, then written back.
 */
#include "files/layers/layer_manager.h"

#include <string_view>
#include <type_traits>
#include <vector>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/layers/layer_patterns.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "files/layers/layer_files_modes.h"
#include "files/layers/layer_import_form.h"
#include "files/layers/layer_modes.h"
#include "files/layers/layer_order.h"
#include "files/open_drawing.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace layer_manager {

constexpr int kManagerMenu = 21;
constexpr std::int16_t kManagerPrompt = Msg(316);
constexpr int kRedrawKey = 19;
constexpr std::int16_t kRedrawLabel = Msg(3809);

constexpr std::int16_t kAllOnPatternStart = Msg(2587);
constexpr std::int16_t kAllOnPatternEnd = Msg(2588);
constexpr std::int16_t kAllOnQuestion = Msg(1565);
constexpr int kShowOnlyMenu = 635;
constexpr std::int16_t kShowOnlyPrompt = Msg(1558);
constexpr std::int16_t kNotePrompt = Msg(4946);
constexpr int kClaimMenu = 941;
constexpr std::int16_t kClaimPrompt = Msg(2459);
constexpr std::int16_t kLayerWord = Msg(2451);
constexpr std::int16_t kClaimedMessage = Msg(2456);
constexpr std::int16_t kReleasedMessage = Msg(2457);
constexpr std::int16_t kOwnedByOtherMessage = Msg(2458);

// kStepForm occurs in the key table but is never stored as the state's step: TakeMenuKey either
// shows the form and asks again, or stores kStepReturn and starts the key's mode.
enum TManagerStep : std::int16_t {
  kStepMenu = 1,
  kStepAllOn,
  kStepShowOnly,
  kStepNote,
  kStepClaim,
  kStepReturn,  // a called mode or a global command came back
  kStepForm,    // the layer import form, or without forms a mode
};

// What a key of the menu does: call a mode, or run one of the menu's own steps.
struct TManagerKey {
  // The index as FunctionKeyIndex returns it, so 13 stands for Shift+F3. kRedrawKey must stay out
  // of the table, since TakeMenuKey answers it before looking here.
  int key;
  std::int16_t label;
  std::int16_t mode;  // 0: a step of the menu's own
  TManagerStep step;
};
// Shift+F3 and Shift+F4 open the layer import form; in a run without forms they read a layer file
// (mode 529) and write one (mode 528).
constexpr TManagerKey kManagerKeys[] = {
    {1, Msg(3377), kLayerOnOffMode, kStepReturn},    {2, Msg(3884), 0, kStepAllOn},
    {3, Msg(3381), kCurrentLayerMode, kStepReturn},  {4, Msg(3882), 0, kStepShowOnly},
    {6, Msg(3379), kRenameLayerMode, kStepReturn},   {7, Msg(3378), kLayerColourMode, kStepReturn},
    {8, Msg(4944), 0, kStepNote},                    {9, Msg(3380), kCreateLayersMode, kStepReturn},
    {10, Msg(3384), kEmptyLayerMode, kStepReturn},   {11, Msg(3883), kDeleteLayerMode, kStepReturn},
    {12, Msg(4170), kLayerOrderMode, kStepReturn},   {13, Msg(3382), kReadLayerFileMode, kStepForm},
    {14, Msg(3383), kWriteLayerFileMode, kStepForm}, {15, Msg(4188), 0, kStepClaim},
    {16, Msg(3879), kViewLayerMode, kStepReturn},    {17, Msg(3895), kViewLayerFileMode, kStepReturn},
};

struct TManagerState {
  std::int16_t step;
  // Has to live in the state: RequestEditString gets a pointer to it, and StepManager reads the
  // edited text from it in a later call.
  TShortString note;
  TKeyOrPointRequest menu;
  TYesNoRequest question;
  // Shared by the show-only and the claim step; ChooseLayer resets it before each use.
  TLayerRequest request;
  TStringRequest edit;
  std::int16_t command;
};
// A member that owns memory, such as a std::string, would stop the build here.
static_assert(std::is_trivially_destructible_v<TManagerState>);

// Rebuilds the whole menu on each return to it. That is also how the redraw key's label follows
// its switch: LayerRedrawOn is read again here after TakeMenuKey has changed it.
void ShowManagerMenu() {
  SetMenuNumber(kManagerMenu);
  ClearKeyMenu();
  for (const TManagerKey& k : kManagerKeys) {
    SetKeyLabel(k.key, k.label, true);
    if (k.mode != 0) SetKeyMode(k.key, k.mode);
  }
  SetToggleKeyLabel(kRedrawKey, kRedrawLabel, LayerRedrawOn(), true);
  ShowExitKey();
  ShowPromptMessage(kManagerPrompt);
}

std::int16_t ChooseLayer(int menu, std::int16_t prompt, bool editableOnly, TLayerRequest& request) {
  SetMenuNumber(menu);
  std::int16_t result = kModeLeave;
  request = TLayerRequest{};
  RequestMode521(prompt, nullptr, request, result);
  // Written after RequestMode521, so that whatever the call leaves in this field is replaced.
  request.editableOnly = editableOnly ? 1 : 0;
  return result;
}

// Puts the question that belongs to s.step and returns the code for it; the answer is read by
// StepManager from the same state. A step without a question of its own, such as kStepReturn,
// falls to the default branch and becomes kStepMenu.
std::int16_t Ask(TManagerState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepAllOn: {
      SetMenuNumber(kManagerMenu);
      TShortString text;
      if (DrawingSettings().LayerPatternOn()) {
        AssignMessageText(text, kShortStringMax, kAllOnPatternStart);
        AppendText(text, kShortStringMax, PatternView(GetLayerPattern()));
        AppendMessageText(text, kShortStringMax, kAllOnPatternEnd);
      } else {
        AssignMessageText(text, kShortStringMax, kAllOnQuestion);
      }
      ShowInputLine(text.View());
      RequestYesNo(0, s.question, result);
      return result;
    }
    case kStepShowOnly: return ChooseLayer(kShowOnlyMenu, kShowOnlyPrompt, true, s.request);
    case kStepClaim: return ChooseLayer(kClaimMenu, kClaimPrompt, false, s.request);
    case kStepNote: {
      // Cleared first, so that no text of an earlier edit carries over into this one.
      s.note = TShortString();
      GetLayerNote(DrawingSettings().CurrentLayer(), s.note);
      ShowPromptMessage(kNotePrompt);
      RequestEditString(&s.note, kLayerNoteMax, s.edit, result);
      return result;
    }
    default:
      s.step = kStepMenu;
      ShowManagerMenu();
      RequestKeyOrPoint(0, s.menu, result);
      return result;
  }
}

// Collects the addresses before anything is changed, so that the callers write layer records after
// the walk over the list has ended, not during it.
std::vector<TEntityAddress> ListLayerAddresses() {
  std::vector<TEntityAddress> layers;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord&) {
    layers.push_back(at);
    return true;
  });
  return layers;
}

// Every hidden layer whose name matches the active pattern (every layer without one) switched on.
void SwitchAllLayersOn() {
  const TLayerPattern pattern = GetLayerPattern();
  for (TEntityAddress at : ListLayerAddresses()) {
    TLayerRecord layer;
    // Layers already visible are passed over, so they cause no write, no automation event and no
    // redraw. SwitchLayerOn sends the event itself, and false keeps it from showing a message for
    // each layer.
    if (ReadLayer(at, layer) && !layer.Visible && MatchLayerPattern(layer.name, pattern)) SwitchLayerOn(layer, false);
  }
}

// Only the chosen layer stays visible, and it becomes current.
void ShowOnlyLayer(TEntityAddress chosen) {
  // The others are hidden by hand and not through SwitchLayerOff, which would show a message and
  // might redraw for each one. With A and C visible, B hidden and B chosen, A and C are written
  // and reported off, B is written and reported on, B becomes current, and the screen is repainted
  // once.
  for (TEntityAddress at : ListLayerAddresses()) {
    TLayerRecord layer;
    if (SameAddress(at, chosen) || !ReadLayer(at, layer) || !layer.Visible) continue;
    layer.Visible = false;
    WriteLayer(layer);
    NotifyLayerVisibility(layer, false);
  }
  TLayerRecord layer;
  if (!ReadLayer(chosen, layer)) return;
  if (!layer.Visible) {
    layer.Visible = true;
    WriteLayer(layer);
    NotifyLayerVisibility(layer, true);
  }
  // Comes after the chosen layer was made visible, so that the new current layer is not a hidden
  // one.
  MakeLayerCurrent(chosen, true);
  // The screen shows the one layer left and its grid.
  LayerDisplayPort().RepaintDrawing(1);
}

// The result points into the caller's text, which must outlive it. A text of blanks alone gives an
// empty view.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Builds one line from the layer word, the layer's display name, the message and the user; for a
// layer owned by someone else, user is that owner.
void ShowOwnerChange(const TLayerRecord& layer, std::int16_t message, std::string_view user) {
  TShortString text, name;
  AssignMessageText(text, kShortStringMax, kLayerWord);
  GetLayerDisplayName(layer, name);
  AppendText(text, kShortStringMax, name.View());
  AppendMessageText(text, kShortStringMax, message);
  AppendText(text, kShortStringMax, user);
  ShowInfoText(text.View());
}

// Another user's layer only names its owner; the current user's is released, a free one claimed.
void ClaimOrRelease(TLayerRecord& layer) {
  TShortString owner;
  const std::string_view user = Trimmed(Sys().userName.View());
  if (GetLayerOwnerName(layer, owner)) {
    // Both names are compared without trailing blanks, so padding does not make a user a stranger
    // to his own layer; upper and lower case do count as different.
    if (Trimmed(owner.View()) != user) {
      ShowOwnerChange(layer, kOwnedByOtherMessage, Trimmed(owner.View()));
    } else if (ReleaseLayer(layer)) {
      ShowOwnerChange(layer, kReleasedMessage, user);
    }
  } else if (ClaimLayer(layer)) {
    ShowOwnerChange(layer, kClaimedMessage, user);
  }
}

// Tries the key in a fixed order: Back, the redraw switch, the table, other function keys, and at
// last anything else, which just brings the menu again. Key 4, for example, has mode 0 and
// kStepShowOnly, so the step is stored and Ask opens the layer choice; key 1 has a mode, whose
// number is returned.
std::int16_t TakeMenuKey(TManagerState& s) {
  if (s.menu.key == kBackKey) return kModeLeave;
  const int key = FunctionKeyIndex(s.menu.key);
  if (key == kRedrawKey) {
    const bool on = !LayerRedrawOn();
    ViewState().SetLayerRedraw(on);
    ShowInfoMessage(on ? kRedrawOnMessage : kRedrawOffMessage);
    return Ask(s);
  }
  for (const TManagerKey& k : kManagerKeys) {
    if (k.key != key) continue;
    // When the form was shown the job is done and the menu comes back. When the call returns
    // false, the test below starts the key's mode instead.
    if (k.step == kStepForm && ShowLayerImportForm()) return Ask(s);
    if (k.step == kStepReturn || k.step == kStepForm) {
      // Set before control leaves, so that StepManager takes its default branch when the called
      // mode is over and shows the menu.
      s.step = kStepReturn;
      // The pointer is shared by the modes; cleared, it cannot pass a parameter of an earlier call
      // to this one.
      ModeParameterPointer() = nullptr;
      return k.mode;
    }
    if (k.step != kStepMenu) {
      s.step = k.step;
      return Ask(s);
    }
  }
  if (IsFunctionKey(s.menu.key)) {
    // A key of no command here: the global commands answer it as they answer any key they do not
    // know.
    s.step = kStepReturn;
    s.command = s.menu.key;
    std::int16_t result = kModeLeave;
    RequestGlobalCommand(s.command, s.command, result);
    return result;
  }
  return Ask(s);
}

std::int16_t EnterManager(TManagerState& s) {
  s.step = kStepMenu;
  return Ask(s);
}

// Runs once the request or mode started by the previous call is over. Its branches end in Ask,
// except that the menu branch may also leave or start another mode.
std::int16_t StepManager(TManagerState& s) {
  TLayerRecord layer;
  switch (s.step) {
    case kStepMenu: return TakeMenuKey(s);
    case kStepAllOn:
      if (s.question.answer != 0) SwitchAllLayersOn();
      s.step = kStepMenu;
      return Ask(s);
    case kStepShowOnly:
      // The step changes only when no layer was chosen. After a choice the same question returns,
      // so several layers can be tried in turn; the claim step below works the same way.
      if (s.request.resultKind != kLayerChosen) {
        s.step = kStepMenu;
      } else if (ReadLayer(s.request.layer, layer)) {
        ShowOnlyLayer(layer.addr);
      }
      return Ask(s);
    case kStepClaim:
      if (s.request.resultKind != kLayerChosen) {
        s.step = kStepMenu;
      } else if (ReadLayer(s.request.layer, layer)) {
        ClaimOrRelease(layer);
      }
      return Ask(s);
    case kStepNote:
      // An edit that was not finished leaves the stored note as it was.
      if (s.edit.resultKind == kInputDone) SetLayerNote(DrawingSettings().CurrentLayer(), s.note.View());
      s.step = kStepMenu;
      return Ask(s);
    default:
      s.step = kStepMenu;
      return Ask(s);
  }
}

}  // namespace layer_manager
}  // namespace

TModeEntry LayerManagerModeEntry() {
  using namespace layer_manager;
  return DefineMode<TManagerState, void>(EnterManager, StepManager);
}

bool RegisterLayerManagerModes() {
  // In the lines below the call stands to the left of && ok, so each mode is registered even after
  // an earlier one failed; with ok first, one failure would skip the rest.
  bool ok = RegisterMode(kLayerManagerMode, LayerManagerModeEntry());
  ok = RegisterMode(kLayerOnOffMode, LayerOnOffModeEntry()) && ok;
  ok = RegisterMode(kCreateLayersMode, CreateLayersModeEntry()) && ok;
  ok = RegisterMode(kLayerColourMode, LayerColourModeEntry()) && ok;
  ok = RegisterMode(kRenameLayerMode, RenameLayerModeEntry()) && ok;
  ok = RegisterMode(kCurrentLayerMode, CurrentLayerModeEntry()) && ok;
  ok = RegisterMode(kEmptyLayerMode, EmptyLayerModeEntry()) && ok;
  ok = RegisterMode(kDeleteLayerMode, DeleteLayerModeEntry()) && ok;
  ok = RegisterMode(kRemoveLayerMode, RemoveLayerModeEntry()) && ok;
  ok = RegisterMode(kLayerOrderMode, LayerOrderModeEntry()) && ok;
  ok = RegisterLayerFileViewModes() && ok;
  return ok;
}

bool InstallLayerManager() {
  // Set before the modes are registered, so the hook is in place whatever the registration
  // returns.
  OpenDrawingHooks().refreshLayerOwnerFlags = [] { RefreshLayerOwnerFlags(); };
  return RegisterLayerManagerModes();
}

}  // namespace kv
