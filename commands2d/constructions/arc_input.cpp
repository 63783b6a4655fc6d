/*
 * Asks for the points of seven arc and circle constructions and hands the finished centre, radius
 * and angles back to the calling mode. One state number, 1 to 19, says which point of which
 * construction is awaited; Ask shows the prompt, keys and rubber band for it and requests a point,
 * and Step takes the answer, stores it or switches construction, and asks again. State 0 makes Ask
 * leave. The points gathered so far live in the caller's TArcInput, so an interrupted construction
 * can be resumed, while the chosen construction and the direction are kept in the view state. The
 * echo drawer builds its curves with the same geometry functions as the final answer.
 */
#include "commands2d/constructions/arc_input.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "commands2d/constructions/circle_modes.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/ports/display.h"
#include "engine/feedback/cursor.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/context.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/lines.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace arc_input {

constexpr double kArcInputTwoPi = 2 * std::numbers::pi;
// Points this close are one point: a start on the first point of the tangent continuation, a point
// on the centre, or two ends of a diameter give no direction and no radius.
constexpr double kArcInputSamePoint = 1e-6;
// Compared with the absolute value of Orientation2D, which is not a distance, so it cannot be
// exchanged for the tolerance above.
constexpr float kArcInputCollinear = 1e-6f;
// The point request asks in plan, coming back from a 3D view to the one remembered.
constexpr std::int16_t kArcInputDisplayMode = 4;

constexpr std::int16_t kNoCircleMessage = Msg(-123);
constexpr std::int16_t kNoTangentArcMessage = Msg(-546);
constexpr std::int16_t kCounterClockwiseOnMessage = Msg(-567);
constexpr std::int16_t kCounterClockwiseOffMessage = Msg(-690);
constexpr std::int16_t kDirectionLabel = Msg(4600);
constexpr std::int16_t kKindLabels[kArcInputKinds] = {Msg(3288), Msg(3289), Msg(3565), Msg(4524),
                                                      Msg(3293), Msg(3294), Msg(3295)};

// The codes of F1 to F10 are taken to be consecutive; HandleArcConstructionKey relies on the same
// when it turns a key into a construction.
constexpr std::int16_t kKeyF8 = kKeyF1 + 7;
constexpr std::int16_t kKeyF9 = kKeyF1 + 8;
constexpr std::int16_t kKeyF10 = kKeyF1 + 9;

// One point state: its construction, the prompt, and where it stands in the construction.
struct TArcInputStep {
  std::int16_t kind;
  std::int16_t prompt;
  // Flags, not positions: first marks the opening point, where there is nothing to draw from and
  // Back leaves the mode, and last marks the point that completes the curve. A middle point has
  // both at 0.
  std::uint8_t first, last;
};
constexpr int kArcInputStates = 19;
// Entry 0 is a filler, so a state is its own index. The states of one construction must stay next
// to each other and in order, because PointAnswered moves on by adding 1, and its case labels and
// ReferenceOf use these same numbers.
constexpr TArcInputStep kSteps[kArcInputStates + 1] = {
    {-1, 0, 0, 0},
    {0, Msg(-110), 1, 0}, {0, Msg(-111), 0, 0}, {0, Msg(-112), 0, 1},   // 1..3 centre arc
    {1, Msg(-120), 1, 0}, {1, Msg(-121), 0, 0}, {1, Msg(-122), 0, 1},   // 4..6 three-point arc
    {2, Msg(-127), 1, 0}, {2, Msg(-128), 0, 0}, {2, Msg(-129), 0, 1},   // 7..9 tangent continuation
    {3, Msg(-114), 1, 0}, {3, Msg(-115), 0, 0}, {3, Msg(-116), 0, 1},   // 10..12 two tangents
    {4, Msg(-110), 1, 0}, {4, Msg(-119), 0, 1},                         // 13, 14 centre circle
    {5, Msg(-117), 1, 0}, {5, Msg(-118), 0, 1},                         // 15, 16 diameter circle
    {6, Msg(-124), 1, 0}, {6, Msg(-125), 0, 0}, {6, Msg(-126), 0, 1},   // 17..19 three-point circle
};
// Each entry is the state of that construction whose first flag is set, for example 10 for the two
// tangents, and must move with the table above.
constexpr std::int16_t kFirstStates[kArcInputKinds] = {1, 4, 7, 10, 13, 15, 17};
// The echo kind drawn at the last point of each construction.
constexpr std::int32_t kEchoKinds[kArcInputKinds] = {1, 4, 7, 5, 3, 2, 6};

// Guards the indexing of kSteps; 0 is the state of a finished or cancelled input and fails here.
bool ValidState(std::int16_t state) { return state >= 1 && state <= kArcInputStates; }

struct TArcInputState {
  std::int16_t state;
  std::int16_t eventState;  // the state when the current event arrived
  // Kept in the state and not in Ask, because the answer is read from it in the next Step.
  TPointRequest pointBlock;
  TArcConstructionEcho echo;
};
// A member that needs a destructor, such as a std::string, stops the build here.
static_assert(std::is_trivially_destructible_v<TArcInputState>);

// The drawer is given nothing but the cursor, so the points the echo is built from wait here in
// the context.
struct TArcInputEchoHolder {
  TArcConstructionEcho echo;
};
TArcInputEchoHolder& ArcInputEchoHolder() { return Ctx().State<TArcInputEchoHolder>(); }

TVec3 ArcInputVec(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }
void ArcInputStore(float (&p)[3], const TVec3& v) {
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}

double ArcInputDistance(const TVec3& p, const TVec3& q) {
  // Measured in plan, without z. The coordinates are widened before subtracting, so the difference
  // is not rounded to float first.
  return std::hypot(double(q.x) - p.x, double(q.y) - p.y);
}
bool ArcInputSamePoint(const TVec3& p, const TVec3& q) { return ArcInputDistance(p, q) < kArcInputSamePoint; }

// A point on the line through p perpendicular to pq.
TVec3 PerpendicularPoint(const TVec3& p, const TVec3& q) { return MakeVec(p.x + (q.y - p.y), p.y - (q.x - p.x), p.z); }

bool NearlyCollinear(const TVec3& p, const TVec3& q, const TVec3& r, float tol) {
  return std::fabs(Orientation2D(p, q, r)) < tol;
}

// The angles of a counter-clockwise result are exchanged and the end raised by a turn.
void ArcInputFinishAngles(TArcInputArc& arc, bool exchange) {
  // Exchanging gives the rest of the circle: start 0 and end pi/2 become start pi/2 and end 2 pi,
  // a sweep of three quarters instead of one.
  if (exchange) {
    std::swap(arc.start, arc.end);
    arc.end = static_cast<float>(arc.end + kArcInputTwoPi);
  }
  NormaliseArcAngles(arc.start, arc.end);
  FixFullCircle(arc.start, arc.end);
}

// Results narrowed to float may have overflowed or become NaN when lines meet very far away; such
// arcs are refused along with those of radius 0.
bool SaneArc(const TArcInputArc& arc) {
  return std::isfinite(arc.centre.x) && std::isfinite(arc.centre.y) && std::isfinite(arc.radius) && arc.radius > 0;
}

bool ArcInputThreePointCircle(const TVec3& p1, const TVec3& p2, const TVec3& p3, TArcInputArc& arc) {
  // Fills only centre and radius; the angles are the caller's business. On failure the arc may be
  // partly written and must not be used.
  if (NearlyCollinear(p1, p2, p3, kArcInputCollinear)) return false;
  return CircleThrough3Points(p1, p2, p3, arc.centre, arc.radius) && SaneArc(arc);
}

// The arc from p1 to p2 that runs through p3.
bool ArcInputThreePointArc(const TVec3& p1, const TVec3& p2, const TVec3& p3, TArcInputArc& arc) {
  if (!ArcInputThreePointCircle(p1, p2, p3, arc)) return false;
  arc.start = DirectionAngle(arc.centre, p1);
  arc.end = DirectionAngle(arc.centre, p2);
  // Arcs run counter-clockwise, so the side of p3 decides which end is the start. From (1,0) to
  // (-1,0) through (0,1) the orientation is negative and the arc starts at 0 and ends at pi;
  // through (0,-1) it is positive, and after the swap the arc starts at pi and passes 3 pi/2.
  if (Orientation2D(p1, p2, p3) > 0) std::swap(arc.start, arc.end);
  NormaliseArcAngles(arc.start, arc.end);
  FixFullCircle(arc.start, arc.end);
  return true;
}

// ---- The view state's share ----------------------------------------------------------------------

std::int16_t StoredArcKind() {
  const std::int16_t kind = ViewState().Short(kViewArcConstructionKind);
  // A drawing that holds no valid construction starts with the first.
  return kind >= 0 && kind < kArcInputKinds ? kind : 0;
}
void StoreArcKind(std::int16_t kind) { ViewState().SetShort(kViewArcConstructionKind, kind); }
bool CounterClockwise() { return ViewState().Byte(kViewArcCounterClockwise) != 0; }

// ---- Showing a state -------------------------------------------------------------------------------

void SetArcConstructionKeys(std::int16_t kind) {
  SetCurveKeys(false);
  // Construction k sits on key k + 1, the counterpart of the key - kKeyF1 in
  // HandleArcConstructionKey.
  for (int k = 0; k < kArcInputKinds; ++k) SetToggleKeyLabel(k + 1, kKindLabels[k], k == kind, true);
  // Only the centre arc has a choice of direction; its key is shown as on while the direction is
  // clockwise.
  if (kind == 0) {
    SetToggleKeyLabel(8, kDirectionLabel, !CounterClockwise(), true);
  } else {
    ClearKey(8);
  }
  RefreshKeyMenu();
}

void ShowArcConstructionPrompt(const TArcInput& io, std::int16_t prompt) {
  constexpr int kMax = 255;
  TShortString text;
  AssignMessageText(text, kMax, prompt);
  // The caller names what is being drawn either by message number or by text; the text counts only
  // when the number is 0.
  if (io.SubjectMessage != 0) {
    AppendMessageText(text, kMax, io.SubjectMessage);
  } else {
    AppendText(text, kMax, io.SubjectText.View());
  }
  AppendText(text, kMax, ".");
  ShowInputLine(text.View());
}

// The reference point, and the rubber line from it when `line`.
void SetReference(const TVec3& p, bool line) {
  TSystemVariables& sys = Sys();
  sys.basePoint[0] = sys.referencePoint[0] = p.x;
  sys.basePoint[1] = sys.referencePoint[1] = p.y;
  sys.basePoint[2] = sys.referencePoint[2] = p.z;
  sys.basePointSet = 1;
  sys.lineFromBase = line ? 1 : 0;
  // Clears the echo kind, which is why ShowEcho sets the reference first and makes the
  // construction echo current afterwards.
  sys.echoKind = 0;
}

// The point the rubber band of the state starts from: the centre for the centre arc, the point
// before for the others.
TVec3 ReferenceOf(std::int16_t state, const TArcInput& io) {
  switch (state) {
    case 2:
    case 3:
      return ArcInputVec(io.Centre);
    case 5:
    case 8:
    case 11:
    case 14:
    case 16:
    case 18:
      return ArcInputVec(io.P1);
    // Reached for the last points of the three-point and tangent constructions, states 6, 9, 12
    // and 19, which continue from P2.
    default:
      return ArcInputVec(io.P2);
  }
}

void ShowEcho(TArcInputState& s, const TArcInput& io) {
  const TArcInputStep& step = kSteps[s.state];
  if (step.first) {
    ResetCursorEcho();
    return;
  }
  const TVec3 reference = ReferenceOf(s.state, io);
  // A middle point, or a last point with the rubber band switched off, gets a plain line from the
  // reference. Otherwise that line is turned off, since the construction's own echo is drawn
  // instead.
  if (!step.last || !DrawingSettings().RubberBandOn()) {
    SetReference(reference, true);
    return;
  }
  SetReference(reference, false);
  s.echo = TArcConstructionEcho{};
  s.echo.EchoKind = kEchoKinds[step.kind];
  s.echo.EchoCcw = CounterClockwise() ? 1 : 0;
  s.echo.EchoP1 = ArcInputVec(io.P1);
  s.echo.EchoP2 = ArcInputVec(io.P2);
  s.echo.EchoCentre = ArcInputVec(io.Centre);
  s.echo.EchoStart = io.StartAngle;
  s.echo.EchoRadius = io.Radius;
  MakeArcConstructionEchoCurrent(s.echo);
}

std::int16_t Ask(TArcInputState& s, TArcInput& io) {
  // HandBack and Completed set the state to 0, so the Ask at the end of Step ends the mode through
  // this branch.
  if (!ValidState(s.state)) {
    s.state = 0;
    ResetCursorEcho();
    return kModeLeave;
  }
  const TArcInputStep& step = kSteps[s.state];
  SetArcConstructionKeys(step.kind);
  ShowArcConstructionPrompt(io, step.prompt);
  ShowEcho(s, io);
  std::int16_t result = kModeLeave;
  // Emptied before each request, so the key or point of the previous answer cannot be taken for
  // the new one.
  s.pointBlock = TPointRequest{};
  RequestGetPoint(kArcInputDisplayMode, s.pointBlock, result);
  return result;
}

// ---- Answers ---------------------------------------------------------------------------------------

void SelectArcConstruction(TArcInputState& s, std::int16_t kind, bool force) {
  // Pressing the key of the construction already in progress keeps its points; with force, as from
  // Back or on entry, it starts over at the first point.
  if (!force && ValidState(s.state) && kSteps[s.state].kind == kind) return;
  StoreArcKind(kind);
  s.state = kFirstStates[kind];
}

void HandBack(TArcInputState& s, TArcInput& io, std::int16_t key) {
  io.ResultKind = kArcInputKeyReturned;
  io.ResultKey = key;
  // The state has to be saved before it is zeroed: Variant is what Enter resumes from if the
  // caller comes back with the restart flag at 0.
  io.Variant = s.state;
  s.state = 0;
}

void Completed(TArcInputState& s, TArcInput& io, const TArcInputArc& arc) {
  ArcInputStore(io.Centre, arc.centre);
  io.Radius = arc.radius;
  io.StartAngle = arc.start;
  io.EndAngle = arc.end;
  io.ResultKind = kArcInputCompleted;
  io.ResultKey = 0;
  io.Variant = s.state;
  s.state = 0;
}

void HandleArcConstructionKey(TArcInputState& s, TArcInput& io, std::int16_t key) {
  const TArcInputStep& step = kSteps[s.state];
  if (key >= kKeyF1 && key < kKeyF1 + kArcInputKinds) {
    SelectArcConstruction(s, static_cast<std::int16_t>(key - kKeyF1), false);
  } else if (key == kKeyF8) {
    // The direction matters to the centre arc alone. The other constructions ignore F8 and ask for
    // the same point again.
    if (step.kind != 0) return;
    bool on = CounterClockwise();
    ToggleWithMessage(on, kCounterClockwiseOnMessage, kCounterClockwiseOffMessage);
    ViewState().SetByte(kViewArcCounterClockwise, on ? 1 : 0);
  } else if (key == kBackKey) {
    if (step.first) {
      HandBack(s, io, key);
    } else {
      // Back after the first point does not step back by one point but returns to the first point
      // of the same construction; force is needed because the kind does not change.
      SelectArcConstruction(s, step.kind, true);
    }
  } else if (key == kKeyF9 || key == kKeyF10 || (key >= kKeyShiftF1 && key < kBackKey)) {
    HandBack(s, io, key);
  }
  // Any other key asks for the same point again.
}

// The centre arc's end: a sweep within a hundredth of a degree of none or of a whole turn means
// the end lies in the direction of the start, which asks for the circle.
void CentreArcAnswered(TArcInputState& s, TArcInput& io, const TVec3& p) {
  const TVec3 centre = ArcInputVec(io.Centre);
  TArcInputArc arc;
  arc.centre = centre;
  arc.radius = io.Radius;
  arc.start = io.StartAngle;
  arc.end = DirectionAngle(centre, p);
  // A clockwise arc is stored as the counter-clockwise one from its end to its start. With the
  // start at 0 and the point at 90 degrees, the clockwise choice gives 90 to 360 degrees.
  if (!CounterClockwise()) std::swap(arc.start, arc.end);
  NormaliseArcAngles(arc.start, arc.end);
  // Both limits are tested because rounding can put an end in the start's direction slightly after
  // the start, with a sweep near 0, or slightly before it, with a sweep near a whole turn.
  const double sweep = double(arc.end) - arc.start;
  const double tol = DegToRad(1.0f / 100);
  if (sweep < tol || sweep > kArcInputTwoPi - tol) {
    arc.start = 0;
    arc.end = TwoPi;
  }
  ArcInputStore(io.P2, p);
  Completed(s, io, arc);
}

void FullCircle(TArcInputState& s, TArcInput& io, const TVec3& centre, float radius) {
  TArcInputArc arc;
  arc.centre = centre;
  arc.radius = radius;
  arc.start = 0;
  arc.end = TwoPi;
  Completed(s, io, arc);
}

void PointAnswered(TArcInputState& s, TArcInput& io, const TVec3& p) {
  const TVec3 p1 = ArcInputVec(io.P1), p2 = ArcInputVec(io.P2), centre = ArcInputVec(io.Centre);
  TArcInputArc arc;
  // A case that breaks moves to the next state at the bottom. One that returns without finishing
  // keeps the state, so Ask requests the same point again. A finished curve must return as well:
  // its state is already 0, and adding 1 would start a centre arc.
  switch (s.state) {
    case 1:
      ArcInputStore(io.Centre, p);
      break;
    case 2:
      // A start on the centre would give an arc of radius 0.
      if (ArcInputSamePoint(p, centre)) return;
      ArcInputStore(io.P1, p);
      // The second point fixes the radius and start angle; the third then gives only a direction
      // and need not lie on the circle.
      io.Radius = static_cast<float>(ArcInputDistance(centre, p));
      io.StartAngle = DirectionAngle(centre, p);
      break;
    case 3:
      if (ArcInputSamePoint(p, centre)) return;
      CentreArcAnswered(s, io, p);
      return;
    case 4:
    case 7:
    case 10:
    case 13:
    case 15:
    case 17:
      ArcInputStore(io.P1, p);
      break;
    case 8:
      // The tangent continuation takes its direction from P1 to P2, so the two must differ. The
      // cases joined below accept a repeated point here, and the check for collinear points
      // refuses the curve at the last one.
      if (ArcInputSamePoint(p, p1)) return;
      [[fallthrough]];
    case 5:
    case 11:
    case 18:
      ArcInputStore(io.P2, p);
      break;
    case 6:
    case 19:
      // State 6 needs an arc with ends and state 19 just the circle. On failure P3 stays unwritten
      // and the last point is asked for again, so the first two points are not lost.
      if (s.state == 6 ? !ArcInputThreePointArc(p1, p2, p, arc) : !ArcInputThreePointCircle(p1, p2, p, arc)) {
        ShowInfoMessage(kNoCircleMessage);
        return;
      }
      ArcInputStore(io.P3, p);
      if (s.state == 19) {
        FullCircle(s, io, arc.centre, arc.radius);
      } else {
        Completed(s, io, arc);
      }
      return;
    case 9:
    case 12:
      if (s.state == 9 ? !TangentContinuationArc(p1, p2, p, arc) : !TwoTangentArc(p1, p2, p, arc)) {
        ShowInfoMessage(kNoTangentArcMessage);
        return;
      }
      ArcInputStore(io.P3, p);
      Completed(s, io, arc);
      return;
    case 14:
      if (ArcInputSamePoint(p, p1)) return;
      ArcInputStore(io.P2, p);
      // In this construction P1 is the centre; Completed copies it into the Centre field, where
      // callers find it for all constructions.
      FullCircle(s, io, p1, static_cast<float>(ArcInputDistance(p1, p)));
      return;
    case 16: {
      if (ArcInputSamePoint(p, p1)) return;
      ArcInputStore(io.P2, p);
      // The points (0,0) and (10,0) give the centre (5,0) and the radius 5.
      const TVec3 mid = MidPoint(p1, p);
      FullCircle(s, io, mid, static_cast<float>(ArcInputDistance(p1, mid)));
      return;
    }
    default:
      return;
  }
  ++s.state;
}

// ---- The mode --------------------------------------------------------------------------------------

std::int16_t Enter(TArcInputState& s, TArcInput* io) {
  if (!io) return kModeLeave;
  // No flag at all counts as a restart. A flag that is set is cleared here, so the next entry with
  // the same TArcInput resumes at Variant instead of starting again.
  const bool restart = !io->RestartFlag || *io->RestartFlag != 0;
  if (io->RestartFlag) *io->RestartFlag = 0;
  // Resuming leaves the caller's points untouched, since the state relies on the ones answered
  // before it. A Variant outside 1 to 19 falls through to a fresh start.
  if (!restart && ValidState(io->Variant)) {
    s.state = io->Variant;
    StoreArcKind(kSteps[s.state].kind);
  } else {
    SelectArcConstruction(s, StoredArcKind(), true);
    io->Centre[0] = io->Centre[1] = io->Centre[2] = 0;
    io->Radius = io->StartAngle = io->EndAngle = 0;
  }
  return Ask(s, *io);
}

std::int16_t Step(TArcInputState& s, TArcInput* io) {
  if (!io || !ValidState(s.state)) return kModeLeave;
  s.eventState = s.state;
  // The point request ends either with a key or with a point, and the point field is read only in
  // the second case.
  if (s.pointBlock.kind == kPointKeyEnded) {
    HandleArcConstructionKey(s, *io, s.pointBlock.key);
  } else {
    PointAnswered(s, *io, ArcInputVec(s.pointBlock.point));
  }
  return Ask(s, *io);
}

void Cancel(TArcInputState& s, TArcInput* io) {
  // The state is saved so that a later entry can resume, but ResultKind is left as it was, because
  // nothing was completed.
  if (io && ValidState(s.state)) io->Variant = s.state;
  s.state = 0;
  ResetCursorEcho();
}

// ---- The echo --------------------------------------------------------------------------------------

// Chords of the arc from a to b, counter-clockwise or clockwise, a full circle cut into the view's
// curve segments; the centre marked.
void DrawArcInputChords(const TVec3& centre, double radius, float a, float b, bool counterClockwise) {
  // Written as a negation so that a NaN radius is turned away too.
  if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(a) || !std::isfinite(b)) return;
  const int segments = std::clamp<int>(ViewState().Short(kViewCurveSegments), 0, 720);
  // Fewer than 3 segments make no polygon, so 24 are used then, which gives steps of 15 degrees.
  const double step = kArcInputTwoPi / (segments >= 3 ? segments : 24);
  NormaliseArcAngles(a, b);
  double from = a, to = b;
  // With a at 0 and b at 90 degrees, the clockwise path runs from 0 down to -270 degrees.
  if (!counterClockwise) to -= kArcInputTwoPi;
  const double sweep = std::fabs(to - from);
  // The small deduction keeps rounding from adding a chord: a quarter turn in steps of 15 degrees
  // gives 6 chords and not 7. The chords are then spread evenly, so the last one ends exactly on
  // the arc's end.
  const int count = std::max(1, static_cast<int>(std::ceil(sweep / step - 1e-9)));
  const double delta = (to - from) / count;
  const auto at = [&](double angle) {
    return MakeVec(static_cast<float>(centre.x + radius * std::cos(angle)),
                   static_cast<float>(centre.y + radius * std::sin(angle)), centre.z);
  };
  DrawEchoPointMark(centre);
  TVec3 last = at(from);
  for (int i = 1; i <= count; ++i) {
    const TVec3 next = at(from + delta * i);
    DrawXorLine(last, next);
    last = next;
  }
}

void DrawArcInputArc(const TArcInputArc& arc) { DrawArcInputChords(arc.centre, arc.radius, arc.start, arc.end, true); }

}  // namespace arc_input
}  // namespace

// ---- Geometry --------------------------------------------------------------------------------------

bool TangentContinuationArc(const TVec3& a, const TVec3& b, const TVec3& c, TArcInputArc& arc) {
  using namespace arc_input;
  const TVec3 m = MidPoint(b, c);
  TVec3 centre = ZeroVec;
  // The centre lies where the perpendicular to ab at b meets the perpendicular bisector of bc. For
  // a (-10,0), b (0,0) and c (10,10) that is (0,10) with radius 10, and the arc leaves b in the
  // direction from a to b.
  if (!IntersectLines(b, PerpendicularPoint(b, a), m, PerpendicularPoint(m, b), centre)) return false;
  arc.centre = centre;
  arc.radius = static_cast<float>(ArcInputDistance(b, centre));
  arc.start = DirectionAngle(centre, b);
  arc.end = DirectionAngle(centre, c);
  if (!SaneArc(arc)) return false;
  // When c lies to the right of the line from a to b the arc runs clockwise, so its ends are
  // exchanged to store it counter-clockwise.
  ArcInputFinishAngles(arc, Orientation2D(a, b, c) < 0);
  return true;
}

bool TwoTangentArc(const TVec3& a, const TVec3& corner, const TVec3& c, TArcInputArc& arc) {
  using namespace arc_input;
  // The arc touches the first leg at a; c gives only the direction of the second. With a (-10,0),
  // the corner (0,0) and c (0,5), the centre is (-10,10), the radius 10, and the arc ends at
  // (0,10), not at c.
  const float turn = Orientation2D(a, corner, c);
  if (std::fabs(turn) < kArcInputCollinear) return false;
  // Any point of the bisector will do; the leg's length keeps it clear of the corner at any scale.
  const double h = (double(DirectionAngle(corner, a)) + DirectionAngle(corner, c)) / 2;
  const double d = ArcInputDistance(a, corner);
  const TVec3 along = MakeVec(static_cast<float>(corner.x + d * std::cos(h)),
                              static_cast<float>(corner.y + d * std::sin(h)), corner.z);
  TVec3 centre = ZeroVec;
  // The centre is the meeting point of the perpendicular at a and the bisector of the corner.
  // Averaging the two angles may point half a turn away from the opening, but that is still the
  // same line.
  if (!IntersectLines(a, PerpendicularPoint(a, corner), corner, along, centre)) return false;
  arc.centre = centre;
  arc.radius = static_cast<float>(ArcInputDistance(a, centre));
  arc.start = DirectionAngle(centre, a);
  const float e = DirectionAngle(centre, corner);
  // The second touch point lies mirrored to a about the line from the centre to the corner.
  arc.end = static_cast<float>(double(arc.start) + 2 * (double(e) - arc.start));
  if (!SaneArc(arc)) return false;
  ArcInputFinishAngles(arc, turn < 0);
  return true;
}

// ---- The echo --------------------------------------------------------------------------------------

void MakeArcConstructionEchoCurrent(TArcConstructionEcho& echo) {
  echo.context = TDisplayContext{};
  VectoriserPort().InitDisplayContext(echo.context, TDisplayContextKind::echo);
  // Copied after the display context is filled in, so the drawer's copy has it too; later changes
  // to the caller's echo do not reach the drawer.
  arc_input::ArcInputEchoHolder().echo = echo;
  SetEchoMode(kEchoArcInput, true);
}

void DrawArcConstructionEcho(const TVec3& cursor) {
  using namespace arc_input;
  const TArcConstructionEcho& echo = ArcInputEchoHolder().echo;
  TArcInputArc arc;
  switch (echo.EchoKind) {
    case 1:
      DrawArcInputChords(echo.EchoCentre, echo.EchoRadius, echo.EchoStart, DirectionAngle(echo.EchoCentre, cursor),
                         echo.EchoCcw != 0);
      return;
    case 2: {
      const TVec3 mid = MidPoint(echo.EchoP1, cursor);
      DrawArcInputChords(mid, ArcInputDistance(mid, echo.EchoP1), 0, TwoPi, true);
      return;
    }
    case 3:
      DrawArcInputChords(echo.EchoP1, ArcInputDistance(echo.EchoP1, cursor), 0, TwoPi, true);
      return;
    case 4:
    case 5:
    case 6:
    case 7: {
      // The line between the two stored points is drawn even when the cursor allows no curve, so
      // the user still sees what has been entered.
      DrawXorLine(echo.EchoP1, echo.EchoP2);
      bool built = false;
      if (echo.EchoKind == 4) built = ArcInputThreePointArc(echo.EchoP1, echo.EchoP2, cursor, arc);
      if (echo.EchoKind == 5) built = TwoTangentArc(echo.EchoP1, echo.EchoP2, cursor, arc);
      if (echo.EchoKind == 6) {
        built = ArcInputThreePointCircle(echo.EchoP1, echo.EchoP2, cursor, arc);
        // The circle function sets no angles, so the full turn is filled in here before drawing.
        arc.start = 0;
        arc.end = TwoPi;
      }
      if (echo.EchoKind == 7) built = TangentContinuationArc(echo.EchoP1, echo.EchoP2, cursor, arc);
      if (built) DrawArcInputArc(arc);
      return;
    }
    default:
      return;
  }
}

void RegisterArcInputModes() {
  using namespace arc_input;
  RegisterMode(kArcInputMode, DefineMode<TArcInputState, TArcInput*>(Enter, Step, Cancel));
  // The same echo number that MakeArcConstructionEchoCurrent switches on; the two must agree for
  // the construction to appear under the cursor.
  RegisterEchoDrawer(kEchoArcInput, DrawArcConstructionEcho);
}

}  // namespace kv
