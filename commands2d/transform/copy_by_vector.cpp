/*
 * Runs the copy command: two points give a displacement, and each selection made after that is
 * copied along it until the user leaves. CopyStep handles the answer to the step that asked, which
 * usually moves the step on, and CopyAsk then puts the next question or calls another mode. The
 * request blocks, the filter and the polygon lie in the state because their answers are read in a
 * later call. The copying itself, RunCopyByVector, knows nothing of the state: it works on the
 * selection result set and makes one undo step of all its rounds.
 */
#include "commands2d/transform/copy_by_vector.h"

#include <type_traits>

#include "commands2d/transform/array_copies.h"
#include "commands2d/transform/move_copy.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/view_state.h"
#include "database/ports/walls.h"
#include "database/selection/selection_sets.h"
#include "database/undo/journalled_edits.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "engine/selection/selection_modes.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/ports/engine.h"
#include "foundation/text/text_builders.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace copy_by_vector {

constexpr std::int16_t kCopyMenuNumber = 24;
constexpr std::int16_t kBackMenuKey = 20;
constexpr std::int16_t kNumberDigits = 5;

constexpr std::int16_t kKeyF8 = FunctionKeyCode(8);
constexpr std::int16_t kKeyF9 = FunctionKeyCode(9);
constexpr std::int16_t kKeyF10 = FunctionKeyCode(10);
constexpr std::int16_t kKeyShiftF1 = FunctionKeyCode(11);
constexpr std::int16_t kKeyShiftF3 = FunctionKeyCode(13);
constexpr std::int16_t kKeyShiftF4 = FunctionKeyCode(14);
constexpr std::int16_t kKeyShiftF5 = FunctionKeyCode(15);
constexpr std::int16_t kKeyShiftF7 = FunctionKeyCode(17);

enum TCopyStep : std::int32_t {
  kCopyLeave = 0,
  kCopyFirstPoint = 1,
  kCopySecondPoint = 2,
  kCopyCallRectangular = 3,
  kCopyCallPolar = 4,
  kCopySelect = 5,
  kCopyCallLayerFirst = 6,
  kCopyCallLayer = 7,
  kCopyNumber = 8,
  kCopyCallZoneFirst = 9,
  kCopyCallZone = 10,
  kCopyCallWallEdit = 20,
  kCopyCallClipboard = 100,
  kCopyCallInsertClipboard = 101,
};

struct TCopyState {
  std::int32_t step;
  // Items with the original included, read only while multiple is on; it starts at 1 and survives
  // switching multiple off.
  std::int16_t number;
  std::uint8_t multiple;
  // 1 until a displacement is fixed, by two points or by key 5. It decides which keys the point
  // steps offer and whether Back at the first point leaves the command or returns to the
  // selection.
  std::uint8_t firstPass;
  TVec3 first, second;
  TVec3 d;
  TVec3 callVector;  // the block of modes 577 and 601
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest selectionBlock;
  TPointRequest pointBlock;
  TIntegerRequest integerBlock;
  TMode1117Request wallEditBlock;
};
// A member with a destructor, such as a std::vector, stops the build here.
static_assert(std::is_trivially_destructible_v<TCopyState>);

bool CopyManyLayers() { return DrawingState().layerCount > 1; }
bool CopyZonesOn() { return CopyManyLayers() && ViewState().BuildingMode(); }
bool CopyWallSetFilled() { return SelectionSetCount(kMoveCopyWallSet) > 0; }

// The second point step switches the arrow echo and the base point on; the steps that can follow
// it call this, or the arrow would stay up during their input.
void CopyEchoOff() {
  TSystemVariables& sys = Sys();
  sys.echoKind = 0;
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
}

void SetDisplacementKeys(const TCopyState& s) {
  ClearKeyMenu();
  if (s.firstPass) {
    SetKeyLabel(1, Msg(3416), true);
    SetKeyLabel(2, Msg(3461), true);
    if (CopyManyLayers()) SetKeyLabel(3, Msg(3415), true);
    if (CopyZonesOn()) SetKeyLabel(4, Msg(6402), true);
    SetKeyLabel(10, Msg(6600), true);
    SetKeyLabel(11, Msg(6782), true);
  }
  if (s.step == kCopyFirstPoint) SetKeyLabel(5, Msg(3870), true);
  ShowExitKey();
}

void SetSelectKeys(const TCopyState& s) {
  ClearKeyMenu();
  SetKeyLabel(8, Msg(3417), true);
  SetKeyLabel(9, Msg(3418), true);
  if (CopyManyLayers()) SetKeyLabel(10, Msg(3415), true);
  if (CopyZonesOn()) SetKeyLabel(11, Msg(6402), true);
  SetToggleKeyLabel(13, Msg(3757), s.multiple != 0, true);
  SetKeyLabel(14, Msg(3416), true);
  SetKeyLabel(15, Msg(3461), true);
  if (CopyWallSetFilled()) SetKeyLabel(17, Msg(3081), true);
  ShowExitKey();
}

// The conditions of the optional keys are tested again here, so a key whose label is not shown
// does nothing. A key that leaves the step alone makes CopyAsk put the same question again.
void FirstPointKey(TCopyState& s, std::int16_t key) {
  switch (key) {
    case 1: s.step = kCopyCallRectangular; return;
    case 2: s.step = kCopyCallPolar; return;
    case 3:
      if (CopyManyLayers()) s.step = kCopyCallLayerFirst;
      return;
    case 4:
      if (CopyZonesOn()) s.step = kCopyCallZoneFirst;
      return;
    case 5:
      // Key 5 takes the last displacement and skips both points.
      s.d = LastDisplacement();
      ShowDisplacement(s.d, kCopyDisplacementMessage);
      s.firstPass = 0;
      s.step = kCopySelect;
      return;
    case 10: s.step = kCopyCallClipboard; return;
    case 11: s.step = kCopyCallInsertClipboard; return;
    // After a first pass the displacement in d is still valid, so Back can return to the selection
    // with it.
    case kBackMenuKey: s.step = s.firstPass ? kCopyLeave : kCopySelect; return;
    default: return;
  }
}

void SecondPointKey(TCopyState& s, std::int16_t key) {
  switch (key) {
    case 1: s.step = kCopyCallRectangular; return;
    case 2: s.step = kCopyCallPolar; return;
    case kBackMenuKey: s.step = kCopyFirstPoint; return;
    default: return;
  }
}

// Both point steps share one block; s.step, still the step that asked, tells which point has
// arrived.
void CopyPointAnswered(TCopyState& s) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    if (s.step == kCopyFirstPoint)
      FirstPointKey(s, b.functionKey);
    else
      SecondPointKey(s, b.functionKey);
    return;
  }
  const TVec3 p = MakeVec(b.point[0], b.point[1], b.point[2]);
  if (s.step == kCopyFirstPoint) {
    s.first = p;
    s.step = kCopySecondPoint;
    return;
  }
  s.second = p;
  // From (10, 5, 0) to (30, 5, 0) the displacement is (20, 0, 0).
  s.d = SubVec(s.second, s.first);
  ShowDisplacement(s.d, kCopyDisplacementMessage);
  // Kept for key 5 of the first point step. Reversing the direction with F9 later changes d alone,
  // not this stored value.
  SetLastDisplacement(s.d);
  s.firstPass = 0;
  s.step = kCopySelect;
}

void CopySelectKey(TCopyState& s, std::int16_t key) {
  switch (key) {
    case kKeyF8: s.step = kCopyFirstPoint; return;
    case kKeyF9:
      // The step stays at the selection, so the next pick is copied the opposite way; a second
      // press turns it back.
      s.d = MakeVec(-s.d.x, -s.d.y, -s.d.z);
      ShowDisplacement(s.d, kCopyDisplacementMessage);
      return;
    case kKeyF10:
      if (CopyManyLayers()) s.step = kCopyCallLayer;
      return;
    case kKeyShiftF1:
      if (CopyZonesOn()) s.step = kCopyCallZone;
      return;
    case kKeyShiftF3:
      // Switching on goes on to ask for the number; switching off returns straight to the
      // selection.
      s.multiple = s.multiple ? 0 : 1;
      if (s.multiple) s.step = kCopyNumber;
      return;
    case kKeyShiftF4: s.step = kCopyCallRectangular; return;
    case kKeyShiftF5: s.step = kCopyCallPolar; return;
    case kKeyShiftF7:
      if (CopyWallSetFilled()) s.step = kCopyCallWallEdit;
      return;
    case kBackKey: s.step = kCopyLeave; return;
    default: return;
  }
}

void CopySelectionAnswered(TCopyState& s) {
  const TSelectionMessageRequest& b = s.selectionBlock;
  if (b.resultKind != kSelectionMade) {
    CopySelectKey(s, b.resultKey);
    return;
  }
  // The multiple switch counts the original among its items; without it one copy is made.
  const std::int32_t items = s.multiple ? s.number : 2;
  // A number of 5 makes 4 rounds; 1 or 0 makes none, since the loop of the run ends at once. The
  // step is unchanged, so the next selection is asked for with the same displacement.
  RunCopyByVector(s.d, items - 1);
}

std::int16_t CopyAskPoint(TPointRequest& block) {
  std::int16_t result = kModeLeave;
  block = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, block, result);
  return result;
}

// For the modes started without a parameter block: the pointer is cleared so that none set earlier
// is passed on to them.
std::int16_t CopyCall(std::int16_t mode) {
  CopyEchoOff();
  ModeParameterPointer() = nullptr;
  return mode;
}

// Shared by the normal end and by CopyCancel, so both switch the echo off and empty the wall set.
std::int16_t CopyLeave() {
  CopyEchoOff();
  ClearSelectionSet(kMoveCopyWallSet);
  return kModeLeave;
}

// Asks what s.step needs and returns the mode to go to. It does not change the step, because
// CopyStep reads it again to know whose answer has come back. An unknown step leaves the command.
std::int16_t CopyAsk(TCopyState& s) {
  SetMenuNumber(kCopyMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kCopyFirstPoint:
      CopyEchoOff();
      SetDisplacementKeys(s);
      ShowPromptMessage(Msg(357));
      return CopyAskPoint(s.pointBlock);
    case kCopySecondPoint: {
      SetDisplacementKeys(s);
      ShowPromptMessage(Msg(358));
      TSystemVariables& sys = Sys();
      // The first point becomes both the base and the reference point, so the arrow runs from it
      // to the cursor while the second point is asked for.
      const float f[3] = {s.first.x, s.first.y, s.first.z};
      for (int i = 0; i < 3; ++i) {
        sys.basePoint[i] = f[i];
        sys.referencePoint[i] = f[i];
      }
      sys.basePointSet = 1;
      sys.lineFromBase = 0;
      SetEchoMode(kEchoArrow, true);
      return CopyAskPoint(s.pointBlock);
    }
    case kCopySelect:
      CopyEchoOff();
      SetSelectKeys(s);
      RequestSelection(Msg(359), &s.filter, &s.polygon, s.selectionBlock, result);
      // Openings picked without their wall are copied too, onto the walls at their new places.
      s.selectionBlock.openings = 1;
      return result;
    case kCopyCallRectangular: return CopyCall(kRectangularArrayMode);
    case kCopyCallPolar: return CopyCall(kPolarArrayMode);
    case kCopyCallLayerFirst:
    case kCopyCallLayer:
      CopyEchoOff();
      RequestMode577WithPoint(s.d, s.callVector, result);
      return result;
    case kCopyNumber:
      CopyEchoOff();
      RequestGetInteger(&s.number, kNumberDigits, Msg(549), 0, s.integerBlock, result);
      return result;
    case kCopyCallZoneFirst:
    case kCopyCallZone:
      CopyEchoOff();
      RequestMode601WithPoint(s.d, s.callVector, result);
      return result;
    case kCopyCallWallEdit:
      CopyEchoOff();
      RequestMode1117(kMoveCopyWallSet, s.wallEditBlock, result);
      return result;
    case kCopyCallClipboard: return CopyCall(kCopyToClipboardMode);
    case kCopyCallInsertClipboard: return CopyCall(kInsertClipboardMode);
    default: return CopyLeave();
  }
}

// The step still names the question or mode just finished. Each case sets the next step, or keeps
// it to ask again, before CopyAsk acts on it.
std::int16_t CopyStep(TCopyState& s) {
  switch (s.step) {
    case kCopyFirstPoint:
    case kCopySecondPoint: CopyPointAnswered(s); break;
    case kCopySelect: CopySelectionAnswered(s); break;
    // After an array the command is done.
    case kCopyCallRectangular:
    case kCopyCallPolar: s.step = kCopyLeave; break;
    // The steps called from the first point also continue with the selection, not with the point
    // that was left.
    case kCopyCallLayerFirst:
    case kCopyCallLayer:
    case kCopyNumber:
    case kCopyCallZoneFirst:
    case kCopyCallZone:
    case kCopyCallWallEdit: s.step = kCopySelect; break;
    case kCopyCallClipboard:
    case kCopyCallInsertClipboard: s.step = kCopyFirstPoint; break;
    default: s.step = kCopyLeave; break;
  }
  return CopyAsk(s);
}

std::int16_t CopyEnter(TCopyState& s) {
  s.d = MakeVec(0, 0, 0);
  s.step = kCopyFirstPoint;
  s.firstPass = 1;
  s.number = 1;
  s.multiple = 0;
  // Emptied on entry as well, or walls left there by an earlier command would bring up the wall
  // key before anything is copied.
  ClearSelectionSet(kMoveCopyWallSet);
  return CopyAsk(s);
}

void CopyCancel(TCopyState& s) {
  CopyLeave();
  s.step = kCopyLeave;
}

}  // namespace copy_by_vector
}  // namespace

// Each round copies the same originals by a growing vector, not the copies of the round before:
// with d = (10, 0, 0) and 3 times they land at 10, 20 and 30. There is no return between the begin
// and the end of the undo step, so a broken run is closed and labelled like a full one.
std::int32_t RunCopyByVector(const TVec3& d, std::int32_t times) {
  BeginUndoStep();
  CloseAllLayerGroups();
  std::int32_t total = 0;
  TVec3 v = d;
  for (std::int32_t k = 0; k < times; ++k) {
    // A new filter in each round makes the search begin again at the start of the selection.
    TEntityFilter filter;
    InitEntityFilter(filter);
    SetFilterSelectionSet(filter, kSelectionResultSet);
    std::int32_t count = 0;
    std::int16_t breakCode = kBreakNone;
    std::uint8_t openingMet = 0;
    MoveCopyEntities(filter, v, TEntityAddress{}, count, breakCode, openingMet, kMoveCopyWallSet, true);
    total += count;
    // Openings land on the walls at their new places, so they go once every wall of the round is there.
    if (openingMet && breakCode == kBreakNone) {
      TEntityFilter openings;
      InitEntityFilter(openings);
      SetFilterSelectionSet(openings, kSelectionResultSet);
      std::int32_t openingCount = 0;
      MoveCopyOpenings(openings, v, true, openingCount, breakCode);
      total += openingCount;
    }
    CloseAllLayerGroups();
    // Done before the break is tested, so the walls of an interrupted round get their junctions
    // updated too. The total already includes what that round placed.
    WallServicesPort().UpdateAllWallJunctions(kMoveCopyWallSet);
    if (breakCode != kBreakNone) break;
    v = AddVec(v, d);
  }
  ShowCopiedCount(total);
  EndUndoStep(kCopyLabel);
  return total;
}

void ShowCopiedCount(std::int32_t count) {
  TShortString text;
  AppendInteger(text, kShortStringMax, count);
  // One message for exactly 1, the other for the remaining counts, 0 included.
  AppendMessageText(text, kShortStringMax, count == 1 ? Msg(132) : Msg(133));
  AppendText(text, kShortStringMax, " ");
  AppendMessageText(text, kShortStringMax, Msg(1600));
  ShowInfoText(text.View());
}

void RegisterCopyByVectorMode() {
  using namespace copy_by_vector;
  RegisterMode(kCopyMode, DefineMode<TCopyState, void>(CopyEnter, CopyStep, CopyCancel));
}

}  // namespace kv
