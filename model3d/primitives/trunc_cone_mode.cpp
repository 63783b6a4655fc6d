/*
 * Runs the interactive command for a truncated cone: a base arc, then a point that shifts the
 * top's centre, then a point that sets the top radius. With the vertical axis switched on, the
 * second step is skipped. Each answer is handled by Step, which moves to the next step and calls
 * Ask, and after storing a cone the command starts again at the base arc. Segment count, view
 * definition and global commands interrupt a step and return to it through savedStep. While points
 * are asked for, an echo kept in the context, apart from the mode's state, draws the arcs at the
 * cursor.
 */
#include <cmath>
#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/context.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"

namespace kv {
namespace {
namespace trunc_cone_mode {

enum TConeStep : std::int32_t {
  kLeave = 0,
  kBaseArc = 1,
  kAxisPoint = 2,
  kTopRadius = 3,
  kViewDefinition = 4,
  kSegments = 5,
  kGlobalCommand = 6,
};

constexpr std::int16_t kMenuNumber = -43;
constexpr std::int16_t kSubject = Msg(5213);
constexpr std::int16_t kClosedKey = 9;
constexpr std::int16_t kVerticalAxisKey = 10;
constexpr std::int16_t kSegmentsKey = 17;
constexpr std::int16_t kClosedOn = Msg(5459);
constexpr std::int16_t kClosedOff = Msg(5460);
constexpr std::int16_t kVerticalOn = Msg(5081);
constexpr std::int16_t kVerticalOff = Msg(5082);
constexpr std::int16_t kAxisPrompt = Msg(5113);
constexpr std::int16_t kTopPrompt = Msg(5327);
// Tolerance in radians within which two angles count as meeting.
constexpr float kSameAngle = 1e-6f;

// The base arc, and in the top step the top arc about the second point through the pointer.
struct TConeEcho {
  std::uint8_t top = 0;
  TVec3 centre{}, second{};
  float radius = 0, start = 0, end = 0;
};

// The point second is the top's centre in plan and offset its shift from centre; StoreCone uses
// the offset, the echo and the top radius use second. As in any mode state here, answers must
// survive from Ask to the following Step.
struct TConeState {
  std::int32_t step = 0, savedStep = 0;
  std::uint8_t restart = 1;
  TVec3 centre{}, second{}, offset{};
  float topRadius = 0, baseRadius = 0, start = 0, end = 0;
  TArcInput arc;
  TPointRequest point;
  std::int16_t segments = 0, globalKey = 0;
  TIntegerRequest integer;
};
static_assert(std::is_trivially_destructible_v<TConeState>);

// The echo drawer receives nothing but the cursor, so what it draws has to be found through the
// context.
TConeEcho& CurrentEcho() { return Ctx().State<TConeEcho>(); }

// Draws the arc as 24 chords. An end at or below the start gains full turns first: from 3/2 pi to
// pi/2 the sweep of -pi becomes pi, or 7.5 degrees a chord. Equal angles draw a whole circle.
void DrawArcChords(const TVec3& centre, float radius, float start, float end) {
  // Written as a negation so that a NaN radius is rejected too.
  if (!(radius > 0) || !std::isfinite(radius)) return;
  const int segments = 24;
  double sweep = double(end) - start;
  while (sweep <= 0) sweep += TwoPi;
  const auto at = [&](double a) {
    return MakeVec(static_cast<float>(centre.x + radius * std::cos(a)),
                   static_cast<float>(centre.y + radius * std::sin(a)), centre.z);
  };
  TVec3 last = at(start);
  for (int i = 1; i <= segments; ++i) {
    const TVec3 next = at(start + sweep * i / segments);
    DrawXorLine(last, next);
    last = next;
  }
}

void DrawConeEcho(const TVec3& cursor) {
  const TConeEcho& e = CurrentEcho();
  DrawArcChords(e.centre, e.radius, e.start, e.end);
  if (e.top) {
    // The same plan distance that Step takes as the top radius, so the echo shows the size a click
    // would give. With second at (10, 0) and the cursor at (13, 4) it is 5.
    const float r = static_cast<float>(std::hypot(double(cursor.x) - e.second.x, double(cursor.y) - e.second.y));
    DrawArcChords(e.second, r, e.start, e.end);
  }
}

void EchoOff() { ResetCursorEcho(); }

void StartEcho(const TConeState& s, bool top) {
  TConeEcho& e = CurrentEcho();
  // The top arc is shown in the top step when the rubber band setting is on; the base arc does not
  // depend on that setting.
  e.top = top && DrawingSettings().RubberBandOn() ? 1 : 0;
  e.centre = s.centre;
  e.second = s.second;
  e.radius = s.baseRadius;
  e.start = s.start;
  e.end = s.end;
  SetRubberLineFrom(top ? s.second : s.centre);
  // Comes last, so the echo data is already filled in when the drawer is switched on.
  SetEchoMode(kEchoConeTop, false);
}

void ShowKeys() {
  ClearKeyMenu();
  SetToggleKeyLabel(kClosedKey, Msg(4733), ViewState().SolidClosed(), true);
  SetToggleKeyLabel(kVerticalAxisKey, Msg(4412), ViewState().VerticalEdge(), true);
  SetKeyLabel(kSegmentsKey, Msg(4734), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// Start in 0 to 2 pi, the end above it; angles that meet give the full turn.
void NormaliseAngles(float& start, float& end) {
  // The start is brought into one turn and the end is moved by the same amount, which keeps the
  // sweep. From -90 to 90 degrees becomes 270 to 450.
  double a = std::fmod(double(start), double(TwoPi));
  if (a < 0) a += TwoPi;
  double b = double(end) - (double(start) - a);
  // Also catches ends that lie whole turns apart, such as 0 and 720 degrees. The start is then set
  // to 0, as a full turn needs no particular one.
  if (std::fabs(b - a) <= kSameAngle || std::fabs(std::fmod(b - a, double(TwoPi))) <= kSameAngle) {
    start = 0;
    end = TwoPi;
    return;
  }
  while (b <= a) b += TwoPi;
  start = static_cast<float>(a);
  end = static_cast<float>(b);
}

// Takes the echo down before anything is stored. The matrix carries the base centre at the base
// height, and cent is the top's centre relative to it: offset (1, 0) with heights 2 and 5 gives
// (1, 0, 3).
void StoreCone(TConeState& s) {
  EchoOff();
  const TWorkingHeights h = WorkingHeights();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::trunc3d);
  r.modmat = MakeTranslation(s.centre.x, s.centre.y, h.base);
  r.division = ViewState().CurveDivision();
  r.cent = MakeVec(s.offset.x, s.offset.y, h.top - h.base);
  r.rad1 = s.baseRadius;
  r.rad2 = s.topRadius;
  r.bang = s.start;
  r.eang = s.end;
  NormaliseAngles(r.bang, r.eang);
  r.clos = ViewState().SolidClosed();
  // Applied after the translation is built, so that the mapping acts on the whole placement.
  ProjectedPointMapping().Matrix(r.modmat);
  if (!CurvedSolidValid(r)) return;
  StoreNew3DEntity(r, kTruncConeLabel, false);
}

void HandleKey(TConeState& s, std::int16_t code) {
  TViewState& v = ViewState();
  switch (FunctionKeyIndex(code)) {
    // Read when the cone is stored, so a switch made in any step still affects the cone being
    // drawn.
    case kClosedKey: {
      bool on = v.SolidClosed();
      ToggleSwitch(on, kClosedOn, kClosedOff);
      v.SetSolidClosed(on);
      return;
    }
    // ArcGiven reads this switch, so a change made after the base arc affects the next cone and
    // not the current one.
    case kVerticalAxisKey: {
      bool on = v.VerticalEdge();
      ToggleSwitch(on, kVerticalOn, kVerticalOff);
      v.SetVerticalEdge(on);
      return;
    }
    case kSegmentsKey: s.savedStep = s.step, s.step = kSegments; return;
    case kViewDefinitionKey: s.savedStep = s.step, s.step = kViewDefinition; return;
    case kFrameBackKey:
      EchoOff();
      // From the base arc the command ends; from a later step the unfinished cone is given up and
      // a new base arc is asked for.
      s.step = s.step == kBaseArc ? kLeave : kBaseArc;
      return;
    // A code with index -1 is kept and handed to CallGlobalCommand by the next Ask; afterwards the
    // interrupted step is asked again.
    case -1:
      s.savedStep = s.step;
      s.globalKey = code;
      s.step = kGlobalCommand;
      return;
    default: return;
  }
}

std::int16_t AskPoint(TConeState& s, std::int16_t prompt) {
  ShowKeys();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

// Issues the request for the current step. The point steps rebuild their echo each time from the
// state, which is what restores it after an interrupting command.
std::int16_t Ask(TConeState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kBaseArc:
      EchoOff();
      ShowKeys();
      SetMenuNumber(kMenuNumber);
      RequestMode1037(&s.restart, kSubject, "", s.arc, result);
      return result;
    case kAxisPoint: StartEcho(s, false); return AskPoint(s, kAxisPrompt);
    case kTopRadius: StartEcho(s, true); return AskPoint(s, kTopPrompt);
    case kViewDefinition: CallViewDefinition(result); return result;
    case kSegments: AskSegmentCount(s.segments, s.integer, result); return result;
    case kGlobalCommand: CallGlobalCommand(s.globalKey, s.globalKey, result); return result;
    default: EchoOff(); return kModeLeave;
  }
}

// Starts a cone with the top directly above the base, so a vertical axis can go straight to the
// top radius. Setting restart prepares the next base arc, whether this cone is finished or given
// up.
void ArcGiven(TConeState& s) {
  s.centre = MakeVec(s.arc.Centre[0], s.arc.Centre[1], s.arc.Centre[2]);
  s.baseRadius = s.arc.Radius;
  s.start = s.arc.StartAngle;
  s.end = s.arc.EndAngle;
  s.second = s.centre;
  s.offset = ZeroVec;
  s.restart = 1;
  s.step = ViewState().VerticalEdge() ? kTopRadius : kAxisPoint;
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
    case kAxisPoint:
    case kTopRadius:
      if (s.point.kind == kPointKeyEnded) {
        HandleKey(s, s.point.key);
        break;
      }
      if (s.step == kAxisPoint) {
        // The point counts in plan alone, and z is taken from the centre. A centre at (2, 3) and a
        // point at (5, 7) give the offset (3, 4).
        s.second = MakeVec(s.point.point[0], s.point.point[1], s.centre.z);
        s.offset = MakeVec(s.second.x - s.centre.x, s.second.y - s.centre.y, 0);
        s.step = kTopRadius;
        break;
      }
      s.topRadius = static_cast<float>(
          std::hypot(double(s.point.point[0]) - s.second.x, double(s.point.point[1]) - s.second.y));
      StoreCone(s);
      // The base arc follows even if StoreCone refused the record.
      s.step = kBaseArc;
      break;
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
  return Ask(s);
}

// The echo must go first, because after a cancel no further Ask is certain to remove it.
void Cancel(TConeState& s) {
  EchoOff();
  s.step = kLeave;
}

}  // namespace trunc_cone_mode
}  // namespace

void RegisterTruncConeMode() {
  using namespace trunc_cone_mode;
  RegisterMode(kTruncConeMode, DefineMode<TConeState, void>(Enter, Step, Cancel));
  // Ties the drawer to the echo mode that StartEcho sets; without it the arcs would not be drawn.
  RegisterEchoDrawer(kEchoConeTop, DrawConeEcho);
}

}  // namespace kv
