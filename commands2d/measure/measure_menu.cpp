/*
 * Runs the measuring mode as a step machine over one TMeasureState. Enter starts at the menu, Ask
 * sets up keys and prompt for the current step and issues its request, and Step later reads the
 * answer, moves the step on and calls Ask again. Values pass through ShowResult, which keeps the
 * raw number and its hasResult flag, so a later F1 can format and place it. The step must be set
 * before Ask runs, since Ask decides from it alone what to request. The rubber line and cursor
 * echo live in shared system state, which Cancel resets.
 */
#include "commands2d/measure/measure_menu.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "commands2d/geometry/geometry_settings.h"
#include "commands2d/measure/measure_texts.h"
#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/access/screen_world.h"
#include "database/drawing/drawing_angles.h"
#include "database/drawing/drawing_lengths.h"
#include "database/drawing/view_state.h"
#include "database/ports/display.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/distances.h"
#include "geometry/lines.h"
#include "geometry/matrices.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace measure_menu {

constexpr std::int16_t kMenuNumber = 606;
constexpr std::int16_t kMenuPrompt = Msg(1295);
constexpr std::int16_t kResultMessage = Msg(1296);
constexpr std::int16_t kPickPrefix = Msg(1297);
constexpr std::int16_t kPickSuffix = Msg(1298);
constexpr std::int16_t kLineWord = Msg(1299);
constexpr std::int16_t kRoundWord = Msg(1300);
constexpr std::int16_t kNoArc = Msg(1301);
constexpr std::int16_t kNoCircle = Msg(1302);
constexpr std::int16_t kFirstPointPrompt = Msg(1303);
constexpr std::int16_t kSecondPointPrompt = Msg(1304);
constexpr std::int16_t kFirstLinePrompt = Msg(1351);
constexpr std::int16_t kSecondLinePrompt = Msg(1352);
constexpr std::int16_t kDirectionMessage = Msg(1104);
constexpr std::int16_t kDirectionEnd = Msg(924);
constexpr std::int16_t kNoLine = Msg(773);
constexpr std::int16_t kNoRound = Msg(731);
constexpr std::int16_t kParallel = Msg(516);
constexpr std::int16_t kNotParallel = Msg(2942);
constexpr std::int16_t kNotConcentric = Msg(2943);
constexpr std::int16_t kFirstEntityPrompt = Msg(2944);
constexpr std::int16_t kSecondLineEntityPrompt = Msg(2945);
constexpr std::int16_t kSecondRoundPrompt = Msg(2946);
constexpr std::int16_t kNoFirstEntity = Msg(2959);
constexpr std::int16_t kNoSecondLine = Msg(2960);
constexpr std::int16_t kNoSecondRound = Msg(2961);
constexpr std::int16_t kSpaceOn = Msg(-728);
constexpr std::int16_t kSpaceOff = Msg(-729);
constexpr std::int16_t kSpaceLabel = Msg(4499);
constexpr std::int16_t kReferencePointCommand = 534;
constexpr std::int16_t kPointPlacementCommand = 535;
constexpr int kBackMenuKey = 20;
constexpr double kTwoPi = 2 * std::numbers::pi;

// The value in TMeasureState::step. Ask reads it as the thing to request, Step as the thing just
// answered, so a new step needs a case in both; without one, both fall to their default and the
// mode ends.
enum TStep : std::int32_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepPick = 2,
  kStepFirstPoint = 3,
  kStepSecondPoint = 4,
  kStepFirstEntity = 5,
  kStepSecondEntity = 6,
  kStepFirstLine = 7,
  kStepSecondLine = 8,
  kStepText = 9,
  kStepGlobal = 10,
  kStepCalled = 11,
};

// The menu keys: label, and the menu number shown while the measurement runs.
struct TMenuKey {
  int key;
  std::int16_t label;
  std::int16_t menuNumber;
};
// This table also decides which keys MenuAnswered accepts: 14 is absent and therefore ignored,
// while 20 is handled apart as the way back. Keys 15 and 16 carry 0 because their steps hand over
// to another mode without looking up a menu number.
constexpr TMenuKey kMenuKeys[] = {
    {1, Msg(3696), 449},  {2, Msg(3697), 450},  {3, Msg(3689), 442},   {4, Msg(3258), 11},
    {5, Msg(4304), 57},   {6, Msg(3730), 483},  {7, Msg(3755), 485},   {8, Msg(3733), 486},
    {9, Msg(3266), 19},   {10, Msg(4291), 1044}, {11, Msg(3858), 611}, {12, Msg(3859), 612},
    {13, Msg(3906), 659}, {15, Msg(3315), 0},   {16, Msg(3805), 0},
};

std::int16_t MenuNumberOf(int key) {
  for (const TMenuKey& k : kMenuKeys)
    if (k.key == key) return k.menuNumber;
  return kMenuNumber;
}

TVec3 PointOf(const TPointRequest& b) { return MakeVec(b.point[0], b.point[1], b.point[2]); }

// Decides whether heights can count in a two-point distance: view kinds 1 and 5 to 8 do, the
// others measure flat.
bool InSpaceView() {
  const int kind = ViewState().ViewKind();
  return kind == 1 || (kind >= 5 && kind <= 8);
}

// Kind 13 is left out on purpose: it is the direction of one line, formatted with the angle flag
// false, whereas 11 and 12 are angles between two lines.
bool IsAngleKind(int kind) { return kind == 11 || kind == 12; }

// The result as a text: lengths in the drawing's units, angles in its angle unit.
void FormatResult(const TMeasureState& s, TShortString& text) {
  if (IsAngleKind(s.kind))
    FormatAngle(text, true, true, s.result);
  else if (s.kind == 13)
    FormatAngle(text, false, true, s.result);
  else
    FormatCurrentLength(text, static_cast<float>(s.result));
}

// Stores the unformatted value and raises hasResult, which makes the next Ask offer F1.
// FormatResult works from s.kind, so the kind must not change while a value is waiting to be
// placed.
void ShowResult(TMeasureState& s, double value) {
  s.result = value;
  s.hasResult = 1;
  TShortString line;
  if (s.kind == 13) {
    AssignMessageText(line, kShortStringMax, kDirectionMessage);
    AppendAngle(line, kShortStringMax, false, value);
    AppendMessageText(line, kShortStringMax, kDirectionEnd);
  } else {
    TShortString shown;
    FormatResult(s, shown);
    AssignMessageText(line, kShortStringMax, kResultMessage);
    AppendText(line, kShortStringMax, shown.View());
  }
  ShowInputLine(line.View());
}

// The nearest entity of any type over all layers; nothing found leaves the state as it was.
bool PickAny(const TVec3& p, TEntityRecord& e) {
  TEntityFilter filter;
  InitEntityFilter(filter);
  SetFilterScope(filter, 1);
  if (!PickNearestEntity(e, p, filter, false)) return false;
  EditDisplayPort().DrawEntity(e, kDrawDraw);
  return true;
}

bool IsRound(const TEntityRecord& e) { return e.type == TEntityType::arc || e.type == TEntityType::circle; }

// The sweep of an arc from its start counter-clockwise to its end.
double Sweep(const TEntityRecord& e) {
  // An arc running over the zero direction has an end angle smaller than its start, so full turns
  // are added until the sweep is not negative: from 3*pi/2 to pi/2 gives -pi, then pi. Equal
  // angles give 0, not a full turn.
  double sweep = double{e.Endang} - e.Startang;
  while (sweep < 0) sweep += kTwoPi;
  return sweep;
}

// An entity of the wrong type only brings a message. The step and any earlier value stay as they
// were, so the user can pick again or still place the former result.
void MeasurePicked(TMeasureState& s, const TEntityRecord& e) {
  const double r = e.Radius;
  switch (s.kind) {
    case 3:
    case 13:
      if (e.type != TEntityType::line) return ShowInfoMessage(kNoLine);
      // Measured in plan, without the z values: (0,0) to (300,400) gives 500 whatever the heights
      // of the ends.
      if (s.kind == 3) return ShowResult(s, std::hypot(double{e.pt2.x} - e.pt1.x, double{e.pt2.y} - e.pt1.y));
      return ShowResult(s, AngleOfVector(e.pt2.x - e.pt1.x, e.pt2.y - e.pt1.y));
    case 5:
    case 6:
      if (!IsRound(e)) return ShowInfoMessage(kNoRound);
      return ShowResult(s, s.kind == 5 ? 2 * r : r);
    case 7:
    case 8:
      if (e.type != TEntityType::arc) return ShowInfoMessage(kNoArc);
      // Chord is 2r*sin(sweep/2) and arc length r*sweep. A quarter arc of radius 100 gives about
      // 141.42 and 157.08.
      return ShowResult(s, s.kind == 7 ? 2 * r * std::sin(Sweep(e) / 2) : r * Sweep(e));
    case 9:
      if (e.type != TEntityType::circle) return ShowInfoMessage(kNoCircle);
      return ShowResult(s, kTwoPi * r);
    default: return;
  }
}

// Relies on PointAnswered having matched the pair, line with line or round with round, so the type
// of the first entity alone picks the branch.
void MeasureEntities(TMeasureState& s, const TEntityRecord& second) {
  const float pixel = GeometryState().WorldPixelSize;
  const TEntityRecord& first = s.first;
  if (first.type == TEntityType::line) {
    if (!LinesParallel(first.pt1, first.pt2, second.pt1, second.pt2, pixel * pixel))
      return ShowInfoMessage(kNotParallel);
    // The helper returns a squared distance, hence the root. It is taken from the start of the
    // second line to the first line: a start 80 above a horizontal line gives sqrt(6400) = 80.
    return ShowResult(s, std::sqrt(double{DistSqPointLine(first.pt1, first.pt2, second.pt1)}));
  }
  const double dx = double{second.Center.x} - first.Center.x, dy = double{second.Center.y} - first.Center.y;
  // Centres count as the same when they are less than one WorldPixelSize apart; both sides are
  // squared to save a root.
  if (dx * dx + dy * dy >= double{pixel} * pixel) return ShowInfoMessage(kNotConcentric);
  // The absolute value makes the order of the picks irrelevant: radii 100 and 250 give 150 either
  // way.
  ShowResult(s, std::fabs(double{first.Radius} - second.Radius));
}

// The end of the line a-b on the pick's side of the crossing i.
TVec3 EndOnPickSide(const TVec3& a, const TVec3& b, const TVec3& pick, const TVec3& i) {
  // The pick is first brought onto the line, then the end is chosen whose stretch from the
  // crossing holds that foot. With ends at x = -100 and 100 and the crossing at 0, a pick at 50
  // takes the end at 100.
  const TVec3 foot = ProjectPointOnSegmentCopy(a, b, pick);
  if (LocateOnSegment(i, a, foot) == 0) return a;
  if (LocateOnSegment(i, b, foot) == 0) return b;
  // Reached when neither stretch holds the foot; the end nearer to the pick in plan is taken then.
  return DistSq2D(a, pick) < DistSq2D(b, pick) ? a : b;
}

// ---- Asking -------------------------------------------------------------------------------------

void ShowResultKey(const TMeasureState& s) {
  if (s.hasResult) SetKeyLabel(1, kPlaceTextLabel, true);
}

// A prompt of 0 keeps the input line the caller has already written, as the pick step does. The
// request block is emptied first so that no earlier answer remains in it.
std::int16_t AskPoint(TMeasureState& s, std::int16_t prompt, std::uint8_t options = 0) {
  if (prompt != 0) ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  s.request = TPointRequest{};
  RequestGetPointEx(kKeepDisplayMode, options, s.request, result);
  return result;
}

// Rebuilds the keys on each call, which is how F1 appears once a value exists and goes after it is
// placed. The returned code is what the mode passes back to the engine, with kModeLeave ending it.
std::int16_t Ask(TMeasureState& s) {
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepMenu:
      ResetCursorEcho();
      ClearKeyMenu();
      for (const TMenuKey& k : kMenuKeys) SetKeyLabel(k.key, k.label, true);
      ShowExitKey();
      SetMenuNumber(kMenuNumber);
      ShowPromptMessage(kMenuPrompt);
      s.menu = TKeyOrPointRequest{};
      RequestKeyOrPoint(0, s.menu, result);
      return result;
    case kStepPick: {
      ClearKeyMenu();
      ShowResultKey(s);
      ShowExitKey();
      SetMenuNumber(MenuNumberOf(s.kind));
      TShortString line;
      AssignMessageText(line, kShortStringMax, kPickPrefix);
      AppendMessageText(line, kShortStringMax, s.promptWord);
      AppendMessageText(line, kShortStringMax, kPickSuffix);
      SetInputLineText(line.View());
      return AskPoint(s, 0);
    }
    case kStepFirstPoint:
    case kStepSecondPoint: {
      ClearKeyMenu();
      ShowResultKey(s);
      const bool space = InSpaceView();
      if (space) SetToggleKeyLabel(2, kSpaceLabel, s.distance3D != 0, true);
      ShowExitKey();
      SetMenuNumber(MenuNumberOf(4));
      const bool second = s.step == kStepSecondPoint;
      if (space && s.distance3D) {
        if (second) {
          TMat4 view, inverse;
          CurrentViewMatrices(view, inverse);
          // The base point is set in view coordinates with depth 0, so the first point is
          // transformed before the line is drawn from it. lineFromBase stays on until the second
          // point is handled or the mode is cancelled.
          const TVec3 seen = TransformPoint(s.firstPoint, view);
          Sys().basePoint[0] = seen.x;
          Sys().basePoint[1] = seen.y;
          Sys().basePoint[2] = 0;
          Sys().lineFromBase = 1;
        }
        ShowPromptMessage(second ? kSecondPointPrompt : kFirstPointPrompt);
        s.request = TPointRequest{};
        RequestCoordinateSystemMode(s.request, result);
        return result;
      }
      if (second) SetRubberLineFrom(s.firstPoint);
      return AskPoint(s, second ? kSecondPointPrompt : kFirstPointPrompt, 4);
    }
    case kStepFirstEntity:
    case kStepSecondEntity:
      ClearKeyMenu();
      ShowResultKey(s);
      ShowExitKey();
      SetMenuNumber(MenuNumberOf(10));
      if (s.step == kStepFirstEntity) return AskPoint(s, kFirstEntityPrompt);
      return AskPoint(s, s.first.type == TEntityType::line ? kSecondLineEntityPrompt : kSecondRoundPrompt);
    case kStepFirstLine:
    case kStepSecondLine:
      ClearKeyMenu();
      ShowResultKey(s);
      ShowExitKey();
      SetMenuNumber(MenuNumberOf(s.kind));
      return AskPoint(s, s.step == kStepFirstLine ? kFirstLinePrompt : kSecondLinePrompt);
    case kStepText:
      // The text position has its own block, so the answer of the measurement in s.request is not
      // overwritten.
      s.textPoint = TPointRequest{};
      AimModeRequest(s.textPoint, kTextPointMode, result);
      return result;
    case kStepGlobal:
      SetMenuNumber(s.kind == 1 ? 449 : 450);
      RequestGlobalCommand(s.kind == 1 ? kReferencePointCommand : kPointPlacementCommand, s.globalBlock, result);
      return result;
    // Returns the number of the mode to run next; when that mode comes back, Step returns to the
    // menu.
    case kStepCalled: return s.kind == 15 ? kAreaVolumeMode : kLengthTotalsMode;
    default:
      ResetCursorEcho();
      return kModeLeave;
  }
}

// ---- Answers ------------------------------------------------------------------------------------

void MenuAnswered(TMeasureState& s) {
  const int key = FunctionKeyIndex(s.menu.key);
  if (key == kBackMenuKey) {
    s.step = kStepLeave;
    return;
  }
  bool known = false;
  for (const TMenuKey& k : kMenuKeys) known = known || k.key == key;
  // The step is still the menu here, so an unlisted key simply shows the menu again.
  if (!known) return;
  s.kind = static_cast<std::int16_t>(key);
  // Drops the value of the former measurement, which would otherwise be offered under F1 and
  // formatted by the new kind.
  s.hasResult = 0;
  switch (key) {
    case 1:
    case 2: s.step = kStepGlobal; return;
    case 4: s.step = kStepFirstPoint; return;
    case 10: s.step = kStepFirstEntity; return;
    case 11:
    case 12: s.step = kStepFirstLine; return;
    case 15:
    case 16: s.step = kStepCalled; return;
    default:
      // Kinds 3 and 13 need a line; the others that get here, 5 to 9, need an arc or circle.
      s.promptWord = key == 3 || key == 13 ? kLineWord : kRoundWord;
      s.step = kStepPick;
      return;
  }
}

// A key of a running measurement: F1 places the result, F2 the 3D switch, back to the menu.
void MeasurementKey(TMeasureState& s, int key) {
  if (key == 1 && s.hasResult) {
    // A text placed while the second pick is awaited returns to the first one, so the
    // half-finished pair is given up and a new measurement begins.
    s.returnStep = s.step == kStepSecondPoint ? kStepFirstPoint
                   : s.step == kStepSecondEntity ? kStepFirstEntity
                   : s.step == kStepSecondLine   ? kStepFirstLine
                                                 : s.step;
    s.step = kStepText;
  } else if (key == 2 && (s.step == kStepFirstPoint || s.step == kStepSecondPoint) && InSpaceView()) {
    // The step does not move, so switching between the two points keeps the first point, and the
    // new setting applies to the distance about to be computed.
    s.distance3D = s.distance3D ? 0 : 1;
    ShowInfoMessage(s.distance3D ? kSpaceOn : kSpaceOff);
  } else if (key == kBackMenuKey) {
    s.step = kStepMenu;
  }
}

// Picks that miss or hit an unsuitable type return with the step unchanged, and Ask then repeats
// the same question.
void PointAnswered(TMeasureState& s, const TVec3& p) {
  TEntityRecord e;
  switch (s.step) {
    case kStepPick:
      if (PickAny(p, e)) MeasurePicked(s, e);
      return;
    case kStepFirstPoint:
      s.firstPoint = p;
      s.step = kStepSecondPoint;
      return;
    case kStepSecondPoint: {
      const double dx = double{p.x} - s.firstPoint.x, dy = double{p.y} - s.firstPoint.y;
      // distance3D starts switched on, so the view is checked as well, or heights would enter a
      // plan distance. Offsets of 300, 400 and 1200 give 1300 in space and 500 flat.
      const double dz = InSpaceView() && s.distance3D ? double{p.z} - s.firstPoint.z : 0;
      ShowResult(s, std::sqrt(dx * dx + dy * dy + dz * dz));
      Sys().lineFromBase = 0;
      s.step = kStepFirstPoint;
      return;
    }
    case kStepFirstEntity:
      if (!PickAny(p, e) || (e.type != TEntityType::line && !IsRound(e))) return ShowInfoMessage(kNoFirstEntity);
      s.first = e;
      s.step = kStepSecondEntity;
      return;
    case kStepSecondEntity: {
      // Lines pair only with lines, but arcs and circles may be mixed, as both have a centre and a
      // radius.
      const bool line = s.first.type == TEntityType::line;
      if (!PickAny(p, e) || (line ? e.type != TEntityType::line : !IsRound(e)))
        return ShowInfoMessage(line ? kNoSecondLine : kNoSecondRound);
      MeasureEntities(s, e);
      // Moves on even when MeasureEntities refused the pair, so both entities are picked afresh.
      s.step = kStepFirstEntity;
      return;
    }
    case kStepFirstLine:
      if (!PickAny(p, e)) return;
      if (e.type != TEntityType::line) return ShowInfoMessage(kNoLine);
      s.first = e;
      s.firstPick = p;
      s.step = kStepSecondLine;
      return;
    case kStepSecondLine: {
      if (!PickAny(p, e)) return;
      if (e.type != TEntityType::line) return ShowInfoMessage(kNoLine);
      // Set before the angle is computed, so that parallel lines also lead back to a new first
      // line.
      s.step = kStepFirstLine;
      double angle = 0;
      if (!AngleBetweenPickedLines(s.first.pt1, s.first.pt2, s.firstPick, e.pt1, e.pt2, p, angle))
        return ShowInfoMessage(kParallel);
      // Kind 12 gives the rest of the full turn: lines at pi/2 show 3*pi/2.
      ShowResult(s, s.kind == 12 ? kTwoPi - angle : angle);
      return;
    }
    default: return;
  }
}

void TextAnswered(TMeasureState& s) {
  s.step = s.returnStep;
  // Without a point nothing is placed and hasResult stays set, so F1 is still offered for the same
  // value.
  if (s.textPoint.kind != kPointGiven) return;
  TShortString text;
  FormatResult(s, text);
  PlaceResultText(text, PointOf(s.textPoint));
  // Each value can be placed once; the next ShowResult brings the key back.
  s.hasResult = 0;
}

std::int16_t Step(TMeasureState& s) {
  switch (s.step) {
    case kStepMenu: MenuAnswered(s); break;
    case kStepText: TextAnswered(s); break;
    case kStepGlobal:
    case kStepCalled: s.step = kStepMenu; break;
    case kStepPick:
    case kStepFirstPoint:
    case kStepSecondPoint:
    case kStepFirstEntity:
    case kStepSecondEntity:
    case kStepFirstLine:
    case kStepSecondLine:
      // An answer that is neither a key nor a point changes nothing, and Ask repeats the current
      // step.
      if (s.request.kind == kPointKeyEnded)
        MeasurementKey(s, s.request.functionKey);
      else if (s.request.kind == kPointGiven)
        PointAnswered(s, PointOf(s.request));
      break;
    default: s.step = kStepLeave; break;
  }
  return Ask(s);
}

// returnStep and promptWord need no starting value, because each is written on the way to the step
// that reads it.
std::int16_t Enter(TMeasureState& s) {
  s.step = kStepMenu;
  s.hasResult = 0;
  s.distance3D = 1;
  s.kind = 0;
  return Ask(s);
}

// The line from the base point and the cursor echo are shared with other modes and would outlast
// this one if they were not reset here.
void Cancel(TMeasureState& s) {
  Sys().lineFromBase = 0;
  ResetCursorEcho();
  s.step = kStepLeave;
}

}  // namespace measure_menu
}  // namespace

bool AngleBetweenPickedLines(const TVec3& a, const TVec3& b, const TVec3& pa, const TVec3& c, const TVec3& d,
                             const TVec3& pc, double& angle) {
  using namespace measure_menu;
  TVec3 i{};
  // On parallel lines angle is left untouched, so callers must test the return value before using
  // it.
  if (!IntersectLines(a, b, c, d, i)) return false;
  const TVec3 u = EndOnPickSide(a, b, pa, i), v = EndOnPickSide(c, d, pc, i);
  const double g = std::hypot(double{u.x} - i.x, double{u.y} - i.y);
  const double h = std::hypot(double{v.x} - i.x, double{v.y} - i.y);
  const double o = std::hypot(double{v.x} - u.x, double{v.y} - u.y);
  // Law of cosines on the plan triangle of crossing and chosen ends. Ends (100,0) and (100,100)
  // seen from the origin give (10000 + 20000 - 10000) / 28284, about 0.7071, so pi/4. If an end
  // coincides with the crossing the divisor is practically zero, and cosine 1 yields an angle of
  // 0.
  double cosine = std::fabs(2 * g * h) <= 1e-12 ? 1 : (g * g + h * h - o * o) / (2 * g * h);
  // Rounding can push the quotient slightly past 1 or -1 for lines that nearly coincide, where the
  // arc cosine is undefined.
  cosine = std::clamp(cosine, -1.0, 1.0);
  angle = ArcCos(cosine);
  return true;
}

void RegisterMeasureMenuMode() {
  using namespace measure_menu;
  // Ties the three handlers and their state type to the mode number; the mode can be run only
  // after this call.
  RegisterMode(kMeasureMode, DefineMode<TMeasureState, void>(Enter, Step, Cancel));
}

}  // namespace kv
