// Mode 1041: contours, smooth space curves through 4 to 36 knots, in mode 2 with a start and an
// end tangent point. Knots are picked in plan on the working height, or typed as 3D coordinates
// through the coordinate input (mode 1043), which are model coordinates and are stored as typed.
// The knots entered so far are echoed as markers; each contour is one undo step.
#include <algorithm>
#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "display/pipeline/styled_segments.h"
#include "display/pipeline/vectorise.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"
#include "geometry/distances.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"
#include "geometry/vectors.h"
#include "model3d/commands/command_frame.h"
#include "model3d/inputs/ordinal_prompt.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/primitives/work_level.h"

namespace kv {
namespace {
namespace contour_mode {

// The tangent steps belong to mode 2 only. The three height steps must stay consecutive, as Ask
// and Step subtract kWorkHeight1 to get the index of the length asked for.
enum TContourStep : std::int32_t {
  kLeave = 0,
  kKnotStep = 1,
  kViewDefinition = 2,
  kGlobalCommand = 3,
  kDivision = 4,
  kStiffness = 5,
  kWorkHeight1 = 6,
  kWorkHeight2 = 7,
  kHeightStepInput = 8,
  kStartTangent = 9,
  kEndTangent = 10,
};

constexpr std::int16_t kMenuNumber = -200;
constexpr std::int16_t kContourDisplayMode = 4;
constexpr std::int16_t kTangentMode = 2;
// With fewer knots than this the back key throws the knots away instead of finishing the contour.
constexpr int kLeastKnots = 4;
// Knots closer than this to the last one repeat it.
constexpr std::int16_t kDivisionDigits = 6;
constexpr std::int16_t kRealLength = 10;
// Marker kinds of the echo.
constexpr std::int16_t kKnotMarker = 1;
constexpr std::int16_t kTangentMarker = 3;

constexpr std::int16_t kModeKeys[3] = {1, 2, 3};
constexpr std::int16_t kModeLabels[3] = {Msg(4566), Msg(4530), Msg(4723)};
constexpr std::int16_t kModeInfos[3] = {Msg(5423), Msg(5422), Msg(5550)};
constexpr std::int16_t kDivisionKey = 4, kStiffnessKey = 5, kCoordInputKey = 6, kAtHeightKey = 7,
                       kHeightStepKey = 8, kRaiseKey = 9, kLowerKey = 10, kFirstLevelKey = 11, kWork1Key = 15,
                       kWork2Key = 16, kDropKnotKey = 17, kDiscardKey = 18;
// Keys 7 to 16 belong to the plan input: the typed coordinates carry their own heights.
constexpr std::int16_t kFirstPlanKey = 7, kLastPlanKey = 16;
constexpr std::int16_t kLevelLabels[4] = {Msg(4435), Msg(4703), Msg(4704), Msg(4436)};
constexpr std::int16_t kSwitchOn = Msg(5424), kSwitchOff = Msg(5425);
constexpr std::int16_t kRepeatedKnot = Msg(5583);
constexpr std::int16_t kFullContour = Msg(5582);

struct TContourState {
  std::int32_t step = 0, savedStep = 0;
  TEntityRecord contour;  // cnpnt counts the knots entered
  // Set once ctang1 holds an entered point; until then the echo leaves its marker out.
  std::uint8_t startTangent = 0;
  // The knots are typed through the coordinate input (F6); off at every start of the command.
  std::uint8_t coordInput = 0;
  std::uint8_t echoShown = 0;
  std::int16_t globalKey = 0;
  std::int16_t count = 0;
  // Shared by the stiffness and the height questions, which is possible because only one question
  // is open at a time.
  float value = 0;
  TPointRequest point;
  TIntegerRequest integer;
  TRealRequest real;
  TLengthRequest length;
};
static_assert(std::is_trivially_destructible_v<TContourState>);

// The clamp keeps the loops and the index of the last knot inside the knot array, whatever the
// record's count says.
int Knots(const TContourState& s) { return std::clamp<int>(s.contour.cnpnt, 0, kMaxContourKnots); }
bool TangentMode() { return ViewState().ContourMode() == kTangentMode; }

// ---- The echo ------------------------------------------------------------------------------------

// Typed knots are model points, drawn through the view; picked ones are drawn as they were picked.
void DrawKnots(const TContourState& s, std::int16_t mode) {
  const bool plan = s.coordInput == 0;
  if (s.startTangent) DrawEchoMarkerKind(s.contour.ctang1, kTangentMarker, mode, plan);
  for (int i = 0; i < Knots(s); ++i) DrawEchoMarkerKind(s.contour.cknot[i], kKnotMarker, mode, plan);
}

void ShowEcho(TContourState& s) {
  if (s.echoShown) return;
  DrawKnots(s, kDrawDraw);
  s.echoShown = 1;
}

// The markers are traced again from the current state, so this must run before a knot, the count,
// the start tangent or the kind of input changes.
void EraseEcho(TContourState& s) {
  if (!s.echoShown) return;
  DrawKnots(s, kDrawErase);
  s.echoShown = 0;
}

// Only the knots go. A start tangent already given stays valid, and its marker comes back with the
// next point question.
void DiscardKnots(TContourState& s) {
  EraseEcho(s);
  s.contour.cnpnt = 0;
}

// Does not touch the screen: the caller must have erased the echo before, because the points it
// was drawn from are gone afterwards.
void FreshContour(TContourState& s) {
  InitEntityRecord(s.contour, TEntityType::contour);
  s.contour.cnpnt = 0;
  s.startTangent = 0;
}

// ---- Storing -------------------------------------------------------------------------------------

void StoreContour(TContourState& s) {
  // The erase has to come first, as the lines below change the very coordinates the markers were
  // drawn at.
  EraseEcho(s);
  TEntityRecord& r = s.contour;
  const TViewState& v = ViewState();
  // Mode, division and stiffness are taken when the contour is stored, so changes made between
  // knots apply to the whole curve.
  r.cmode = v.ContourMode();
  r.cdivs = v.ContourDivision();
  r.cstiff = v.ContourStiffness();
  const int n = Knots(s);
  if (!s.coordInput) {
    // Levels the whole contour to the working height in force now. Knots picked at 0 and then at
    // 300 all end at 300 if that is the height at the end; with the switch off each keeps its own
    // height.
    if (v.ContourAtHeight()) {
      const float h = WorkLevelHeight();
      for (int i = 0; i < n; ++i) r.cknot[i].z = h;
      r.ctang1.z = r.ctang2.z = h;
    }
    const ProjectedPointMapping mapping;
    mapping.Points(r.cknot, n);
    // The tangent points are mapped only in mode 2, the one mode that asks for them.
    if (r.cmode == kTangentMode) {
      r.ctang1 = mapping.Point(r.ctang1);
      r.ctang2 = mapping.Point(r.ctang2);
    }
  }
  StoreNew3DEntity(r, kContourLabel, false);
  FreshContour(s);
}

// After the last knot or the end tangent point: mode 2 asks for the next start tangent.
void StoreAndStartAgain(TContourState& s) {
  StoreContour(s);
  s.step = TangentMode() ? kStartTangent : kKnotStep;
}

// The point comes by value, so a picked one can be given the working height before it is compared
// and kept; a typed one keeps its own.
void AddKnot(TContourState& s, TVec3 p) {
  if (!s.coordInput) p.z = WorkLevelHeight();
  const int n = Knots(s);
  if (n >= kMaxContourKnots) return;
  // Squared distance is compared with squared tolerance, in space and only against the last knot.
  // Two picks at one plan position with heights 0 and 500 are therefore different knots, and a
  // contour may come back to an earlier knot.
  if (n > 0 && DistSq3D(p, s.contour.cknot[n - 1]) <= GeometryState().ToleranceSq) {
    ShowInfoMessage(kRepeatedKnot);
    return;
  }
  EraseEcho(s);
  s.contour.cknot[n] = p;
  s.contour.cnpnt = static_cast<std::int16_t>(n + 1);
  // With the last place filled no further knot is asked for: mode 2 goes on to the end tangent,
  // the other modes store the contour at once.
  if (n + 1 < kMaxContourKnots) return;
  ShowInfoMessage(kFullContour);
  if (TangentMode()) {
    s.step = kEndTangent;
  } else {
    StoreAndStartAgain(s);
  }
}

// ---- Keys ----------------------------------------------------------------------------------------

void ShowKeys(const TContourState& s) {
  const TViewState& v = ViewState();
  const int n = Knots(s);
  ClearKeyMenu();
  for (int i = 0; i < 3; ++i) SetToggleKeyLabel(kModeKeys[i], kModeLabels[i], v.ContourMode() == i, true);
  SetKeyLabel(kDivisionKey, Msg(3309), true);
  SetKeyLabel(kStiffnessKey, Msg(4548), true);
  SetToggleKeyLabel(kCoordInputKey, Msg(4499), s.coordInput != 0, true);
  // With typed coordinates these keys are left out of the menu, matching HandleKey, which ignores
  // them then.
  if (!s.coordInput) {
    SetToggleKeyLabel(kAtHeightKey, Msg(4531), v.ContourAtHeight(), true);
    SetKeyLabel(kHeightStepKey, Msg(4533), true);
    SetKeyLabel(kRaiseKey, Msg(4532), true);
    SetKeyLabel(kLowerKey, Msg(4534), true);
    for (int i = 0; i < 4; ++i) SetToggleKeyLabel(kFirstLevelKey + i, kLevelLabels[i], v.WorkLevel() == i, true);
    SetKeyLabel(kWork1Key, Msg(4438), true);
    SetKeyLabel(kWork2Key, Msg(4442), true);
  }
  if (n >= 1) SetKeyLabel(kDropKnotKey, Msg(4383), true);
  if (n >= kLeastKnots) SetKeyLabel(kDiscardKey, Msg(3478), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  // The same key finishes the contour once there are enough knots, so its label changes with the
  // count; BackKey makes the same distinction.
  SetKeyLabel(kFrameBackKey, n >= kLeastKnots ? Msg(4724) : kExitKeyMessage, true);
  RefreshKeyMenu();
}

// Side questions do not pass their answers through HandleKey, so savedStep cannot be overwritten
// before Step has used it.
void Remember(TContourState& s, std::int32_t next) {
  s.savedStep = s.step;
  s.step = next;
}

void PickMode(TContourState& s, std::int16_t mode) {
  TViewState& v = ViewState();
  if (mode == kTangentMode) {
    // Changing to mode 2 starts over, because its start tangent comes before the first knot.
    // Choosing it again while it is on keeps step and knots, and changing to another mode keeps
    // the knots too.
    if (v.ContourMode() != kTangentMode) {
      DiscardKnots(s);
      s.step = kStartTangent;
    }
  } else {
    s.step = kKnotStep;
  }
  // Set only after the comparison above, which needs the mode that was in force before.
  v.SetContourMode(mode);
  ShowInfoMessage(kModeInfos[mode]);
}

// Shift+F7: the last knot goes; with none in mode 2 the start tangent is asked again. With no knot
// in the other modes there is nothing to take back.
void DropKnot(TContourState& s) {
  // Erased while the count still includes the last knot; otherwise that knot's marker would stay
  // on the screen.
  EraseEcho(s);
  if (Knots(s) > 0) {
    --s.contour.cnpnt;
  } else if (TangentMode()) {
    s.startTangent = 0;
    s.step = kStartTangent;
  }
}

// What the key does depends on the count: none leaves the command, one to three are discarded and
// the command goes on, and four or more finish the contour, in mode 2 by way of the end tangent.
void BackKey(TContourState& s) {
  const int n = Knots(s);
  if (n == 0) {
    s.step = kLeave;
  } else if (n < kLeastKnots) {
    DiscardKnots(s);
  } else if (TangentMode()) {
    s.step = kEndTangent;
  } else {
    StoreContour(s);
    s.step = kKnotStep;
  }
}

void HandleKey(TContourState& s, const TPointRequest& b) {
  TViewState& v = ViewState();
  const std::int16_t key = FunctionKeyIndex(b.key);
  if (s.coordInput && key >= kFirstPlanKey && key <= kLastPlanKey) return;
  if (key >= kFirstLevelKey && key < kFirstLevelKey + 4) {
    v.SetWorkLevel(static_cast<std::int16_t>(key - kFirstLevelKey));
    ShowWorkLevelHeight(false);
    return;
  }
  switch (key) {
    case 1:
    case 2:
    case 3: PickMode(s, static_cast<std::int16_t>(key - 1)); return;
    case kDivisionKey: Remember(s, kDivision); return;
    case kStiffnessKey: Remember(s, kStiffness); return;
    case kCoordInputKey: {
      // Knots must go before the switch changes. Typed and picked knots are in different
      // coordinates, so one contour cannot mix them, and the erase needs the old setting to find
      // the markers.
      DiscardKnots(s);
      bool on = s.coordInput != 0;
      ToggleSwitch(on, kSwitchOn, kSwitchOff);
      s.coordInput = on ? 1 : 0;
      return;
    }
    case kAtHeightKey: {
      bool on = v.ContourAtHeight();
      ToggleSwitch(on, kSwitchOn, kSwitchOff);
      v.SetContourAtHeight(on);
      return;
    }
    case kHeightStepKey: Remember(s, kHeightStepInput); return;
    case kRaiseKey:
    case kLowerKey:
      StepWorkLevelHeight(key == kRaiseKey);
      ShowWorkLevelHeight(false);
      return;
    case kWork1Key: Remember(s, kWorkHeight1); return;
    case kWork2Key: Remember(s, kWorkHeight2); return;
    case kDropKnotKey: DropKnot(s); return;
    case kDiscardKey:
      // The key is offered only from four knots on, and a press with fewer has no effect; BackKey
      // is the way to drop those.
      if (Knots(s) < kLeastKnots) return;
      DiscardKnots(s);
      s.step = kKnotStep;
      return;
    case kViewDefinitionKey: Remember(s, kViewDefinition); return;
    case kFrameBackKey: BackKey(s); return;
    default:
      // Unassigned function keys are ignored, while other keys go on by their raw code as a global
      // command.
      if (key >= 1) return;
      s.globalKey = b.key;
      Remember(s, kGlobalCommand);
      return;
  }
}

// ---- Asking --------------------------------------------------------------------------------------

// The rubber line from the last knot; a typed knot is a model point, taken into the view first.
void StartRubberLine(const TContourState& s) {
  const int n = Knots(s);
  if (n == 0) return;
  // A copy, so that taking the point into the view leaves the stored knot in model coordinates.
  TVec3 anchor = s.contour.cknot[n - 1];
  if (s.coordInput) {
    TViewMatrices m;
    ViewDisplayPort().GetViewMatrices(m);
    anchor = TransformPoint(anchor, m.effective);
    // After the transformation the point lies in view coordinates, where the line needs only its x
    // and y.
    anchor.z = 0;
  }
  SetRubberLineFrom(anchor);
}

std::int16_t AskPoint(TContourState& s) {
  ResetCursorEcho();
  ShowEcho(s);
  SetMenuNumber(kMenuNumber);
  ShowKeys(s);
  switch (s.step) {
    case kStartTangent: ShowPromptMessage(Msg(5551)); break;
    case kEndTangent: ShowPromptMessage(Msg(5552)); break;
    default:
      StartRubberLine(s);
      // The prompt names the knot about to be entered, one more than those already held.
      OrdinalPointPrompt(Knots(s) + 1, Msg(5408));
      break;
  }
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  // Both requests answer in the same block, so Step treats a typed and a picked point alike.
  if (s.coordInput) {
    RequestCoordinateSystemMode(s.point, result);
  } else {
    RequestGetPoint(kContourDisplayMode, s.point, result);
  }
  return result;
}

void Leave(TContourState& s) {
  ResetCursorEcho();
  EraseEcho(s);
  s.step = kLeave;
}

std::int16_t Ask(TContourState& s) {
  std::int16_t result = kModeLeave;
  TViewState& v = ViewState();
  switch (s.step) {
    case kKnotStep:
    case kStartTangent:
    case kEndTangent: return AskPoint(s);
    // The view may change meanwhile: the echo goes first and is drawn again on the way back.
    case kViewDefinition:
      EraseEcho(s);
      CallViewDefinition(result);
      return result;
    case kGlobalCommand:
      EraseEcho(s);
      CallGlobalCommand(s.globalKey, s.globalKey, result);
      return result;
    case kDivision:
      // The current value is loaded into the buffer before asking, so the question starts from it
      // and Step writes back whatever the buffer then holds.
      s.count = v.ContourDivision();
      RequestGetInteger(&s.count, kDivisionDigits, Msg(5409), 0, s.integer, result);
      return result;
    case kStiffness:
      s.value = v.ContourStiffness();
      RequestGetReal(&s.value, kRealLength, Msg(5412), 0, s.real, result);
      return result;
    case kWorkHeight1:
    case kWorkHeight2:
    case kHeightStepInput:
      AskWorkLength(static_cast<TWorkLength>(s.step - kWorkHeight1), s.value, s.length, result);
      return result;
    default: Leave(s); return kModeLeave;
  }
}

std::int16_t Step(TContourState& s) {
  TViewState& v = ViewState();
  switch (s.step) {
    case kLeave: Leave(s); return kModeLeave;
    case kViewDefinition:
    case kGlobalCommand: s.step = s.savedStep; break;
    case kDivision:
      v.SetContourDivision(ClampSegmentCount(s.count));
      s.step = s.savedStep;
      break;
    case kStiffness:
      v.SetContourStiffness(s.value);
      s.step = s.savedStep;
      break;
    case kWorkHeight1:
    case kWorkHeight2:
    case kHeightStepInput:
      // Has to precede the return to savedStep, since the step still says which of the three
      // lengths was answered.
      StoreWorkLength(static_cast<TWorkLength>(s.step - kWorkHeight1), s.value);
      ShowWorkLevelHeight(false);
      s.step = s.savedStep;
      break;
    default: {
      if (s.point.kind == kPointKeyEnded) {
        HandleKey(s, s.point);
        break;
      }
      const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
      if (s.step == kStartTangent) {
        // The echo is removed before the start tangent is replaced; the next question draws it
        // again with the new marker.
        EraseEcho(s);
        s.contour.ctang1 = p;
        s.startTangent = 1;
        s.step = kKnotStep;
      } else if (s.step == kEndTangent) {
        // The end tangent has no marker in the echo, so it can be set before StoreContour erases
        // the rest.
        s.contour.ctang2 = p;
        StoreAndStartAgain(s);
      } else {
        AddKnot(s, p);
      }
      break;
    }
  }
  return Ask(s);
}

std::int16_t Enter(TContourState& s) {
  FreshContour(s);
  s.coordInput = 0;
  s.echoShown = 0;
  // The contour mode is kept in the view, so a command started with mode 2 in force begins with
  // the tangent question.
  s.step = TangentMode() ? kStartTangent : kKnotStep;
  return Ask(s);
}

// Nothing is stored here: an unfinished contour is lost even if it already has four knots or more.
void Cancel(TContourState& s) { Leave(s); }

}  // namespace contour_mode
}  // namespace

void RegisterContourMode() {
  using namespace contour_mode;
  RegisterMode(kContourCommandMode, DefineMode<TContourState, void>(Enter, Step, Cancel));
}

}  // namespace kv
