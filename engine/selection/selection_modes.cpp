/*
 * Lets the user select entities through three nested modes. The innermost asks for points and keys
 * and turns them into the caller's entity filter; the one around it adds the criteria and the
 * named sets, collects what passes into the result set and makes the filter walk that set; the
 * outermost only supplies a message as the prompt. An enter or step function issues a request and
 * returns, and the answer is handled at the next step according to the step kept in the state. The
 * inner two modes share the caller's request block, so the answer of one is read from it by the
 * other.
 */
#include "engine/selection/selection_modes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/access/picking.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/shell.h"
#include "database/records/child_records.h"
#include "database/selection/selection_sets.h"
#include "engine/feedback/cursor.h"
#include "engine/ports/display.h"
#include "engine/ports/selection.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_file.h"
#include "foundation/text/text_builders.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace selection_mode {

// Sets 0 to 7, with one bit each in the low byte of the auto-selection mask; the result set is not
// one of them.
constexpr int kNamedSets = 8;

// Selection kinds of the drawing settings.
constexpr std::int16_t kKindGroup = 0;
constexpr std::int16_t kKindSingle = 1;
constexpr std::int16_t kKindArea = 2;

constexpr std::int16_t kPickPrompt = Msg(126);
constexpr std::int16_t kSinglePrompt = Msg(123);
constexpr std::int16_t kGroupPrompt = Msg(124);
constexpr std::int16_t kAreaPrompt = Msg(125);
constexpr std::int16_t kCornerPrompt = Msg(128);
constexpr std::int16_t kPromptEnd = Msg(924);
constexpr std::int16_t kSwitchOnMessage = Msg(542);
constexpr std::int16_t kSwitchOffMessage = Msg(543);
constexpr std::int16_t kCrossingOnMessage = Msg(2304);
constexpr std::int16_t kCrossingOffMessage = Msg(2305);
constexpr std::int16_t kNoNamedSetMessage = Msg(1380);
constexpr std::int16_t kPolygonLimitMessage = Msg(5043);
// The polygon prompt: English ordinals when message 5046 starts with "*".
constexpr std::int16_t kOrdinalSwitch = Msg(5046);
constexpr std::int16_t kOrdinalPrompt = Msg(5036);
constexpr std::int16_t kOrdinalPromptTail = Msg(5344);
constexpr std::int16_t kVertexPrompt = Msg(5047);
constexpr std::int16_t kVertexPromptTail = Msg(5058);
constexpr std::int16_t kPolygonPromptEnd = Msg(5291);

constexpr std::int16_t kSingleKey = Msg(3226);
constexpr std::int16_t kGroupKey = Msg(3227);
constexpr std::int16_t kAreaKey = Msg(3228);
constexpr std::int16_t kSwitchKey = Msg(3229);
constexpr std::int16_t kCrossingKey = Msg(3230);
constexpr std::int16_t kWindowKey = Msg(3173);
constexpr std::int16_t kPolygonKey = Msg(3174);
constexpr std::int16_t kEverythingKey = Msg(3224);
constexpr std::int16_t kCornerBackKey = Msg(3231);
constexpr std::int16_t kDiscardPolygonKey = Msg(3232);
constexpr std::int16_t kClosePolygonKey = Msg(3233);
constexpr std::int16_t kRemoveVertexKey = Msg(3234);
constexpr std::int16_t kCriteriaKey = Msg(3172);
constexpr std::int16_t kNamedSetKey = Msg(3225);

constexpr std::int16_t F(int n) { return FunctionKeyCode(n); }
// Shifted keys follow the ten plain ones, so ShiftF(7) is key 17 and ShiftF(8) key 18, the numbers
// under which AskPick labels them.
constexpr std::int16_t ShiftF(int n) { return FunctionKeyCode(10 + n); }

// ---- Module flags ------------------------------------------------------------------------------

struct TSelectionModeFlags {
  // Set when everything is taken from the second-corner step, but not from the polygon step;
  // cleared whenever the picking is entered.
  bool selectAllUsed = false;
  // Set when a named set is taken; cleared on entering mode 502 and after the criteria editor. It
  // can also be set from outside through SetSelectionFromSet.
  bool selectionFromSet = false;
};
// Kept in the context and not in a mode's state, so the flags can still be asked for after the
// mode has left.
TSelectionModeFlags& SelectionModeFlags() { return Ctx().State<TSelectionModeFlags>(); }

// ---- Shared steps ------------------------------------------------------------------------------

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }
void StorePoint(const TVec3& p, TVec3& into) { into = p; }

// The selection could not be kept whole: nothing of it is handed on.
std::int16_t EndWithoutRoom(std::int16_t& resultKind, std::int16_t& resultKey) {
  // A set filled halfway would look like a complete selection, so it is emptied and the caller is
  // told that the back key ended the mode.
  ClearSelectionSet(kSelectionResultSet);
  ReportEntityNotStored();
  resultKind = kSelectionKeyEnded;
  resultKey = kBackKey;
  return kModeLeave;
}

// The filter walks set 8 from now on; what the window or polygon was stays readable in it.
void WalkResultSetKeepingShape(TEntityFilter& filter) {
  // Copied before the filter is initialised, which would otherwise lose the window and polygon
  // data put back below.
  const TEntityFilter shape = filter;
  InitEntityFilter(filter);
  SetFilterSelectionSet(filter, kSelectionResultSet);
  filter.windowMin = shape.windowMin;
  filter.windowMax = shape.windowMax;
  filter.polygonReference = shape.polygonReference;
  filter.polygonBound = shape.polygonBound;
  filter.polygonCount = shape.polygonCount;
  filter.polygonPoints = shape.polygonPoints;
}

void InitOverEditableLayers(TEntityFilter& filter) {
  InitEntityFilterAllLayers(filter);
  SetFilterEditableOnly(filter);
}

// ---- Mode 1136 ---------------------------------------------------------------------------------

enum TPickStep : std::int16_t {
  // The mode is finished. CancelPick then does nothing, and LeavePick has no polygon edges to
  // erase.
  kPickLeft = 0,
  kPickEntity = 1,
  // A passing step while a command runs; returnStep says which step goes on afterwards.
  kPickGlobalCommand = 2,
  kPickSecondCorner = 3,
  kPickPolygon = 4,
};

struct TPickState {
  std::int16_t step;
  std::int16_t pendingKey;   // the key mode 6 runs
  std::int16_t returnStep;   // where the global command returns to
  std::uint8_t firstEntry;   // the command's menu is to be saved
  TSavedKeyMenu menu;
  TVec3 firstCorner, secondCorner;
  // How many entries of the caller's polygon buffer are in use. While the step is kPickPolygon it
  // is at least 1.
  std::int16_t vertexCount;
  // A working copy: read from the drawing on entry, changed by the keys and written back by
  // LeavePick.
  std::int16_t windowShape;
  TPointRequest pointBlock;
};
// The state has to fit the size that RegisterSelectionModes states for the mode, and it must need
// no destructor; a new field has to respect both.
static_assert(std::is_trivially_destructible_v<TPickState>);
static_assert(sizeof(TPickState) <= kPickSelectionStateSize);

// Null when the caller gave no buffer. The places that start a polygon or a rotated window check
// for this and fall back to the plain rectangle or ignore the key.
TVec3* Vertices(TSelectionRequest& io) { return io.polygon ? *io.polygon : nullptr; }

// The stored values 2 and 3 both mean an area, while the keys write 2.
std::int16_t SelectionKindNow() {
  const std::int16_t kind = DrawingSettings().SelectionKind();
  if (kind == kKindGroup) return kKindGroup;
  if (kind == 2 || kind == 3) return kKindArea;
  return kKindSingle;  // a stored value the modes never write counts as the default
}

// Puts together the general prompt, the part for the selection kind, the caller's prompt and the
// ending. The corner prompt replaces the first two parts.
void ShowPickPrompt(const TSelectionRequest& io, std::int16_t kindPrompt) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, kindPrompt == kCornerPrompt ? kCornerPrompt : kPickPrompt);
  if (kindPrompt != kCornerPrompt) AppendMessageText(text, kShortStringMax, kindPrompt);
  AppendText(text, kShortStringMax, io.prompt.View());
  AppendMessageText(text, kShortStringMax, kPromptEnd);
  SetInputLineText(text.View());
}

// The two-letter ordinal of n: that of 4 for 10 to 20, else by the last digit.
std::string_view OrdinalSuffix(int n) {
  // Taken from the last two digits so that 12 and 112 get "th", while 22 goes on to its last digit
  // and gets "nd".
  const int teen = n % 100;
  if (teen >= 10 && teen <= 20) return "th";
  switch (n % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
    default:
      return "th";
  }
}

// n is the number of the vertex being asked for, one more than those already set.
void ShowPolygonPrompt(const TSelectionRequest& io, int n) {
  TShortString text, probe;
  GetMessageText(kOrdinalSwitch, probe, kShortStringMax);
  if (probe.len > 0 && probe.ch[0] == '*') {
    AssignMessageText(text, kShortStringMax, kOrdinalPrompt);
    AppendInteger(text, kShortStringMax, n);
    AppendText(text, kShortStringMax, OrdinalSuffix(n));
    AppendMessageText(text, kShortStringMax, kOrdinalPromptTail);
  } else {
    AssignMessageText(text, kShortStringMax, kVertexPrompt);
    AppendInteger(text, kShortStringMax, n);
    AppendMessageText(text, kShortStringMax, kVertexPromptTail);
  }
  AppendText(text, kShortStringMax, io.prompt.View());
  AppendMessageText(text, kShortStringMax, kPolygonPromptEnd);
  SetInputLineText(text.View());
}

// Must come before a step sets its own echo, as it clears the base point and the line from it. The
// kind is left as a rectangle, which the second-corner step then anchors at the first corner.
void EchoOff() {
  TSystemVariables& sys = Sys();
  sys.echoKind = kEchoRubberRectangle;
  sys.basePointSet = 0;
  sys.lineFromBase = 0;
}

// Mode 1 draws the edges and 0 takes them away. For n vertices there are n - 1 edges, since the
// closing edge from the last vertex to the first is not among them.
void DrawPolygonEdges(TPickState& s, TSelectionRequest& io, std::int16_t mode) {
  const TVec3* v = Vertices(io);
  if (v == nullptr || s.vertexCount < 2) return;
  TEchoDrawPort& draw = EchoDrawPort();
  draw.BeginDraw();
  for (int i = 1; i < s.vertexCount; ++i) draw.DrawEchoLine(v[i - 1], v[i], mode);
  draw.EndDraw();
}

void DiscardPolygon(TPickState& s, TSelectionRequest& io) {
  // Needs the old vertexCount to find the edges, so the count is cleared after it.
  DrawPolygonEdges(s, io, 0);
  s.vertexCount = 0;
}

void ToggleSwitchesBar() {
  bool on = DrawingSettings().SwitchesBar();
  ToggleWithMessage(on, kSwitchOnMessage, kSwitchOffMessage);
  DrawingSettings().SetSwitchesBar(on);
  LayerStatusPort().UpdateSwitchesBar();
}

void ToggleCrossing() {
  bool on = DrawingSettings().CrossingSelection();
  ToggleWithMessage(on, kCrossingOnMessage, kCrossingOffMessage);
  DrawingSettings().SetCrossingSelection(on);
}

// The common way out, also used when the mode is cancelled. The step is looked at before it is
// overwritten, because only a polygon in progress has edges to erase; the window shape is stored
// for the next selection.
std::int16_t LeavePick(TPickState& s, TSelectionRequest& io) {
  if (s.step == kPickPolygon) DiscardPolygon(s, io);
  s.vertexCount = 0;
  EchoOff();
  SetWindowShape(s.windowShape);
  s.step = kPickLeft;
  (void)io;
  return kModeLeave;
}

std::int16_t EndWithKey(TPickState& s, TSelectionRequest& io, std::int16_t key) {
  io.resultKind = kSelectionKeyEnded;
  io.resultKey = key;
  return LeavePick(s, io);
}

// The filter holds the selection: set 8 emptied, the walls' openings and junctions added when
// asked (the filter then walks set 8).
std::int16_t EndWithSelection(TPickState& s, TSelectionRequest& io) {
  ClearSelectionSet(kSelectionResultSet);
  if (io.openings || io.junctions) {
    // Failure means that the wall items could not all be collected. The mode is tidied up first,
    // then the result is turned into an ended selection.
    if (!WallSelectionPort().CollectWallSelection(*io.filter, io.pickedPoint, kSelectionResultSet, io.junctions != 0,
                                                  io.openings != 0, TWallItemPick{})) {
      LeavePick(s, io);
      return EndWithoutRoom(io.resultKind, io.resultKey);
    }
    InitEntityFilter(*io.filter);
    SetFilterSelectionSet(*io.filter, kSelectionResultSet);
  }
  io.resultKind = kSelectionMade;
  io.resultKey = 0;
  return LeavePick(s, io);
}

// Runs nothing itself: the next AskPick issues the request, and PickAnswered returns to the noted
// step when the command is done.
void RunGlobalCommand(TPickState& s, std::int16_t key) {
  s.pendingKey = key;
  s.returnStep = s.step;
  s.step = kPickGlobalCommand;
}

std::int16_t ClosePolygon(TPickState& s, TSelectionRequest& io) {
  // The erasing and the filter below both need vertexCount, so it is set to 0 only after them.
  DrawPolygonEdges(s, io, 0);
  InitOverEditableLayers(*io.filter);
  SetFilterPolygon(*io.filter, Vertices(io), s.vertexCount);
  if (DrawingSettings().CrossingSelection()) SetFilterCrossing(*io.filter);
  s.vertexCount = 0;
  s.step = kPickLeft;  // the edges are gone already
  return EndWithSelection(s, io);
}

// The caller must have checked that there is a buffer. The point becomes vertex 0 and the system's
// reference point, and it may be a fresh point or the first corner of a rectangle that is turned
// into a polygon.
void StartPolygon(TPickState& s, TSelectionRequest& io, const TVec3& first) {
  s.windowShape = kWindowShapePolygon;
  Vertices(io)[0] = first;
  s.vertexCount = 1;
  Sys().referencePoint[0] = first.x;
  Sys().referencePoint[1] = first.y;
  Sys().referencePoint[2] = first.z;
  s.step = kPickPolygon;
}

// The window of the two corners; with the rotated ortho frame, the rectangle aligned to its
// direction as four vertices in the request's buffer.
void SetWindowFilter(TPickState& s, TSelectionRequest& io) {
  TEntityFilter& f = *io.filter;
  InitOverEditableLayers(f);
  const TSystemVariables& sys = Sys();
  const TVec3 a = s.firstCorner, c = s.secondCorner;
  if (sys.fixedOrtho && Vertices(io) != nullptr) {
    const double dx = sys.orthoDirection[0], dy = sys.orthoDirection[1];
    const double length = std::hypot(dx, dy);
    // A direction of length zero counts as (1, 0), which gives a rectangle parallel to the axes
    // and avoids a division by zero.
    const double ux = length > 0 ? dx / length : 1, uy = length > 0 ? dy / length : 0;
    const double rx = double(c.x) - a.x, ry = double(c.y) - a.y;
    // The diagonal is split into its parts along the direction and across it. With direction (1,
    // 1), a at (0, 0) and c at (4, 0), along is about 2.83 and across about -2.83, so the vertices
    // are (0, 0), (2, 2), (4, 0) and (2, -2).
    const double along = rx * ux + ry * uy, across = -rx * uy + ry * ux;
    TVec3* v = Vertices(io);
    v[0] = a;
    v[1] = MakeVec(static_cast<float>(a.x + along * ux), static_cast<float>(a.y + along * uy), a.z);
    v[2] = c;
    v[3] = MakeVec(static_cast<float>(a.x - across * uy), static_cast<float>(a.y + across * ux), a.z);
    SetFilterPolygon(f, v, 4);
  } else {
    SetFilterWindow(f, a, c);
  }
  if (DrawingSettings().CrossingSelection()) SetFilterCrossing(f);
}

std::int16_t AskPoint(TPickState& s) {
  std::int16_t result = kModeLeave;
  // The block is part of the state because its answer is read at the next step, long after this
  // function has returned. It is cleared so that nothing of the previous answer remains.
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  s.pointBlock.globalCommands = 0;  // the keys come back here
  return result;
}

// The label numbers are the function keys handled by the answering functions. The key of the shape
// already in use changes nothing: F3 with a rectangle and F4 with a polygon end in OtherAreaKey,
// which ignores function keys.
void SetAreaToggles(const TPickState& s) {
  SetToggleKeyLabel(1, kCrossingKey, DrawingSettings().CrossingSelection(), true);
  SetToggleKeyLabel(3, kWindowKey, s.windowShape == kWindowShapeRectangle, true);
  SetToggleKeyLabel(4, kPolygonKey, s.windowShape == kWindowShapePolygon, true);
  SetToggleKeyLabel(6, kSwitchKey, DrawingSettings().SwitchesBar(), true);
}

std::int16_t AskPick(TPickState& s, TSelectionRequest& io) {
  TSystemVariables& sys = Sys();
  switch (s.step) {
    case kPickEntity: {
      // The command's own keys stay: only ours go over them.
      if (s.firstEntry) {
        SaveKeyMenu(s.menu);
        s.firstEntry = 0;
      } else {
        RestoreKeyMenu(s.menu, true);
      }
      const std::int16_t kind = SelectionKindNow();
      SetToggleKeyLabel(1, kSingleKey, kind == kKindSingle, true);
      SetToggleKeyLabel(2, kGroupKey, kind == kKindGroup, true);
      SetToggleKeyLabel(3, kAreaKey, kind == kKindArea, true);
      SetToggleKeyLabel(6, kSwitchKey, DrawingSettings().SwitchesBar(), true);
      ShowExitKey();
      EchoOff();
      // A polygon starts with its first vertex at once, so the prompt already asks for vertex 1 in
      // place of an area's first corner.
      if (kind == kKindArea && s.windowShape == kWindowShapePolygon) {
        ShowPolygonPrompt(io, 1);
      } else {
        ShowPickPrompt(io, kind == kKindSingle ? kSinglePrompt : kind == kKindGroup ? kGroupPrompt : kAreaPrompt);
      }
      return AskPoint(s);
    }
    case kPickSecondCorner:
      ClearKeyMenu();
      SetAreaToggles(s);
      SetKeyLabel(8, kEverythingKey, true);
      SetKeyLabel(20, kCornerBackKey, true);
      ShowPickPrompt(io, kCornerPrompt);
      // The rotated frame has its echo set up from the first corner by SetEchoProjection;
      // otherwise the first corner becomes the base point of the rectangle echo.
      if (sys.fixedOrtho) {
        SetEchoProjection(s.firstCorner);
      } else {
        EchoOff();
        sys.basePoint[0] = s.firstCorner.x;
        sys.basePoint[1] = s.firstCorner.y;
        sys.basePoint[2] = s.firstCorner.z;
        sys.basePointSet = 1;
      }
      return AskPoint(s);
    case kPickPolygon: {
      ClearKeyMenu();
      // Three vertices are the least that the back key closes. Below that its label offers going
      // back, from there on closing, in step with what PolygonAnswered does.
      if (s.vertexCount < 3) {
        SetKeyLabel(8, kEverythingKey, true);
        SetKeyLabel(20, kCornerBackKey, true);
      } else {
        SetKeyLabel(18, kDiscardPolygonKey, true);
        SetKeyLabel(20, kClosePolygonKey, true);
      }
      SetAreaToggles(s);
      SetKeyLabel(17, kRemoveVertexKey, true);
      ShowPolygonPrompt(io, s.vertexCount + 1);
      EchoOff();
      const TVec3* v = Vertices(io);
      if (s.vertexCount == 1) {
        sys.basePoint[0] = v[0].x;
        sys.basePoint[1] = v[0].y;
        sys.basePoint[2] = v[0].z;
        sys.lineFromBase = 1;
      } else if (s.vertexCount > 1) {
        // Takes the last and the first vertex, the two that the next point would be joined to if
        // the polygon were closed with it.
        SetRubberBandLine(v[s.vertexCount - 1], v[0], CurrentEntityStyle().color, false);
      }
      return AskPoint(s);
    }
    case kPickGlobalCommand: {
      std::int16_t result = kModeLeave;
      // The answer arrives in PickAnswered under the same step, which then restores returnStep.
      RequestGlobalCommand(s.pendingKey, s.pendingKey, result);
      return result;
    }
    default:
      return kModeLeave;
  }
}

std::int16_t EntityAnswered(TPickState& s, TSelectionRequest& io) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind != kPointKeyEnded) {
    const TVec3 p = PointOf(b.point);
    StorePoint(p, io.pickedPoint);
    const std::int16_t kind = SelectionKindNow();
    if (kind == kKindArea) {
      // Every new area starts with crossing off, whatever the drawing held; it is switched on
      // again with F1 during the later steps and read when the filter is built.
      DrawingSettings().SetCrossingSelection(false);
      if (s.windowShape == kWindowShapePolygon && Vertices(io) != nullptr) {
        StartPolygon(s, io, p);
      } else {
        s.firstCorner = p;
        s.step = kPickSecondCorner;
      }
      return kModeStay;
    }
    TEntityFilter& f = *io.filter;
    // Prepared before the picking, which gets this filter and so looks at editable layers only.
    InitOverEditableLayers(f);
    TEntityRecord r;
    // Nothing lies near the point: staying makes StepPick ask again in the same step.
    if (!PickNearestEntity(r, p, f, false)) return kModeStay;
    if (kind == kKindSingle) {
      SetFilterSingle(f, r);
    } else {
      SetFilterGroup(f, r);
    }
    return EndWithSelection(s, io);
  }
  const std::int16_t key = b.key;
  if (key == F(1) || key == F(2) || key == F(3)) {
    DrawingSettings().SetSelectionKind(key == F(1) ? kKindSingle : key == F(2) ? kKindGroup : kKindArea);
    s.firstEntry = 1;
    return kModeStay;
  }
  if (key == F(6)) {
    ToggleSwitchesBar();
    return kModeStay;
  }
  // With pass-through, a key that is no function key runs as a command first, and PickAnswered
  // then ends the selection with it. Without it, the key ends the selection at once.
  if (!IsFunctionKey(key) && io.passThrough) {
    RunGlobalCommand(s, key);
    return kModeStay;
  }
  // Function keys that are not handled above go up as the result; this is how F4 and F5 reach mode
  // 502, which labelled them.
  return EndWithKey(s, io, key);
}

// States 3 and 4 run keys that are no function keys as global commands and go on; the key is
// noted as the one that ended a selection, should the command look.
std::int16_t OtherAreaKey(TPickState& s, TSelectionRequest& io, std::int16_t key) {
  if (IsFunctionKey(key)) return kModeStay;
  io.resultKind = kSelectionKeyEnded;
  io.resultKey = key;
  RunGlobalCommand(s, key);
  return kModeStay;
}

// The filter is left open over all editable layers, with no window or polygon. Discarding the
// polygon here sets the count to 0, so the second call from LeavePick draws nothing.
std::int16_t SelectEverything(TPickState& s, TSelectionRequest& io, bool noteIt) {
  if (s.step == kPickPolygon) DiscardPolygon(s, io);
  InitOverEditableLayers(*io.filter);
  io.resultKind = kSelectionMade;
  io.resultKey = 0;
  if (noteIt) SelectionModeFlags().selectAllUsed = true;
  return LeavePick(s, io);
}

std::int16_t CornerAnswered(TPickState& s, TSelectionRequest& io) {
  const TPointRequest& b = s.pointBlock;
  if (b.kind != kPointKeyEnded) {
    s.secondCorner = PointOf(b.point);
    StorePoint(s.secondCorner, io.pickedPoint);
    SetWindowFilter(s, io);
    return EndWithSelection(s, io);
  }
  const std::int16_t key = b.key;
  // Forgets the first corner and asks for a new pick.
  if (key == kBackKey) {
    s.step = kPickEntity;
  } else if (key == F(1)) {
    ToggleCrossing();
  } else if (key == F(4) && Vertices(io) != nullptr) {
    // The corner already given is kept as the first vertex, so the user does not have to point at
    // it again.
    StartPolygon(s, io, s.firstCorner);
  } else if (key == F(6)) {
    ToggleSwitchesBar();
  } else if (key == F(8)) {
    return SelectEverything(s, io, true);
  } else {
    return OtherAreaKey(s, io, key);
  }
  return kModeStay;
}

bool NearFirstVertex(const TVec3& p, const TVec3& first) {
  // The aperture times the world size of a pixel: an aperture of 5 and a pixel size of 0.2 give a
  // reach of 1. The test is a square including its border, so offsets of 1 and 0.9 count as near
  // and 1.1 does not.
  const double reach = double(PickAperture()) * GeometryState().WorldPixelSize;
  return std::fabs(double(p.x) - first.x) <= reach && std::fabs(double(p.y) - first.y) <= reach;
}

std::int16_t PolygonAnswered(TPickState& s, TSelectionRequest& io) {
  const TPointRequest& b = s.pointBlock;
  TVec3* v = Vertices(io);
  if (b.kind != kPointKeyEnded) {
    const TVec3 p = PointOf(b.point);
    StorePoint(p, io.pickedPoint);
    // Tested before the point is stored, so the closing point does not become a vertex of its own.
    if (s.vertexCount >= 2 && NearFirstVertex(p, v[0])) return ClosePolygon(s, io);
    // With one vertex, p goes to index 1 and the count becomes 2; the edge drawn below then runs
    // from index 0 to index 1.
    v[s.vertexCount++] = p;
    if (s.vertexCount >= 2) {
      EchoDrawPort().BeginDraw();
      EchoDrawPort().DrawEchoLine(v[s.vertexCount - 2], v[s.vertexCount - 1], 1);
      EchoDrawPort().EndDraw();
    }
    Sys().referencePoint[0] = p.x;
    Sys().referencePoint[1] = p.y;
    Sys().referencePoint[2] = p.z;
    // Closing as soon as the limit is reached keeps the index above at most
    // kMaxFilterPolygonPoints - 1.
    if (s.vertexCount >= kMaxFilterPolygonPoints) {
      ShowInfoMessage(kPolygonLimitMessage);
      return ClosePolygon(s, io);
    }
    return kModeStay;
  }
  const std::int16_t key = b.key;
  if (key == F(3)) {
    // The opposite of F4 in the corner step: the first vertex becomes the first corner, and the
    // other vertices are dropped.
    s.firstCorner = v[0];
    DiscardPolygon(s, io);
    s.windowShape = kWindowShapeRectangle;
    s.step = kPickSecondCorner;
  } else if (key == F(1)) {
    ToggleCrossing();
  } else if (key == F(6)) {
    ToggleSwitchesBar();
  } else if (key == F(8)) {
    return SelectEverything(s, io, false);
  } else if (key == ShiftF(7)) {
    // The edge to the last vertex is erased while the count still includes it. With a single
    // vertex there is no edge.
    if (s.vertexCount >= 2) {
      EchoDrawPort().BeginDraw();
      EchoDrawPort().DrawEchoLine(v[s.vertexCount - 2], v[s.vertexCount - 1], 0);
      EchoDrawPort().EndDraw();
    }
    // Cannot go below 0: the step begins with one vertex and is left as soon as none remains.
    --s.vertexCount;
    if (s.vertexCount > 0) {
      const TVec3& last = v[s.vertexCount - 1];
      Sys().referencePoint[0] = last.x;
      Sys().referencePoint[1] = last.y;
      Sys().referencePoint[2] = last.z;
    } else {
      s.step = kPickEntity;
    }
  } else if (key == ShiftF(8)) {
    // The key is labelled from three vertices on, and with fewer it does nothing.
    if (s.vertexCount >= 3) {
      DiscardPolygon(s, io);
      s.step = kPickEntity;
    }
  } else if (key == kBackKey) {
    if (s.vertexCount >= 3) return ClosePolygon(s, io);
    DiscardPolygon(s, io);
    s.step = kPickEntity;
  } else {
    return OtherAreaKey(s, io, key);
  }
  return kModeStay;
}

std::int16_t PickAnswered(TPickState& s, TSelectionRequest& io) {
  switch (s.step) {
    case kPickEntity:
      return EntityAnswered(s, io);
    case kPickSecondCorner:
      return CornerAnswered(s, io);
    case kPickPolygon:
      return PolygonAnswered(s, io);
    case kPickGlobalCommand:
      s.step = s.returnStep;
      // From the picking itself the key also ends the selection, once it has run.
      if (s.step == kPickEntity) return EndWithKey(s, io, s.pendingKey);
      return kModeStay;
    default:
      return kModeLeave;
  }
}

std::int16_t EnterPick(TPickState& s, TSelectionRequest& io) {
  s.step = kPickEntity;
  s.vertexCount = 0;
  s.firstEntry = 1;
  // Any stored shape other than the polygon is taken as a rectangle, so the rest of the mode has
  // just two cases.
  s.windowShape = GetWindowShape() == kWindowShapePolygon ? kWindowShapePolygon : kWindowShapeRectangle;
  SelectionModeFlags().selectAllUsed = false;
  if (io.filter == nullptr) return kModeLeave;
  return AskPick(s, io);
}

// The handlers answer kModeStay after changing the step, which means that the next question
// follows at once. Any other result is handed on as it is.
std::int16_t StepPick(TPickState& s, TSelectionRequest& io) {
  const std::int16_t result = PickAnswered(s, io);
  if (result != kModeStay) return result;
  return AskPick(s, io);
}

void CancelPick(TPickState& s, TSelectionRequest& io) {
  // A selection that has already ended keeps its picked point and results; one that is interrupted
  // loses the point.
  if (s.step == kPickLeft) return;
  io.pickedPoint = TVec3{};
  LeavePick(s, io);
}

// ---- Mode 502 ----------------------------------------------------------------------------------

enum TCriteriaStep : std::int16_t {
  kCriteriaLeft = 0,
  kCriteriaSelecting = 1,
  kCriteriaEditing = 10,
};

// The picking and the criteria editor get the caller's own block: its prompt, filter, buffer and
// switches are what they need, and their results are the caller's.
struct TCriteriaState {
  std::int16_t step;
  std::uint8_t firstEntry;
  TSavedKeyMenu menu;
  // A working copy of the stored byte. It decides whether the criteria are applied and is written
  // back on every way out.
  std::uint8_t criteriaActive;
};
static_assert(std::is_trivially_destructible_v<TCriteriaState>);
static_assert(sizeof(TCriteriaState) <= kSelectionStateSize);

// The one named set the mask names, or -1.
int SingleNamedSet() {
  const unsigned mask = DrawingSettings().AutoSelection() & 0xFFu;
  // mask & (mask - 1) clears the lowest set bit, so what remains tells of a second one. Mask 4
  // leaves 0 and names set 2; mask 6 leaves 4 and gives -1.
  if (mask == 0 || (mask & (mask - 1)) != 0) return -1;
  for (int n = 0; n < kNamedSets; ++n)
    if (mask == (1u << n)) return n;
  return -1;
}

std::int16_t LeaveCriteria(TCriteriaState& s, TSelectionRequest&) {
  SetCriteriaActive(s.criteriaActive != 0);
  s.step = kCriteriaLeft;
  return kModeLeave;
}

std::int16_t EndCriteriaWithKey(TCriteriaState& s, TSelectionRequest& io, std::int16_t key) {
  io.resultKind = kSelectionKeyEnded;
  io.resultKey = key;
  return LeaveCriteria(s, io);
}

// The selection passes the criteria into set 8, and the caller's filter walks it.
std::int16_t FinishSelection(TCriteriaState& s, TSelectionRequest& io) {
  TSelectionCriteria criteria;
  // The result is not needed: when the blobs were not there, the record holds the defaults.
  // Whether the criteria count is decided by the state's switch, not by the loaded active field.
  LoadSelectionCriteria(criteria);
  if (!ApplySelectionCriteria(*io.filter, kSelectionResultSet, s.criteriaActive != 0, criteria)) {
    SetCriteriaActive(s.criteriaActive != 0);
    s.step = kCriteriaLeft;
    return EndWithoutRoom(io.resultKind, io.resultKey);
  }
  WalkResultSetKeepingShape(*io.filter);
  io.resultKind = kSelectionMade;
  io.resultKey = 0;
  return LeaveCriteria(s, io);
}

std::int16_t TakeNamedSet(TCriteriaState& s, TSelectionRequest& io) {
  // Without exactly one set in the mask, the user gets a message and the picking goes on.
  const int n = SingleNamedSet();
  if (n < 0) {
    ShowInfoMessage(kNoNamedSetMessage);
    return kModeStay;
  }
  SelectionModeFlags().selectionFromSet = true;
  ClearSelectionSet(kSelectionResultSet);
  InitEntityFilter(*io.filter);
  // The named set is only the source here: FinishSelection copies what passes into the result set
  // and leaves the named set as it is.
  SetFilterSelectionSet(*io.filter, static_cast<std::int16_t>(n));
  return FinishSelection(s, io);
}

// A key that ended the picking or the criteria editor and is none of mode 502's own.
std::int16_t OtherKey(TCriteriaState& s, TSelectionRequest& io, std::int16_t key) {
  if (key == kBackKey || (key >= kKeyShiftF1 && key < kBackKey)) return EndCriteriaWithKey(s, io, key);
  // The picking hands up only the command's own keys (F7 to F10 among the plain ones): kept here, the
  // command could never react to them.
  if (key >= F(7) && key <= F(10)) return EndCriteriaWithKey(s, io, key);
  if (IsFunctionKey(key)) return kModeStay;
  // With pass-through the picking has run the key already: the selection goes on.
  if (io.passThrough) return kModeStay;
  return EndCriteriaWithKey(s, io, key);
}

std::int16_t CriteriaAnswered(TCriteriaState& s, TSelectionRequest& io) {
  const TSelectionRequest& b = io;
  switch (s.step) {
    case kCriteriaSelecting: {
      if (b.resultKind == kSelectionMade) return FinishSelection(s, io);
      const std::int16_t key = b.resultKey;
      if (key == F(4)) {
        // The key switches active criteria off directly, but switching them on leads through the
        // editor.
        if (s.criteriaActive) {
          s.criteriaActive = 0;
          SetCriteriaActive(false);
        } else {
          s.step = kCriteriaEditing;
        }
        return kModeStay;
      }
      if (key == F(5)) return TakeNamedSet(s, io);
      return OtherKey(s, io, key);
    }
    case kCriteriaEditing:
      SelectionModeFlags().selectionFromSet = false;
      // The editor may have changed the stored byte, so the copy is read again; otherwise leaving
      // would write the old value over it.
      s.criteriaActive = IsCriteriaActive() ? 1 : 0;
      s.step = kCriteriaSelecting;
      if (b.resultKind == kSelectionMade) return FinishSelection(s, io);
      // Going back from the editor returns to the picking and does not end the selection.
      if (b.resultKey == kBackKey) return kModeStay;
      return OtherKey(s, io, b.resultKey);
    default:
      return kModeLeave;
  }
}

std::int16_t AskCriteria(TCriteriaState& s, TSelectionRequest& io) {
  std::int16_t result = kModeLeave;
  // The same block carried the previous answer, which must not be taken for the next one.
  io.resultKind = 0;
  io.resultKey = 0;
  if (s.step == kCriteriaEditing) {
    RequestMode1137(io, result);
    return result;
  }
  if (s.firstEntry) {
    SaveKeyMenu(s.menu);
    s.firstEntry = 0;
  } else {
    RestoreKeyMenu(s.menu, true);
  }
  // Set before the request, because mode 1136 saves the menu when it first asks and restores that
  // copy later; labels 4 and 5 have to be in it.
  SetToggleKeyLabel(4, kCriteriaKey, s.criteriaActive != 0, true);
  SetKeyLabel(5, kNamedSetKey, true);
  RequestMode1136(io, result);
  return result;
}

std::int16_t EnterCriteria(TCriteriaState& s, TSelectionRequest& io) {
  s.step = kCriteriaSelecting;
  s.firstEntry = 1;
  s.criteriaActive = IsCriteriaActive() ? 1 : 0;
  io.resultKind = 0;
  io.resultKey = 0;
  io.pickedPoint = TVec3{};
  SelectionModeFlags().selectionFromSet = false;
  if (io.filter == nullptr) return kModeLeave;
  return AskCriteria(s, io);
}

std::int16_t StepCriteria(TCriteriaState& s, TSelectionRequest& io) {
  const std::int16_t result = CriteriaAnswered(s, io);
  if (result != kModeStay) return result;
  return AskCriteria(s, io);
}

void CancelCriteria(TCriteriaState& s, TSelectionRequest&) {
  if (s.step == kCriteriaLeft) return;
  s.step = kCriteriaLeft;
  // The active byte is stored on cancelling as well, but the result fields are left untouched.
  SetCriteriaActive(s.criteriaActive != 0);
}

// ---- Mode 503 ----------------------------------------------------------------------------------

// Mode 502's block, with the message's text as its prompt.
struct TMessageSelectionState {
  std::uint8_t started;
  // Part of the state because mode 502 works in it after the enter function has returned and
  // StepMessageSelection reads the results from it.
  TSelectionRequest inner;
};
static_assert(std::is_trivially_destructible_v<TMessageSelectionState>);

std::int16_t EnterMessageSelection(TMessageSelectionState& s, TSelectionMessageRequest& io) {
  TShortString prompt;
  AssignMessageText(prompt, kShortStringMax, io.prompt);
  std::int16_t result = kModeLeave;
  RequestMode502(prompt.View(), io.filter, io.polygon, s.inner, result);
  // These switches are not arguments of the request and are copied separately; mode 502 and the
  // picking below it read them from this block.
  s.inner.passThrough = io.passThrough;
  s.inner.openings = io.openings;
  s.inner.junctions = io.junctions;
  s.inner.fourth = io.fourth;
  s.started = 1;
  return result;
}

// There is one request and therefore one answer: it is copied to the caller's block and the mode
// leaves.
std::int16_t StepMessageSelection(TMessageSelectionState& s, TSelectionMessageRequest& io) {
  io.resultKind = s.inner.resultKind;
  io.resultKey = s.inner.resultKey;
  io.pickedPoint = s.inner.pickedPoint;
  s.started = 0;
  return kModeLeave;
}

}  // namespace selection_mode
}  // namespace

bool SelectAllUsed() { return selection_mode::SelectionModeFlags().selectAllUsed; }
bool SelectionFromSet() { return selection_mode::SelectionModeFlags().selectionFromSet; }
void SetSelectionFromSet(bool on) { selection_mode::SelectionModeFlags().selectionFromSet = on; }

// Puts the filtered entities that pass into set n. False means that an entity could not be added;
// the set may then be partly filled, and FinishSelection empties it through EndWithoutRoom.
bool ApplySelectionCriteria(TEntityFilter& filter, int n, bool criteriaOn, const TSelectionCriteria& criteria) {
  TEntityRecord r;
  if (FilterScope(filter) == kFilterScopeSelectionSet && filter.setNumber == n) {
    // The set already holds the wanted entities, and clearing it here would destroy the source.
    if (!criteriaOn) return true;
    // Taking members out one by one walks the set from its start each time; the set is built
    // again from the members that pass instead, in their order.
    std::vector<TEntityAddress> kept;
    bool anyRefused = false;
    // The walk ends when the address can no longer be read. The record just read is also what
    // leads to the next address, so r must not be changed in between.
    for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
      if (TestSelectionCriteria(r, criteria)) {
        kept.push_back(a);
      } else {
        anyRefused = true;
      }
    }
    // Nothing was refused, so the set is left as it stands without being rebuilt.
    if (!anyRefused) return true;
    ClearSelectionSet(n);
    for (TEntityAddress a : kept) {
      // Read again because r still holds the last entity of the walk, while adding needs the
      // record of this one.
      if (!ReadEntity(r, a) || !AddToSelectionSet(n, r)) return false;
    }
    return true;
  }
  // The filter does not walk set n on this path, so its old members can go before the walk starts.
  ClearSelectionSet(n);
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    if (criteriaOn && !TestSelectionCriteria(r, criteria)) continue;
    if (!AddToSelectionSet(n, r)) return false;
  }
  return true;
}

void RegisterSelectionModes() {
  using namespace selection_mode;
  TModeEntry pick = DefineMode<TPickState, TSelectionRequest>(EnterPick, StepPick, CancelPick);
  // Replaces the size from DefineMode with the constant that the static_assert beside TPickState
  // checks; the criteria mode below does the same.
  pick.stateSize = kPickSelectionStateSize;
  RegisterMode(kPickSelectionMode, std::move(pick));
  TModeEntry criteria = DefineMode<TCriteriaState, TSelectionRequest>(EnterCriteria, StepCriteria, CancelCriteria);
  criteria.stateSize = kSelectionStateSize;
  RegisterMode(kSelectionMode, std::move(criteria));
  TModeEntry message =
      DefineMode<TMessageSelectionState, TSelectionMessageRequest>(EnterMessageSelection, StepMessageSelection);
  // Mode 502's block alone outgrows the stated size with 64-bit pointers: the frame must hold it.
  message.stateSize = std::max(sizeof(TMessageSelectionState), kSelectionByMessageStateSize);
  RegisterMode(kSelectionByMessageMode, std::move(message));
}

}  // namespace kv
