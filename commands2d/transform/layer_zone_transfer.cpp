/*
 * Moves or copies selected entities by a displacement, either to one chosen layer or to the
 * corresponding layers of another zone. Each run is a small step machine: entering fills the state
 * and asks for the target, and every answer goes to a handler that sets the next step, after which
 * the question for that step is asked. The selection is the centre of it: from there the target
 * and the displacement can be changed, and after a transfer it is asked again. A transfer first
 * marks its entities in set 15 and then hands that set over in one undo step. Set 15 and the wall
 * set are shared work sets, emptied around each transfer.
 */
#include "commands2d/transform/layer_zone_transfer.h"

#include <type_traits>

#include "commands2d/transform/move_copy.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layer_select_modes.h"
#include "database/layers/layers.h"
#include "database/layers/zone_layer_mode.h"
#include "database/layers/zone_layers.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/selection/selection_sets.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "engine/selection/selection_criteria.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/ports/engine.h"
#include "foundation/text/short_string.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace layer_transfer {

constexpr std::int16_t kLayerMenuNumber = 168;
// Holds the entities of the transfer in progress; between transfers it must be empty.
constexpr std::int16_t kHandledSet = 15;
// An index as FunctionKeyIndex gives it, not a key code like kBackKey; the two are compared with
// different fields of the answers.
constexpr std::int16_t kBackMenuKey = 20;

constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF9 = FunctionKeyCode(9);
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);

// Shared by the layer and the zone modes; in the zone modes kTransferLayer stands for the choice
// of the zone. A step that isn't handled ends the mode.
enum TTransferStep : std::int32_t {
  kTransferLeave = 0,
  kTransferLayer = 1,
  kTransferSelect = 2,
  kTransferFirst = 3,
  kTransferSecond = 4,
};

// Everything that must outlast a question. The requests write their answers into the blocks, the
// filter and the polygon kept here, and the handlers read them at the next step, so none of these
// may be a local of the asking function.
struct TLayerTransferState {
  std::int32_t step;
  TVec3 first;
  // In drawing coordinates, already converted from the view.
  TVec3 d;
  TEntityAddress target;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  // Set until a layer has been accepted. It decides where the back key leads from the layer
  // question: out of the mode, or to the selection.
  std::uint8_t firstPass;
  std::uint8_t copy;
  std::int16_t layerData;
  TLayerRequest layerBlock;
  TSelectionMessageRequest selectionBlock;
  TPointRequest pointBlock;
};
// Keeps members out that would need a destructor call when the state is let go.
static_assert(std::is_trivially_destructible_v<TLayerTransferState>);

// Takes back what ArrowFrom set. Each step but the second point starts with it, as do leaving and
// cancelling, so no arrow stays on the cursor.
void EchoOff() {
  TSystemVariables& sys = Sys();
  sys.echoKind = 0;
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
}

// The rubber band of the second point: an arrow from the first.
void ArrowFrom(const TVec3& first) {
  TSystemVariables& sys = Sys();
  const float f[3] = {first.x, first.y, first.z};
  // The base point and the reference point both get the first point, before the arrow mode is
  // switched on that starts from it.
  for (int i = 0; i < 3; ++i) {
    sys.basePoint[i] = f[i];
    sys.referencePoint[i] = f[i];
  }
  sys.basePointSet = 1;
  sys.lineFromBase = 0;
  SetEchoMode(kEchoArrow, true);
}

std::int16_t AskPoint(TPointRequest& block) {
  std::int16_t result = kModeLeave;
  // Emptied first, so that no key or point of an earlier question can be taken for the new answer.
  block = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, block, result);
  return result;
}

}  // namespace layer_transfer
}  // namespace

// Turns a displacement seen in a projected view into drawing coordinates with the inverse view
// matrix. In other views the two agree and it is returned as it is.
TVec3 ViewDisplacementToDrawing(const TVec3& d) {
  if (!IsProjectedView(ViewState().ViewKind())) return d;
  TViewMatrices matrices;
  ViewDisplayPort().GetViewMatrices(matrices);
  // A displacement has no position: the matrix's translation row must not reach it.
  const TVec4 v = TransformVec4(d, 0, matrices.inverse);
  return MakeVec(v.x, v.y, v.z);
}

namespace {
namespace layer_transfer {

// Accepts the layer or leaves the step alone, which asks the same question again. That covers an
// unreadable layer, one that can't be edited, and a key other than back.
void LayerAnswered(TLayerTransferState& s) {
  const TLayerRequest& b = s.layerBlock;
  if (b.resultKind != kLayerChosen) {
    if (FunctionKeyIndex(b.key) == kBackMenuKey) s.step = s.firstPass ? kTransferLeave : kTransferSelect;
    return;
  }
  TLayerRecord layer;
  if (!ReadLayer(b.layer, layer)) return;
  // Moving into a layer is as much a change of it as copying into it.
  if (!IsLayerEditable(layer)) {
    ShowInfoMessage(kLayerNotEditableMessage);
    return;
  }
  s.target = b.layer;
  s.step = kTransferSelect;
  // From here on the back key in the layer question returns to the selection and keeps the layer
  // chosen before.
  s.firstPass = 0;
  ShowLayerDisplacement(s.d);
}

// The selection into set 15 (the copy only what passes the criteria in force), handed over in one
// undo step.
void RunTransfer(TLayerTransferState& s) {
  // Marks left in either set would be moved along or have their junctions rebuilt.
  ClearSelectionSet(kHandledSet);
  ClearSelectionSet(kMoveCopyWallSet);
  TSelectionCriteria criteria;
  // Moving takes the whole selection; the criteria are consulted just for copies.
  const bool checked = s.copy && IsCriteriaActive();
  if (checked) LoadSelectionCriteria(criteria);
  // Walks on a copy, so that the filter the selection filled stays as it is.
  TEntityFilter walk = s.filter;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(walk); ReadEntity(r, a); a = NextFilteredEntity(r, walk)) {
    if (checked && !TestSelectionCriteria(r, criteria)) continue;
    // Entities are only marked here and changed afterwards, so this walk cannot meet an entity it
    // has already moved or a copy it has made.
    AddToSelectionSet(kHandledSet, r);
  }
  // Counts what passed the criteria, and is taken now because the set is emptied before the end.
  const std::int32_t n = SelectionSetCount(kHandledSet);
  BeginUndoStep();
  TEntityFilter handled;
  InitEntityFilter(handled);
  SetFilterSelectionSet(handled, kHandledSet);
  std::int32_t count = 0;
  std::int16_t breakCode = kBreakNone;
  std::uint8_t openingMet = 0;
  // The displacement and the target go in together, so each entity changes place and layer in one
  // edit. The walls it involves are collected in the wall set for the junction update.
  MoveCopyEntities(handled, s.d, s.target, count, breakCode, openingMet, kMoveCopyWallSet, s.copy != 0);
  CloseAllLayerGroups();
  // Inside the undo step, so that undoing the transfer also takes back the rebuilt junctions.
  WallServicesPort().UpdateAllWallJunctions(kMoveCopyWallSet);
  if (s.copy && !IsLayerVisible(s.target)) {
    // The junction update drew the hidden copies; the originals they met are drawn again.
    TEditDisplayPort& display = EditDisplayPort();
    TEntityFilter walls;
    InitEntityFilter(walls);
    SetFilterSelectionSet(walls, kMoveCopyWallSet);
    // All walls of the set are erased first and the originals drawn second; the other way round
    // the erasing could wipe out originals that share lines with a copy.
    for (TEntityAddress a = FirstFilteredEntity(walls); ReadEntity(r, a); a = NextFilteredEntity(r, walls))
      display.DrawEntity(r, kDrawErase);
    TEntityFilter originals;
    InitEntityFilter(originals);
    SetFilterSelectionSet(originals, kHandledSet);
    for (TEntityAddress a = FirstFilteredEntity(originals); ReadEntity(r, a); a = NextFilteredEntity(r, originals))
      if (r.type == TEntityType::wall) display.DrawEntity(r, kDrawDraw);
  }
  EndUndoStep(s.copy ? kCopyToLayerLabel : kMoveToLayerLabel);
  ShowSelectedCountMessage(n);
  ClearSelectionSet(kHandledSet);
  ClearSelectionSet(kMoveCopyWallSet);
}

// The last displacement is kept as it was measured in the view, so it is converted on each use
// with the view in force now.
void TakeLastDisplacement(TLayerTransferState& s) {
  s.d = ViewDisplacementToDrawing(LastDisplacement());
  ShowLayerDisplacement(s.d);
  s.step = kTransferSelect;
}

// After a transfer the step stays at the selection: the next one can follow with the same layer
// and displacement.
void SelectionAnswered(TLayerTransferState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    RunTransfer(s);
    return;
  }
  switch (b.resultKey) {
    case kKeyF8: TakeLastDisplacement(s); return;
    case kKeyF9: s.step = kTransferFirst; return;
    case kKeyF10: s.step = kTransferLayer; return;
    case kBackKey: s.step = kTransferLeave; return;
    default: return;
  }
}

void PointAnswered(TLayerTransferState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    if (b.functionKey == 8 && s.step == kTransferFirst) TakeLastDisplacement(s);
    // Back goes one question at a time: from the second point to the first, from the first to the
    // selection.
    if (b.functionKey == kBackMenuKey) s.step = s.step == kTransferFirst ? kTransferSelect : kTransferFirst;
    return;
  }
  const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
  if (s.step == kTransferFirst) {
    // Kept for the difference and as the start of the arrow.
    s.first = p;
    s.step = kTransferSecond;
    return;
  }
  // From (2, 3, 0) to (5, 7, 0) the displacement is (3, 4, 0).
  s.d = SubVec(p, s.first);
  // Stored before the conversion on the next line. Whoever takes it up later converts it then, and
  // a stored converted value would be converted twice.
  SetLastDisplacement(s.d);
  s.d = ViewDisplacementToDrawing(s.d);
  ShowLayerDisplacement(s.d);
  s.step = kTransferSelect;
}

// Asks the question of the current step and returns what the request put into result. That starts
// as kModeLeave, so a request that sets nothing ends the mode.
std::int16_t TransferAsk(TLayerTransferState& s) {
  SetMenuNumber(kLayerMenuNumber);
  std::int16_t result = kModeLeave;
  const bool copy = s.copy != 0;
  switch (s.step) {
    case kTransferLayer:
      EchoOff();
      RequestMode521(copy ? Msg(352) : Msg(353), &s.layerData, s.layerBlock, result);
      return result;
    case kTransferSelect:
      EchoOff();
      // The labels of the step before are removed first. F8 takes the last displacement, F9
      // measures a new one by two points, F10 goes back to the layer.
      ClearKeyMenu();
      SetKeyLabel(8, Msg(3870), true);
      SetKeyLabel(9, Msg(3414), true);
      SetKeyLabel(10, Msg(3468), true);
      ShowExitKey();
      // The filter filled here is the one RunTransfer walks when the answer says a selection was
      // made.
      RequestSelection(copy ? Msg(355) : Msg(356), &s.filter, &s.polygon, s.selectionBlock, result);
      return result;
    case kTransferFirst:
    case kTransferSecond: {
      const bool first = s.step == kTransferFirst;
      ClearKeyMenu();
      SetKeyLabel(8, Msg(3870), true);
      ShowExitKey();
      ShowPromptMessage(first ? (copy ? Msg(344) : Msg(350)) : (copy ? Msg(345) : Msg(351)));
      if (first) {
        EchoOff();
      } else {
        // Set up anew whenever the second point is asked, also after an answer that left the step
        // unchanged.
        ArrowFrom(s.first);
      }
      return AskPoint(s.pointBlock);
    }
    default:
      // The way out: the cursor and both work sets are tidied before the mode ends.
      EchoOff();
      ClearSelectionSet(kHandledSet);
      ClearSelectionSet(kMoveCopyWallSet);
      return kModeLeave;
  }
}

// Runs when a question has been answered: the handler of the step that asked evaluates its own
// block, and then the question of the step it chose follows.
std::int16_t TransferStep(TLayerTransferState& s) {
  switch (s.step) {
    case kTransferLayer: LayerAnswered(s); break;
    case kTransferSelect: SelectionAnswered(s); break;
    case kTransferFirst:
    case kTransferSecond: PointAnswered(s); break;
    default: s.step = kTransferLeave; break;
  }
  return TransferAsk(s);
}

// The caller's displacement is where the mode begins, so a run can do without any points. It is
// only read; what the user changes stays in the state.
std::int16_t TransferEnter(TLayerTransferState& s, const TVec3& io, bool copy) {
  s.d = io;
  s.step = kTransferLayer;
  s.layerData = 0;
  s.firstPass = 1;
  s.copy = copy ? 1 : 0;
  ClearSelectionSet(kHandledSet);
  ClearSelectionSet(kMoveCopyWallSet);
  return TransferAsk(s);
}

// The same tidying as on the regular way out, but without a question, since a cancelled mode must
// not ask again.
void TransferCancel(TLayerTransferState& s) {
  EchoOff();
  ClearSelectionSet(kHandledSet);
  ClearSelectionSet(kMoveCopyWallSet);
  s.step = kTransferLeave;
}

// ---- Modes 600 and 601 -------------------------------------------------------------------------

struct TZoneTransferState {
  std::int32_t step;
  TVec3 first;
  TVec3 d;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  // As firstPass in the layer modes: set until a zone has been accepted, so that back leaves the
  // mode.
  std::uint8_t noZone;
  std::uint8_t copy;
  // The name entities are compared with and transferred to, as the zone layers spell it once
  // ReachZone has run.
  TShortString targetZone, targetKind;
  // What was current when the mode began; an empty zone means there is nothing to restore.
  TShortString startZone, startKind;
  // The name as it was chosen; ReachZone starts from it each time.
  TShortString chosenZone;
  TZoneLayerRequest zoneBlock;
  TSelectionMessageRequest selectionBlock;
  TPointRequest pointBlock;
};
static_assert(std::is_trivially_destructible_v<TZoneTransferState>);

// The zone that was current at the start made current again, its construction layer first.
void RestoreStartZone(const TZoneTransferState& s) {
  if (s.startZone.View().empty()) return;
  ActivateZoneConstructionLayer(s.startZone.View());
  if (!s.startKind.View().empty()) ActivateCurrentZoneLayer(s.startKind.View());
}

// The chosen zone activated to learn its name as the zone layers spell it; false when it cannot be.
bool ReachZone(TZoneTransferState& s) {
  // On failure targetZone is not touched, and the callers go on to ask for the zone again.
  if (!ActivateZoneConstructionLayer(s.chosenZone.View())) return false;
  // Must be read while the chosen zone is the current one, so before the starting zone is
  // restored.
  GetCurrentZone(s.targetZone, s.targetKind);
  ActivateCurrentZoneLayer(LayerKindCON());
  RestoreStartZone(s);
  return true;
}

// Zone names compare upper-cased.
bool SameZone(const TShortString& a, const TShortString& b) {
  // Works on copies; the names handed in keep their spelling.
  TShortString x = a, y = b;
  UpperCaseOem(x);
  UpperCaseOem(y);
  return x.View() == y.View();
}

// Marks the entities whose layer belongs to a different zone and transfers them in one undo step.
// Unlike the layer modes it has no single target layer: only the zone name is handed on.
void RunZoneTransfer(TZoneTransferState& s) {
  ClearSelectionSet(kHandledSet);
  ClearSelectionSet(kMoveCopyWallSet);
  TEntityFilter walk = s.filter;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(walk); ReadEntity(r, a); a = NextFilteredEntity(r, walk)) {
    TLayerRecord layer;
    if (!ReadLayer(r.layer, layer)) continue;
    TShortString zone, kind, suffix;
    if (!GetLayerZone(layer, zone, kZoneDescriptionMax, kind, kZoneDescriptionMax, suffix, kZoneDescriptionMax)) continue;
    // An entity already in the target zone is left out, whatever the displacement, and for copying
    // as well. With the target EG, one on a layer of zone eg stays where it is, because the
    // comparison ignores case.
    if (zone.View().empty() || SameZone(zone, s.targetZone)) continue;
    AddToSelectionSet(kHandledSet, r);
  }
  // So the number reported leaves out entities without a zone and those already in the target.
  const std::int32_t n = SelectionSetCount(kHandledSet);
  BeginUndoStep();
  TEntityFilter handled;
  InitEntityFilter(handled);
  SetFilterSelectionSet(handled, kHandledSet);
  TransferEntitiesToZone(handled, s.d, s.targetZone.View(), kMoveCopyWallSet, s.copy != 0);
  CloseAllLayerGroups();
  EndUndoStep(kZoneTransferLabel);
  ShowSelectedCountMessage(n);
  ClearSelectionSet(kHandledSet);
  ClearSelectionSet(kMoveCopyWallSet);
  SwitchZoneLayers(false);
}

// Moving checks at once that the zone can be reached; copying only notes the name and leaves the
// check until something has been selected.
void ZoneChosen(TZoneTransferState& s) {
  const TZoneLayerRequest& b = s.zoneBlock;
  if (b.resultKind != kZoneChosen) {
    if (FunctionKeyIndex(b.key) == kBackMenuKey) s.step = s.noZone ? kTransferLeave : kTransferSelect;
    return;
  }
  s.chosenZone = b.zone;
  if (!s.copy) {
    if (!ReachZone(s)) return;  // the choice again
  } else {
    // Provisional, in the spelling of the choice; ReachZone replaces it before the entities are
    // compared.
    s.targetZone = b.zone;
  }
  s.noZone = 0;
  ShowTransferVector(s.d);
  s.step = kTransferSelect;
}

void ZoneSelectionAnswered(TZoneTransferState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind == kSelectionMade) {
    // The zone is reached before each copying run. If that fails nothing is transferred, and the
    // zone is asked for again.
    if (s.copy && !ReachZone(s)) {
      s.step = kTransferLayer;
      return;
    }
    RunZoneTransfer(s);
    return;
  }
  switch (b.resultKey) {
    // The step stays at the selection, so only the displacement changes and the selection is asked
    // again.
    case kKeyF8:
      s.d = ViewDisplacementToDrawing(LastDisplacement());
      ShowTransferVector(s.d);
      return;
    case kKeyF9: s.step = kTransferFirst; return;
    case kKeyF10: s.step = kTransferLayer; return;
    case kBackKey: s.step = kTransferLeave; return;
    default: return;
  }
}

void ZonePointAnswered(TZoneTransferState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    // At either point F8 gives up measuring and returns to the selection with the last
    // displacement; a first point already given is dropped.
    if (b.functionKey == 8) {
      s.d = ViewDisplacementToDrawing(LastDisplacement());
      ShowTransferVector(s.d);
      s.step = kTransferSelect;
    }
    if (b.functionKey == kBackMenuKey) s.step = s.step == kTransferFirst ? kTransferSelect : kTransferFirst;
    return;
  }
  const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
  if (s.step == kTransferFirst) {
    s.first = p;
    s.step = kTransferSecond;
    return;
  }
  s.d = SubVec(p, s.first);
  // Stored in view terms before it is converted, for the reason given in PointAnswered.
  SetLastDisplacement(s.d);
  s.d = ViewDisplacementToDrawing(s.d);
  ShowTransferVector(s.d);
  s.step = kTransferSelect;
}

// The zone modes' version of TransferAsk: the same steps and the same rule for result, with the
// zone question in place of the layer question.
std::int16_t ZoneAsk(TZoneTransferState& s) {
  std::int16_t result = kModeLeave;
  const bool copy = s.copy != 0;
  switch (s.step) {
    case kTransferLayer:
      EchoOff();
      ShowPromptMessage(copy ? Msg(6404) : Msg(6405));
      RequestZoneLayerMode(s.zoneBlock, result);
      // Written after the request call, so that nothing the call does to the block can overwrite
      // the wish to create and the kind CON.
      s.zoneBlock.create = 1;
      s.zoneBlock.kind[0] = 'C';
      s.zoneBlock.kind[1] = 'O';
      s.zoneBlock.kind[2] = 'N';
      return result;
    case kTransferSelect:
      EchoOff();
      ClearKeyMenu();
      SetKeyLabel(8, Msg(3870), true);
      SetKeyLabel(9, Msg(3414), true);
      SetKeyLabel(10, Msg(6403), true);
      ShowExitKey();
      RequestSelection(copy ? Msg(355) : Msg(363), &s.filter, &s.polygon, s.selectionBlock, result);
      return result;
    case kTransferFirst:
    case kTransferSecond: {
      const bool first = s.step == kTransferFirst;
      ClearKeyMenu();
      SetKeyLabel(8, Msg(3870), true);
      ShowExitKey();
      ShowPromptMessage(first ? (copy ? Msg(344) : Msg(350)) : (copy ? Msg(345) : Msg(351)));
      if (first) {
        EchoOff();
      } else {
        ArrowFrom(s.first);
      }
      return AskPoint(s.pointBlock);
    }
    default:
      EchoOff();
      ClearSelectionSet(kHandledSet);
      ClearSelectionSet(kMoveCopyWallSet);
      return kModeLeave;
  }
}

std::int16_t ZoneStep(TZoneTransferState& s) {
  switch (s.step) {
    case kTransferLayer: ZoneChosen(s); break;
    case kTransferSelect: ZoneSelectionAnswered(s); break;
    case kTransferFirst:
    case kTransferSecond: ZonePointAnswered(s); break;
    default: s.step = kTransferLeave; break;
  }
  return ZoneAsk(s);
}

// Entering asks for the zone first, with the caller's displacement already in force.
std::int16_t ZoneEnter(TZoneTransferState& s, const TVec3& io, bool copy) {
  s.step = kTransferLayer;
  s.d = io;
  s.noZone = 1;
  s.copy = copy ? 1 : 0;
  // Noted before the first question, since ReachZone later makes another zone current for a
  // moment.
  GetCurrentZone(s.startZone, s.startKind);
  return ZoneAsk(s);
}

// Has no zone to restore: when ReachZone succeeds it puts the starting zone back itself, before
// any further question.
void ZoneCancel(TZoneTransferState& s) {
  EchoOff();
  ClearSelectionSet(kHandledSet);
  ClearSelectionSet(kMoveCopyWallSet);
  s.step = kTransferLeave;
}

}  // namespace layer_transfer
}  // namespace

void ShowLayerDisplacement(const TVec3& d) { ShowDisplacement(d, Msg(1477)); }
void ShowTransferVector(const TVec3& d) { ShowDisplacement(d, Msg(1477)); }

void RegisterLayerTransferModes() {
  using namespace layer_transfer;
  // Both layer modes share one state type and one set of handlers; whether to copy is fixed on
  // entering and read from the state afterwards.
  RegisterMode(kMoveToLayerMode,
               DefineMode<TLayerTransferState, TVec3>(
                   [](TLayerTransferState& s, TVec3& io) { return TransferEnter(s, io, false); },
                   [](TLayerTransferState& s, TVec3&) { return TransferStep(s); },
                   [](TLayerTransferState& s, TVec3&) { TransferCancel(s); }));
  RegisterMode(kCopyToLayerMode,
               DefineMode<TLayerTransferState, TVec3>(
                   [](TLayerTransferState& s, TVec3& io) { return TransferEnter(s, io, true); },
                   [](TLayerTransferState& s, TVec3&) { return TransferStep(s); },
                   [](TLayerTransferState& s, TVec3&) { TransferCancel(s); }));
  for (const bool copy : {false, true}) {
    // The enter function captures copy by value, because it is called long after this loop has
    // ended.
    RegisterMode(copy ? kCopyToZoneMode : kMoveToZoneMode,
                 DefineMode<TZoneTransferState, TVec3>(
                     [copy](TZoneTransferState& s, TVec3& io) { return ZoneEnter(s, io, copy); },
                     [](TZoneTransferState& s, TVec3&) { return ZoneStep(s); },
                     [](TZoneTransferState& s, TVec3&) { ZoneCancel(s); }));
  }
}

}  // namespace kv
