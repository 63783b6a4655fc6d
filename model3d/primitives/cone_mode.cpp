/*
 * Makes cones from a base arc and an apex, one after another until the user leaves. Ask puts the
 * question for the current step, and Step reads the answer from the shared state, moves on and
 * calls Ask again. An arc is copied into the state by ArcGiven; with the upright switch on the
 * cone is stored at once, otherwise the apex is asked for first. Side questions return through
 * savedStep. The base arc is echoed only during the apex question and must be erased before its
 * values change.
 */
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/entity_init.h"
#include "display/pipeline/redraw.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/matrices.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/primitives/round_solid_inputs.h"

namespace kv {
namespace {
namespace cone_mode {

enum TConeStep : std::int32_t {
  kLeave = 0,
  kBaseArc = 1,
  kApex = 2,
  kViewDefinition = 3,
  kSegments = 4,
  kGlobalCommand = 5,
};

constexpr std::int16_t kMenuNumber = -42;
constexpr std::int16_t kSubject = Msg(5211);
constexpr std::int16_t kClosedKey = 9;
constexpr std::int16_t kUprightKey = 10;
constexpr std::int16_t kSegmentsKey = 17;
// A perspective or oblique view gives way to the last plan or parallel view.
constexpr std::int16_t kLastParallelView = 4;

struct TConeState {
  std::int32_t step = 0, savedStep = 0;
  // Passed by address to the arc input; set to 1 on entry and after each accepted arc, while a key
  // returned by the arc input leaves it alone here.
  std::uint8_t restart = 1;
  std::uint8_t echoShown = 0;  // the base arc is drawn while the apex is asked for
  TVec3 centre{};
  float radius = 0, start = 0, end = 0;
  // The apex relative to the centre of the base; its z is the top height minus the base height.
  TVec3 offset{};
  TArcInput arc;
  TPointRequest point;
  std::int16_t segments = 0, globalKey = 0;
  TIntegerRequest integer;
};
static_assert(std::is_trivially_destructible_v<TConeState>);

// The base arc as an unstored 3D arc in the current style, drawn or erased without the view's
// projection.
void DrawBaseArc(const TConeState& s, int mode) {
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::arc3d);
  ApplyEntityStyle(CurrentEntityStyle(), r);
  r.modmat = MakeTranslation(s.centre.x, s.centre.y, s.centre.z);
  r.rad = s.radius;
  r.bang = s.start;
  r.eang = s.end;
  NormaliseRange(r.bang, r.eang);
  // The division is read both when drawing and when erasing. Ask removes the echo before the
  // segment question, so the two strokes use the same value.
  r.division = ViewState().CurveDivision();
  VectoriserPort().DrawEntityUntransformed(r, mode);
}

void ShowEcho(TConeState& s, bool on) {
  // Asking for the state that already holds does nothing, so callers need not know whether the arc
  // is drawn.
  if ((s.echoShown != 0) == on) return;
  DrawBaseArc(s, on ? kDrawDraw : kDrawErase);
  s.echoShown = on ? 1 : 0;
}

void ShowKeys() {
  ClearKeyMenu();
  SetToggleKeyLabel(kClosedKey, Msg(4735), ViewState().SolidClosed(), true);
  SetToggleKeyLabel(kUprightKey, Msg(4736), ViewState().UprightSolid(), true);
  SetKeyLabel(kSegmentsKey, Msg(4734), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

void StoreCone(TConeState& s) {
  ShowEcho(s, false);
  const TWorkingHeights h = WorkingHeights();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::cone3d);
  // The base height is read again here, so a change made while the apex was being asked for
  // counts. The echo's centre still has the height from when the arc was given.
  r.modmat = MakeTranslation(s.centre.x, s.centre.y, h.base);
  r.division = ViewState().CurveDivision();
  r.cent = s.offset;
  r.rad = s.radius;
  r.bang = s.start;
  r.eang = s.end;
  r.clos = ViewState().SolidClosed();
  // Only the matrix is mapped; the apex offset, radius and angles stay relative to the base
  // centre.
  ProjectedPointMapping().Matrix(r.modmat);
  // A cone that fails the check is dropped without being stored, and the callers go on to the next
  // arc all the same.
  if (!CurvedSolidValid(r)) return;
  StoreNew3DEntity(r, kConeLabel, false);
}

// Serves keys from both the arc input and the apex question, so savedStep may be either of the
// two.
void HandleKey(TConeState& s, std::int16_t code) {
  TViewState& v = ViewState();
  switch (FunctionKeyIndex(code)) {
    case kClosedKey: {
      bool on = v.SolidClosed();
      ToggleSwitch(on, Msg(5459), Msg(5460));
      v.SetSolidClosed(on);
      return;
    }
    // The switch is read when an arc is given. Changing it during the apex question does not
    // withdraw that question; it takes effect with the next arc.
    case kUprightKey: {
      bool on = v.UprightSolid();
      ToggleSwitch(on, Msg(5081), Msg(5082));
      v.SetUprightSolid(on);
      return;
    }
    case kSegmentsKey: s.savedStep = s.step, s.step = kSegments; return;
    case kViewDefinitionKey: s.savedStep = s.step, s.step = kViewDefinition; return;
    case kFrameBackKey:
      ShowEcho(s, false);
      // From the arc question this leaves the command; from the apex question it gives up the arc
      // and asks for another.
      s.step = s.step == kBaseArc ? kLeave : kBaseArc;
      return;
    case -1:
      s.savedStep = s.step;
      s.globalKey = code;
      s.step = kGlobalCommand;
      return;
    default: return;
  }
}

std::int16_t Ask(TConeState& s) {
  std::int16_t result = kModeLeave;
  // The arc is shown only while its apex is asked for; a called mode finds the screen without it.
  if (s.step != kApex) ShowEcho(s, false);
  if (s.step != kBaseArc && s.step != kLeave) SetMenuNumber(kMenuNumber);
  switch (s.step) {
    case kBaseArc:
      ResetCursorEcho();
      SetDisplayMode(kLastParallelView);
      ShowKeys();
      SetMenuNumber(kMenuNumber);
      RequestMode1037(&s.restart, kSubject, "", s.arc, result);
      return result;
    case kApex:
      ShowEcho(s, true);
      ShowKeys();
      ShowPromptMessage(Msg(5222));
      SetRubberLineFrom(s.centre);
      s.point = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    case kViewDefinition: CallViewDefinition(result); return result;
    case kSegments: AskSegmentCount(s.segments, s.integer, result); return result;
    case kGlobalCommand: CallGlobalCommand(s.globalKey, s.globalKey, result); return result;
    default: ResetCursorEcho(); return kModeLeave;
  }
}

void ArcGiven(TConeState& s) {
  const TWorkingHeights h = WorkingHeights();
  s.centre = MakeVec(s.arc.Centre[0], s.arc.Centre[1], h.base);
  s.radius = s.arc.Radius;
  s.start = s.arc.StartAngle;
  s.end = s.arc.EndAngle;
  s.restart = 1;
  if (ViewState().UprightSolid()) {
    // The apex stands straight above the centre: heights 0 and 3000 give an offset of (0, 0,
    // 3000). The step remains kBaseArc, so the next arc follows.
    s.offset = MakeVec(0, 0, h.top - h.base);
    StoreCone(s);
    return;
  }
  s.step = kApex;
}

std::int16_t Step(TConeState& s) {
  switch (s.step) {
    case kBaseArc:
      if (s.arc.ResultKind == kArcInputKeyReturned) {
        HandleKey(s, s.arc.ResultKey);
      } else {
        ArcGiven(s);
      }
      break;
    case kApex: {
      if (s.point.kind == kPointKeyEnded) {
        HandleKey(s, s.point.key);
        break;
      }
      const TWorkingHeights h = WorkingHeights();
      // The picked height is ignored. With the centre at (1000, 500), a pick at (1200, 500) and
      // heights 0 and 3000, the offset is (200, 0, 3000).
      s.offset = MakeVec(s.point.point[0] - s.centre.x, s.point.point[1] - s.centre.y, h.top - h.base);
      StoreCone(s);
      s.step = kBaseArc;
      break;
    }
    case kSegments:
      SegmentCountAnswered(s.segments);
      s.step = s.savedStep;
      break;
    case kViewDefinition:
    case kGlobalCommand: s.step = s.savedStep; break;
    default: return kModeLeave;
  }
  return Ask(s);
}

std::int16_t Enter(TConeState& s) {
  s.step = kBaseArc;
  s.restart = 1;
  s.echoShown = 0;
  s.centre = TVec3{};
  return Ask(s);
}

void Cancel(TConeState& s) {
  ShowEcho(s, false);
  ResetCursorEcho();
  s.step = kLeave;
}

}  // namespace cone_mode
}  // namespace

void RegisterConeMode() {
  using namespace cone_mode;
  RegisterMode(kConeMode, DefineMode<TConeState, void>(Enter, Step, Cancel));
}

}  // namespace kv
