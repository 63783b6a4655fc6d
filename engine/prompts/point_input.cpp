#include "engine/prompts/point_input.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_state.h"
#include "database/layers/layers.h"
#include "database/ports/display.h"
#include "database/selection/selection_sets.h"
#include "engine/feedback/highlight.h"
#include "engine/prompts/input_modes.h"
#include "engine/feedback/object_snap.h"
#include "engine/ports/display.h"
#include "engine/ports/point_input.h"
#include "engine/ports/shell.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/files/config_file.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "geometry/angles.h"
#include "geometry/matrices.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace point_mode {

struct TPointInputGlobals {
  TPointInputSettings settings;
  bool input3D = false;
};
TPointInputGlobals& PointInputGlobals() { return Ctx().State<TPointInputGlobals>(); }

constexpr std::int16_t kPointInputMode = 3;
constexpr std::int16_t kCoordinateReadoutMode = 552;

constexpr std::int16_t kFirstLetterTable = Msg(1140);
constexpr std::int16_t kSecondLetterTable = Msg(1141);
constexpr std::int16_t kFirstRelativePrompt = Msg(970);  // 970..977, two per relative kind
constexpr std::int16_t kDirectionPointPrompt = Msg(2816);
constexpr std::int16_t kDirectionDistancePrompt = Msg(2817);
constexpr std::int16_t kAfterDistanceMessage = Msg(6175);
constexpr std::int16_t kNoViewSwitchMessage = Msg(1593);

constexpr std::int16_t kEnterKey = 13;
constexpr std::int16_t kSpaceKey = 32;
constexpr std::int16_t kInsKey = 338;
constexpr std::int16_t kNextRelativeKindKey = 402;
constexpr std::int16_t kViewSwitchKey = 384;
constexpr std::int16_t kPlanDisplayMode = 0;

// Button codes of a pointer event: 1 left, 2 middle, plus 4 with Shift; 9 the pointer rests.
constexpr std::uint16_t kLeftButton = 1;
constexpr std::uint16_t kSnapButton = 2;
constexpr std::uint16_t kShiftLeftButton = 5;
constexpr std::uint16_t kShiftSnapButton = 6;
constexpr std::uint16_t kRestingPointer = 9;
constexpr std::uint8_t kShiftLeftGivesPoint = 1;  // option bits of the request
constexpr std::uint8_t kShiftSnapOnly = 2;

constexpr std::int32_t kPauseAfterPointMs = 3;

// The selection set of the hover highlight, shared with the chain markers of the line drawing.
constexpr int kHoverSet = 9;
// How many hover highlights one point input keeps track of; the oldest goes when more come.
constexpr int kHoverSlots = 8;

enum TPointStep : std::int32_t {
  kStepDone = 0,
  kStepWait = 1,
  kStepPolarDistance = 2,
  kStepPolarAngle = 3,
  kStepOriginDistance = 4,
  kStepOriginAngle = 5,
  kStepDx = 6,
  kStepDy = 7,
  kStepX = 8,
  kStepY = 9,
  kStepGlobalKey = 10,
  kStepGlobalNestedKey = 11,
  kStepDirectionPoint = 12,
  kStepDirectionDistance = 13,
  kStepGlobalFromDirection = 14,
  kStepTowardsPoint = 15,
  kStepGlobalFromTowards = 16,
  kStepElementData = 20,
  kStepCoordinateReadout = 30,
  kStepRest = 50,
};

// The block of the coordinate readout (552) and the element data (1119): whether a point is
// given, and the point.
using TGivenPointBlock = TMode552Request;

// What the caller showed around the point it asks for: its rubber band and reference point.
struct TCallerEcho {
  std::uint8_t lineFromBase;
  std::uint8_t basePointSet;
  std::int16_t echoKind;
  float basePoint[3];
  float referencePoint[3];
};

struct TOrthoRotation {
  std::uint8_t on;
  float angle;
  float direction[2];
};

// The frame of mode 3: plain data, dropped without a destructor. The event comes first, as in
// every mode that reads events.
struct TPointInputState {
  TInputEvent event;
  std::uint8_t snapped;
  std::int32_t step;
  TCallerEcho caller;
  std::uint8_t showReferencePoint;  // the main window's switch as it was, while a value is typed
  std::uint8_t referenceShown;      // it was set for the running input
  float distance, angle, dx, dy;
  float lastPoint[3];
  TSavedKeyMenu menu;
  std::uint8_t input3D;
  std::uint8_t input3DAtEntry;
  TShortString inputLine;
  TShortString menuTitle;
  std::int16_t menuNumber;
  TOrthoRotation ortho;
  std::int16_t pendingKey;  // the key a global command runs
  std::int16_t commandWord;
  TLengthRequest lengthBlock;
  TAngleRequest angleBlock;
  TLengthOrPointRequest lengthOrPointBlock;
  TPointRequest pointBlock;
  TGivenPointBlock givenBlock;
  TIdentifyRequest identifyBlock;  // the element data's: a word before the flag and the point
  TEntityAddress hover[kHoverSlots];  // the entities this input put into the hover set
  std::int16_t hoverCount;
};
static_assert(std::is_trivially_destructible_v<TPointInputState>);

TVec3 Vec(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }
void Put(float* p, const TVec3& v) {
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

float WorkingElevation() { return DrawingSettings().DefaultBase(); }

// ---- The caller's echo, menu and lines ---------------------------------------------------------

void SaveCallerEcho(TPointInputState& s) {
  const TSystemVariables& sys = Sys();
  s.caller.lineFromBase = sys.lineFromBase;
  s.caller.basePointSet = sys.basePointSet;
  s.caller.echoKind = sys.echoKind;
  std::copy(sys.basePoint, sys.basePoint + 3, s.caller.basePoint);
  std::copy(sys.referencePoint, sys.referencePoint + 3, s.caller.referencePoint);
}

void RestoreCallerEcho(const TPointInputState& s) {
  TSystemVariables& sys = Sys();
  sys.lineFromBase = s.caller.lineFromBase;
  sys.basePointSet = s.caller.basePointSet;
  sys.echoKind = s.caller.echoKind;
  std::copy(s.caller.basePoint, s.caller.basePoint + 3, sys.basePoint);
  std::copy(s.caller.referencePoint, s.caller.referencePoint + 3, sys.referencePoint);
}

// The rubber band off while a value is typed; the caller's anchors stay for its own echo.
void RubberBandOff() {
  TSystemVariables& sys = Sys();
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
  sys.echoKind = 0;
}

void RestoreInputLine(const TPointInputState& s) {
  TShortString now;
  GetInputLineText(now);
  if (now.View() != s.inputLine.View()) SetInputLineText(s.inputLine.View());
}

void RestoreMenuTitle(const TPointInputState& s) {
  TShortString now;
  GetMenuTitle(now);
  if (now.View() != s.menuTitle.View()) SetMenuNumber(s.menuNumber);
}

void RestoreCallerScreen(const TPointInputState& s) {
  RestoreKeyMenu(s.menu, true);
  RestoreInputLine(s);
}

void SaveOrthoRotation(TPointInputState& s) {
  const TSystemVariables& sys = Sys();
  s.ortho = {sys.fixedOrtho, sys.fixedOrthoAngle, {sys.orthoDirection[0], sys.orthoDirection[1]}};
}

void RestoreOrthoRotation(const TPointInputState& s) {
  TSystemVariables& sys = Sys();
  sys.fixedOrtho = s.ortho.on;
  sys.fixedOrthoAngle = s.ortho.angle;
  sys.orthoDirection[0] = s.ortho.direction[0];
  sys.orthoDirection[1] = s.ortho.direction[1];
}

void ShowReferenceForValue(TPointInputState& s) {
  if (s.referenceShown) return;
  s.showReferencePoint = SnapOptionsPort().ShowReferencePoint() ? 1 : 0;
  s.referenceShown = 1;
  PointInputShellPort().SetShowReferencePoint(true);
}

void RestoreReferenceShown(TPointInputState& s) {
  if (!s.referenceShown) return;
  s.referenceShown = 0;
  PointInputShellPort().SetShowReferencePoint(s.showReferencePoint != 0);
}

void ApplyDisplayMode(const TPointRequest& request) {
  if (request.displayMode != kKeepDisplayMode) DisplayModePort().SetDisplayMode(request.displayMode);
}

// ---- The hover highlight -----------------------------------------------------------------------
//
// The resting pointer highlights the entity under it and puts it into set 9. That set also holds
// the chain markers of the line drawing, which waits for its points in this very mode: so only
// the entities this input put there are ever taken out again.

bool IsHoverType(TEntityType type) {
  const int t = static_cast<int>(type);
  return t == 11 || t == 14 || (t >= 16 && t <= 20) || (t >= 22 && t <= 28) || t == 32;
}

int HoverSlotOf(const TPointInputState& s, TEntityAddress address) {
  for (int i = 0; i < s.hoverCount; ++i)
    if (AddressKey(s.hover[i]) == AddressKey(address)) return i;
  return -1;
}

void DropHoverSlot(TPointInputState& s, int i) {
  std::copy(s.hover + i + 1, s.hover + s.hoverCount, s.hover + i);
  --s.hoverCount;
}

void UnhighlightHover(TEntityRecord& record) {
  RemoveFromSelectionSet(kHoverSet, record);
  DrawEntityHighlight(false, record, false, true);
}

void RemoveHover(TPointInputState& s) {
  for (int i = 0; i < s.hoverCount; ++i) {
    TEntityRecord record;
    // An entity erased meanwhile has left every set with its record.
    if (ReadEntity(record, s.hover[i]) && IsInSelectionSet(kHoverSet, record)) UnhighlightHover(record);
  }
  s.hoverCount = 0;
}

void ToggleHoverAt(TPointInputState& s, const TVec3& cursor) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  for (int t = 0; t < kFilterTypeCount; ++t)
    if (IsHoverType(static_cast<TEntityType>(t))) FilterAllowType(filter, t);
  TEntityRecord record;
  if (!PickNearestEntity(record, cursor, filter, false)) return;
  const int slot = HoverSlotOf(s, record.addr);
  if (slot >= 0) {
    DropHoverSlot(s, slot);
    UnhighlightHover(record);
    return;
  }
  // A member this input did not add (a chain marker) is not ours to toggle.
  if (IsInSelectionSet(kHoverSet, record)) return;
  if (!AddToSelectionSet(kHoverSet, record)) return;
  if (s.hoverCount == kHoverSlots) {
    TEntityRecord oldest;
    if (ReadEntity(oldest, s.hover[0]) && IsInSelectionSet(kHoverSet, oldest)) UnhighlightHover(oldest);
    DropHoverSlot(s, 0);
  }
  s.hover[s.hoverCount++] = record.addr;
  DrawEntityHighlight(true, record, false, false);
}

// The nine keys that leave the hover highlight in place: Esc, "U", "u" and the cursor keys.
bool KeepsHover(std::int16_t key) {
  switch (key) {
    case 27: case 85: case 117: case 328: case 329: case 331: case 333: case 336: case 337: return true;
    default: return false;
  }
}

// ---- Answers -----------------------------------------------------------------------------------

bool SymbolGridShown() { return SymbolGridPort().SymbolGridShown(); }

// Tool commands that take a point while the symbol-library grid is shown.
bool ToolTakesPoints(std::int16_t command) {
  switch (command) {
    case 14: case 27: case 38: case 197: case 218: case 572: case 573: case 575: case 579: case -163: case -33:
      return true;
    default: return false;
  }
}

// Object snap at the point, or the symbol cell under it while the library grid is shown.
bool SnapAt(TVec3& point) {
  if (SymbolGridShown()) return SymbolGridPort().SymbolCellAt(point);
  return ObjectSnap(point);
}

void NoteLastAndReference(const TVec3& p) {
  TSystemVariables& sys = Sys();
  Put(sys.currentPoint, p);
  Put(sys.referencePoint, p);
}

// A point answered, by whatever way it was given.
void AnswerPoint(TPointInputState& s, TPointRequest& request, const TVec3& p) {
  request.kind = kPointGiven;
  request.key = 0;
  Put(request.point, p);
  if (!SymbolGridShown()) NoteLastAndReference(p);
  RestoreKeyMenu(s.menu, true);
  s.step = kStepDone;
}

void AnswerKey(TPointInputState& s, TPointRequest& request, std::int16_t key) {
  request.kind = kPointKeyEnded;
  request.key = key;
  Put(request.point, Vec(Sys().cursorPoint));
  s.step = kStepDone;
}

void NoteSnapped(TPointInputState& s, TPointRequest& request, const TVec3& point) {
  s.snapped = 1;
  if (PointInputPreferences().snap3D == 1) request.worldPoint = 1;
  Put(Sys().cursorPoint, point);
}

// A successful snap: the point found, also where the cursor now stands.
bool SnapAnswer(TPointInputState& s, TPointRequest& request, TVec3& point) {
  if (!SnapAt(point)) return false;
  NoteSnapped(s, request, point);
  return true;
}

// A left click (or Enter at the cursor) of a request that names snap kinds: the nearest point of
// those kinds to where the pointer stands (a click's before the grid moved it, Enter's where the
// cursor shows), else the point as it came.
void SnapClick(TPointInputState& s, TPointRequest& request, TVec3& point, bool fromPointer) {
  if (request.clickSnapKinds == 0 || SymbolGridShown()) return;
  const TSystemVariables& sys = Sys();
  TVec3 snapped = fromPointer && sys.cursorInView ? MakeVec(sys.rawPoint[0], sys.rawPoint[1], point.z) : point;
  if (!SnapClickedPoint(snapped, request.clickSnapKinds)) return;
  NoteSnapped(s, request, snapped);
  point = snapped;
}

// The step after a key of the waiting step: a global command, or back to the caller.
void KeyAnswered(TPointInputState& s, TPointRequest& request, std::int16_t key) {
  request.functionKey = FunctionKeyIndex(key);
  if (s.input3D && (key == kSpaceKey || key == kInsKey)) {
    AnswerKey(s, request, key);
    return;
  }
  if (!IsFunctionKey(key) && request.globalCommands) {
    if (key == kViewSwitchKey && request.displayMode == kPlanDisplayMode) {
      ShowInfoMessage(kNoViewSwitchMessage);
    } else {
      s.pendingKey = key;
      s.step = kStepGlobalKey;
      return;
    }
  }
  AnswerKey(s, request, key);
}

void PointAnswered(TPointInputState& s, TPointRequest& request, const TVec3& p) {
  DelayMilliseconds(kPauseAfterPointMs);
  if (SymbolGridShown() && !ToolTakesPoints(PointInputShellPort().CurrentToolCommand())) {
    // The grid's cells are not points of the drawing: the caller gets the press as a key.
    request.kind = kPointKeyEnded;
    request.key = s.event.key;
    request.functionKey = FunctionKeyIndex(s.event.key);
    Put(request.point, p);
    s.step = kStepDone;
    return;
  }
  AnswerPoint(s, request, p);
  request.functionKey = FunctionKeyIndex(request.key);
}

std::int32_t RelativeStep(std::int16_t kind) {
  if (kind < 0) return kStepWait;
  if (kind == kRelativePolarFromLast) return kStepPolarDistance;
  if (kind == kRelativePolarFromOrigin) return kStepOriginDistance;
  if (kind == kRelativeOffsetFromLast) return kStepDx;
  if (kind == kRelativeAlongDirection) return kStepDirectionPoint;
  return kStepX;
}

void PointerEvent(TPointInputState& s, TPointRequest& request) {
  const std::uint16_t button = s.event.button;
  if (button != kRestingPointer) RemoveHover(s);
  TVec3 point = Vec(s.event.point);
  switch (button) {
    case kLeftButton:
      SnapClick(s, request, point, true);
      PointAnswered(s, request, point);
      return;
    case kSnapButton:
      if (SnapAnswer(s, request, point)) PointAnswered(s, request, point);
      return;
    case kShiftLeftButton:
      if (request.options & kShiftLeftGivesPoint) {
        PointAnswered(s, request, point);
      } else {
        Put(s.givenBlock.point, MakeVec(point.x, point.y, WorkingElevation()));
        s.givenBlock.flag = 1;
        s.step = kStepElementData;
      }
      return;
    case kShiftSnapButton: {
      const bool found = SnapAnswer(s, request, point);
      if (request.options & kShiftSnapOnly) {
        if (found) PointAnswered(s, request, point);
        return;
      }
      Put(Sys().currentPoint, point);  // the snapped point, or else the event's
      s.givenBlock.flag = found ? 1 : 0;
      Put(s.givenBlock.point, MakeVec(point.x, point.y, WorkingElevation()));
      s.step = kStepCoordinateReadout;
      return;
    }
    case kRestingPointer: s.step = kStepRest; return;
    default: return;
  }
}

void KeyEvent(TPointInputState& s, TPointRequest& request) {
  const std::int16_t key = s.event.key;
  if (!KeepsHover(key)) RemoveHover(s);
  if (key == kEnterKey) {
    // The point where the cursor stands, pointed at as a click points.
    TVec3 point = Vec(Sys().cursorPoint);
    SnapClick(s, request, point, false);
    PointAnswered(s, request, point);
    return;
  }
  if (key == kSpaceKey && !s.input3D) {
    SaveKeyMenu(s.menu);
    std::copy(Sys().currentPoint, Sys().currentPoint + 3, s.lastPoint);
    s.step = RelativeStep(PointInputPreferences().relativeKind);
    if (s.step == kStepDirectionPoint) SaveOrthoRotation(s);
    return;
  }
  if (key > kSpaceKey && key <= 255) {
    const std::int16_t code = PointInputKeyCode(key);
    if (code == kSnapLetterCode) {
      TVec3 point = Vec(Sys().cursorPoint);
      if (SnapAnswer(s, request, point)) PointAnswered(s, request, point);
      return;
    }
    KeyAnswered(s, request, code);
    return;
  }
  KeyAnswered(s, request, key);
}

// ---- The relative input ------------------------------------------------------------------------

TVec3 UserOrigin() {
  const TPointInputSettings& settings = PointInputPreferences();
  if (!settings.userOriginValid) return MakeVec(0, 0, 0);
  return MakeVec(static_cast<float>(settings.userOrigin[0]), static_cast<float>(settings.userOrigin[1]),
                 static_cast<float>(settings.userOrigin[2]));
}

void RelativeDone(TPointInputState& s, TPointRequest& request, const TVec3& p) {
  AnswerPoint(s, request, p);
  request.functionKey = -1;
}

void PolarFromOffsets(TPointInputState& s, TPointRequest& request, const TVec3& base) {
  const double x = s.dx, y = s.dy;
  const float distance = static_cast<float>(std::sqrt(x * x + y * y));
  const float angle = static_cast<float>(ArcTan2(y, x));
  RelativeDone(s, request, PolarFromPoint(base, angle, distance));
}

// The direction point of steps 12 and 15 comes from a point input of its own; its rubber band turns
// the ortho frame towards the cursor from the last point.
void StartDirection(TPointInputState& s, std::int32_t step) {
  SaveOrthoRotation(s);
  s.step = step;
}

void LengthAnswered(TPointInputState& s, std::int32_t next) {
  RestoreReferenceShown(s);
  s.step = s.lengthBlock.endKey == kNextRelativeKindKey ? kStepGlobalNestedKey : next;
  if (s.step == kStepGlobalNestedKey) s.pendingKey = kNextRelativeKindKey;
}

void RelativeAnswered(TPointInputState& s, TPointRequest& request) {
  switch (s.step) {
    case kStepPolarDistance:
      LengthAnswered(s, kStepPolarAngle);
      if (s.step == kStepPolarAngle) ShowInfoMessage(kAfterDistanceMessage);
      return;
    case kStepOriginDistance: LengthAnswered(s, kStepOriginAngle); return;
    case kStepDx: LengthAnswered(s, kStepDy); return;
    case kStepX: LengthAnswered(s, kStepY); return;
    case kStepPolarAngle:
      RestoreReferenceShown(s);
      if (s.angleBlock.pointGiven) {
        StartDirection(s, kStepTowardsPoint);
        return;
      }
      RelativeDone(s, request, PolarFromPoint(Vec(s.lastPoint), s.angle, s.distance));
      return;
    case kStepOriginAngle: RelativeDone(s, request, PolarFromPoint(UserOrigin(), s.angle, s.distance)); return;
    case kStepDy:
      RestoreReferenceShown(s);
      if (s.lengthOrPointBlock.pointGiven) {
        s.distance = s.dx;
        StartDirection(s, kStepTowardsPoint);
        return;
      }
      PolarFromOffsets(s, request, Vec(s.lastPoint));
      return;
    case kStepY: PolarFromOffsets(s, request, UserOrigin()); return;
    default: return;
  }
}

void GlobalAnswered(TPointInputState& s, TPointRequest& request) {
  ApplyDisplayMode(request);
  SetPointInput3D(s.input3D != 0);
  if (s.step == kStepGlobalFromDirection) {
    s.step = kStepDirectionPoint;
  } else if (s.step == kStepGlobalFromTowards) {
    s.step = kStepTowardsPoint;
  } else {
    s.step = kStepWait;
  }
}

void DirectionAnswered(TPointInputState& s, TPointRequest& request) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointGiven) {
    // The nested input made the direction point the last point; typed distances count from ours.
    TSystemVariables& sys = Sys();
    std::copy(s.lastPoint, s.lastPoint + 3, sys.currentPoint);
    // The rotation the echo gave while the direction was shown, as its last picture left it.
    std::copy(s.lastPoint, s.lastPoint + 3, sys.basePoint);
    DrawRubberBandCode(kEchoDirection, Vec(b.point));
    s.step = kStepDirectionDistance;
    return;
  }
  if (b.key == kNextRelativeKindKey) {
    RestoreOrthoRotation(s);
    s.pendingKey = kNextRelativeKindKey;
    s.step = kStepGlobalNestedKey;
  } else if (b.key == kBackKey) {
    RestoreOrthoRotation(s);
    s.step = kStepWait;
  } else {
    s.pendingKey = b.key;
    s.step = kStepGlobalFromDirection;
  }
  (void)request;
}

void TowardsAnswered(TPointInputState& s, TPointRequest& request) {
  const TPointRequest& b = s.pointBlock;
  RestoreOrthoRotation(s);
  if (b.kind == kPointGiven) {
    RelativeDone(s, request, PolarTowards(Vec(s.lastPoint), Vec(b.point), s.distance));
    return;
  }
  const std::int16_t key = b.key;
  if (key == kNextRelativeKindKey) {
    s.pendingKey = key;
    s.step = kStepGlobalNestedKey;
    return;
  }
  if (key == kBackKey) {
    s.step = kStepWait;
    return;
  }
  switch (key) {
    case 209: case 210: case 211: case 212: case 218: case 219: case 515: case 534: case 531: break;
    default:
      if (!request.globalCommands) return;  // ignored: the direction is asked again
      break;
  }
  if (key == kViewSwitchKey && request.displayMode == kPlanDisplayMode) {
    ShowInfoMessage(kNoViewSwitchMessage);
    return;
  }
  s.pendingKey = key;
  s.step = kStepGlobalFromTowards;
}

// ---- Asking ------------------------------------------------------------------------------------

std::int16_t AskLength(TPointInputState& s, float& target, std::int16_t prompt) {
  std::int16_t result = kModeLeave;
  target = 0;
  s.lengthBlock = TLengthRequest{};
  RequestGetLength(&target, prompt, 0, s.lengthBlock, result);
  return result;
}

std::int16_t Ask(TPointInputState& s, TPointRequest& request) {
  std::int16_t result = kModeLeave;
  const auto prompt = [&](int step) { return static_cast<std::int16_t>(kFirstRelativePrompt + step - kStepPolarDistance); };
  switch (s.step) {
    case kStepWait:
      RestoreCallerScreen(s);
      RestoreCallerEcho(s);
      RequestInputEvent(s.event, 0, result);
      return result;
    case kStepPolarDistance:
    case kStepOriginDistance:
    case kStepDx:
    case kStepX:
    case kStepY: {
      RubberBandOff();
      if (s.step == kStepPolarDistance || s.step == kStepDx) ShowReferenceForValue(s);
      float& target = s.step == kStepDx ? s.dx : s.step == kStepY ? s.dy : s.step == kStepX ? s.dx : s.distance;
      return AskLength(s, target, prompt(s.step));
    }
    case kStepPolarAngle:
    case kStepOriginAngle:
      RubberBandOff();
      if (s.step == kStepPolarAngle) ShowReferenceForValue(s);
      s.angle = 0;
      s.angleBlock = TAngleRequest{};
      RequestGetAngle(&s.angle, prompt(s.step), 0, s.angleBlock, result);
      s.angleBlock.pointAllowed = 1;
      return result;
    case kStepDy:
      RubberBandOff();
      ShowReferenceForValue(s);
      s.dy = 0;
      s.lengthOrPointBlock = TLengthOrPointRequest{};
      RequestGetLengthOrPoint(&s.dy, prompt(s.step), 0, s.lengthOrPointBlock, result);
      return result;
    case kStepGlobalKey:
    case kStepGlobalFromDirection:
    case kStepGlobalFromTowards:
      SetPointInput3D(false);
      RequestGlobalCommand(s.pendingKey, s.commandWord, result);
      return result;
    case kStepGlobalNestedKey:
      RequestGlobalCommand(s.pendingKey, s.commandWord, result);
      return result;
    case kStepDirectionPoint:
    case kStepTowardsPoint: {
      TSystemVariables& sys = Sys();
      std::copy(s.lastPoint, s.lastPoint + 3, sys.basePoint);
      sys.basePointSet = 1;
      sys.lineFromBase = 1;
      SetEchoMode(kEchoDirection, false);
      ClearMenuShowExitKey();
      ShowPromptMessage(kDirectionPointPrompt);
      s.pointBlock = TPointRequest{};
      RequestGetPoint(request.displayMode, s.pointBlock, result);
      return result;
    }
    case kStepDirectionDistance:
      RestoreCallerEcho(s);
      return AskLength(s, s.distance, kDirectionDistancePrompt);
    case kStepElementData:
      s.givenBlock.point[2] = WorkingElevation();
      s.identifyBlock = TIdentifyRequest{};
      RequestIdentify(s.givenBlock.flag, s.givenBlock.point, s.identifyBlock, result);
      return result;
    case kStepCoordinateReadout:
      s.givenBlock.point[2] = WorkingElevation();
      ModeParameterPointer() = &s.givenBlock;
      return kCoordinateReadoutMode;
    case kStepRest: SetStayInMode(result); return result;
    default: return kModeLeave;
  }
}

// ---- Leaving -----------------------------------------------------------------------------------

std::int16_t Leave(TPointInputState& s, TPointRequest& request) {
  RemoveHover(s);
  RestoreReferenceShown(s);
  TVec3 p = Vec(request.point);
  if (request.kind == kPointGiven && PointInputPreferences().pointMarker) PointInputShellPort().DrawPointMarker(p.x, p.y);
  // The caller's reference point stays unless this input gave a point; its rubber band goes.
  if (request.kind != kPointGiven || SymbolGridShown()) {
    std::copy(s.caller.referencePoint, s.caller.referencePoint + 3, Sys().referencePoint);
  }
  TSystemVariables& sys = Sys();
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
  sys.echoKind = 0;
  SetPointInput3D(s.input3DAtEntry != 0);
  RestoreKeyMenu(s.menu, true);
  RestoreInputLine(s);
  if (!s.input3D) {
    p.z = WorkingElevation();
    sys.cursorPoint[2] = p.z;
  } else {
    const TSnapPoint* marker = GetSnapMarker();
    if (!s.snapped || (marker && marker->kind == kSnapNearest)) p.z = WorkingElevation();
    const std::int16_t view = ViewState().ViewKind();
    if (request.worldPoint == 0 && (view == kPlanDisplayMode || IsProjectedView(view))) {
      TViewMatrices matrices;
      ViewDisplayPort().GetViewMatrices(matrices);
      p = TransformPoint(p, matrices.inverse);
      request.worldPoint = 1;
    }
  }
  Put(request.point, p);
  return kModeLeave;
}

// ---- The mode ----------------------------------------------------------------------------------

std::int16_t Continue(TPointInputState& s, TPointRequest& request) {
  if (s.step == kStepDone) return Leave(s, request);
  return Ask(s, request);
}

std::int16_t EnterPointInput(TPointInputState& s, TPointRequest& request) {
  GetInputLineText(s.inputLine);
  SaveKeyMenu(s.menu);
  GetMenuTitle(s.menuTitle);
  s.menuNumber = GetMenuNumber();
  s.input3D = request.worldPoint != 0 ? 1 : 0;
  s.input3DAtEntry = PointInput3D() ? 1 : 0;
  SetPointInput3D(s.input3D != 0);
  request.worldPoint = 0;
  s.snapped = 0;
  SaveCallerEcho(s);
  SaveOrthoRotation(s);
  ApplyDisplayMode(request);
  s.step = kStepWait;
  return Ask(s, request);
}

std::int16_t StepPointInput(TPointInputState& s, TPointRequest& request) {
  switch (s.step) {
    case kStepWait:
      if (s.event.kind == kInputEventKey) {
        KeyEvent(s, request);
      } else {
        PointerEvent(s, request);
      }
      break;
    case kStepPolarDistance:
    case kStepPolarAngle:
    case kStepOriginDistance:
    case kStepOriginAngle:
    case kStepDx:
    case kStepDy:
    case kStepX:
    case kStepY: RelativeAnswered(s, request); break;
    case kStepGlobalKey:
    case kStepGlobalNestedKey:
    case kStepGlobalFromDirection:
    case kStepGlobalFromTowards: GlobalAnswered(s, request); break;
    case kStepDirectionPoint: DirectionAnswered(s, request); break;
    case kStepDirectionDistance: {
      // Along the rotated x axis that the direction point set, behind the last point when negative.
      const float d = s.distance;
      const TVec3 p = PolarFromPoint(Vec(s.lastPoint), d >= 0 ? 0.0f : std::numbers::pi_v<float>, std::fabs(d));
      RestoreOrthoRotation(s);
      RelativeDone(s, request, p);
      break;
    }
    case kStepTowardsPoint: TowardsAnswered(s, request); break;
    case kStepElementData:
    case kStepCoordinateReadout:
      RestoreMenuTitle(s);
      RestoreCallerScreen(s);
      s.step = kStepWait;
      break;
    case kStepRest:
      ToggleHoverAt(s, Vec(s.event.point));  // where the pointer came to rest
      s.step = kStepWait;
      break;
    default: s.step = kStepDone; break;
  }
  return Continue(s, request);
}

void CancelPointInput(TPointInputState& s, TPointRequest&) {
  RemoveHover(s);
  RestoreReferenceShown(s);
  SetPointInput3D(s.input3DAtEntry != 0);
  s.step = kStepDone;
}

}  // namespace point_mode
}  // namespace

TPointInputSettings& PointInputPreferences() { return point_mode::PointInputGlobals().settings; }

bool PointInput3D() { return point_mode::PointInputGlobals().input3D; }
void SetPointInput3D(bool on) { point_mode::PointInputGlobals().input3D = on; }

std::int16_t PointInputKeyCode(std::int16_t key) {
  if (key < 32 || key > 255) return key;
  const char c = static_cast<char>(static_cast<unsigned char>(key));
  for (std::int16_t table : {point_mode::kFirstLetterTable, point_mode::kSecondLetterTable}) {
    const std::string letters = MessageText(table);
    if (const std::size_t n = letters.find(c); n != std::string::npos) return static_cast<std::int16_t>(512 + n);
  }
  return key;
}

TVec3 PolarFromPoint(const TVec3& base, float angle, float distance) {
  double a = angle;
  const TSystemVariables& sys = Sys();
  if (sys.fixedOrtho) {
    a += sys.fixedOrthoAngle;
  } else if (PointInputPreferences().layerGrid) {
    TLayerRecord layer;
    if (ReadCurrentLayer(layer) && std::isfinite(layer.gridRotation)) a += layer.gridRotation;
  }
  return MakeVec(static_cast<float>(base.x + double(distance) * std::cos(a)),
                 static_cast<float>(base.y + double(distance) * std::sin(a)), base.z);
}

TVec3 PolarTowards(const TVec3& base, const TVec3& target, float distance) {
  const double a = ArcTan2(double(target.y) - base.y, double(target.x) - base.x);
  return MakeVec(static_cast<float>(base.x + double(distance) * std::cos(a)),
                 static_cast<float>(base.y + double(distance) * std::sin(a)), base.z);
}

void RegisterPointInputMode() {
  using namespace point_mode;
  RegisterMode(kPointInputMode, DefineMode<TPointInputState, TPointRequest>(EnterPointInput, StepPointInput,
                                                                            CancelPointInput));
}

}  // namespace kv
