/*
 * Runs two interactive modes that store cylinder solids: one stands on an arc given in plan, the
 * other lies along the line between two points. Enter sets the first input step and asks; Step
 * takes the answer held in the mode's state, chooses the next step and asks again, until the step
 * is the leave one. Function keys arrive through the same arc or point answers and may change a
 * setting, go back or start a detour that ends at the saved step. Settings such as height mode and
 * thickness live in ViewState, outside the mode's own state.
 */
#include <cmath>
#include <type_traits>

#include "commands2d/constructions/arc_input.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/primitives/round_solid_inputs.h"

namespace kv {
namespace {
namespace cylinder_modes {

// Key numbers count F1 as 1 and Shift+F1 as 11, so 9 is F9 and 17 is Shift+F7.
constexpr std::int16_t kClosedKey = 9;
constexpr std::int16_t kSegmentsKey = 17;
constexpr std::int16_t kClosedOn = Msg(5459);
constexpr std::int16_t kClosedOff = Msg(5460);
constexpr std::int16_t kBaseText = Msg(5744);
constexpr std::int16_t kTopText = Msg(5745);
constexpr std::int16_t kThicknessText = Msg(5746);

// ToggleSwitch works on the local copy, so the setter afterwards is what makes the change last.
// Both modes read this one flag.
void ToggleClosed() {
  bool on = ViewState().SolidClosed();
  ToggleSwitch(on, kClosedOn, kClosedOff);
  ViewState().SetSolidClosed(on);
}

// ---- The upright cylinder (1016) on an arc drawn in plan ----------------------------------------

enum TUprightStep : std::int32_t { kUprightLeave = 0, kBaseArc = 1, kUprightSegments = 2, kUprightView = 3, kLength = 4 };

constexpr std::int16_t kUprightMenu = -41;
constexpr std::int16_t kCylinderSubject = Msg(5092);
constexpr std::int16_t kHeightModeKeys[3] = {11, 12, 13};  // Shift+F1..Shift+F3: modes 1, 2, 3
constexpr std::int16_t kThicknessKey = 14;
constexpr std::int16_t kLengthPrompt = Msg(5331);

struct TUprightState {
  // savedStep is the step a detour key was pressed in; it is written before step changes, so the
  // detour can return there.
  std::int32_t step = 0, savedStep = 0;
  std::uint8_t restart = 1;
  TVec3 centre{};
  float radius = 0, start = 0, end = 0;
  float length = 0;  // the typed thickness
  TArcInput arc;
  std::int16_t segments = 0;
  TIntegerRequest integer;
  TLengthRequest lengthInput;
};
// The state may not gain a member that needs a destructor, such as a std::string; the build stops
// here if it does.
static_assert(std::is_trivially_destructible_v<TUprightState>);

void ShowUprightInfo() {
  const TWorkingHeights h = WorkingHeights();
  const TViewState& v = ViewState();
  switch (v.SolidHeightMode()) {
    case 2: ShowLengthsInfo(kTopText, h.top, kThicknessText, v.SolidThickness()); return;
    case 3: ShowLengthsInfo(kLowestHeightText, h.base, kHighestHeightText, h.top); return;
    default: ShowLengthsInfo(kBaseText, h.base, kThicknessText, v.SolidThickness()); return;
  }
}

void ShowUprightKeys() {
  const TViewState& v = ViewState();
  ClearKeyMenu();
  SetToggleKeyLabel(kClosedKey, Msg(4737), v.SolidClosed(), true);
  const std::int16_t labels[3] = {Msg(4823), Msg(4824), Msg(4738)};
  for (int i = 0; i < 3; ++i) SetToggleKeyLabel(kHeightModeKeys[i], labels[i], v.SolidHeightMode() == i + 1, true);
  SetKeyLabel(kThicknessKey, Msg(4825), true);
  SetKeyLabel(kSegmentsKey, Msg(4734), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// Turns the arc and the current height mode into a record. With base 0, top 3 and thickness 2.5,
// mode 1 gives z 0 and length 2.5, mode 2 gives z 3 and length 2.5, and mode 3 gives z 0 and
// length 3. The heights are read at this moment, not when the arc was begun.
void StoreUprightCylinder(const TUprightState& s) {
  const TWorkingHeights h = WorkingHeights();
  const TViewState& v = ViewState();
  float z = h.base, len = v.SolidThickness();
  if (v.SolidHeightMode() == 2) z = h.top;
  if (v.SolidHeightMode() == 3) len = h.top - h.base;
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::cylin3d);
  r.modmat = MakeTranslation(s.centre.x, s.centre.y, z);
  r.division = v.CurveDivision();
  r.rad = s.radius;
  r.cylLen = len;
  r.bang = s.start;
  r.eang = s.end;
  NormaliseRange(r.bang, r.eang);
  r.clos = v.SolidClosed();
  // The mapping is applied once the matrix is complete, because the centre and z were set in the
  // coordinates of the input and not of the model.
  ProjectedPointMapping().Matrix(r.modmat);
  // An unsuitable solid is dropped here without reaching the drawing; the caller goes on to ask
  // for the next arc either way.
  if (!CurvedSolidValid(r)) return;
  StoreNew3DEntity(r, kUprightCylinderLabel, false);
}

// Handles a key pressed during the arc request. Setting keys leave the step alone, so the
// AskUpright that follows repeats the arc request with refreshed labels; detour keys save the step
// first; unknown keys change nothing.
void UprightKey(TUprightState& s, std::int16_t code) {
  const int key = FunctionKeyIndex(code);
  for (int i = 0; i < 3; ++i) {
    if (key == kHeightModeKeys[i]) {
      ViewState().SetSolidHeightMode(static_cast<std::int16_t>(i + 1));
      ShowUprightInfo();
      return;
    }
  }
  switch (key) {
    case kClosedKey: ToggleClosed(); return;
    case kThicknessKey: s.savedStep = s.step, s.step = kLength; return;
    case kSegmentsKey: s.savedStep = s.step, s.step = kUprightSegments; return;
    case kViewDefinitionKey: s.savedStep = s.step, s.step = kUprightView; return;
    case kFrameBackKey: s.step = kUprightLeave; return;
    default: return;
  }
}

std::int16_t AskUpright(TUprightState& s) {
  std::int16_t result = kModeLeave;
  if (s.step != kBaseArc && s.step != kUprightLeave) SetMenuNumber(kUprightMenu);
  switch (s.step) {
    case kBaseArc:
      ShowUprightKeys();
      SetMenuNumber(kUprightMenu);
      RequestMode1037(&s.restart, kCylinderSubject, "", s.arc, result);
      return result;
    case kUprightSegments: AskSegmentCount(s.segments, s.integer, result); return result;
    case kUprightView: CallViewDefinition(result); return result;
    case kLength:
      s.length = ViewState().SolidThickness();
      RequestGetLength(&s.length, kLengthPrompt, 0, s.lengthInput, result);
      return result;
    default: return kModeLeave;
  }
}

// Called when the request started by AskUpright has ended. It consumes the answer for the step
// that asked, picks the next step and asks again; with the step at leave it returns kModeLeave at
// once.
std::int16_t StepUpright(TUprightState& s) {
  switch (s.step) {
    case kBaseArc:
      if (s.arc.ResultKind == kArcInputKeyReturned) {
        UprightKey(s, s.arc.ResultKey);
        break;
      }
      s.centre = MakeVec(s.arc.Centre[0], s.arc.Centre[1], s.arc.Centre[2]);
      s.radius = s.arc.Radius;
      s.start = s.arc.StartAngle;
      s.end = s.arc.EndAngle;
      s.restart = 1;
      StoreUprightCylinder(s);
      break;
    case kUprightSegments:
      SegmentCountAnswered(s.segments);
      s.step = s.savedStep;
      break;
    case kLength:
      // Zero, near-zero and non-finite lengths are dropped and the old thickness stays. The sign
      // is kept: with a tolerance of 0.001, -2 is accepted and 0.0005 is not.
      if (std::isfinite(s.length) && std::fabs(s.length) > GeometryState().Tolerance) ViewState().SetSolidThickness(s.length);
      ShowUprightInfo();
      s.step = s.savedStep;
      break;
    case kUprightView: s.step = s.savedStep; break;
    default: return kModeLeave;
  }
  return AskUpright(s);
}

std::int16_t EnterUpright(TUprightState& s) {
  s.step = kBaseArc;
  s.restart = 1;
  return AskUpright(s);
}

void CancelUpright(TUprightState& s) { s.step = kUprightLeave; }

// ---- The lying cylinder (1017) along the line of two points --------------------------------------

enum TLyingStep : std::int32_t {
  kLyingLeave = 0,
  kFirstPoint = 1,
  // AskLying compares steps with this one: every step numbered above it is a detour, so a new
  // point step must be placed before it.
  kSecondPoint = 2,
  kLyingView = 3,
  kStartAngle = 4,
  kEndAngle = 5,
  kRadius = 6,
  kLyingSegments = 7,
};

constexpr std::int16_t kLyingMenu = -177;
constexpr std::int16_t kStartKey = 1, kEndKey = 2, kRadiusKey = 3;
constexpr std::int16_t kFullKey = 5, kLowerHalfKey = 6, kUpperHalfKey = 7, kQuarterKey = 8;
constexpr std::int16_t kBasePlacementKey = 12, kTopPlacementKey = 13;

struct TLyingState {
  std::int32_t step = 0, savedStep = 0;
  TVec3 p1{}, p2{};
  // Shared by the start angle, end angle and radius requests; AskLying reloads it before each, so
  // a value left from one does not reach another.
  float typed = 0;
  TPointRequest point;
  TAngleRequest angle;
  TLengthRequest length;
  std::int16_t segments = 0;
  TIntegerRequest integer;
};
static_assert(std::is_trivially_destructible_v<TLyingState>);

void ShowLyingKeys() {
  const TViewState& v = ViewState();
  ClearKeyMenu();
  SetKeyLabel(kStartKey, Msg(4739), true);
  SetKeyLabel(kEndKey, Msg(4740), true);
  SetKeyLabel(kRadiusKey, Msg(4741), true);
  SetKeyLabel(kFullKey, Msg(4742), true);
  SetKeyLabel(kLowerHalfKey, Msg(4473), true);
  SetKeyLabel(kUpperHalfKey, Msg(4474), true);
  SetKeyLabel(kQuarterKey, Msg(4475), true);
  SetToggleKeyLabel(kClosedKey, Msg(4737), v.SolidClosed(), true);
  SetToggleKeyLabel(kBasePlacementKey, Msg(4743), v.LyingCylHeightMode() == 1, true);
  // Tests for not 1 instead of 2, so exactly one of the two placement keys is ticked whatever
  // value is stored.
  SetToggleKeyLabel(kTopPlacementKey, Msg(4744), v.LyingCylHeightMode() != 1, true);
  SetKeyLabel(kSegmentsKey, Msg(4734), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// Stores one of the ready-made ranges. The angles are value parameters, so normalising changes the
// local copies and the setters then write them. The full circle skips normalising and is kept as 0
// to TwoPi.
void SetLyingRange(float start, float end, bool normalise, std::int16_t message) {
  if (normalise) NormaliseArcAngles(start, end);
  ViewState().SetLyingCylStartAngle(start);
  ViewState().SetLyingCylEndAngle(end);
  ShowInfoMessage(message);
}

void NormaliseLyingRange() {
  TViewState& v = ViewState();
  float start = v.LyingCylStartAngle(), end = v.LyingCylEndAngle();
  NormaliseRange(start, end);
  v.SetLyingCylStartAngle(start);
  v.SetLyingCylEndAngle(end);
}

// Builds the record from the two points and the stored settings. The length is the distance in
// plan: from (0, 0) to (3, 4) it is 5, whatever the heights of the picks.
void StoreLyingCylinder(TLyingState& s) {
  const TViewState& v = ViewState();
  TVec3 p1 = s.p1;
  p1.z = PlacementHeight();
  const float d = DirectionAngle(p1, s.p2);
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::cylin3d);
  // The cylinder's axis starts along z. With right-handed turns, the quarter turn about x lays it
  // along minus y, and the turn about z by d plus a quarter brings it to direction d: for d = 0 it
  // ends along plus x. The move to p1 comes last, so the turns cannot swing the start point away.
  r.modmat = MakeRotation(0, HalfPi);
  RotateMatrix(r.modmat, 2, d + HalfPi);
  TranslateMatrix(r.modmat, p1.x, p1.y, p1.z);
  r.cylLen = static_cast<float>(std::hypot(double(s.p2.x) - p1.x, double(s.p2.y) - p1.y));
  r.rad = v.LyingCylRadius();
  r.bang = v.LyingCylStartAngle();
  r.eang = v.LyingCylEndAngle();
  r.division = v.CurveDivision();
  r.clos = v.SolidClosed();
  ProjectedPointMapping().Matrix(r.modmat);
  if (!CurvedSolidValid(r)) return;
  StoreNew3DEntity(r, kLyingCylinderLabel, false);
}

void LyingKey(TLyingState& s, std::int16_t code) {
  // Saving the step before replacing it lets a detour return to the point that was being asked;
  // the reverse order would save the detour itself.
  const auto call = [&s](std::int32_t step) { s.savedStep = s.step, s.step = step; };
  switch (FunctionKeyIndex(code)) {
    case kStartKey: call(kStartAngle); return;
    case kEndKey: call(kEndAngle); return;
    case kRadiusKey: call(kRadius); return;
    case kFullKey: SetLyingRange(0, TwoPi, false, Msg(5282)); return;
    case kLowerHalfKey: SetLyingRange(0, Pi, true, Msg(5283)); return;
    case kUpperHalfKey: SetLyingRange(Pi, TwoPi, true, Msg(5284)); return;
    case kQuarterKey: SetLyingRange(HalfPi, ThreeHalfPi, true, Msg(5285)); return;
    case kClosedKey: ToggleClosed(); return;
    case kBasePlacementKey: ChoosePlacement(1, kBaseText, kTopText); return;
    case kTopPlacementKey: ChoosePlacement(2, kBaseText, kTopText); return;
    case kSegmentsKey: call(kLyingSegments); return;
    case kViewDefinitionKey: call(kLyingView); return;
    // Back from the second point drops the first and asks for it again; back from the first point
    // leaves the mode.
    case kFrameBackKey: s.step = s.step == kFirstPoint ? kLyingLeave : kFirstPoint; return;
    default: return;
  }
}

std::int16_t AskLyingPoint(TLyingState& s, std::int16_t prompt) {
  ShowLyingKeys();
  SetMenuNumber(kLyingMenu);
  ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  // Cleared so that the kind and key of the previous answer cannot be mistaken for the new one.
  s.point = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.point, result);
  return result;
}

std::int16_t AskLying(TLyingState& s) {
  std::int16_t result = kModeLeave;
  const TViewState& v = ViewState();
  if (s.step > kSecondPoint) SetMenuNumber(kLyingMenu);
  switch (s.step) {
    case kFirstPoint: ResetCursorEcho(); return AskLyingPoint(s, Msg(5277));
    case kSecondPoint: SetRubberLineFrom(s.p1); return AskLyingPoint(s, Msg(5278));
    case kLyingView: CallViewDefinition(result); return result;
    case kStartAngle:
      s.typed = v.LyingCylStartAngle();
      RequestGetAngle(&s.typed, Msg(5279), 0, s.angle, result);
      return result;
    case kEndAngle:
      s.typed = v.LyingCylEndAngle();
      RequestGetAngle(&s.typed, Msg(5280), 0, s.angle, result);
      return result;
    case kRadius:
      s.typed = v.LyingCylRadius();
      RequestGetLength(&s.typed, Msg(5281), 1, s.length, result);
      return result;
    case kLyingSegments: AskSegmentCount(s.segments, s.integer, result); return result;
    default: ResetCursorEcho(); return kModeLeave;
  }
}

std::int16_t StepLying(TLyingState& s) {
  TViewState& v = ViewState();
  switch (s.step) {
    case kFirstPoint:
    case kSecondPoint: {
      if (s.point.kind == kPointKeyEnded) {
        LyingKey(s, s.point.key);
        break;
      }
      const TVec3 p = MakeVec(s.point.point[0], s.point.point[1], s.point.point[2]);
      if (s.step == kFirstPoint) {
        s.p1 = p;
        s.step = kSecondPoint;
        break;
      }
      s.p2 = p;
      StoreLyingCylinder(s);
      s.step = kFirstPoint;
      break;
    }
    case kStartAngle:
    case kEndAngle:
      if (std::isfinite(s.typed)) {
        if (s.step == kStartAngle) {
          v.SetLyingCylStartAngle(s.typed);
        } else {
          v.SetLyingCylEndAngle(s.typed);
        }
        NormaliseLyingRange();
      }
      s.step = s.savedStep;
      break;
    case kRadius:
      if (std::isfinite(s.typed)) v.SetLyingCylRadius(s.typed);
      s.step = s.savedStep;
      break;
    case kLyingSegments:
      SegmentCountAnswered(s.segments);
      s.step = s.savedStep;
      break;
    case kLyingView: s.step = s.savedStep; break;
    default: return kModeLeave;
  }
  return AskLying(s);
}

std::int16_t EnterLying(TLyingState& s) {
  s.step = kFirstPoint;
  s.p1 = TVec3{};
  return AskLying(s);
}

// The mode may be stopped at the second point, with the rubber line from p1 still set, so the echo
// is reset before leaving.
void CancelLying(TLyingState& s) {
  ResetCursorEcho();
  s.step = kLyingLeave;
}

}  // namespace cylinder_modes
}  // namespace

void RegisterCylinderModes() {
  using namespace cylinder_modes;
  RegisterMode(kUprightCylinderMode, DefineMode<TUprightState, void>(EnterUpright, StepUpright, CancelUpright));
  RegisterMode(kLyingCylinderMode, DefineMode<TLyingState, void>(EnterLying, StepLying, CancelLying));
}

}  // namespace kv
