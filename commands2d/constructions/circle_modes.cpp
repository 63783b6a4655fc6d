#include "commands2d/constructions/circle_modes.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "commands2d/constructions/circle_store.h"
#include "commands2d/constructions/construction_echoes.h"
#include "database/access/entity_access.h"
#include "database/access/screen_world.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/angles.h"
#include "geometry/arc_construction.h"
#include "geometry/constants.h"
#include "geometry/distances.h"
#include "geometry/single.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace circle_mode {

constexpr std::int16_t kRubberBandLabel = Msg(3780);
constexpr std::int16_t kClockwiseLabel = Msg(4600);
constexpr std::int16_t kRubberBandOnMessage = Msg(1618);
constexpr std::int16_t kRubberBandOffMessage = Msg(1619);
constexpr std::int16_t kSamePointMessage = Msg(442);
constexpr std::int16_t kNoArcMessage = Msg(739);
constexpr std::int16_t kCentreOnStartMessage = Msg(3078);

constexpr std::int16_t kDirectionKey = kKeyF1 + 1;  // F2
constexpr std::int16_t kEnterKey = 13;

// The states of every construction; 3 is the last point or the value input.
enum TCircleStep : std::int16_t {
  kStepLeave = 0,
  kStepFirst = 1,
  kStepSecond = 2,
  kStepThird = 3,
  kStepStore = 4,
  kStepGlobalCommand = 5,
};

// What tells the five constructions apart.
struct TCircleKind {
  std::int16_t mode;
  std::int16_t menu;
  std::int16_t prompts[3];
  std::uint8_t toggleKey;  // key 1 is the rubber-band toggle (the others show only the back key)
  std::uint8_t valueInput;  // state 3 asks a number, not a point
};

// The menu numbers show the titles of messages 3288, 3289, 3560, 3566 and 3561.
constexpr TCircleKind kKinds[] = {
    {kCircleArcMode, 41, {Msg(454), Msg(455), Msg(456)}, 1, 0},
    {kArcThreePointMode, 42, {Msg(457), Msg(458), Msg(459)}, 1, 0},
    {kArcStartCentreAngleMode, 313, {Msg(732), Msg(733), Msg(735)}, 0, 1},
    {kArcStartCentreLengthMode, 319, {Msg(732), Msg(733), Msg(736)}, 0, 1},
    {kArcStartCentreChordMode, 314, {Msg(732), Msg(733), Msg(740)}, 0, 1},
};

const TCircleKind& KindOf(std::int16_t mode) {
  for (const TCircleKind& k : kKinds)
    if (k.mode == mode) return k;
  return kKinds[0];
}

// The frame of each construction: plain data, dropped without a destructor. The arc record stays
// here while mode 362 stores it (its io block names it).
struct TCircleModeState {
  std::int16_t mode;
  std::int16_t step;
  std::int16_t savedStep;  // where a global command returns to
  std::int16_t commandKey;
  TVec3 first, second;  // 361: centre, start; 364: the two ends; 365-367: start, centre
  TEntityRecord arc;
  float value;  // sweep angle, arc length or chord
  std::uint8_t counterClockwise;
  TArcEcho echo;
  TCurveWallState wall;
  TPointRequest pointBlock;
  TAngleRequest angleBlock;
  TLengthRequest lengthBlock;
  TStoreCircleRequest storeBlock;
};
static_assert(std::is_trivially_destructible_v<TCircleModeState>);

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

bool SamePlanPoint(const TVec3& a, const TVec3& b) { return a.x == b.x && a.y == b.y; }

float PlanDistance(const TVec3& a, const TVec3& b) { return Single(std::sqrt(double(DistSq2D(a, b)))); }

// The rubber line from the anchor to the cursor; the anchor is also the reference point.
void EchoLineFrom(const TVec3& anchor) {
  TSystemVariables& sys = Sys();
  sys.basePoint[0] = sys.referencePoint[0] = anchor.x;
  sys.basePoint[1] = sys.referencePoint[1] = anchor.y;
  sys.basePoint[2] = sys.referencePoint[2] = anchor.z;
  sys.basePointSet = 1;
  sys.lineFromBase = 1;
  sys.echoKind = 0;
}

// The arc echo instead of the line (the anchor stays the reference point).
void ArcEcho(TCircleModeState& s, std::int16_t kind, const TVec3& p1, const TVec3& p2) {
  EchoLineFrom(s.first);
  Sys().lineFromBase = 0;
  s.echo.EchoP1 = p1;
  s.echo.EchoP2 = p2;
  s.echo.EchoCcw = s.counterClockwise;
  MakeArcEchoCurrent(s.echo, kind, true);
}

void NewArc(TCircleModeState& s, const TVec3& centre, float radius, float start, float end) {
  InitEntityRecord(s.arc, TEntityType::arc);
  s.arc.Center = centre;
  s.arc.Radius = radius;
  s.arc.Startang = start;
  s.arc.Endang = end;
}

// ---- The records -------------------------------------------------------------------------------

void BuildCentreArc(TCircleModeState& s, const TVec3& end) {
  const TVec3& centre = s.first;
  NewArc(s, centre, PlanDistance(s.second, centre), DirectionAngle(centre, s.second), DirectionAngle(centre, end));
  if (!s.counterClockwise) std::swap(s.arc.Startang, s.arc.Endang);
  ApplyEntityStyle(CurrentEntityStyle(), s.arc);
  NormaliseArcAngles(s.arc.Startang, s.arc.Endang);
  FixFullCircle(s.arc.Startang, s.arc.Endang);
}

// From the start point about the centre by the sweep, clockwise (start and end swapped) when the
// given value is negative.
void BuildSweptArc(TCircleModeState& s, float sweep, bool clockwise) {
  const TVec3& start = s.first;
  const TVec3& centre = s.second;
  const float a0 = AngleOfVector(start.x - centre.x, start.y - centre.y);
  NewArc(s, centre, PlanDistance(start, centre), a0, Single(double(a0) + sweep));
  if (clockwise) std::swap(s.arc.Startang, s.arc.Endang);
}

// False when the chord is longer than the diameter. A negative chord is not swapped: its end lies
// before the start, and normalising the angles makes it the complementary arc from the start.
bool BuildChordArc(TCircleModeState& s) {
  const float r = PlanDistance(s.first, s.second);
  if (2.0 * r < std::fabs(double(s.value))) return false;
  // A centre on the start point gives a radius of 0, which is never stored; its angles stay
  // numbers rather than the arc sine of 0 / 0.
  const float sweep = r > 0 ? Single(2.0 * ArcSin(double(s.value) / (2.0 * r))) : 0.0f;
  BuildSweptArc(s, sweep, false);
  return true;
}

// ---- Asking ------------------------------------------------------------------------------------

std::int16_t AskPoint(TCircleModeState& s, const TCircleKind& kind) {
  const bool lastPoint = s.step == kStepThird;
  if (kind.toggleKey) {
    SetCurveKeys(true);
  } else {
    ClearMenuShowExitKey();
  }
  if (s.mode == kCircleArcMode && lastPoint) SetToggleKeyLabel(2, kClockwiseLabel, !s.counterClockwise, true);
  ShowPromptMessage(kind.prompts[s.step - 1]);
  if (s.step == kStepFirst) {
    ResetCursorEcho();
  } else if (!lastPoint || !DrawingSettings().RubberBandOn()) {
    EchoLineFrom(s.first);
  } else if (s.mode == kCircleArcMode) {
    ArcEcho(s, kEchoCentreArc, s.second, s.first);
  } else {
    ArcEcho(s, kEchoThreePointArc, s.first, s.second);
  }
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  // The last point takes every key itself: those that are no choice of its own run as global
  // commands from here, and the point is asked again after them.
  if (lastPoint) s.pointBlock.globalCommands = 0;
  return result;
}

std::int16_t AskValue(TCircleModeState& s, const TCircleKind& kind) {
  ResetCursorEcho();
  std::int16_t result = kModeLeave;
  if (s.mode == kArcStartCentreAngleMode) {
    s.angleBlock = TAngleRequest{};
    RequestGetAngle(&s.value, kind.prompts[2], 1, s.angleBlock, result);
  } else {
    s.lengthBlock = TLengthRequest{};
    RequestGetLength(&s.value, kind.prompts[2], 0, s.lengthBlock, result);
  }
  return result;
}

std::int16_t Finish(TCircleModeState& s) {
  s.step = kStepLeave;
  ResetCursorEcho();
  RestoreCurveWallState(s.wall);
  return kModeLeave;
}

std::int16_t Ask(TCircleModeState& s) {
  const TCircleKind& kind = KindOf(s.mode);
  if (s.step != kStepLeave) SetMenuNumber(kind.menu);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepFirst:
    case kStepSecond:
      return AskPoint(s, kind);
    case kStepThird:
      return kind.valueInput ? AskValue(s, kind) : AskPoint(s, kind);
    case kStepStore:
      ResetCursorEcho();
      RequestStoreCircle(s.arc, 1, s.storeBlock, result);
      return result;
    case kStepGlobalCommand:
      RequestGlobalCommand(s.commandKey, s.commandKey, result);
      return result;
    default:
      return Finish(s);
  }
}

// ---- Answers -----------------------------------------------------------------------------------

void KeyAnswered(TCircleModeState& s, std::int16_t key) {
  const bool lastPoint = s.step == kStepThird;
  if (s.mode == kCircleArcMode && lastPoint && key == kDirectionKey) {
    s.counterClockwise = s.counterClockwise ? 0 : 1;
    return;
  }
  const bool allowGlobal = lastPoint && (s.mode == kCircleArcMode || s.mode == kArcThreePointMode);
  HandleCurveKey(key, s.step, s.step == kStepFirst ? kStepLeave : kStepFirst, s.savedStep, s.commandKey,
                 kStepGlobalCommand, allowGlobal);
}

void SecondPointAnswered(TCircleModeState& s, const TVec3& p) {
  if (s.mode == kCircleArcMode && SamePlanPoint(p, s.first)) {
    ShowInfoMessage(kSamePointMessage);
    return;
  }
  if (s.mode == kArcStartCentreLengthMode && SamePoint2D(p, s.first, std::sqrt(PointToleranceSq()))) {
    ShowInfoMessage(kCentreOnStartMessage);
    return;
  }
  s.second = p;
  s.step = kStepThird;
}

void LastPointAnswered(TCircleModeState& s, const TVec3& p) {
  if (s.mode == kArcThreePointMode) {
    if (!ArcThroughThreePoints(s.first, s.second, p, s.arc)) {
      ShowInfoMessage(kNoArcMessage);
      return;
    }
    s.step = kStepStore;
    return;
  }
  // An end point on the centre gives no direction, as one on the start point gives no arc.
  if (SamePlanPoint(p, s.second) || SamePlanPoint(p, s.first)) {
    ShowInfoMessage(kSamePointMessage);
    return;
  }
  BuildCentreArc(s, p);
  s.step = kStepStore;
}

void PointAnswered(TCircleModeState& s) {
  const TVec3 p = PointOf(s.pointBlock.point);
  switch (s.step) {
    case kStepFirst:
      s.first = p;
      s.step = kStepSecond;
      return;
    case kStepSecond:
      SecondPointAnswered(s, p);
      return;
    default:
      LastPointAnswered(s, p);
      return;
  }
}

void ValueAnswered(TCircleModeState& s) {
  const std::int16_t endKey = s.mode == kArcStartCentreAngleMode ? s.angleBlock.endKey : s.lengthBlock.endKey;
  if (endKey != kEnterKey) {
    s.step = kStepFirst;
    return;
  }
  switch (s.mode) {
    case kArcStartCentreAngleMode:
      BuildSweptArc(s, s.value, s.value < 0);
      break;
    case kArcStartCentreLengthMode: {
      const float r = PlanDistance(s.first, s.second);
      BuildSweptArc(s, r > 0 ? Single(double(s.value) / r) : 0.0f, s.value < 0);
      break;
    }
    default:
      if (!BuildChordArc(s)) {
        ShowInfoMessage(kNoArcMessage);
        s.step = kStepFirst;
        return;
      }
      break;
  }
  s.step = kStepStore;
}

// ---- The mode ----------------------------------------------------------------------------------

std::int16_t Enter(TCircleModeState& s, std::int16_t mode) {
  s.mode = mode;
  s.counterClockwise = 1;
  s.value = mode == kArcStartCentreAngleMode ? HalfPi : 0.0f;
  SaveCurveWallState(s.wall);
  s.step = kStepFirst;
  return Ask(s);
}

std::int16_t Step(TCircleModeState& s) {
  switch (s.step) {
    case kStepStore:
      s.step = s.mode == kArcStartCentreLengthMode ? kStepLeave : kStepFirst;
      break;
    case kStepGlobalCommand:
      s.step = s.savedStep;
      break;
    case kStepThird:
      if (KindOf(s.mode).valueInput) {
        ValueAnswered(s);
        break;
      }
      [[fallthrough]];
    case kStepFirst:
    case kStepSecond:
      if (s.pointBlock.kind == kPointKeyEnded) {
        KeyAnswered(s, s.pointBlock.key);
      } else {
        PointAnswered(s);
      }
      break;
    default:
      break;
  }
  return Ask(s);
}

void Cancel(TCircleModeState& s) {
  if (s.step == kStepLeave) return;
  Finish(s);
}

}  // namespace circle_mode
}  // namespace

bool ArcThroughThreePoints(const TVec3& a, const TVec3& b, const TVec3& p, TEntityRecord& record) {
  InitEntityRecord(record, TEntityType::arc);
  return ArcThroughThreePoints(a, b, p, record.Center, record.Radius, record.Startang, record.Endang);
}

void SetCurveKeys(bool withToggle) {
  ClearKeyMenu();
  if (withToggle) SetToggleKeyLabel(1, circle_mode::kRubberBandLabel, DrawingSettings().RubberBandOn(), true);
  ShowExitKey();
}

void HandleCurveKey(std::int16_t key, std::int16_t& state, std::int16_t backState, std::int16_t& savedStateOut,
                    std::int16_t& keyOut, std::int16_t globalState, bool allowGlobal) {
  if (key == kKeyF1) {
    bool on = DrawingSettings().RubberBandOn();
    ToggleWithMessage(on, circle_mode::kRubberBandOnMessage, circle_mode::kRubberBandOffMessage);
    DrawingSettings().SetRubberBandOn(on);
    return;
  }
  if (key == kBackKey) {
    state = backState;
    return;
  }
  if (!allowGlobal) return;
  savedStateOut = state;
  keyOut = key;
  state = globalState;
}

void SetNextMode361(std::int16_t& result) { result = 361; }
void SetNextMode363(std::int16_t& result) { result = 363; }
void SetNextMode364(std::int16_t& result) { result = 364; }
void SetNextMode365(std::int16_t& result) { result = 365; }
void SetNextMode366(std::int16_t& result) { result = 366; }
void SetNextMode367(std::int16_t& result) { result = 367; }
void SetNextMode368(std::int16_t& result) { result = 368; }
void SetNextMode369(std::int16_t& result) { result = 369; }
void SetNextMode370(std::int16_t& result) { result = 370; }
void SetNextMode371(std::int16_t& result) { result = 371; }
void SetNextMode372(std::int16_t& result) { result = 372; }
void SetNextMode373(std::int16_t& result) { result = 373; }
void SetNextMode374(std::uint8_t value, std::uint8_t& block, std::int16_t& result) {
  AimModeRequest(block, 374, result) = value;
}
void SetNextMode375(std::int16_t& result) { result = 375; }
void SetNextMode376(std::int16_t& result) { result = 376; }
void SetNextMode377(std::int16_t& result) { result = 377; }
void SetNextMode378(std::int16_t& result) { result = 378; }
void SetNextMode379(std::int16_t& result) { result = 379; }
void SetNextMode383(std::int16_t& result) { result = 383; }
void SetNextMode384(std::int16_t& result) { result = 384; }

void RegisterCircleModes() {
  using namespace circle_mode;
  for (const TCircleKind& kind : kKinds) {
    const std::int16_t mode = kind.mode;
    RegisterMode(mode, DefineMode<TCircleModeState, void>([mode](TCircleModeState& s) { return Enter(s, mode); },
                                                          Step, Cancel));
  }
}

}  // namespace kv
