/*
 * Holds the modes that switch, create, colour, rename, select and empty layers, and the visibility
 * helpers they share with the layer manager. Each mode joins two functions through DefineMode: one
 * puts a question and returns the code that starts it, the other reads the answer from the mode's
 * state. The on/off, rename and empty modes ask again until Back at the layer choice, while the
 * others leave after one answer. A change is made in a copied TLayerRecord and counts once
 * WriteLayer has stored it, so a copy should be fresh when it is written.
 */
#include "files/layers/layer_modes.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/layers/layer_select_modes.h"
#include "database/ports/automation.h"
#include "database/ports/shell.h"
#include "database/store/record_store.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "display/pipeline/redraw.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

// The name goes out with an explicit length because it is a fixed field of kLayerNameSize
// characters; the blanks that pad a short name are passed too.
void NotifyLayerVisibility(const TLayerRecord& layer, bool on) {
  TAutomationPort& automation = AutomationPort();
  if (!automation.HasAutomationClients()) return;
  automation.FireLayerStateChanged(std::string_view(layer.name, kLayerNameSize), on ? kLayerOnEvent : kLayerOffEvent);
}

// When this is off, visibility changes are still stored and reported; just the redraw of the layer
// is left out.
bool LayerRedrawOn() { return ViewState().LayerRedraw(); }

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace layer_modes {

constexpr std::int16_t kAnnounceCurrentMessage = Msg(1479);

// The layer's display name, then the messages.
void ShowLayerInfo(const TLayerRecord& layer, std::initializer_list<std::int16_t> after) {
  TShortString text;
  GetLayerDisplayName(layer, text);
  for (std::int16_t m : after) AppendMessageText(text, kShortStringMax, m);
  ShowInfoText(text.View());
}

// The layer choice with a prompt; only layers that may be edited with editableOnly.
std::int16_t ChooseLayer(std::int16_t prompt, bool editableOnly, TLayerRequest& request) {
  std::int16_t result = kModeLeave;
  request = TLayerRequest{};
  RequestMode521(prompt, nullptr, request, result);
  // Written after RequestMode521, so that whatever the call leaves in this field is replaced.
  request.editableOnly = editableOnly ? 1 : 0;
  return result;
}

// False both when no layer was chosen and when its record cannot be read. The record may be used
// only after true; callers look at request.key to tell Back from the rest.
bool Chosen(const TLayerRequest& request, TLayerRecord& layer) {
  return request.resultKind == kLayerChosen && ReadLayer(request.layer, layer);
}

bool IsCurrentLayer(TEntityAddress address) { return SameAddress(address, DrawingSettings().CurrentLayer()); }

// ---- Mode 522 -----------------------------------------------------------------------------------

constexpr int kOnOffMenu = 130;
constexpr std::int16_t kOnOffPrompt = Msg(296);

struct TOnOffState {
  TLayerRequest request;
};
static_assert(std::is_trivially_destructible_v<TOnOffState>);

std::int16_t AskOnOff(TOnOffState& s) {
  SetMenuNumber(kOnOffMenu);
  return ChooseLayer(kOnOffPrompt, false, s.request);
}

// Toggles the chosen layer and asks again. The current layer needs care, because it must not be
// hidden while it is current: another visible layer takes over first, and when there is none the
// layer stays on and a message says so.
std::int16_t StepOnOff(TOnOffState& s) {
  TLayerRecord layer;
  if (!Chosen(s.request, layer)) return s.request.key == kBackKey ? kModeLeave : AskOnOff(s);
  if (IsCurrentLayer(layer.addr)) {
    if (!MakeNextVisibleLayerCurrent()) {
      ShowInfoMessage(kOnlyVisibleLayerMessage);
    } else if (ReadLayer(layer.addr, layer)) {
      SwitchLayerOff(layer, true);
      // Completes the DrawGrid(0) that MakeNextVisibleLayerCurrent made before it changed the
      // current layer.
      DrawGrid(1);
      NotifyLayerVisibility(layer, false);
    }
  } else if (layer.Visible) {
    SwitchLayerOff(layer, false);
    NotifyLayerVisibility(layer, false);
  } else {
    // No event is sent here, since SwitchLayerOn sends it itself; the two branches that switch off
    // have to do it on their own.
    SwitchLayerOn(layer, true);
  }
  return AskOnOff(s);
}

// ---- Mode 523 -----------------------------------------------------------------------------------

constexpr int kCreateMenu = 133;
constexpr std::int16_t kCreatePrompt = Msg(1293);
constexpr std::int16_t kCreateCountDigits = 4;

struct TCreateState {
  std::int16_t count;
  TIntegerRequest request;
};
static_assert(std::is_trivially_destructible_v<TCreateState>);

void ShowLayerLimit() {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kLayerLimitMessage);
  AppendInteger(text, kShortStringMax, GetMaxLayerCount());
  AppendMessageText(text, kShortStringMax, kLayerLimitEndMessage);
  ShowInfoText(text.View());
}

// A new layer with the next unique name and the current layer's grid, snap and colour.
int CreateOneLayer(const TLayerRecord& current) {
  // The name is picked before the new layer exists, and copied into the record after CreateLayer
  // has had it, so nothing that call writes there replaces the name. Any result but kCreateLayerOk
  // goes back to the caller before a field is set.
  char name[kLayerNameSize];
  MakeUniqueLayerName(name);
  TLayerRecord layer;
  const int created = CreateLayer(layer);
  if (created != kCreateLayerOk) return created;
  std::copy(name, name + kLayerNameSize, layer.name);
  layer.gridorg = current.gridorg;
  layer.showdivs = current.showdivs;
  layer.shw1divs = current.shw1divs;
  layer.snapdivs = current.snapdivs;
  layer.snapgrid = current.snapgrid;
  layer.showdivsOn = current.showdivsOn;
  layer.shw1divsOn = current.shw1divsOn;
  layer.angleSteps = current.angleSteps;
  layer.gridRotation = current.gridRotation;
  layer.color = current.color;
  layer.onoff = 0;
  layer.Visible = true;
  // Numbers count from 0, and layerCount is read after the creation: a count of 5 gives the new
  // layer number 4.
  layer.num = static_cast<std::int16_t>(DrawingState().layerCount - 1);
  WriteLayer(layer);
  return kCreateLayerOk;
}

std::int16_t EnterCreate(TCreateState& s) {
  SetMenuNumber(kCreateMenu);
  // The number offered at first. The request writes the answer through the pointer, so count has
  // to live in the state.
  s.count = 1;
  std::int16_t result = kModeLeave;
  RequestGetInteger(&s.count, kCreateCountDigits, kCreatePrompt, 1, s.request, result);
  return result;
}

std::int16_t StepCreate(TCreateState& s) {
  TLayerRecord current;
  // Read once before the loop, so that all the new layers take their grid, snap and colour from
  // the same record.
  ReadCurrentLayer(current);
  for (int i = 1; i <= s.count; ++i) {
    // Tested before each layer, and CreateLayer can report the limit as well. Layers made so far
    // stay: with a limit of 10, 8 layers present and a count of 3, two are created and the third
    // pass shows the limit and leaves.
    if (DrawingState().layerCount >= GetMaxLayerCount()) {
      ShowLayerLimit();
      return kModeLeave;
    }
    ClearKeyMenu();
    const int created = CreateOneLayer(current);
    if (created == kCreateLayerLimit) {
      ShowLayerLimit();
      return kModeLeave;
    }
    // Progress is shown for each layer but the last, whose place the closing message takes: a
    // count of 3 shows 1, then 2, then the total.
    if (created == kCreateLayerOk && i < s.count) {
      TShortString text;
      AppendInteger(text, kShortStringMax, i);
      ShowInfoText(text.View());
    }
  }
  TShortString text;
  AppendInteger(text, kShortStringMax, s.count);
  AppendMessageText(text, kShortStringMax, kLayersMadeMessage);
  AppendInteger(text, kShortStringMax, DrawingState().layerCount);
  ShowInfoText(text.View());
  return kModeLeave;
}

// ---- Mode 524 -----------------------------------------------------------------------------------

constexpr int kColourMenu = 131;
constexpr std::int16_t kColourLineStart = Msg(617);
constexpr std::int16_t kColourLineEnd = Msg(924);

struct TColourState {
  TColourRequest request;
};
static_assert(std::is_trivially_destructible_v<TColourState>);

std::int16_t EnterColour(TColourState& s) {
  SetMenuNumber(kColourMenu);
  TLayerRecord current;
  TShortString text, name;
  AssignMessageText(text, kShortStringMax, kColourLineStart);
  // If the current layer cannot be read, name stays empty and the line is shown without it.
  if (ReadCurrentLayer(current)) GetLayerDisplayName(current, name);
  AppendText(text, kShortStringMax, name.View());
  AppendMessageText(text, kShortStringMax, kColourLineEnd);
  ShowInputLine(text.View());
  std::int16_t result = kModeLeave;
  // The colour is chosen straight into the current entity style; StepColour copies it from there
  // to the layer, which is why it needs nothing from its state.
  RequestGetColour(&CurrentEntityStyle().color, 0, s.request, result);
  return result;
}

std::int16_t StepColour(TColourState&) {
  TLayerRecord current;
  if (ReadCurrentLayer(current)) {
    current.color = CurrentEntityStyle().color;
    WriteLayer(current);
    LayerStatusPort().ShowLayerStatus(current);
  }
  return kModeLeave;
}

// ---- Mode 525 -----------------------------------------------------------------------------------

constexpr int kRenameMenu = 132;
constexpr std::int16_t kRenameChoicePrompt = Msg(303);
constexpr std::int16_t kRenamingMessage = Msg(304);
constexpr std::int16_t kRenamePrompt = Msg(305);

enum TRenameStep : std::int16_t { kRenameChoose = 1, kRenameName = 2 };

// The layer's address and the name being typed are kept across both steps, because the name is
// edited in a later call than the one that chose the layer.
struct TRenameState {
  std::int16_t step;
  TEntityAddress layer;
  TShortString name;
  TLayerRequest request;
  TStringRequest edit;
};
static_assert(std::is_trivially_destructible_v<TRenameState>);

std::int16_t AskRename(TRenameState& s) {
  SetMenuNumber(kRenameMenu);
  if (s.step == kRenameChoose) return ChooseLayer(kRenameChoicePrompt, true, s.request);
  ShowPromptMessage(kRenamePrompt);
  std::int16_t result = kModeLeave;
  RequestEditString(&s.name, kLayerLongNameMax, s.edit, result);
  return result;
}

// The answer of the name check, the layer renamed when it is valid.
int RenameLayer(TEntityAddress address, std::string_view typed) {
  while (!typed.empty() && typed.back() == ' ') typed.remove_suffix(1);
  char name[kLayerNameSize];
  std::string_view longName;
  // A name of up to kLayerNameSize characters is stored as it is, padded with blanks. One
  // character more, and the record gets a shortened name while the full text is kept apart as the
  // long name.
  if (typed.size() <= static_cast<std::size_t>(kLayerNameSize)) {
    std::fill(name, name + kLayerNameSize, ' ');
    std::copy(typed.begin(), typed.end(), name);
  } else {
    ShortenLayerName(typed, name);
    longName = typed;
  }
  // Both names are checked before anything is written, so a refused name leaves the layer
  // untouched.
  const int check = CheckLayerName(name, longName);
  if (check != kLayerNameValid) return check;
  TLayerRecord layer;
  // With no record left to rename this counts as done, and StepRename goes back to the layer
  // choice.
  if (!ReadLayer(address, layer)) return kLayerNameValid;
  std::copy(name, name + kLayerNameSize, layer.name);
  WriteLayer(layer);
  if (!longName.empty()) SetLayerLongName(address, longName);
  // The status line concerns the current layer alone. The record is read again so that it shows
  // what is stored after both names were set.
  if (IsCurrentLayer(address) && ReadLayer(address, layer)) LayerStatusPort().ShowLayerStatus(layer);
  return kLayerNameValid;
}

std::int16_t StepRename(TRenameState& s) {
  if (s.step == kRenameChoose) {
    TLayerRecord layer;
    if (!Chosen(s.request, layer)) return s.request.key == kBackKey ? kModeLeave : AskRename(s);
    s.layer = layer.addr;
    TShortString text;
    AssignMessageText(text, kShortStringMax, kRenamingMessage);
    // The present name goes into the edit buffer, so the user starts from it and not from an empty
    // line.
    GetLayerDisplayName(layer, s.name);
    AppendText(text, kShortStringMax, s.name.View());
    ShowInfoText(text.View());
    s.step = kRenameName;
    return AskRename(s);
  }
  // Giving up the edit leads back to the layer choice; the mode itself is left from there with
  // Back.
  if (s.edit.resultKind != kInputDone) {
    s.step = kRenameChoose;
    return AskRename(s);
  }
  // After a refused name the step stays kRenameName and s.name keeps the typed text, so the same
  // edit opens again for correction. A valid name returns to the layer choice.
  switch (RenameLayer(s.layer, s.name.View())) {
    case kLayerNameBadChar: ShowInfoMessage(kBadLayerNameMessage); break;
    case kLayerNameTaken: ShowInfoMessage(kLayerNameTakenMessage); break;
    case kLayerNameBlank: ShowInfoMessage(kBlankLayerNameMessage); break;
    default: s.step = kRenameChoose; break;
  }
  return AskRename(s);
}

// ---- Mode 526 -----------------------------------------------------------------------------------

constexpr int kCurrentMenu = 134;
constexpr std::int16_t kCurrentPrompt = Msg(306);

struct TCurrentState {
  TLayerRequest request;
};
static_assert(std::is_trivially_destructible_v<TCurrentState>);

std::int16_t EnterCurrent(TCurrentState& s) {
  SetMenuNumber(kCurrentMenu);
  return ChooseLayer(kCurrentPrompt, true, s.request);
}

std::int16_t StepCurrent(TCurrentState& s) {
  TLayerRecord layer;
  // Choosing the layer that is already current changes nothing and leaves the mode, just as Back
  // does.
  if (!Chosen(s.request, layer) || IsCurrentLayer(layer.addr)) return kModeLeave;
  // The grid call with 0 comes while the old layer is still current, the one with 1 after the
  // change, because the grid settings belong to the layer. A hidden layer is switched on in
  // between, before it becomes current.
  DrawGrid(0);
  if (!layer.Visible) SwitchLayerOn(layer, false);
  MakeLayerCurrent(layer.addr, true);
  DrawGrid(1);
  return kModeLeave;
}

// ---- Mode 527 -----------------------------------------------------------------------------------

constexpr int kEmptyMenu = 137;
constexpr std::int16_t kEmptyPrompt = Msg(300);
constexpr std::int16_t kEmptyQuestionStart = Msg(677);
constexpr std::int16_t kEmptyQuestionEnd = Msg(678);

enum TEmptyStep : std::int16_t { kEmptyChoose = 1, kEmptyConfirm = 2 };

struct TEmptyState {
  std::int16_t step;
  TEntityAddress layer;
  TLayerRequest request;
  TYesNoRequest question;
};
static_assert(std::is_trivially_destructible_v<TEmptyState>);

// Puts the layer choice or the yes/no question, depending on the step. The question names the
// layer, read again from the address StepEmpty stored.
std::int16_t AskEmpty(TEmptyState& s) {
  SetMenuNumber(kEmptyMenu);
  // Every layer is offered: one that may not be emptied is refused with its reason, which the
  // choice alone could not give.
  if (s.step == kEmptyChoose) return ChooseLayer(kEmptyPrompt, false, s.request);
  TLayerRecord layer;
  TShortString text, name;
  if (ReadLayer(s.layer, layer)) GetLayerDisplayName(layer, name);
  AssignMessageText(text, kShortStringMax, kEmptyQuestionStart);
  AppendText(text, kShortStringMax, name.View());
  AppendMessageText(text, kShortStringMax, kEmptyQuestionEnd);
  ShowInputLine(text.View());
  std::int16_t result = kModeLeave;
  RequestYesNo(0, s.question, result);
  return result;
}

// A layer that may not be edited keeps its entities, on the screen too, and says why; the
// deletion of an editable layer's entities is one step of the undo journal.
void EmptyLayer(TEntityAddress address) {
  TLayerRecord layer;
  if (!ReadLayer(address, layer)) return;
  if (!IsLayerEditable(layer)) {
    ShowLayerInfo(layer, {kLayerNotEmptiedMessage});
    return;
  }
  // Must come before the deletion: the layer's entities have to exist still for the redraw to take
  // them off the screen. A hidden layer has nothing to take off.
  if (layer.Visible && LayerRedrawOn()) RedrawLayer(layer, 0);
  TEntityFilter filter;
  InitEntityFilter(filter);
  // Limits the deletion to this one layer; without it the filter would not be tied to the address.
  SetFilterLayer(filter, address);
  SetFilterStopAtLayerEnd(filter);
  BeginUndoStep();
  DeleteFilteredEntities(filter, false, false);
  EndUndoStep(kEmptyLayerLabel);
  // What the walk could not take (nothing, as a rule) goes without a journal.
  DeleteAllLayerEntities(address);
  ShowLayerInfo(layer, {kLayerEmptiedMessage});
}

std::int16_t StepEmpty(TEmptyState& s) {
  if (s.step == kEmptyChoose) {
    TLayerRecord layer;
    if (!Chosen(s.request, layer)) return s.request.key == kBackKey ? kModeLeave : AskEmpty(s);
    s.layer = layer.addr;
    s.step = kEmptyConfirm;
    return AskEmpty(s);
  }
  // Either answer leads back to the layer choice; 0 leaves the layer as it is.
  if (s.question.answer != 0) EmptyLayer(s.layer);
  s.step = kEmptyChoose;
  return AskEmpty(s);
}

}  // namespace layer_modes
}  // namespace

// Stores the whole record, so the caller must pass a freshly read one. No automation event is sent
// from here: callers follow up with NotifyLayerVisibility, unlike with SwitchLayerOn.
// announceCurrent adds a second message, for a layer that was current until now.
void SwitchLayerOff(TLayerRecord& layer, bool announceCurrent) {
  layer.Visible = false;
  WriteLayer(layer);
  if (announceCurrent) {
    layer_modes::ShowLayerInfo(layer, {kLayerOffMessage, layer_modes::kAnnounceCurrentMessage});
  } else {
    layer_modes::ShowLayerInfo(layer, {kLayerOffMessage});
  }
  if (LayerRedrawOn()) RedrawLayer(layer, 0);
}

// Writes first, so that the event and the redraw come when the layer is already stored as visible.
// The caller's record is changed too.
void SwitchLayerOn(TLayerRecord& layer, bool showMessage) {
  layer.Visible = true;
  WriteLayer(layer);
  if (showMessage) layer_modes::ShowLayerInfo(layer, {kLayerOnMessage});
  NotifyLayerVisibility(layer, true);
  if (LayerRedrawOn()) RedrawLayer(layer, 1);
}

// Takes the next visible layer in list order after the current one, starting over at the top when
// the end is reached. Returns true only if the current layer really changed; false also means that
// no other layer is visible. The caller has to call DrawGrid(1) afterwards.
bool MakeNextVisibleLayerCurrent() {
  const TEntityAddress current = DrawingSettings().CurrentLayer();
  std::vector<TEntityAddress> visible;
  std::size_t after = 0;  // the visible layers before this index lie before the current one
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    // A visible current layer is about to be added itself, so the index after it is one higher; a
    // hidden one is not added, and the next visible layer takes this very index.
    if (SameAddress(at, current)) after = visible.size() + (layer.Visible ? 1 : 0);
    if (layer.Visible) visible.push_back(at);
    return true;
  });
  if (visible.empty()) return false;
  // With A, B and C visible, B current gives after = 2 and so C; C current gives 3 % 3 = 0 and so
  // A. If the current layer is the only visible one, 1 % 1 = 0 leads back to it. The test for an
  // empty list above keeps the division from being by zero.
  const TEntityAddress next = visible[after % visible.size()];
  if (SameAddress(next, current)) return false;
  DrawGrid(0);
  MakeLayerCurrent(next, true);
  return !SameAddress(DrawingSettings().CurrentLayer(), current);
}

void RefreshLayerOwnerFlags() {
  std::vector<TEntityAddress> layers;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord&) {
    layers.push_back(at);
    return true;
  });
  for (TEntityAddress at : layers) {
    TLayerRecord layer;
    if (!ReadLayer(at, layer)) continue;
    // Called for what it sets in the record, not for its answer; WriteLayer then stores the
    // refreshed flag.
    HasLayerOwner(layer);
    WriteLayer(layer);
  }
}

TModeEntry LayerOnOffModeEntry() {
  using namespace layer_modes;
  // AskOnOff serves both as the entry and as the repeated question, since this mode has a single
  // step and nothing to reset.
  return DefineMode<TOnOffState, void>(AskOnOff, StepOnOff);
}

TModeEntry CreateLayersModeEntry() {
  using namespace layer_modes;
  return DefineMode<TCreateState, void>(EnterCreate, StepCreate);
}

TModeEntry LayerColourModeEntry() {
  using namespace layer_modes;
  return DefineMode<TColourState, void>(EnterColour, StepColour);
}

TModeEntry RenameLayerModeEntry() {
  using namespace layer_modes;
  return DefineMode<TRenameState, void>(
      [](TRenameState& s) {
        // The first step is set here and not in AskRename, which also runs in the middle of a
        // rename and must keep the step it finds.
        s.step = kRenameChoose;
        return AskRename(s);
      },
      StepRename);
}

TModeEntry CurrentLayerModeEntry() {
  using namespace layer_modes;
  return DefineMode<TCurrentState, void>(EnterCurrent, StepCurrent);
}

TModeEntry EmptyLayerModeEntry() {
  using namespace layer_modes;
  return DefineMode<TEmptyState, void>(
      [](TEmptyState& s) {
        // Set on entry alone, because AskEmpty is called again for the confirmation and must not
        // fall back to the choice.
        s.step = kEmptyChoose;
        return AskEmpty(s);
      },
      StepEmpty);
}

}  // namespace kv
