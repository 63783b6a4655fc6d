/*
 * Runs the two interactive commands that draw a torus and a dome, each starting from an arc the
 * user gives. Entering a command sets the step to the arc and issues a request; the step function
 * then handles the answer, changes the step and asks again. A given arc is stored at once as a
 * solid and the arc step is asked again, so solids can be drawn in a row. Keys change settings
 * directly or lead to a parameter step that returns to its caller. Tube, latitude and segment
 * settings live in the view state and are read when a solid is stored.
 */
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/records/entity_init.h"
#include "display/pipeline/redraw.h"
#include "display/pipeline/vectorise.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/matrices.h"
#include "model3d/commands/command_frame.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/primitives/round_solid_inputs.h"

namespace kv {
namespace {
namespace torus_dome_modes {

// Both commands: the arc, the view definition, the two segment counts and two angles of their
// own; the torus also its tube's radius and the tube's range sub-menu.
enum TRoundStep : std::int32_t {
  // The default branches of the ask and step functions answer this step with kModeLeave, so
  // setting it ends the command at the next ask.
  kLeave = 0,
  kArc = 1,
  kViewDefinition = 2,
  kSegments = 3,
  kFirstAngle = 4,
  kSecondAngle = 5,
  kTubeRadius = 6,  // the dome's second segment count is its state 6
  kTubeRange = 7,
  kSecondSegments = 8,
};

constexpr std::int16_t kBaseText = Msg(5744);
constexpr std::int16_t kTopText = Msg(5745);
constexpr std::int16_t kSegmentsKey = 17, kSecondSegmentsKey = 18;
constexpr std::int16_t kSegmentsPrompt = Msg(5264), kSecondSegmentsPrompt = Msg(5265);
constexpr std::int16_t kLastParallelView = 4;

// One state type serves both commands. The request blocks and the typed and count answers live
// here and not in locals, because a request is issued in one call and its answer is read in a
// later one.
struct TRoundState {
  // One saved step is enough: parameter steps are called from the arc step or the tube range
  // sub-menu and never call each other.
  std::int32_t step = 0, savedStep = 0;
  std::uint8_t restart = 1;
  TVec3 centre{};
  float start = 0, end = 0, radius = 0;
  TArcInput arc;
  float typed = 0;
  std::int16_t count = 0;
  TIntegerRequest integer;
  TAngleRequest angle;
  TLengthRequest length;
  TPointRequest point;
};
// The state must have no destructor work, so adding a member that owns memory, such as a
// std::vector, stops the build here.
static_assert(std::is_trivially_destructible_v<TRoundState>);

// Copies the arc out of the request block and sets restart again, so that the next arc request is
// made with the same flag as the first one after entry.
void TakeArc(TRoundState& s) {
  s.restart = 1;
  s.centre = MakeVec(s.arc.Centre[0], s.arc.Centre[1], s.arc.Centre[2]);
  s.start = s.arc.StartAngle;
  s.end = s.arc.EndAngle;
  s.radius = s.arc.Radius;
}

// The placement: the centre at the chosen height, in a projected view through the inverse view.
TMat4 Placement(const TRoundState& s) {
  // The z of the given centre is not used, since the height comes from PlacementHeight(). The
  // translation has to be complete before the mapping is applied to it.
  TMat4 m = MakeTranslation(s.centre.x, s.centre.y, PlacementHeight());
  ProjectedPointMapping().Matrix(m);
  return m;
}

// Enters a parameter step and remembers where to return. Pressed in the arc step, the segments key
// gives savedStep 1 and step 3; once the count is answered, step is 1 again.
void Call(TRoundState& s, std::int32_t step) {
  s.savedStep = s.step;
  s.step = step;
}

// The arc construction of state 1, or a parameter input of a later state.
std::int16_t AskRound(TRoundState& s, std::int16_t menu, std::int16_t subject, void (*showKeys)()) {
  std::int16_t result = kModeLeave;
  const TViewState& v = ViewState();
  SetMenuNumber(menu);
  switch (s.step) {
    case kArc:
      SetDisplayMode(kLastParallelView);
      showKeys();
      SetMenuNumber(menu);
      // The block comes back with either an arc or a pressed key; the step functions tell them
      // apart by ResultKind before they read the rest.
      RequestMode1037(&s.restart, subject, "", s.arc, result);
      return result;
    case kViewDefinition: CallViewDefinition(result); return result;
    case kSegments: AskCount(s.count, v.CurveDivision(), kSegmentsPrompt, s.integer, result); return result;
    default: return kModeLeave;
  }
}

// Takes the answer of either segment count and returns to the calling step. The second count's
// step is a parameter because the commands number it differently: 8 for the torus, 6 for the dome.
// False means that the current step is not a count and nothing was changed.
bool CountAnswered(TRoundState& s, std::int32_t secondStep) {
  if (s.step == kSegments) {
    SegmentCountAnswered(s.count);
  } else if (s.step == secondStep) {
    SecondCountAnswered(s.count);
  } else {
    return false;
  }
  s.step = s.savedStep;
  return true;
}

// ---- The torus (1020) ----------------------------------------------------------------------------

constexpr std::int16_t kTorusMenu = -45;
constexpr std::int16_t kTubeRadiusKey = 9, kTubeStartKey = 10, kTubeEndKey = 11, kTubeRangeKey = 12;
constexpr std::int16_t kTorusBaseKey = 14, kTorusTopKey = 15;

void ShowTorusKeys() {
  // Mode 1 marks the base key and every other value the top key, so exactly one of the two is
  // marked. The dome reads the same setting, so a choice made in one command also shows in the
  // other.
  const bool atBase = ViewState().LyingCylHeightMode() == 1;
  ClearKeyMenu();
  SetKeyLabel(kTubeRadiusKey, Msg(4451), true);
  SetKeyLabel(kTubeStartKey, Msg(4449), true);
  SetKeyLabel(kTubeEndKey, Msg(4450), true);
  SetKeyLabel(kTubeRangeKey, Msg(4397), true);
  SetToggleKeyLabel(kTorusBaseKey, Msg(4726), atBase, true);
  SetToggleKeyLabel(kTorusTopKey, Msg(4727), !atBase, true);
  SetKeyLabel(kSegmentsKey, Msg(4470), true);
  SetKeyLabel(kSecondSegmentsKey, Msg(4471), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

void ShowTubeRangeKeys() {
  ClearKeyMenu();
  const std::int16_t labels[5] = {Msg(4725), Msg(4473), Msg(4474), Msg(4520), Msg(4521)};
  // Label i goes to key i + 1, and TubeRangeKey reads preset key - 1, so this list and kPresets
  // must keep the same order.
  for (int i = 0; i < 5; ++i) SetKeyLabel(static_cast<std::int16_t>(i + 1), labels[i], true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// Takes both ends even when one was typed, because the range is normalised as a pair. The
// parameters are copies, so the view state receives the values only after that.
void SetTubeRange(float start, float end) {
  NormaliseRange(start, end);
  ViewState().SetTorusTubeStart(start);
  ViewState().SetTorusTubeEnd(end);
}

// Builds the record from two sources: the arc gives the ring's radius and angles, the view state
// the tube's radius, range and both divisions. Settings changed later do not reach a torus already
// stored.
void StoreTorus(const TRoundState& s) {
  const TViewState& v = ViewState();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::torus3d);
  r.rad1 = s.radius;
  r.bang1 = s.start;
  r.eang1 = s.end;
  r.division1 = v.CurveDivision();
  r.rad2 = v.TorusTubeRadius();
  r.bang2 = v.TorusTubeStart();
  r.eang2 = v.TorusTubeEnd();
  r.division2 = v.CurveDivision2();
  // Both angle pairs are normalised before the full circle correction, which therefore works on
  // normalised angles.
  NormaliseArcAngles(r.bang1, r.eang1);
  NormaliseArcAngles(r.bang2, r.eang2);
  FixFullCircle(r.bang1, r.eang1);
  FixFullCircle(r.bang2, r.eang2);
  r.modmat = Placement(s);
  // A record that fails the check is dropped without a message from here, and the command goes on
  // with the next arc.
  if (!CurvedSolidValid(r)) return;
  StoreNew3DEntity(r, kTorusLabel, false);
}

void TorusKey(TRoundState& s, std::int16_t code) {
  switch (FunctionKeyIndex(code)) {
    case kTubeRadiusKey: Call(s, kTubeRadius); return;
    case kTubeStartKey: Call(s, kFirstAngle); return;
    case kTubeEndKey: Call(s, kSecondAngle); return;
    // The sub-menu is entered without saving a step: its back key always goes to the arc step, and
    // savedStep stays free for the view definition called from inside it.
    case kTubeRangeKey: s.step = kTubeRange; return;
    case kTorusBaseKey: ChoosePlacement(1, kBaseText, kTopText); return;
    case kTorusTopKey: ChoosePlacement(2, kBaseText, kTopText); return;
    case kSegmentsKey: Call(s, kSegments); return;
    case kSecondSegmentsKey: Call(s, kSecondSegments); return;
    case kViewDefinitionKey: Call(s, kViewDefinition); return;
    case kFrameBackKey: s.step = kLeave; return;
    default: return;
  }
}

// The presets of the range sub-menu; its keys keep it shown.
void TubeRangeKey(TRoundState& s, std::int16_t code) {
  struct TPreset {
    float start, end;
    std::int16_t message;
  };
  static constexpr TPreset kPresets[5] = {{0, TwoPi, Msg(5381)},
                                          {0, Pi, Msg(5377)},
                                          {Pi, TwoPi, Msg(5378)},
                                          {HalfPi, ThreeHalfPi, Msg(5379)},
                                          {ThreeHalfPi, HalfPi, Msg(5380)}};
  const int key = FunctionKeyIndex(code);
  if (key >= 1 && key <= 5) {
    const TPreset& p = kPresets[key - 1];
    // Presets are stored as listed, without SetTubeRange. Key 5 therefore leaves a start of 3/2 pi
    // above its end of pi/2, a range through angle 0, and StoreTorus normalises it on the record.
    ViewState().SetTorusTubeStart(p.start);
    ViewState().SetTorusTubeEnd(p.end);
    ShowInfoMessage(p.message);
  } else if (key == kViewDefinitionKey) {
    Call(s, kViewDefinition);
  } else if (key == kFrameBackKey) {
    s.step = kArc;
  }
}

std::int16_t AskTorus(TRoundState& s) {
  std::int16_t result = kModeLeave;
  const TViewState& v = ViewState();
  switch (s.step) {
    case kFirstAngle:
    case kSecondAngle:
      SetMenuNumber(kTorusMenu);
      // The request starts from the value in use and is given the address of s.typed, which
      // StepTorus reads once the answer is there.
      s.typed = s.step == kFirstAngle ? v.TorusTubeStart() : v.TorusTubeEnd();
      RequestGetAngle(&s.typed, s.step == kFirstAngle ? Msg(5208) : Msg(5209), 0, s.angle, result);
      return result;
    case kTubeRadius:
      SetMenuNumber(kTorusMenu);
      s.typed = v.TorusTubeRadius();
      RequestGetLength(&s.typed, Msg(5210), 0, s.length, result);
      return result;
    case kTubeRange:
      ShowTubeRangeKeys();
      SetMenuNumber(kTorusMenu);
      ShowPromptMessage(Msg(5289));
      // A fresh block, so that no kind or key of an earlier answer can be taken for the new one.
      s.point = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.point, result);
      return result;
    case kSecondSegments:
      SetMenuNumber(kTorusMenu);
      AskCount(s.count, v.CurveDivision2(), kSecondSegmentsPrompt, s.integer, result);
      return result;
    default: return AskRound(s, kTorusMenu, Msg(5095), ShowTorusKeys);
  }
}

// Handles the answer to the current step and then asks for whatever step results. After an arc the
// step stays kArc, so the next torus is asked for straight away.
std::int16_t StepTorus(TRoundState& s) {
  TViewState& v = ViewState();
  // Must come before the switch, which has no case for the two count steps and would leave the
  // command on them.
  if (CountAnswered(s, kSecondSegments)) return AskTorus(s);
  switch (s.step) {
    case kArc:
      if (s.arc.ResultKind == kArcInputKeyReturned) {
        TorusKey(s, s.arc.ResultKey);
        break;
      }
      TakeArc(s);
      StoreTorus(s);
      break;
    case kFirstAngle:
    case kSecondAngle:
      // An answer that is not finite keeps the old range, but the step still returns to its
      // caller.
      if (std::isfinite(s.typed)) {
        // The end that was not typed is taken from the view state: with a stored range of 0 to pi,
        // a typed start of pi/2 passes pi/2 and pi.
        SetTubeRange(s.step == kFirstAngle ? s.typed : v.TorusTubeStart(),
                     s.step == kSecondAngle ? s.typed : v.TorusTubeEnd());
      }
      s.step = s.savedStep;
      break;
    case kTubeRadius:
      if (std::isfinite(s.typed)) v.SetTorusTubeRadius(s.typed);
      s.step = s.savedStep;
      break;
    case kTubeRange:
      // A picked point has no meaning here; it is ignored and the sub-menu is asked again.
      if (s.point.kind == kPointKeyEnded) TubeRangeKey(s, s.point.key);
      break;
    case kViewDefinition: s.step = s.savedStep; break;
    default: return kModeLeave;
  }
  return AskTorus(s);
}

// ---- The dome (1021) -----------------------------------------------------------------------------

constexpr std::int16_t kDomeMenu = -44;
constexpr std::int16_t kLatitudeStartKey = 9, kLatitudeEndKey = 10;
constexpr std::int16_t kWholeSphereKey = 11, kUpperHalfKey = 12, kLowerHalfKey = 13;
constexpr std::int16_t kDomeBaseKey = 15, kDomeTopKey = 16;
// Equal to kTubeRadius, which does no harm because the dome's functions have no tube step. It must
// stay different from the steps the dome does use, 0 to 5.
constexpr std::int32_t kDomeSecondSegments = 6;

void ShowDomeKeys() {
  const bool atBase = ViewState().LyingCylHeightMode() == 1;
  ClearKeyMenu();
  SetKeyLabel(kLatitudeStartKey, Msg(4728), true);
  SetKeyLabel(kLatitudeEndKey, Msg(4729), true);
  SetKeyLabel(kWholeSphereKey, Msg(4730), true);
  SetKeyLabel(kUpperHalfKey, Msg(4473), true);
  SetKeyLabel(kLowerHalfKey, Msg(4474), true);
  SetToggleKeyLabel(kDomeBaseKey, Msg(4731), atBase, true);
  SetToggleKeyLabel(kDomeTopKey, Msg(4732), !atBase, true);
  SetKeyLabel(kSegmentsKey, Msg(4470), true);
  SetKeyLabel(kSecondSegmentsKey, Msg(4471), true);
  SetKeyLabel(kViewDefinitionKey, kViewDefinitionLabel, true);
  ShowExitKey();
}

// A typed latitude: beyond three quarters of a turn it counts from below; a start below the
// south pole is the pole, an end there the equator; a start ends at the north pole, an end at the
// opposite equator.
float CorrectDomeLatitude(float a, bool end) {
  // In degrees: a typed 350 becomes -10 for either end. A start of -100 becomes -90 and an end of
  // -100 becomes 0. A start of 120 is cut to 90, while an end of 120 stays, since ends may reach
  // 180.
  if (!std::isfinite(a)) return 0;
  if (a > ThreeHalfPi) a -= TwoPi;
  if (a < -HalfPi) return end ? 0.0f : -HalfPi;
  if (end) return a > Pi ? Pi : a;
  return a > HalfPi ? HalfPi : a;
}

// Works like StoreTorus, with latitudes in place of the tube range and a single radius taken from
// the arc.
void StoreDome(const TRoundState& s) {
  const TViewState& v = ViewState();
  TEntityRecord r;
  InitEntityRecord(r, TEntityType::dome3d);
  r.rad = s.radius;
  r.bang1 = s.start;
  r.eang1 = s.end;
  r.bang2 = v.DomeLatitudeStart();
  r.eang2 = v.DomeLatitudeEnd();
  r.division1 = v.CurveDivision();
  // The second count is raised to the minimum here, on the record alone; the view state keeps the
  // user's value.
  r.division2 = std::max(v.CurveDivision2(), v.MinCurveDivision());
  NormaliseRange(r.bang1, r.eang1);
  // A range of latitudes is never widened into a whole turn.
  NormaliseArcAngles(r.bang2, r.eang2);
  r.modmat = Placement(s);
  if (!CurvedSolidValid(r)) return;
  StoreNew3DEntity(r, kDomeLabel, false);
}

void SetLatitudes(float start, float end, std::int16_t message) {
  ViewState().SetDomeLatitudeStart(start);
  ViewState().SetDomeLatitudeEnd(end);
  ShowInfoMessage(message);
}

// The three preset keys and the two placement keys take effect at once and leave the step on the
// arc. The angle, count and view keys go through Call and come back to it.
void DomeKey(TRoundState& s, std::int16_t code) {
  switch (FunctionKeyIndex(code)) {
    case kLatitudeStartKey: Call(s, kFirstAngle); return;
    case kLatitudeEndKey: Call(s, kSecondAngle); return;
    case kWholeSphereKey: SetLatitudes(-HalfPi, HalfPi, Msg(5102)); return;
    case kUpperHalfKey: SetLatitudes(0, HalfPi, Msg(5103)); return;
    case kLowerHalfKey: SetLatitudes(-HalfPi, 0, Msg(5104)); return;
    case kDomeBaseKey: ChoosePlacement(1, kBaseText, kTopText); return;
    case kDomeTopKey: ChoosePlacement(2, kBaseText, kTopText); return;
    case kSegmentsKey: Call(s, kSegments); return;
    case kSecondSegmentsKey: Call(s, kDomeSecondSegments); return;
    case kViewDefinitionKey: Call(s, kViewDefinition); return;
    case kFrameBackKey: s.step = kLeave; return;
    default: return;
  }
}

std::int16_t AskDome(TRoundState& s) {
  std::int16_t result = kModeLeave;
  const TViewState& v = ViewState();
  switch (s.step) {
    case kFirstAngle:
    case kSecondAngle:
      SetMenuNumber(kDomeMenu);
      s.typed = s.step == kFirstAngle ? v.DomeLatitudeStart() : v.DomeLatitudeEnd();
      // Latitudes below the equator are typed as they are, not as directions turned into 0..2pi.
      RequestGetAngle(&s.typed, s.step == kFirstAngle ? Msg(5217) : Msg(5218), 1, s.angle, result);
      return result;
    case kDomeSecondSegments:
      SetMenuNumber(kDomeMenu);
      AskCount(s.count, v.CurveDivision2(), kSecondSegmentsPrompt, s.integer, result);
      return result;
    default: return AskRound(s, kDomeMenu, Msg(5212), ShowDomeKeys);
  }
}

std::int16_t StepDome(TRoundState& s) {
  TViewState& v = ViewState();
  if (CountAnswered(s, kDomeSecondSegments)) return AskDome(s);
  switch (s.step) {
    case kArc:
      if (s.arc.ResultKind == kArcInputKeyReturned) {
        DomeKey(s, s.arc.ResultKey);
        break;
      }
      TakeArc(s);
      StoreDome(s);
      break;
    case kFirstAngle:
      // Start and end are corrected separately. Unlike the torus angles, a value that is not
      // finite is not skipped: CorrectDomeLatitude turns it into 0, which is stored.
      v.SetDomeLatitudeStart(CorrectDomeLatitude(s.typed, false));
      s.step = s.savedStep;
      break;
    case kSecondAngle:
      v.SetDomeLatitudeEnd(CorrectDomeLatitude(s.typed, true));
      s.step = s.savedStep;
      break;
    case kViewDefinition: s.step = s.savedStep; break;
    default: return kModeLeave;
  }
  return AskDome(s);
}

void Start(TRoundState& s) {
  s.step = kArc;
  s.savedStep = 0;
  s.restart = 1;
}

std::int16_t EnterTorus(TRoundState& s) {
  Start(s);
  return AskTorus(s);
}

std::int16_t EnterDome(TRoundState& s) {
  Start(s);
  return AskDome(s);
}

// Shared by both commands. There is no echo of their own to take down, so marking the step is
// enough.
void Cancel(TRoundState& s) { s.step = kLeave; }

}  // namespace torus_dome_modes
}  // namespace

void RegisterTorusDomeModes() {
  using namespace torus_dome_modes;
  // Both modes use the same state type and Cancel; they differ in their enter and step functions,
  // which choose the matching ask function.
  RegisterMode(kTorusMode, DefineMode<TRoundState, void>(EnterTorus, StepTorus, Cancel));
  RegisterMode(kDomeMode, DefineMode<TRoundState, void>(EnterDome, StepDome, Cancel));
}

}  // namespace kv
