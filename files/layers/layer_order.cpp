/*
 * Deletes layers with their entities and reorders the layer list, both as plain functions and as
 * commands. The interactive commands keep a step number in their state: an Ask function puts the
 * question of that step, and the step function reads the answer from the same state, moves the
 * step and asks again or leaves. Deletion passes through RemoveLayerJournalled, inside an undo
 * step opened by DeleteLayerUndoable or by the caller. Sorting works on copied names and then
 * relinks the stored layers in one go, which also corrects the layer slots, since these refer to
 * layers by position.
 */
#include "files/layers/layer_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "database/access/entity_filter.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_list.h"
#include "database/layers/layer_names.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/layers.h"
#include "database/store/stored_bytes.h"
#include "database/undo/entity_journal.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "files/layers/layer_modes.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace layer_order {

// The sort swaps these small pairs instead of layer records. The name is a raw field of fixed
// length without a terminator, so it must be compared by length.
struct TNamedLayer {
  TEntityAddress address;
  char name[kLayerNameSize];
};

// Returned in list order, so the element at index i is the layer at position i + 1. RelinkLayers
// relies on this for the old positions.
std::vector<TNamedLayer> ListedLayers() {
  std::vector<TNamedLayer> layers;
  ForEachListLayer([&](TEntityAddress at, const TLayerRecord& layer) {
    TNamedLayer named{at, {}};
    std::memcpy(named.name, layer.name, kLayerNameSize);
    layers.push_back(named);
    return true;
  });
  return layers;
}

// Byte order, as memcmp compares: upper case before lower, a blank before any letter.
bool NameAfter(const TNamedLayer& a, const TNamedLayer& b) { return std::memcmp(a.name, b.name, kLayerNameSize) > 0; }

// The list linked anew in the given order of its own layers: each layer's neighbours and number
// written once, and each layer slot naming the position its layer has now.
void RelinkLayers(const std::vector<TNamedLayer>& before, const std::vector<TNamedLayer>& after) {
  // Must be at least 1, as front and back are read below; the sort returns early for fewer than
  // two layers. Both lists must hold the same layers.
  const std::size_t n = after.size();
  for (std::size_t i = 0; i < n; ++i) {
    TLayerRecord layer;
    if (!ReadLayer(after[i].address, layer)) continue;
    layer.prev = i == 0 ? NilAddress() : after[i - 1].address;
    layer.next = i + 1 == n ? NilAddress() : after[i + 1].address;
    layer.num = static_cast<std::int16_t>(i + 1);
    WriteLayer(layer);
  }
  TDrawingState& state = DrawingState();
  state.firstLayer = after.front().address;
  state.lastLayer = after.back().address;
  // Slots hold positions, so each old position is mapped to the new one by way of the layer's
  // address. When C, B, A becomes A, B, C, layer C goes from 1 to 3, newPosition[1] is 3, and a
  // slot holding 1 is set to 3.
  std::unordered_map<std::uint32_t, std::int16_t> positionNow;
  for (std::size_t i = 0; i < n; ++i) positionNow[AddressKey(after[i].address)] = static_cast<std::int16_t>(i + 1);
  std::vector<std::int16_t> newPosition(n + 1, 0);  // by old position
  for (std::size_t j = 0; j < n; ++j) newPosition[j + 1] = positionNow[AddressKey(before[j].address)];
  TDrawingSettings& settings = DrawingSettings();
  for (int slot = 1; slot <= kLayerSlotCount; ++slot) {
    const std::int16_t p = settings.LayerSlot(slot);
    // A slot whose value is no position in the list, such as 0, is left as it is.
    if (p >= 1 && static_cast<std::size_t>(p) <= n) settings.SetLayerSlot(slot, newPosition[static_cast<std::size_t>(p)]);
  }
}

void ShowSortProgress(int percent) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kSortProgressMessage);
  AppendInteger(text, kShortStringMax, percent);
  AppendMessageText(text, kShortStringMax, kSortProgressEndMessage);
  ShowInputLine(text.View());
}

// A message number of 0 means no text on that side of the name.
void ShowLayerText(const TLayerRecord& layer, std::int16_t before, std::int16_t after) {
  TShortString text, name;
  if (before != 0) AssignMessageText(text, kShortStringMax, before);
  GetLayerDisplayName(layer, name);
  AppendText(text, kShortStringMax, name.View());
  if (after != 0) AppendMessageText(text, kShortStringMax, after);
  ShowInfoText(text.View());
}

// The request must live in the mode's state, because the step function reads the answer from it
// after this call has returned. It is cleared first so that an earlier choice cannot pass for the
// new answer.
std::int16_t ChooseLayer(std::int16_t prompt, TLayerRequest& request) {
  std::int16_t result = kModeLeave;
  request = TLayerRequest{};
  RequestMode521(prompt, nullptr, request, result);
  return result;
}

// Also false when a layer was chosen but can no longer be read, so callers may use the record
// whenever this is true.
bool Chosen(const TLayerRequest& request, TLayerRecord& layer) {
  return request.resultKind == kLayerChosen && ReadLayer(request.layer, layer);
}

bool IsCurrent(TEntityAddress address) { return SameAddress(address, DrawingSettings().CurrentLayer()); }

// ---- Mode 557 -----------------------------------------------------------------------------------

constexpr int kDeleteMenu = 636;
constexpr std::int16_t kDeletePrompt = Msg(1560);
constexpr std::int16_t kDeleteQuestionStart = Msg(1561);
constexpr std::int16_t kDeleteQuestionEnd = Msg(678);
constexpr std::int16_t kDeletingStart = Msg(1563);
constexpr std::int16_t kDeletingEnd = Msg(1564);

enum TDeleteStep : std::int16_t { kDeleteChoose = 1, kDeleteConfirm = 2 };

struct TDeleteState {
  std::int16_t step;
  TEntityAddress layer;
  TLayerRequest request;
  TYesNoRequest question;
};
// A member that owns memory, such as a std::string, would fail this check. The state therefore
// keeps the layer's address, and the name is read again when it is needed.
static_assert(std::is_trivially_destructible_v<TDeleteState>);

std::int16_t AskDelete(TDeleteState& s) {
  SetMenuNumber(kDeleteMenu);
  if (s.step == kDeleteChoose) return ChooseLayer(kDeletePrompt, s.request);
  TLayerRecord layer;
  TShortString text, name;
  // If the layer cannot be read, the question appears without a name; StepDelete reads the layer
  // again before it deletes anything.
  if (ReadLayer(s.layer, layer)) GetLayerDisplayName(layer, name);
  AssignMessageText(text, kShortStringMax, kDeleteQuestionStart);
  AppendText(text, kShortStringMax, name.View());
  AppendMessageText(text, kShortStringMax, kDeleteQuestionEnd);
  ShowInputLine(text.View());
  std::int16_t result = kModeLeave;
  RequestYesNo(0, s.question, result);
  return result;
}

std::int16_t EnterDelete(TDeleteState& s) {
  if (DrawingState().layerCount <= 1) {
    ShowInfoMessage(kOnlyLayerMessage);
    return kModeLeave;
  }
  s.step = kDeleteChoose;
  return AskDelete(s);
}

// Alternates between choosing a layer and confirming it, and leaves only on the back key during
// the choice. After a deletion it asks for the next layer.
std::int16_t StepDelete(TDeleteState& s) {
  if (s.step == kDeleteChoose) {
    TLayerRecord layer;
    // Any other key that brings no layer just repeats the question.
    if (!Chosen(s.request, layer)) return s.request.key == kBackKey ? kModeLeave : AskDelete(s);
    if (IsCurrent(layer.addr)) {
      ShowInfoMessage(kCurrentLayerKeptMessage);
      return AskDelete(s);
    }
    s.layer = layer.addr;
    s.step = kDeleteConfirm;
    return AskDelete(s);
  }
  // Set back before the answer is looked at, so that every path below, whether refused, unreadable
  // or deleted, returns to the choice of a layer.
  s.step = kDeleteChoose;
  TLayerRecord layer;
  if (s.question.answer == 0 || !ReadLayer(s.layer, layer)) return AskDelete(s);
  // Tested again because the answer arrives in a later call than the choice. DeleteLayerUndoable
  // does not look at the current layer, so its callers have to.
  if (IsCurrent(s.layer)) {
    ShowInfoMessage(kCurrentLayerKeptMessage);
    return AskDelete(s);
  }
  ShowLayerText(layer, kDeletingStart, kDeletingEnd);
  // Has to come before the deletion, while the layer still has its entities to erase. A hidden
  // layer has nothing on the screen.
  if (layer.Visible && LayerRedrawOn()) RedrawLayer(layer, 0);
  DeleteLayerUndoable(s.layer);
  return AskDelete(s);
}

// ---- Mode 558 -----------------------------------------------------------------------------------

struct TRemoveState {
  std::uint8_t unused;
};

std::int16_t EnterRemove(TRemoveState&, TMode558Request* request) {
  if (request == nullptr) return kModeLeave;
  // The macro hands the address over in its stored form.
  std::uint8_t stored[sizeof request->value];
  // Copied byte by byte so that GetAddress can decode the address from the start of the buffer.
  std::memcpy(stored, &request->value, sizeof stored);
  const TEntityAddress layer = GetAddress(stored, 0);
  // The current layer is kept without a message, unlike in the interactive command. The only
  // layer, or one outside the list, is refused by the call itself.
  if (!IsCurrent(layer)) DeleteLayerUndoable(layer);
  return kModeLeave;
}

// ---- Mode 1100 ----------------------------------------------------------------------------------

constexpr int kOrderMenu = 923;
constexpr std::int16_t kOrderPrompt = Msg(6217);
constexpr std::int16_t kMoveLabel = Msg(4171);
constexpr std::int16_t kSortLabel = Msg(4172);
constexpr std::int16_t kTargetPrompt = Msg(2417);
constexpr std::int16_t kTargetChosenMessage = Msg(2414);
constexpr std::int16_t kMovePrompt = Msg(2418);
constexpr std::int16_t kMovedMessage = Msg(2415);
constexpr int kMoveKey = 1;
constexpr int kSortKey = 2;

enum TOrderStep : std::int16_t { kOrderMenuStep = 1, kOrderTarget = 2, kOrderMove = 3 };

struct TOrderState {
  std::int16_t step;
  TEntityAddress target;
  TKeyOrPointRequest menu;
  TLayerRequest request;
};
static_assert(std::is_trivially_destructible_v<TOrderState>);

// Puts the question of the current step; without a target or move step it builds the two-key menu.
std::int16_t AskOrder(TOrderState& s) {
  SetMenuNumber(kOrderMenu);
  if (s.step == kOrderTarget) return ChooseLayer(kTargetPrompt, s.request);
  if (s.step == kOrderMove) return ChooseLayer(kMovePrompt, s.request);
  ClearKeyMenu();
  SetKeyLabel(kMoveKey, kMoveLabel, true);
  SetKeyLabel(kSortKey, kSortLabel, true);
  ShowExitKey();
  ShowPromptMessage(kOrderPrompt);
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.menu, result);
  return result;
}

std::int16_t EnterOrder(TOrderState& s) {
  if (DrawingState().layerCount <= 1) {
    ShowInfoMessage(kOnlyLayerOrderMessage);
    return kModeLeave;
  }
  s.step = kOrderMenuStep;
  return AskOrder(s);
}

// Goes from the menu to the target and on to the layers to move. After a move the step stays the
// same, so several layers can be put in front of one target. Not choosing goes back one level each
// time: from moving to the target, from the target to the menu.
std::int16_t StepOrder(TOrderState& s) {
  TLayerRecord layer;
  switch (s.step) {
    case kOrderTarget:
      if (Chosen(s.request, layer)) {
        s.target = layer.addr;
        ShowLayerText(layer, kTargetChosenMessage, 0);
        s.step = kOrderMove;
      } else {
        s.step = kOrderMenuStep;
      }
      return AskOrder(s);
    case kOrderMove:
      if (!Chosen(s.request, layer)) {
        s.step = kOrderTarget;
      } else if (!SameAddress(layer.addr, s.target) && MoveLayerBefore(layer.addr, s.target)) {
        TLayerRecord target;
        TShortString text, name;
        // The text is the moved layer, the message and the target: B put in front of C reads
        // "B{2415}C" in the tests. Choosing the target itself, or a move that reports false, shows
        // nothing and asks again.
        GetLayerDisplayName(layer, text);
        AppendMessageText(text, kShortStringMax, kMovedMessage);
        if (ReadLayer(s.target, target)) GetLayerDisplayName(target, name);
        AppendText(text, kShortStringMax, name.View());
        ShowInfoText(text.View());
      }
      return AskOrder(s);
    default:
      break;
  }
  if (s.menu.key == kBackKey) return kModeLeave;
  const std::int16_t key = FunctionKeyIndex(s.menu.key);
  if (key == kMoveKey) {
    s.step = kOrderTarget;
  } else if (key == kSortKey) {
    // The result is not needed: a sort stopped early has already relinked the order it reached.
    SortLayersByName();
  }
  return AskOrder(s);
}

}  // namespace layer_order
}  // namespace

bool DeleteLayerUndoable(TEntityAddress address) {
  // Tested before the step begins, so a refused deletion leaves no empty step in the journal.
  if (DrawingState().layerCount <= 1 || LayerListPosition(address) == 0) return false;
  BeginUndoStep();
  const bool removed = RemoveLayerJournalled(address);
  EndUndoStep(kDeleteLayerLabel);
  return removed;
}

bool RemoveLayerJournalled(TEntityAddress address) {
  // The same test again, because callers with a step of their own come here directly.
  if (DrawingState().layerCount <= 1 || LayerListPosition(address) == 0) return false;
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterLayer(filter, address);
  // The filter is bound to this one layer and ends with it, so entities of other layers are not
  // touched.
  SetFilterStopAtLayerEnd(filter);
  DeleteFilteredEntities(filter, false, false);
  TLayerRecord layer;
  bool removed = false;
  // Read again: the deletions emptied its entity chain.
  if (ReadLayer(address, layer)) {
    // Journalled from the record just read, before RemoveLayer takes the layer out of the list.
    JournalLayerRemoved(layer);
    removed = RemoveLayer(address);
  }
  return removed;
}

bool SortLayersByName() {
  using namespace layer_order;
  // Kept unsorted beside the working copy, because RelinkLayers needs the old positions to correct
  // the slots.
  const std::vector<TNamedLayer> before = ListedLayers();
  std::vector<TNamedLayer> order = before;
  const int n = static_cast<int>(order.size());
  if (n < 2) return true;
  // Progress is measured by the square of the passes still to come. With four layers the total is
  // 9 and 4, 1 and 0 remain, so the passes show 5/9 = 56, 8/9 = 89 and 100 percent.
  const double last = static_cast<double>(n - 1) * (n - 1);
  // No real percentage, so the first pass is shown whatever its number is.
  int shown = -1;
  bool finished = true;
  bool moved = false;
  for (int pass = 1; pass <= n - 1; ++pass) {
    const double left = static_cast<double>(n - 1 - pass) * (n - 1 - pass);
    const int percent = static_cast<int>(std::lround((last - left) / last * 100.0));
    if (percent != shown) {
      ShowSortProgress(percent);
      shown = percent;
    }
    // Each pass carries the greatest remaining name to the end, so the next one can stop one place
    // earlier: D, C, B, A becomes C, B, A, D after the first. Equal names are not swapped and keep
    // their order.
    for (int k = 0; k < n - pass; ++k) {
      if (NameAfter(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(k) + 1])) {
        std::swap(order[static_cast<std::size_t>(k)], order[static_cast<std::size_t>(k) + 1]);
        moved = true;
      }
    }
    // Not asked after the last pass: the list is sorted by then, and a key pressed late must not
    // report it as stopped.
    if (pass < n - 1 && BreakPort().CheckBreak() != kBreakNone) {
      finished = false;
      break;
    }
  }
  // Runs after a stop as well, so the order reached so far is stored. A list already in order is
  // not written at all.
  if (moved) RelinkLayers(before, order);
  return finished;
}

TModeEntry DeleteLayerModeEntry() {
  using namespace layer_order;
  return DefineMode<TDeleteState, void>(EnterDelete, StepDelete);
}

TModeEntry RemoveLayerModeEntry() {
  using namespace layer_order;
  // EnterRemove leaves on every path without asking anything, so the step function has nothing to
  // do but leave as well.
  return DefineMode<TRemoveState, TMode558Request*>(EnterRemove,
                                                    [](TRemoveState&, TMode558Request*) { return kModeLeave; });
}

TModeEntry LayerOrderModeEntry() {
  using namespace layer_order;
  return DefineMode<TOrderState, void>(EnterOrder, StepOrder);
}

}  // namespace kv
