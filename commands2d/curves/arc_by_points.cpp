#include "commands2d/curves/arc_by_points.h"

#include <cmath>
#include <type_traits>

#include "commands2d/constructions/circle_store.h"
#include "database/access/entity_access.h"
#include "database/drawing/database_links.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "database/records/child_records.h"
#include "database/records/entity_init.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/matrices.h"
#include "geometry/single.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace arc_by_points {

constexpr std::int16_t kNoArcMessage = Msg(739);
constexpr std::int16_t kSamePointMessage = Msg(442);
constexpr std::int16_t kEqualAnglesMessage = Msg(1528);
constexpr std::int16_t kEndAnglePrompt = Msg(4);
constexpr std::int16_t kEnterKey = 13;
// A foot in drawing units.
constexpr float kDefaultRadius = 384;
// How near a whole number of half turns an included angle counts as one.
constexpr double kHalfTurnSine = 1e-5;

enum TArcStep : std::int16_t {
  kStepLeave = 0,
  kStepFirst = 1,
  kStepSecond = 2,
  kStepThird = 3,   // the radius, the included angle, the tangent point or the vertical arc's start angle
  kStepFourth = 4,  // mode 362 storing the arc, or the vertical arc's end angle
};

struct TArcKind {
  std::int16_t mode;
  std::int16_t menu;
  std::int16_t prompts[3];
};

constexpr TArcKind kKinds[] = {
    {kArcRadiusMode, 315, {Msg(732), Msg(734), Msg(737)}},
    {kArcIncludedAngleMode, 316, {Msg(732), Msg(734), Msg(735)}},
    {kArcTangentPointMode, 317, {Msg(732), Msg(734), Msg(738)}},
    {kVerticalArcMode, 550, {Msg(1172), Msg(1173), Msg(3)}},
};

const TArcKind& KindOf(std::int16_t mode) {
  for (const TArcKind& k : kKinds)
    if (k.mode == mode) return k;
  return kKinds[0];
}

// The frame of all four modes: plain data, dropped without a destructor. The arc record stays here
// while mode 362 stores it (its io block names it).
struct TArcByPointsState {
  std::int16_t mode;
  std::int16_t step;
  TEntityRecord arc;
  TVec3 first, second;
  float value;                 // the radius (375) or the included angle (376)
  float startAngle, endAngle;  // the vertical arc's, kept from one arc to the next
  TCurveWallState wall;
  TPointRequest pointBlock;
  TLengthRequest lengthBlock;
  TAngleRequest angleBlock;
  TStoreCircleRequest storeBlock;
};
static_assert(std::is_trivially_destructible_v<TArcByPointsState>);

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

double PlanDistance(const TVec3& a, const TVec3& b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

// The direction from a to b in plan, in double.
double PlanDirection(const TVec3& a, const TVec3& b) { return ArcTan2(double(b.y) - a.y, double(b.x) - a.x); }

// ---- The arcs ----------------------------------------------------------------------------------

// Centre and radius given; the angles run from the first point to the second about the centre.
void ArcThroughBothPoints(TArcByPointsState& s, double cx, double cy, double radius) {
  InitEntityRecord(s.arc, TEntityType::arc);
  s.arc.Center.x = Single(cx);
  s.arc.Center.y = Single(cy);
  s.arc.Radius = Single(radius);
  s.arc.Startang = DirectionAngle(s.arc.Center, s.first);
  s.arc.Endang = DirectionAngle(s.arc.Center, s.second);
}

// A positive radius puts the centre to the right of the way from the first point to the second,
// so the counter-clockwise arc between them is the shorter one; a negative one, the longer one.
bool BuildRadiusArc(TArcByPointsState& s) {
  const double r = s.value;
  const double mx = (double(s.first.x) + s.second.x) / 2, my = (double(s.first.y) + s.second.y) / 2;
  const double e = std::hypot(mx - s.first.x, my - s.first.y);
  if (e > std::fabs(r)) return false;
  const double d = std::sqrt(r * r - e * e);
  const double theta = PlanDirection(s.second, s.first) + HalfPi;
  const double side = r >= 0 ? -1 : 1;
  ArcThroughBothPoints(s, mx + side * d * std::cos(theta), my + side * d * std::sin(theta), std::fabs(r));
  return true;
}

// Counter-clockwise from the first point to the second for a positive angle, clockwise for a
// negative one. An angle of no sweep or of a whole turn has no arc through both points (the half
// turn's shortcut would give one through the first point only), and one beyond a whole turn would
// give a negative radius.
bool BuildIncludedAngleArc(TArcByPointsState& s) {
  const double sweep = s.value;
  const double size = std::fabs(sweep);
  if (size <= kHalfTurnSine || size >= TwoPi - kHalfTurnSine) return false;
  const double f = PlanDistance(s.first, s.second);
  const double g = HalfPi - size / 2;
  const double h = PlanDirection(s.second, s.first) + (sweep > 0 ? g : -g);
  const double radius = std::fabs(std::sin(sweep)) <= kHalfTurnSine ? f / 2 : f * std::sin(g) / std::sin(size);
  InitEntityRecord(s.arc, TEntityType::arc);
  s.arc.Center.x = Single(s.first.x - radius * std::cos(h));
  s.arc.Center.y = Single(s.first.y - radius * std::sin(h));
  s.arc.Radius = Single(radius);
  s.arc.Startang = Single(sweep < 0 ? h + sweep : h);
  s.arc.Endang = Single(sweep < 0 ? h : h + sweep);
  return true;
}

// The centre lies on the normal of the tangent at the first point and on the chord's
// perpendicular bisector; a tangent along the chord (or no tangent at all) gives no centre.
bool BuildTangentArc(TArcByPointsState& s, const TVec3& tangentPoint) {
  if (tangentPoint.x == s.first.x && tangentPoint.y == s.first.y) return false;
  const TVec3 mid = MakeVec(Single((double(s.first.x) + s.second.x) / 2), Single((double(s.first.y) + s.second.y) / 2),
                            0);
  const double tangent = PlanDirection(s.first, tangentPoint);
  const float normal = Single(tangent + HalfPi);
  const float bisector = Single(PlanDirection(s.second, s.first) + HalfPi);
  TVec3 centre;
  if (!IntersectRays(s.first, normal, mid, bisector, centre)) return false;
  ArcThroughBothPoints(s, centre.x, centre.y, PlanDistance(centre, s.first));
  // The arc runs counter-clockwise; when the tangent turns the other way, it runs from the second
  // point back to the first.
  double turn = PlanDirection(s.first, s.second) - tangent;
  while (turn < 0) turn += TwoPi;
  if (turn > Pi) std::swap(s.arc.Startang, s.arc.Endang);
  return true;
}

// False, with the message shown, when the third value gives no arc through both points. An arc
// of no radius (the two points on one another) would be dropped by mode 362 without a word.
bool BuildArc(TArcByPointsState& s) {
  bool built = false;
  switch (s.mode) {
    case kArcRadiusMode: built = BuildRadiusArc(s); break;
    case kArcIncludedAngleMode: built = BuildIncludedAngleArc(s); break;
    default: built = BuildTangentArc(s, PointOf(s.pointBlock.point)); break;
  }
  if (built && s.arc.Radius > 0) return true;
  ShowInfoMessage(kNoArcMessage);
  return false;
}

// Upright on the line from the first point to the second: its plane holds that line and the
// vertical, angle 0 points at the second point and a quarter turn straight up.
void StoreVerticalArc(const TArcByPointsState& s) {
  if (s.startAngle == s.endAngle) {
    ShowInfoMessage(kEqualAnglesMessage);
    return;
  }
  TDrawingSettings& d = DrawingSettings();
  BeginUndoStep();
  TEntityRecord arc;
  InitEntityRecord(arc, TEntityType::arc3d);
  SetIdentity(arc.modmat);
  RotateMatrix(arc.modmat, 0, HalfPi);
  RotateMatrix(arc.modmat, 2, DirectionAngle(s.first, s.second));
  TranslateMatrix(arc.modmat, s.first.x, s.first.y, d.DefaultBase());
  arc.rad = Single(PlanDistance(s.first, s.second));
  arc.bang = s.startAngle;
  arc.eang = s.endAngle;
  arc.division = ViewState().CurveDivision();
  const TEntityAddress layer = d.CurrentLayer();
  CloseLayerGroup(layer);
  if (AddEntity(arc, CurrentEntityStyle(), layer)) {
    EditDisplayPort().DrawEntity(arc, kDrawDraw);
    if (ViewState().LinkNewEntities() && CopyDefaultDbLinkToEntity(arc)) ReadEntity(arc, arc.addr);
    JournalEntityCreatedNote(arc);
  } else {
    // A locked layer or a full drawing: the user's two points would vanish without a word.
    ReportEntityNotStored();
  }
  CloseLayerGroup(layer);
  EndUndoStep(kVerticalArcLabel);
}

// ---- Asking ------------------------------------------------------------------------------------

std::int16_t AskPoint(TArcByPointsState& s, std::int16_t prompt, bool rubberLine) {
  ClearMenuShowExitKey();
  ShowPromptMessage(prompt);
  if (rubberLine) {
    SetRubberLineFrom(s.first);
  } else {
    ResetCursorEcho();
  }
  std::int16_t result = kModeLeave;
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.pointBlock, result);
  return result;
}

std::int16_t AskAngle(TArcByPointsState& s, float& target, std::int16_t prompt) {
  ClearMenuShowExitKey();
  ResetCursorEcho();
  std::int16_t result = kModeLeave;
  s.angleBlock = TAngleRequest{};
  RequestGetAngle(&target, prompt, 1, s.angleBlock, result);
  return result;
}

std::int16_t Finish(TArcByPointsState& s) {
  s.step = kStepLeave;
  ResetCursorEcho();
  RestoreCurveWallState(s.wall);
  return kModeLeave;
}

std::int16_t AskThird(TArcByPointsState& s, const TArcKind& kind) {
  std::int16_t result = kModeLeave;
  switch (s.mode) {
    case kArcRadiusMode:
      ClearMenuShowExitKey();
      ResetCursorEcho();
      s.lengthBlock = TLengthRequest{};
      // Not as an absolute value: a negative radius asks for the longer arc.
      RequestGetLength(&s.value, kind.prompts[2], 0, s.lengthBlock, result);
      return result;
    case kArcIncludedAngleMode: return AskAngle(s, s.value, kind.prompts[2]);
    case kArcTangentPointMode: return AskPoint(s, kind.prompts[2], true);
    default: return AskAngle(s, s.startAngle, kind.prompts[2]);
  }
}

std::int16_t Ask(TArcByPointsState& s) {
  const TArcKind& kind = KindOf(s.mode);
  if (s.step != kStepLeave) SetMenuNumber(kind.menu);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepFirst: return AskPoint(s, kind.prompts[0], false);
    case kStepSecond: return AskPoint(s, kind.prompts[1], s.mode == kVerticalArcMode);
    case kStepThird: return AskThird(s, kind);
    case kStepFourth:
      if (s.mode == kVerticalArcMode) return AskAngle(s, s.endAngle, kEndAnglePrompt);
      ResetCursorEcho();
      RequestStoreCircle(s.arc, 1, s.storeBlock, result);
      return result;
    default: return Finish(s);
  }
}

// ---- Answers -----------------------------------------------------------------------------------

// F1 flips the preview switch (quietly: these modes show no preview of their own), the back key
// leaves from the first point and goes back to it from the others; other keys mean nothing here.
void KeyAnswered(TArcByPointsState& s, std::int16_t key) {
  if (key == kKeyF1) {
    TDrawingSettings& d = DrawingSettings();
    d.SetRubberBandOn(!d.RubberBandOn());
  } else if (key == kBackKey) {
    s.step = s.step == kStepFirst ? kStepLeave : kStepFirst;
  }
}

void PointAnswered(TArcByPointsState& s) {
  if (s.pointBlock.kind == kPointKeyEnded) {
    KeyAnswered(s, s.pointBlock.key);
    return;
  }
  const TVec3 p = PointOf(s.pointBlock.point);
  switch (s.step) {
    case kStepFirst:
      s.first = p;
      s.step = kStepSecond;
      return;
    case kStepSecond:
      // An upright arc of no radius would be stored and never seen.
      if (s.mode == kVerticalArcMode && p.x == s.first.x && p.y == s.first.y) {
        ShowInfoMessage(kSamePointMessage);
        return;
      }
      s.second = p;
      s.step = kStepThird;
      return;
    default:
      s.step = BuildArc(s) ? kStepFourth : kStepFirst;
      return;
  }
}

// A value input ended by Enter goes on; any other key starts the arc again.
void ValueAnswered(TArcByPointsState& s) {
  const std::int16_t endKey = s.mode == kArcRadiusMode ? s.lengthBlock.endKey : s.angleBlock.endKey;
  if (endKey != kEnterKey) {
    s.step = kStepFirst;
  } else if (s.mode == kVerticalArcMode) {
    s.step = kStepFourth;
  } else {
    s.step = BuildArc(s) ? kStepFourth : kStepFirst;
  }
}

std::int16_t Enter(TArcByPointsState& s, std::int16_t mode) {
  s.mode = mode;
  s.value = mode == kArcRadiusMode ? kDefaultRadius : HalfPi;
  s.startAngle = 0;
  s.endAngle = TwoPi;
  SaveCurveWallState(s.wall);
  s.step = kStepFirst;
  return Ask(s);
}

std::int16_t Step(TArcByPointsState& s) {
  switch (s.step) {
    case kStepFirst:
    case kStepSecond: PointAnswered(s); break;
    case kStepThird:
      if (s.mode == kArcTangentPointMode) {
        PointAnswered(s);
      } else {
        ValueAnswered(s);
      }
      break;
    case kStepFourth:
      if (s.mode == kVerticalArcMode && s.angleBlock.endKey == kEnterKey) StoreVerticalArc(s);
      s.step = kStepFirst;
      break;
    default: break;
  }
  return Ask(s);
}

void Cancel(TArcByPointsState& s) {
  if (s.step == kStepLeave) return;
  Finish(s);
}

}  // namespace arc_by_points
}  // namespace

void RegisterArcByPointsModes() {
  using namespace arc_by_points;
  for (const TArcKind& kind : kKinds) {
    const std::int16_t mode = kind.mode;
    RegisterMode(mode, DefineMode<TArcByPointsState, void>(
                           [mode](TArcByPointsState& s) { return Enter(s, mode); }, Step, Cancel));
  }
}

}  // namespace kv
