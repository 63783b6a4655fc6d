/*
 * Runs two interactive commands as step machines and carries out the moving or copying they lead
 * to. For both, an enter function sets the first step, an ask function issues that step's request
 * and returns the mode number to run next, and a step function reads the answer, picks the
 * following step and asks again. The state struct carries the request blocks from one call to the
 * next, because an answer is read in a later call than the one that asked. Both commands pass a
 * displacement and a selection set to MoveSelectionSet, and the second one also keeps its rubber
 * band in a holder that the echo drawer reads.
 */
#include "commands2d/transform/move_copy.h"

#include <cmath>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "database/ports/display.h"
#include "database/ports/walls.h"
#include "database/selection/selection_sets.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/highlight.h"
#include "engine/ports/display.h"
#include "engine/ports/selection.h"
#include "engine/feedback/rubber_band.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace move_copy {

constexpr std::int16_t kMoveMenuNumber = 22;
constexpr std::int16_t kMoveSelectionMenuNumber = 277;
// Number of the back key as DisplacementKey receives it through functionKey; the selection
// handlers and mode 567 compare with kBackKey instead.
constexpr std::int16_t kBackMenuKey = 20;

constexpr std::int16_t kMoveDisplacementMessage = Msg(1478);
constexpr std::int16_t kCopyOnMessage = Msg(1461);
constexpr std::int16_t kCopyOffMessage = Msg(1462);
constexpr std::int16_t kAccumulateOnMessage = Msg(1603);
constexpr std::int16_t kAccumulateOffMessage = Msg(1604);
constexpr std::int16_t kFirstPointPrompt = Msg(361);
constexpr std::int16_t kSecondPointPrompt = Msg(362);
constexpr std::int16_t kSelectPrompt = Msg(363);
constexpr std::int16_t kSelectMorePrompt = Msg(1594);
constexpr std::int16_t kHeightPrompt = Msg(1262);
constexpr std::int16_t kEchoLimitPrompt = Msg(1255);
constexpr std::int16_t kBasePointPrompt = Msg(1595);
constexpr std::int16_t kTargetOnePrompt = Msg(1605);
constexpr std::int16_t kTargetManyPrompt = Msg(1606);
constexpr std::int16_t kEchoLimitDigits = 5;

// Key codes the selection and the point input hand back.
constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF9 = FunctionKeyCode(9);
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);
// From 11 on the numbers stand for shifted keys: Shift+F7 is 17, the same number under which
// SetSelectKeys puts its label.
constexpr std::int16_t kKeyShiftF1 = FunctionKeyCode(11);
constexpr std::int16_t kKeyShiftF2 = FunctionKeyCode(12);
constexpr std::int16_t kKeyShiftF3 = FunctionKeyCode(13);
constexpr std::int16_t kKeyShiftF5 = FunctionKeyCode(15);
constexpr std::int16_t kKeyShiftF7 = FunctionKeyCode(17);
constexpr std::int16_t kKeyShiftF8 = FunctionKeyCode(18);

// ---- Shared -------------------------------------------------------------------------------------

bool MoveManyLayers() { return DrawingState().layerCount > 1; }
bool MoveWallSetFilled() { return SelectionSetCount(kMoveCopyWallSet) > 0; }

// Switches off the echo, the line from the base and the base point flag, but leaves the base
// coordinates as they are. Steps that show no rubber band call it first, so that nothing of the
// previous step stays at the cursor.
void MoveEchoOff() {
  TSystemVariables& sys = Sys();
  sys.echoKind = 0;
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
}

// Writes coordinates only; a caller that needs basePointSet or lineFromBase sets them itself. The
// reference point follows only when reference is true.
void MoveSetBase(const TVec3& p, bool reference) {
  TSystemVariables& sys = Sys();
  const float v[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    sys.basePoint[i] = v[i];
    if (reference) sys.referencePoint[i] = v[i];
  }
}

// The toggle works on a local copy of the switch, so the new value has to be written back to the
// view state.
void FlipCopyOnMove() {
  bool on = CopyOnMove();
  ToggleWithMessage(on, kCopyOnMessage, kCopyOffMessage);
  SetCopyOnMove(on);
}

TVec3 MovePointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

// The block is reset before each request, so an answer to an earlier point can't be read as the
// new one.
std::int16_t MoveAskPoint(TPointRequest& block) {
  std::int16_t result = kModeLeave;
  block = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, block, result);
  return result;
}

std::int16_t MoveAskWallEdit(TMode1117Request& block) {
  std::int16_t result = kModeLeave;
  RequestMode1117(kMoveCopyWallSet, block, result);
  return result;
}

// ---- Mode 500 ----------------------------------------------------------------------------------

enum TMoveStep : std::int32_t {
  // The step names the request that is running, and MoveStep uses it to interpret the answer. The
  // three height steps issue the same request and differ only in where they continue.
  kMoveLeave = 0,
  kMoveFirstPoint = 1,
  kMoveSecondPoint = 2,
  kMoveSelect = 3,
  kMoveCallSelectionMode = 4,
  kMoveCallLayer = 5,
  kMoveHeightFirst = 6,
  kMoveHeightSecond = 7,
  kMoveHeightSelect = 8,
  kMoveCallWallEdit = 9,
  kMoveCallZone = 10,
  kMoveCallZoneSelect = 11,
};

struct TMoveState {
  std::int32_t step;
  // 1 from entering the mode until a displacement or a height alone has been given; it is not
  // raised again during the run. It decides whether the back key leads towards leaving or back to
  // the selection.
  std::uint8_t noDisplacement;
  std::uint8_t withHeight;
  TVec3 d;
  TVec3 first, second;
  TVec3 callVector;  // the block of modes 576 and 600
  TMode1117Request wallEditBlock;
  TPointRequest pointBlock;
  TLengthRequest lengthBlock;
  TSelectionMessageRequest selectionBlock;
  TEntityFilter filter;
  TSelectionPolygon polygon;
};
// A member with a destructor of its own, such as a string or a container, stops the build here.
static_assert(std::is_trivially_destructible_v<TMoveState>);

// Label numbers are the key numbers DisplacementKey switches on, so a label and its case have to
// change together.
void SetDisplacementKeys(const TMoveState& s) {
  ClearKeyMenu();
  const bool undefined = s.noDisplacement != 0;
  if (undefined) SetKeyLabel(1, Msg(3524), true);
  SetToggleKeyLabel(2, Msg(3844), s.withHeight != 0, true);
  if (MoveManyLayers() && undefined) {
    SetKeyLabel(3, Msg(3423), true);
    if (ViewState().BuildingMode()) SetKeyLabel(4, Msg(6409), true);
  }
  if (s.step == kMoveFirstPoint) SetKeyLabel(5, Msg(3870), true);
  ShowExitKey();
}

// Here the labels run from 8 upwards, matching the kKeyF8 to kKeyShiftF8 codes tested in
// MoveSelectKey. The wall editing key shows only while set 12 has members.
void SetSelectKeys(const TMoveState& s) {
  ClearKeyMenu();
  SetKeyLabel(8, Msg(3420), true);
  SetKeyLabel(9, Msg(3421), true);
  if (MoveManyLayers()) {
    SetKeyLabel(10, Msg(3423), true);
    if (ViewState().BuildingMode()) SetKeyLabel(11, Msg(6409), true);
  }
  SetToggleKeyLabel(12, Msg(3828), CopyOnMove(), true);
  SetToggleKeyLabel(13, Msg(3844), s.withHeight != 0, true);
  SetKeyLabel(15, Msg(3524), true);
  if (MoveWallSetFilled()) SetKeyLabel(17, Msg(3081), true);
  ShowExitKey();
}

// Common end of the two-point input and of the reused displacement. It stores d for key 5 of a
// later run; a height given alone and a displacement reversed with F9 don't pass through here and
// so are not remembered.
void DisplacementDefined(TMoveState& s) {
  s.noDisplacement = 0;
  ShowDisplacement(s.d, kMoveDisplacementMessage);
  SetLastDisplacement(s.d);
  s.step = kMoveSelect;
}

void DisplacementKey(TMoveState& s, std::int16_t key) {
  const bool first = s.step == kMoveFirstPoint;
  switch (key) {
    case 1: s.step = kMoveCallSelectionMode; return;
    // Turning the height on asks for it at once, and the step chosen remembers which point was
    // being asked. Turning it off leaves the step alone, so the same point is asked again.
    case 2:
      s.withHeight = s.withHeight ? 0 : 1;
      if (s.withHeight) s.step = first ? kMoveHeightFirst : kMoveHeightSecond;
      return;
    case 3:
      if (MoveManyLayers() && s.noDisplacement) s.step = kMoveCallLayer;
      return;
    case 4:
      if (MoveManyLayers() && ViewState().BuildingMode()) s.step = kMoveCallZone;
      return;
    // Offered and accepted only at the first point. The stored height is taken over with the
    // height switch on and cleared with it off.
    case 5:
      if (!first) return;
      s.d = LastDisplacement();
      if (!s.withHeight) s.d.z = 0;
      DisplacementDefined(s);
      return;
    // Without a displacement the way back is second point, first point, leave. Once one is
    // defined, the point input was opened from the selection, and back returns there.
    case kBackMenuKey:
      if (s.noDisplacement)
        s.step = first ? kMoveLeave : kMoveFirstPoint;
      else
        s.step = kMoveSelect;
      return;
    default: return;
  }
}

// A key ends the point input without a point, so it is sorted out before the coordinates are read.
// The first point is only kept; the second gives the displacement: from (2, 3) to (5, 7) it is (3,
// 4).
void MovePointAnswered(TMoveState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    DisplacementKey(s, b.functionKey);
    return;
  }
  if (s.step == kMoveFirstPoint) {
    s.first = MovePointOf(b.point);
    s.step = kMoveSecondPoint;
    return;
  }
  s.second = MovePointOf(b.point);
  s.d.x = s.second.x - s.first.x;
  s.d.y = s.second.y - s.first.y;
  // With the height switch on, the height comes from its own input, not from the points.
  if (!s.withHeight) s.d.z = 0;
  DisplacementDefined(s);
}

void MoveSelectKey(TMoveState& s, std::int16_t key) {
  switch (key) {
    case kKeyF8: s.step = kMoveFirstPoint; return;
    // Reverses all three components, height included, so selecting the same entities again moves
    // them back. The step doesn't change and the next selection is asked with the reversed
    // displacement.
    case kKeyF9:
      s.d = MakeVec(-s.d.x, -s.d.y, -s.d.z);
      ShowDisplacement(s.d, kMoveDisplacementMessage);
      return;
    case kKeyF10:
      if (MoveManyLayers()) s.step = kMoveCallLayer;
      return;
    case kKeyShiftF1:
      if (MoveManyLayers() && ViewState().BuildingMode()) s.step = kMoveCallZoneSelect;
      return;
    case kKeyShiftF2: FlipCopyOnMove(); return;
    case kKeyShiftF3:
      s.withHeight = s.withHeight ? 0 : 1;
      if (s.withHeight) s.step = kMoveHeightSelect;
      return;
    case kKeyShiftF5: s.step = kMoveCallSelectionMode; return;
    case kKeyShiftF7:
      if (MoveWallSetFilled()) s.step = kMoveCallWallEdit;
      return;
    case kBackKey: s.step = kMoveLeave; return;
    default: return;
  }
}

// Any result other than a made selection is handled as a key. After a move the step stays at
// kMoveSelect, which is what lets the next selection move by the same displacement.
void MoveSelectionAnswered(TMoveState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind != kSelectionMade) {
    MoveSelectKey(s, b.resultKey);
    return;
  }
  CloseAllLayerGroups();
  MoveSelectionSet(s.d, kSelectionResultSet);
  ShowSelectedCountMessage(SelectionSetCount(kSelectionResultSet));
}

// Shared by the normal end and by MoveCancel, so both leave the echo off and sets 15 and 12 empty.
std::int16_t MoveLeave() {
  MoveEchoOff();
  ClearSelectionSet(kMoveSelectionSet);
  ClearSelectionSet(kMoveCopyWallSet);
  return kModeLeave;
}

// Prepares menu, keys, prompt and echo for the current step and returns the mode number to run
// next. An unknown step falls through to leaving.
std::int16_t MoveAsk(TMoveState& s) {
  SetMenuNumber(kMoveMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kMoveFirstPoint:
      MoveEchoOff();
      SetDisplacementKeys(s);
      ShowPromptMessage(kFirstPointPrompt);
      return MoveAskPoint(s.pointBlock);
    case kMoveSecondPoint: {
      SetDisplacementKeys(s);
      ShowPromptMessage(kSecondPointPrompt);
      // The first point becomes the start of the arrow. MoveSetBase writes only its coordinates,
      // so the flag that makes the base valid is raised separately.
      MoveSetBase(s.first, true);
      TSystemVariables& sys = Sys();
      sys.basePointSet = 1;
      sys.lineFromBase = 0;
      SetEchoMode(kEchoArrow, true);
      return MoveAskPoint(s.pointBlock);
    }
    case kMoveSelect:
      MoveEchoOff();
      SetSelectKeys(s);
      RequestSelection(kSelectPrompt, &s.filter, &s.polygon, s.selectionBlock, result);
      return result;
    case kMoveCallSelectionMode:
      MoveEchoOff();
      // Mode 567 is called without a parameter block, so the pointer is cleared before its number
      // is returned.
      ModeParameterPointer() = nullptr;
      return kMoveSelectionMode;
    // The called mode gets its own copy of the displacement in callVector, so s.d stays available
    // for the selections that follow.
    case kMoveCallLayer: RequestMode576WithPoint(s.d, s.callVector, result); return result;
    case kMoveCallZone:
    case kMoveCallZoneSelect: RequestMode600WithPoint(s.d, s.callVector, result); return result;
    case kMoveHeightFirst:
    case kMoveHeightSecond:
    case kMoveHeightSelect:
      MoveEchoOff();
      // The input writes straight into the z of the displacement and leaves x and y alone, which
      // is why MoveStep has no value to copy for the height steps.
      RequestGetLength(&s.d.z, kHeightPrompt, 0, s.lengthBlock, result);
      return result;
    case kMoveCallWallEdit: return MoveAskWallEdit(s.wallEditBlock);
    default: return MoveLeave();
  }
}

// Runs when the request issued by MoveAsk has ended; s.step still names that request. The handlers
// only change the state, and the closing MoveAsk issues whatever comes next, repeating the same
// request if the step didn't change.
std::int16_t MoveStep(TMoveState& s) {
  switch (s.step) {
    case kMoveFirstPoint:
    case kMoveSecondPoint: MovePointAnswered(s); break;
    case kMoveSelect: MoveSelectionAnswered(s); break;
    // Back from mode 567, the command starts again with the first point.
    case kMoveCallSelectionMode: s.step = kMoveFirstPoint; break;
    case kMoveHeightFirst:
      // A height alone is a displacement too: the selection may follow.
      s.noDisplacement = 0;
      s.step = kMoveSelect;
      break;
    case kMoveHeightSecond: s.step = kMoveSecondPoint; break;
    case kMoveCallLayer:
    case kMoveHeightSelect:
    case kMoveCallWallEdit:
    case kMoveCallZone:
    case kMoveCallZoneSelect: s.step = kMoveSelect; break;
    default: s.step = kMoveLeave; break;
  }
  return MoveAsk(s);
}

// Set 12 is emptied here, so walls copied in an earlier run are not offered for editing in this
// one.
std::int16_t MoveEnter(TMoveState& s) {
  s.d = MakeVec(0, 0, 0);
  ClearSelectionSet(kMoveSelectionSet);
  ClearSelectionSet(kMoveCopyWallSet);
  s.step = kMoveFirstPoint;
  s.noDisplacement = 1;
  s.withHeight = 0;
  return MoveAsk(s);
}

void MoveCancel(TMoveState& s) {
  MoveLeave();
  s.step = kMoveLeave;
}

// ---- Mode 567 ----------------------------------------------------------------------------------

enum TDragStep : std::int32_t {
  // As in mode 500, the step names the request being answered. kDragGlobal is a detour from the
  // target point: a key pressed there runs as a global command and the target is asked again.
  kDragLeave = 0,
  kDragSelect = 1,
  kDragEchoLimit = 2,
  kDragTarget = 3,
  kDragGlobal = 4,
  kDragBase = 5,
  kDragWallEdit = 6,
};

struct TDragState {
  std::int32_t count;
  std::int32_t step;
  TMoveEcho echo;
  // Signed buffer for the integer input; the stored setting is an unsigned word, and DragStep
  // converts it back.
  std::int16_t limit;
  std::int16_t pendingKey;
  std::int16_t globalWord;
  TMode1117Request wallEditBlock;
  TPointRequest pointBlock;
  TIntegerRequest integerBlock;
  TSelectionMessageRequest selectionBlock;
  TEntityFilter filter;
  TSelectionPolygon polygon;
};
static_assert(std::is_trivially_destructible_v<TDragState>);

std::int32_t DragCount() { return SelectionSetCount(kMoveSelectionSet); }

// The highlight is redrawn while the set still has its members; only then is the set emptied.
void DragDropSelection() {
  RedrawSelectionHighlight(true, true);
  ClearSelectionSet(kMoveSelectionSet);
}

void SetDragSelectKeys() {
  ClearKeyMenu();
  const bool empty = DragCount() == 0;
  SetKeyLabel(10, Msg(3841), true);
  SetToggleKeyLabel(12, Msg(3828), CopyOnMove(), true);
  // The accumulate switch can be changed only while nothing is selected. Together with
  // DragSelectionMade, which goes on to the base point at once when accumulation is off, this
  // means that a filled set during selection implies accumulation is on.
  SetToggleKeyLabel(13, Msg(3896), AccumulateSelection(), empty);
  if (MoveWallSetFilled()) SetKeyLabel(17, Msg(3081), true);
  if (!empty) SetKeyLabel(18, Msg(3372), true);
  ShowExitKey();
}

// Adds the picked entities to set 15 and highlights all its members. With accumulation on, the
// step stays and the message gives the added and the total count: 3 before and 5 after show 2 and
// 5. Otherwise the base point follows at once. An empty result keeps asking for a selection.
// BeginDraw and EndDraw form a pair, so no return may come between them.
void DragSelectionMade(TDragState& s) {
  TEchoDrawPort& draw = EchoDrawPort();
  draw.BeginDraw();
  const std::int32_t before = DragCount();
  const TSelectionMessageRequest& b = s.selectionBlock;
  WallSelectionPort().CollectWallSelection(s.filter, b.pickedPoint, kMoveSelectionSet, b.junctions != 0,
                                           b.openings != 0, TWallItemPick{});
  TEntityFilter members;
  InitEntityFilter(members);
  SetFilterSelectionSet(members, kMoveSelectionSet);
  TEntityRecord r;
  // The next address is found from the record just read, and the walk ends when ReadEntity fails.
  for (TEntityAddress a = FirstFilteredEntity(members); ReadEntity(r, a); a = NextFilteredEntity(r, members))
    DrawEntityHighlight(true, r, true, false);
  const std::int32_t c = DragCount();
  if (c > 0) {
    if (AccumulateSelection()) {
      ShowSelectedCounts(c - before, c);
    } else {
      ShowSelectedCountMessage(c);
      s.step = kDragBase;
    }
  }
  draw.EndDraw();
}

void DragSelectKey(TDragState& s, std::int16_t key) {
  const bool empty = DragCount() == 0;
  switch (key) {
    case kKeyF10: s.step = kDragEchoLimit; return;
    case kKeyShiftF2: FlipCopyOnMove(); return;
    case kKeyShiftF3:
      if (empty) {
        bool on = AccumulateSelection();
        ToggleWithMessage(on, kAccumulateOnMessage, kAccumulateOffMessage);
        SetAccumulateSelection(on);
      }
      return;
    case kKeyShiftF7:
      if (MoveWallSetFilled()) s.step = kDragWallEdit;
      return;
    case kKeyShiftF8:
      if (AccumulateSelection() && !empty) s.step = kDragBase;
      return;
    // With an accumulated selection the first back only discards it and the mode keeps running; a
    // second back, on the empty set, leaves.
    case kBackKey: {
      const bool keep = AccumulateSelection() && !empty;
      DragDropSelection();
      s.step = keep ? kDragSelect : kDragLeave;
      return;
    }
    default: return;
  }
}

// The displacement is target minus base in all three coordinates: base (1, 1, 0) and target (4, 5,
// 0) give (3, 4, 0). A plain move then empties the set and asks for a new selection.
void DragTargetGiven(TDragState& s, const TVec3& target) {
  MoveEchoOff();
  const TVec3 d = MakeVec(target.x - s.echo.EchoBase.x, target.y - s.echo.EchoBase.y,
                          target.z - s.echo.EchoBase.z);
  CloseAllLayerGroups();
  const bool copy = CopyOnMove();
  // Done before the move, while the entities still stand at their old places.
  if (!copy) WalkHighlightSet(true, true, true);
  MoveSelectionSet(d, kMoveSelectionSet);
  // When copying, selection and step stay, so the next target places another copy. Each copy is
  // measured from the same base, not from the copy before it.
  if (copy) {
    MoveSetBase(s.echo.EchoBase, true);
    s.count = DragCount();
    return;
  }
  ClearSelectionSet(kMoveSelectionSet);
  s.step = kDragSelect;
}

// Back drops the selection at either point. Other keys matter only at the target, where they are
// passed on as a global command; at the base point they just cause the question to be repeated.
void DragPointAnswered(TDragState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    if (b.key == kBackKey) {
      MoveEchoOff();
      DragDropSelection();
      s.step = kDragSelect;
    } else if (s.step == kDragTarget) {
      s.pendingKey = b.key;
      s.step = kDragGlobal;
    }
    return;
  }
  if (s.step == kDragBase) {
    s.echo.EchoBase = MovePointOf(b.point);
    s.step = kDragTarget;
    return;
  }
  DragTargetGiven(s, MovePointOf(b.point));
}

// Set 12 is not touched, so a mode 500 that called this mode can still offer the copied walls for
// editing.
std::int16_t DragLeave() {
  MoveEchoOff();
  DragDropSelection();
  return kModeLeave;
}

std::int16_t DragAsk(TDragState& s) {
  SetMenuNumber(kMoveSelectionMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kDragSelect:
      MoveEchoOff();
      SetDragSelectKeys();
      RequestSelection(DragCount() > 0 ? kSelectMorePrompt : kSelectPrompt, &s.filter, &s.polygon,
                       s.selectionBlock, result);
      return result;
    case kDragEchoLimit:
      s.limit = static_cast<std::int16_t>(EchoEntityLimit());
      RequestGetInteger(&s.limit, kEchoLimitDigits, kEchoLimitPrompt, 3, s.integerBlock, result);
      return result;
    case kDragBase:
      MoveEchoOff();
      ClearMenuShowExitKey();
      ShowPromptMessage(kBasePointPrompt);
      return MoveAskPoint(s.pointBlock);
    // The echo is prepared anew every time the target is asked, because a global command has
    // switched it off in between. EchoBase must already hold the base point, since PrepareMoveEcho
    // copies the whole record for the drawer.
    case kDragTarget: {
      ClearMenuShowExitKey();
      s.count = DragCount();
      ShowPromptMessage(s.count == 1 ? kTargetOnePrompt : kTargetManyPrompt);
      MoveSetBase(s.echo.EchoBase, false);
      Sys().lineFromBase = 1;
      PrepareMoveEcho(s.echo);
      return MoveAskPoint(s.pointBlock);
    }
    case kDragGlobal:
      MoveEchoOff();
      RequestGlobalCommand(s.pendingKey, s.globalWord, result);
      return result;
    case kDragWallEdit: return MoveAskWallEdit(s.wallEditBlock);
    default: return DragLeave();
  }
}

// Counterpart of MoveStep: interprets the answer by the step that asked for it and then issues the
// next request.
std::int16_t DragStep(TDragState& s) {
  switch (s.step) {
    case kDragSelect:
      if (s.selectionBlock.resultKind == kSelectionMade)
        DragSelectionMade(s);
      else
        DragSelectKey(s, s.selectionBlock.resultKey);
      break;
    case kDragEchoLimit:
      // A negative entry becomes 0, since a cast to the unsigned word would turn -1 into 65535.
      // With 0 the echo is always a box.
      SetEchoEntityLimit(static_cast<std::uint16_t>(s.limit < 0 ? 0 : s.limit));
      s.step = kDragSelect;
      break;
    case kDragBase:
    case kDragTarget: DragPointAnswered(s); break;
    case kDragGlobal: s.step = kDragTarget; break;
    case kDragWallEdit: s.step = kDragSelect; break;
    default: s.step = kDragLeave; break;
  }
  return DragAsk(s);
}

std::int16_t DragEnter(TDragState& s) {
  ClearSelectionSet(kMoveSelectionSet);
  s.step = kDragSelect;
  return DragAsk(s);
}

void DragCancel(TDragState& s) {
  DragLeave();
  s.step = kDragLeave;
}

// ---- The echo ----------------------------------------------------------------------------------

struct TMoveEchoHolder {
  TMoveEcho echo;
  TDisplayContext context;
};
// The echo drawer is handed nothing but the cursor, so the prepared record and its display context
// wait here between PrepareMoveEcho and each DrawMoveEcho.
TMoveEchoHolder& MoveEchoHolder() { return Ctx().State<TMoveEchoHolder>(); }

// Makes io the block of the called mode and fills it with the point. The called mode runs only
// after this returns, so io has to be storage that outlives the call, such as a member of the mode
// state.
void RequestWithPoint(std::int16_t mode, const TVec3& point, TVec3& io, std::int16_t& result) {
  AimModeRequest(io, mode, result) = point;
}

}  // namespace move_copy
}  // namespace

// ---- Settings ----------------------------------------------------------------------------------

bool CopyOnMove() { return ViewState().Flag(move_at::kCopyOnMove); }
void SetCopyOnMove(bool on) { ViewState().SetFlag(move_at::kCopyOnMove, on); }
TVec3 LastDisplacement() { return DrawingSettings().Point(move_at::kLastDisplacement); }
void SetLastDisplacement(const TVec3& d) { DrawingSettings().SetPoint(move_at::kLastDisplacement, d); }
std::uint16_t EchoEntityLimit() { return DrawingSettings().Word(move_at::kEchoEntityLimit); }
void SetEchoEntityLimit(std::uint16_t n) { DrawingSettings().SetWord(move_at::kEchoEntityLimit, n); }
bool AccumulateSelection() { return DrawingSettings().Flag(move_at::kAccumulateSelection); }
void SetAccumulateSelection(bool on) { DrawingSettings().SetFlag(move_at::kAccumulateSelection, on); }

// ---- Operations --------------------------------------------------------------------------------

void MoveSelectionSet(const TVec3& d, std::int16_t set) {
  // The switch is read once, so both passes and the joining of walls agree on copying or moving.
  const bool copy = CopyOnMove();
  // Everything up to EndUndoStep belongs to one undo step. A break doesn't return early; it only
  // skips the opening pass, so the step is still closed.
  BeginUndoStep();
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, set);
  std::int32_t count = 0;
  std::int16_t breakCode = kBreakNone;
  std::uint8_t openingMet = 0;
  MoveCopyEntities(filter, d, TEntityAddress{}, count, breakCode, openingMet, kMoveCopyWallSet, copy);
  // Openings land on the walls at their new places, so they go once every wall has moved.
  if (openingMet && breakCode == kBreakNone) {
    TEntityFilter openings;
    InitEntityFilter(openings);
    SetFilterSelectionSet(openings, set);
    std::int32_t openingCount = 0;
    std::int16_t openingBreak = kBreakNone;
    MoveCopyOpenings(openings, d, copy, openingCount, openingBreak);
  }
  CloseAllLayerGroups();
  // Only copying fills set 12 with new walls to join. It happens before the undo step ends, so
  // undoing takes back the joints along with the copies.
  if (copy) WallServicesPort().UpdateAllWallJunctions(kMoveCopyWallSet);
  EndUndoStep(kMoveLabel);
}

// The height is left out of the text: (3, 4, 2) shows the length 5 and the direction atan2(4, 3),
// about 0.927 radians before FormatAngle formats it.
void ShowDisplacement(const TVec3& d, std::int16_t message) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, message);
  AppendLength(text, kShortStringMax, static_cast<float>(std::hypot(double(d.x), double(d.y))));
  AppendMessageText(text, kShortStringMax, Msg(846));
  TShortString angle;
  FormatAngle(angle, false, true, std::atan2(double(d.y), double(d.x)));
  AppendText(text, kShortStringMax, angle.View());
  AppendText(text, kShortStringMax, ".");
  ShowInfoText(text.View());
}

void PrepareMoveEcho(TMoveEcho& echo) {
  using namespace move_copy;
  SetEchoMode(kEchoMove, false);
  const std::int32_t n = SelectionSetCount(kMoveSelectionSet);
  const std::uint16_t limit = EchoEntityLimit();
  // Single entities are drawn only up to the limit, inclusive: with a limit of 50, 50 entities are
  // drawn one by one and 51 as a box. The box spares drawing a large selection at every cursor
  // movement.
  echo.EchoAsBox = limit != 0 && n <= limit ? 0 : 1;
  if (echo.EchoAsBox) {
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kMoveSelectionSet);
    TEntityRecord r;
    bool first = true;
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
      TVec3 lo{}, hi{};
      EntityExtents(r, lo, hi);
      // The first entity seeds the box. Starting from zeros instead would stretch it to the origin
      // whenever the selection lies elsewhere.
      if (first) {
        echo.EchoBoxMin = lo;
        echo.EchoBoxMax = hi;
        first = false;
        continue;
      }
      echo.EchoBoxMin = MakeVec(std::fmin(echo.EchoBoxMin.x, lo.x), std::fmin(echo.EchoBoxMin.y, lo.y),
                                std::fmin(echo.EchoBoxMin.z, lo.z));
      echo.EchoBoxMax = MakeVec(std::fmax(echo.EchoBoxMax.x, hi.x), std::fmax(echo.EchoBoxMax.y, hi.y),
                                std::fmax(echo.EchoBoxMax.z, hi.z));
    }
  }
  TMoveEchoHolder& holder = MoveEchoHolder();
  // Copied after the box is complete; later changes to the caller's echo reach the drawer only
  // through another call of this function.
  holder.echo = echo;
  holder.context = TDisplayContext{};
  VectoriserPort().InitDisplayContext(holder.context, TDisplayContextKind::echo);
  // Set after InitDisplayContext, so that these two values replace whatever the initialisation put
  // there.
  holder.context.minSymbolPix = static_cast<std::int16_t>(DrawingSettings().Word(move_at::kEchoSymbolBoxSize));
  holder.context.symbolBoxes = 0;
}

// Draws the selection in plan, shifted by cursor minus base; heights are ignored. The stored
// entities are not changed, only their drawing is shifted.
void DrawMoveEcho(const TVec3& cursor) {
  using namespace move_copy;
  const TMoveEchoHolder& holder = MoveEchoHolder();
  const TMoveEcho& echo = holder.echo;
  const float dx = cursor.x - echo.EchoBase.x, dy = cursor.y - echo.EchoBase.y;
  if (echo.EchoAsBox) {
    const float x0 = echo.EchoBoxMin.x + dx, y0 = echo.EchoBoxMin.y + dy;
    const float x1 = echo.EchoBoxMax.x + dx, y1 = echo.EchoBoxMax.y + dy;
    const TVec3 c[4] = {MakeVec(x0, y0, 0), MakeVec(x1, y0, 0), MakeVec(x1, y1, 0), MakeVec(x0, y1, 0)};
    const std::int16_t colour = CurrentStyleColour();
    // The modulo closes the outline: the last stroke runs from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i) DrawEchoStroke(colour, c[i], c[(i + 1) % 4]);
    return;
  }
  // A copy, so the raised nesting depth lasts for this drawing only and doesn't grow with each
  // cursor movement.
  TDisplayContext context = holder.context;
  ++context.nestDepth;
  const TMat4 shift = MakeTranslation(dx, dy, 0);
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kMoveSelectionSet);
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter))
    DrawEchoEntity(context, r, r.color, &shift);
}

void RequestMode576WithPoint(const TVec3& point, TVec3& io, std::int16_t& result) {
  move_copy::RequestWithPoint(kMoveToLayerMode, point, io, result);
}
void RequestMode577WithPoint(const TVec3& point, TVec3& io, std::int16_t& result) {
  move_copy::RequestWithPoint(kCopyToLayerMode, point, io, result);
}
void RequestMode600WithPoint(const TVec3& point, TVec3& io, std::int16_t& result) {
  move_copy::RequestWithPoint(kMoveToZoneMode, point, io, result);
}
void RequestMode601WithPoint(const TVec3& point, TVec3& io, std::int16_t& result) {
  move_copy::RequestWithPoint(kCopyToZoneMode, point, io, result);
}

void RegisterMoveCopyModes() {
  using namespace move_copy;
  // Each mode is given by its enter, step and cancel functions; cancel does the same cleanup as
  // leaving, so an interrupted command leaves no echo or selection behind.
  RegisterMode(kMoveMode, DefineMode<TMoveState, void>(MoveEnter, MoveStep, MoveCancel));
  RegisterMode(kMoveSelectionMode, DefineMode<TDragState, void>(DragEnter, DragStep, DragCancel));
  RegisterEchoDrawer(kEchoMove, DrawMoveEcho);
}

}  // namespace kv
