#include "commands2d/groups/new_group.h"

#include <type_traits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/selection/selection_sets.h"
#include "database/store/record_store.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"

namespace kv {
namespace {
namespace new_group {

constexpr std::int16_t kGroupMenuNumber = 12;
constexpr std::int16_t kSinglesMenuNumber = 570;
constexpr std::int16_t kGroupPrompt = Msg(338);
constexpr std::int16_t kSinglesPrompt = Msg(1453);
constexpr std::int16_t kSinglesOnMessage = Msg(1451);
constexpr std::int16_t kSinglesOffMessage = Msg(1452);
constexpr std::int16_t kNoUndoMessage = Msg(6479);
constexpr std::int16_t kNoRedoMessage = Msg(6480);
constexpr std::int16_t kProtectedMessage = Msg(2245);
constexpr std::int16_t kProtectedUser0 = 100;
constexpr int kSinglesKey = 10;
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);
constexpr std::int16_t kUndoKeys[] = {522, 6056};
constexpr std::int16_t kRedoKeys[] = {582, 6057};
constexpr std::int16_t kRedrawKey = 517;
constexpr std::int16_t kDisplayListRedraw = 2;

enum TGroupMenu : std::int16_t {
  kGroupLeave = 0,
  kGroupSelect = 1,
  kGroupGlobal = 2,
};

struct TNewGroupState {
  std::uint8_t singleGroups;
  std::uint8_t closed;  // no gathering open, so no undo step either
  std::int16_t menuState;
  std::int16_t globalKey;
  std::int16_t globalWord;
  TGroupRun run;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
};
static_assert(std::is_trivially_destructible_v<TNewGroupState>);

bool IsIn(std::int16_t code, const std::int16_t (&codes)[2]) { return code == codes[0] || code == codes[1]; }

// Moves the entity behind the run's tail, or with none to the end of the current layer. The moved
// entity ends the group.
bool MoveBehindRun(TEntityRecord* tail, TEntityRecord& r) {
  if (tail) return ReorderEntity(*tail, r);
  TRecordStore& store = DrawingStore();
  const TEntityAddress current = DrawingSettings().CurrentLayer();
  // The group before the run stays closed, whatever a command run in between added.
  CloseLayerGroup(current);
  if (!SameAddress(r.layer, current)) {
    r.layer = current;
    if (!WriteEntityHeader(r)) return false;
  } else {
    TLayerRecord layer;
    if (!ReadLayer(current, layer)) return false;
    if (!SameAddress(layer.last, r.addr)) {
      TEntityRecord anchor;
      if (!ReadEntity(anchor, layer.last) || !ReorderEntity(anchor, r)) return false;
      SetGroupEnd(store, anchor.addr, true);
    }
  }
  SetGroupEnd(store, r.addr, true);
  return ReadEntity(r, r.addr);
}

void GatherSelection(TNewGroupState& s) {
  // The addresses first: gathering moves entities, which a walk must not meet again.
  std::vector<TEntityAddress> picked;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(s.filter); ReadEntity(r, a); a = NextFilteredEntity(r, s.filter))
    picked.push_back(a);
  EditDisplayPort().BeginDeviceDraw();
  if (s.closed) {
    BeginUndoStep();
    s.closed = 0;
  }
  const std::int32_t before = s.run.count;
  for (TEntityAddress a : picked) GatherIntoRun(s.run, a);
  EditDisplayPort().EndDeviceDraw();
  ShowSelectedCountMessage(s.run.count - before);
}

// Finishes the open group and ends its undo step.
void FinishGroup(TNewGroupState& s) {
  if (s.closed) return;
  ShowSelectedCountMessage(s.run.count);
  CloseGroupRun(s.run, s.singleGroups != 0);
  EndUndoStep(s.singleGroups ? kSingleGroupsLabel : kNewGroupLabel);
  s.closed = 1;
}

// Key 517 while the display list is in use redraws the screen without the highlight: the gathered
// entities are drawn highlighted again.
void RedrawGathered() {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kHighlightSelectionSet);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (r.user0 == kProtectedUser0) {
      ShowInfoMessage(kProtectedMessage);
      continue;
    }
    DrawEntityHighlight(true, r, false, false);
  }
}

std::int16_t GroupAsk(TNewGroupState& s) {
  std::int16_t result = kModeLeave;
  switch (s.menuState) {
    case kGroupSelect: {
      ClearKeyMenu();
      SetToggleKeyLabel(kSinglesKey, kSingleGroupsLabel, s.singleGroups != 0, true);
      ShowExitKey();
      SetMenuNumber(s.singleGroups ? kSinglesMenuNumber : kGroupMenuNumber);
      RequestSelection(s.singleGroups ? kSinglesPrompt : kGroupPrompt, &s.filter, &s.polygon, s.selectionBlock,
                       result);
      // Keys end the selection: the command runs the global ones itself.
      s.selectionBlock.passThrough = 0;
      return result;
    }
    case kGroupGlobal: RequestGlobalCommand(s.globalKey, s.globalWord, result); return result;
    default: FinishGroup(s); return kModeLeave;
  }
}

void GroupKey(TNewGroupState& s, std::int16_t key) {
  if (key == kKeyF10) {
    bool on = s.singleGroups != 0;
    ToggleWithMessage(on, kSinglesOnMessage, kSinglesOffMessage);
    s.singleGroups = on ? 1 : 0;
  } else if (key == kBackKey) {
    if (s.closed)
      s.menuState = kGroupLeave;
    else
      FinishGroup(s);
  } else if (IsIn(key, kUndoKeys)) {
    ShowInfoMessage(kNoUndoMessage);
  } else if (IsIn(key, kRedoKeys)) {
    ShowInfoMessage(kNoRedoMessage);
  } else if (key == kRedrawKey && Sys().displayListMode == kDisplayListRedraw) {
    RedrawGathered();
  } else {
    s.globalKey = key;
    s.menuState = kGroupGlobal;
  }
}

std::int16_t GroupStep(TNewGroupState& s) {
  if (s.menuState == kGroupGlobal) {
    s.menuState = kGroupSelect;
  } else if (s.menuState == kGroupSelect) {
    const TSelectionMessageRequest& b = s.selectionBlock;
    if (b.resultKind == kSelectionMade)
      GatherSelection(s);
    else
      GroupKey(s, b.resultKey);
  }
  return GroupAsk(s);
}

std::int16_t GroupEnter(TNewGroupState& s) {
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  RedrawSelectionHighlight(true, true);
  s.singleGroups = 0;
  s.closed = 1;
  s.run = TGroupRun{};
  s.menuState = kGroupSelect;
  return GroupAsk(s);
}

// What was gathered stays: the group is finished as Shift+F10 would.
void GroupCancel(TNewGroupState& s) {
  FinishGroup(s);
  s.menuState = kGroupLeave;
}

}  // namespace new_group
}  // namespace

// One selected entity joins the run: journalled as deleted from its place and created at its new
// one, so that Undo puts it back where it stood with the group flags it had.
void GatherIntoRun(TGroupRun& s, TEntityAddress address) {
  using namespace new_group;
  TEntityRecord r;
  if (!ReadEntity(r, address)) return;
  if (r.user0 == kProtectedUser0) {
    ShowInfoMessage(kProtectedMessage);
    return;
  }
  if (IsInSelectionSet(kHighlightSelectionSet, r)) return;  // gathered already
  const TEntityAddress oldLayer = r.layer;
  // The run's tail, unless a command run in between erased it: then the run starts again at the
  // end of the current layer.
  TEntityRecord tail;
  const bool behind =
      !IsNilAddress(s.tail) && ReadEntity(tail, s.tail) && IsInSelectionSet(kHighlightSelectionSet, tail);
  if (!CanMoveEntity(oldLayer, behind ? tail.layer : DrawingSettings().CurrentLayer(), r)) {
    ReportEntityNotStored();
    return;
  }
  JournalEntityDeleted(r);
  // Taken from the end of a group: the group ends at its predecessor now.
  if (r.last && !IsNilAddress(r.prev)) SetGroupEnd(DrawingStore(), r.prev, true);
  EditDisplayPort().DrawEntity(r, kDrawErase);
  if (!MoveBehindRun(behind ? &tail : nullptr, r)) {
    // Journalled where it stands, so that Undo never makes it twice.
    ReportEntityNotStored();
    if (ReadEntity(r, r.addr)) {
      JournalEntityCreated(r);
      EditDisplayPort().DrawEntity(r, kDrawDraw);
    }
    return;
  }
  // Numbers count within a layer: one brought from another layer takes the next of its new one,
  // so that the journal never mistakes it for an entity already there.
  if (!SameAddress(oldLayer, r.layer) && r.index != 0) {
    r.index = NextEntityNumber(r.layer);
    StoreEntity(r, false, false, false);
  }
  JournalEntityCreated(r);
  DrawEntityHighlight(true, r, true, false);
  s.tail = r.addr;
  ++s.count;
}

void CloseGroupRun(TGroupRun& run, bool singleGroups) {
  TRecordStore& store = DrawingStore();
  if (singleGroups) {
    // The run walked back from its tail while its entities are highlighted.
    TEntityAddress at = run.tail;
    const std::int32_t limit = StoreWalkLimit(store);
    TEntityRecord r;
    for (std::int32_t i = 0; i < limit && ReadEntity(r, at) && IsInSelectionSet(kHighlightSelectionSet, r); ++i) {
      SetGroupEnd(store, r.addr, true);
      at = r.prev;
    }
  }
  RedrawSelectionHighlight(true, true);
  CloseLayerGroup(DrawingSettings().CurrentLayer());
  run = TGroupRun{};
}

void RegisterNewGroupMode() {
  using namespace new_group;
  RegisterMode(kNewGroupMode, DefineMode<TNewGroupState, void>(GroupEnter, GroupStep, GroupCancel));
}

}  // namespace kv
