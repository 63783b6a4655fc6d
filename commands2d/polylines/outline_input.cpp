/*
 * Runs an interactive mode that builds a chain of line and arc vertices for its caller, from
 * points, function keys, existing entities, a traced contour or a rectangle. Enter reads the
 * caller's request and asks the first question; after that Step takes each answer, lets
 * PointAnswered or KeyAnswered change the chain and choose the next step, and calls Ask again. The
 * frame TOutlineState holds the step, the vertex count and the last answer, while the chain ends
 * and the closed flag live with the caller and are changed in place through TPointSequenceRequest.
 * Leaving puts back the caller's key menu and sets resultKind to tell a finished path from a key
 * or an unreadable chain. Cancel erases the path and frees the chain only when the mode owns it.
 */
#include "commands2d/polylines/outline_input.h"

#include <cmath>
#include <type_traits>
#include <utility>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/entity_requests.h"
#include "database/access/measure.h"
#include "database/access/picking.h"
#include "database/drawing/length_text_builders.h"
#include "database/records/entity_init.h"
#include "database/records/path_chains.h"
#include "database/regions/contour_trace.h"
#include "database/symbols/style_info.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "geometry/constants.h"
#include "geometry/construction.h"
#include "geometry/distances.h"
#include "geometry/tolerance.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace outline_input {

constexpr std::int16_t kPathTitle = Msg(1078);
constexpr std::int16_t kArcEndPrompt = Msg(458);
constexpr std::int16_t kArcThroughPrompt = Msg(459);
constexpr std::int16_t kCentrePrompt = Msg(454);
constexpr std::int16_t kDirectionPrompt = Msg(456);
constexpr std::int16_t kTangentPrompt = Msg(734);
constexpr std::int16_t kFirstCornerPrompt = Msg(444);
constexpr std::int16_t kSecondCornerPrompt = Msg(445);
constexpr std::int16_t kTakeOverTitle = Msg(3053);
constexpr std::int16_t kContourTitle = Msg(3095);
constexpr std::int16_t kContourPrompt = Msg(3098);
constexpr std::int16_t kRectangleTitle = Msg(4194);

constexpr std::int16_t kNoArcMessage = Msg(739);
constexpr std::int16_t kOnCentreMessage = Msg(442);
constexpr std::int16_t kClosedOnMessage = Msg(1553);
constexpr std::int16_t kClosedOffMessage = Msg(1554);
constexpr std::int16_t kAllLayersOnMessage = Msg(542);
constexpr std::int16_t kAllLayersOffMessage = Msg(543);
constexpr std::int16_t kSnapLetterMessage = Msg(3108);
constexpr std::int16_t kContourOpenMessage = Msg(3097);
constexpr std::int16_t kContourNothingMessage = Msg(3028);
constexpr std::int16_t kContourBrokenMessage = Msg(3159);
constexpr std::int16_t kContourInfo = Msg(3096);
constexpr std::int16_t kRectangleInfo = Msg(3144);
constexpr std::int16_t kClosedInfo = Msg(5894);
constexpr std::int16_t kOpenInfo = Msg(5895);

constexpr std::int16_t kArcAboutCentreLabel = Msg(3288);
constexpr std::int16_t kArcThroughLabel = Msg(3289);
constexpr std::int16_t kTangentArcLabel = Msg(3565);
constexpr std::int16_t kRemoveLastLabel = Msg(4383);
constexpr std::int16_t kRectangleLabel = Msg(4774);
constexpr std::int16_t kContourLabel = Msg(3095);
constexpr std::int16_t kBuildLabel = Msg(4385);
constexpr std::int16_t kVertexEditLabel = Msg(4292);
constexpr std::int16_t kTakeOverLabel = Msg(5885);
constexpr std::int16_t kClosedLabel = Msg(4696);
constexpr std::int16_t kCheckOffLabel = Msg(3079);
constexpr std::int16_t kStartAgainLabel = Msg(3478);
constexpr std::int16_t kCloseAndEndLabel = Msg(3504);
constexpr std::int16_t kClockwiseLabel = Msg(4600);
constexpr std::int16_t kAllLayersLabel = Msg(3262);

// Menu keys.
constexpr int kArcOrRectangleKey = 1;
// Keys 1 and 2 depend on the vertex count: with a vertex in place they start arcs, on an empty
// path they start the rectangle and the contour. SetNextPointKeys and NextPointKey must agree on
// this split.
constexpr int kArcOrContourKey = 2;
constexpr int kTangentKey = 3;
constexpr int kTakeOverKey = 4;
constexpr int kBuildKey = 5;
constexpr int kVertexEditKey = 6;
// Shares number 6 with the vertex edit key. The two do not clash, because this one is read only in
// the take-over and contour steps and the other only while the next point is asked.
constexpr int kAllLayersKey = 6;
constexpr int kClosedKey = 11;
constexpr int kCheckKey = 12;
constexpr int kRemoveLastKey = 17;
constexpr int kStartAgainKey = 18;
constexpr int kEndKey = 20;

// A point given by a snap letter rather than by the cursor.
constexpr std::int16_t kSnapLetterKey = 513;

// Names the question now open: Ask turns it into a request and Step reads the answer in its light.
// The answer handlers return these values as the step to go to next.
enum TOutlineStep : std::int32_t {
  kStepLeave = 0,
  kStepNext = 1,
  kStepGlobal = 2,
  kStepArcEnd = 3,
  kStepArcThrough = 4,
  kStepCentre = 5,
  kStepDirection = 6,
  kStepTangent = 7,
  kStepTakeOver = 8,
  kStepSubMode = 9,  // a polyline command called; back to the next point when it returns
  kStepContour = 10,
  kStepFirstCorner = 11,
  kStepSecondCorner = 12,
};

// The frame of mode 18: plain data, dropped without a destructor.
struct TOutlineState {
  std::int32_t step;
  std::int32_t savedStep;  // where a global command returns to
  // Holds the key of a global command in kStepGlobal, but a function key number in kStepSubMode,
  // where it picks the mode to call.
  std::int16_t commandKey;
  // Kept by hand beside the chain, so each successful append must raise it and each successful
  // removal lower it. The key menu, the closing line and the meaning of several keys all hang on
  // it.
  std::int32_t count;        // vertices of the chain
  std::uint8_t checkOff;     // crossing segments allowed
  std::uint8_t ccw;          // the direction of an arc about a centre
  std::uint8_t ownsChain;    // the mode started the chain: a cancel frees it
  // The first point is set with the first vertex or read from the chain on entry. The last point
  // is read afresh by Ask before each question, so code that appends or removes vertices need not
  // update it.
  TVec3 first, last;
  TVec3 arcEnd;  // the end of an arc through a point
  TVec3 centre;  // the centre of an arc about it
  TVec3 corner;  // the first corner of a rectangle
  TEntityRecord picked;
  TSavedKeyMenu savedMenu;
  TShortString callerPrompt;  // the command input line as the caller left it
  // Kept in the frame because the request is made in one call of the mode and its answer is read
  // in a later one.
  TPointRequest pointBlock;
};
static_assert(std::is_trivially_destructible_v<TOutlineState>);

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

float PointTolerance() { return std::sqrt(PointToleranceSq()); }

// Head and Tail refer to the caller's own addresses, so a change to the chain is seen there at
// once. Both pointers must be set; Enter leaves before the first use if either is null.
TEntityAddress& Head(TPointSequenceRequest& io) { return *io.firstVertex; }
TEntityAddress& Tail(TPointSequenceRequest& io) { return *io.lastVertex; }
// A caller that passes no closed flag gets an open path.
bool Closed(const TPointSequenceRequest& io) { return io.closed != nullptr && *io.closed != 0; }
TChainEcho Echo(const TPointSequenceRequest& io) { return TChainEcho{io.echo != 0}; }

// The rubber lines of a closed path also run back to its first point.
bool ClosingLine(const TOutlineState& s, const TPointSequenceRequest& io) { return Closed(io) && s.count >= 2; }

// Open while it is built (its closing side is the cursor's rubber line), closed once finished.
void DrawPath(int mode, TPointSequenceRequest& io, bool finished = false) {
  DrawChain(mode, Head(io), Tail(io), finished && Closed(io), io.echo != 0);
}

// The chain emptied by the mode: whatever is built from here on is the mode's own until it ends.
void EmptyPath(TOutlineState& s, TPointSequenceRequest& io) {
  // Erasing comes before clearing, since the drawing is made from the vertices that ClearChain
  // removes.
  DrawPath(kDrawErase, io);
  ClearChain(Head(io), Tail(io));
  s.count = 0;
  // Set even if the chain came from the caller: the old vertices are gone, so a later cancel has
  // only the mode's own ones to free.
  s.ownsChain = 1;
}

void SetReferencePoint(const TVec3& p) {
  TSystemVariables& sys = Sys();
  sys.referencePoint[0] = p.x;
  sys.referencePoint[1] = p.y;
  sys.referencePoint[2] = p.z;
}

// The band of the next point: from the last point, and back to the first on a closed path.
void PathBand(const TOutlineState& s, const TPointSequenceRequest& io) {
  // With no vertex yet there is no point for a band to start from.
  if (s.count == 0) {
    ResetCursorEcho();
    return;
  }
  if (!ClosingLine(s, io)) {
    SetRubberLineFrom(s.last);
    return;
  }
  ResetCursorEcho();
  SetReferencePoint(s.last);
  SetEchoTwoLines(s.first, s.last);
}

// The ways out of the mode meet here. The step is set to kStepLeave so that Step can tell the mode
// is over, whatever value the handler in between returned.
std::int16_t Leave(TOutlineState& s) {
  s.step = kStepLeave;
  ResetCursorEcho();
  RestoreKeyMenu(s.savedMenu, true);
  return kModeLeave;
}

// Hands a key the mode has no use for to the caller, which finds it in key and functionKey. The
// chain stays as built, and the input line gets back the caller's own prompt.
std::int16_t EndWithKey(TOutlineState& s, TPointSequenceRequest& io) {
  ShowInputLine(s.callerPrompt.View());
  io.resultKind = kOutlineKeyEnded;
  io.key = s.pointBlock.key;
  io.functionKey = s.pointBlock.functionKey;
  return Leave(s);
}

// The path is given: its length and area told, and the caller gets it.
std::int16_t Finish(TOutlineState& s, TPointSequenceRequest& io, std::int16_t info) {
  float length = 0, area = 0;
  // Measuring reads the chain through the caller's closed flag, so a caller of Finish that changes
  // the flag must do so beforehand.
  MeasureOutline(Head(io), Tail(io), Closed(io), length, area);
  ShowOutlineInfo(length, area, Closed(io), info);
  io.resultKind = kOutlineFinished;
  return Leave(s);
}

std::int16_t Unreadable(TOutlineState& s, TPointSequenceRequest& io) {
  io.resultKind = kOutlineUnreadable;
  return Leave(s);
}

// ---- Asking ------------------------------------------------------------------------------------

std::int16_t AskPoint(TOutlineState& s, const TPointSequenceRequest& io) {
  std::int16_t result = kModeLeave;
  // Starts from an empty block so that nothing of the previous answer, such as its key, is left in
  // the new one.
  s.pointBlock = TPointRequest{};
  RequestGetPoint(io.displayMode, s.pointBlock, result);
  // Keys come back here: the mode decides which of them run as global commands.
  s.pointBlock.globalCommands = 0;
  return result;
}

void ShowPointPrompt(const TOutlineState& s, const TPointSequenceRequest& io) {
  ShowSequencePrompt(s.callerPrompt, s.count, io.prompt);
}

void SetNextPointKeys(const TOutlineState& s, const TPointSequenceRequest& io) {
  // The caller's menu is the base and only the mode's keys are laid over it, so the other keys
  // keep the caller's labels. Starting afresh also drops labels that no longer fit, such as the
  // arc keys after the path was emptied.
  RestoreKeyMenu(s.savedMenu, false);
  if (s.count > 0) {
    SetKeyLabel(kArcOrRectangleKey, kArcAboutCentreLabel, true);
    SetKeyLabel(kArcOrContourKey, kArcThroughLabel, true);
  } else {
    SetKeyLabel(kArcOrRectangleKey, kRectangleLabel, true);
    if (io.contour) SetKeyLabel(kArcOrContourKey, kContourLabel, true);
    if (io.arcs) {
      SetKeyLabel(kBuildKey, kBuildLabel, true);
      SetKeyLabel(kVertexEditKey, kVertexEditLabel, true);
    }
  }
  // These keys need a segment, hence two vertices: a tangent arc needs an end direction, and the
  // first point alone is dropped with the end key instead.
  if (s.count > 1) {
    SetKeyLabel(kTangentKey, kTangentArcLabel, true);
    SetKeyLabel(kRemoveLastKey, kRemoveLastLabel, true);
    SetKeyLabel(kStartAgainKey, kStartAgainLabel, true);
  }
  if (io.arcs) SetKeyLabel(kTakeOverKey, kTakeOverLabel, true);
  if (io.closedToggle) SetToggleKeyLabel(kClosedKey, kClosedLabel, Closed(io), true);
  if (io.arcs && io.closedToggle) SetToggleKeyLabel(kCheckKey, kCheckOffLabel, s.checkOff != 0, true);
  SetKeyLabel(kEndKey, ClosingLine(s, io) ? kCloseAndEndLabel : kExitKeyMessage, true);
}

// A step with only the back key, under the title.
void StepKeys(std::int16_t title) {
  ClearMenuShowExitKey();
  ShowMenuTitle(title);
}

// Sets menu, echo and prompt for the current step and returns the request for its answer. Before
// that it rereads the path's end into s.last, on which the bands and the arc handlers rely; a
// chain that cannot be read ends the mode.
std::int16_t Ask(TOutlineState& s, TPointSequenceRequest& io) {
  if (s.step == kStepLeave) return Leave(s);
  // Every step but the rectangle's and the contour's works from the path's end.
  if (s.count > 0 && !ChainLastPoint(Head(io), Tail(io), s.last)) return Unreadable(s, io);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepNext:
      SetNextPointKeys(s, io);
      PathBand(s, io);
      ShowPointPrompt(s, io);
      return AskPoint(s, io);
    case kStepGlobal:
      RequestGlobalCommand(s.commandKey, s.commandKey, result);
      return result;
    case kStepSubMode:
      if (s.commandKey == kBuildKey) {
        SetNextMode20(result);
      } else {
        SetNextMode19(result);
      }
      return result;
    case kStepArcEnd:
      StepKeys(kPathTitle);
      PathBand(s, io);
      ShowPromptMessage(kArcEndPrompt);
      return AskPoint(s, io);
    case kStepArcThrough:
      StepKeys(kPathTitle);
      ResetCursorEcho();
      // The reference point is moved to the path's end before the echo is set, as in the other
      // steps that draw from a fixed point.
      SetReferencePoint(s.last);
      SetEchoArcThrough(s.first, s.last, s.arcEnd, ClosingLine(s, io));
      ShowPromptMessage(kArcThroughPrompt);
      return AskPoint(s, io);
    case kStepCentre:
      StepKeys(kPathTitle);
      SetRubberLineFrom(s.last);
      ShowPromptMessage(kCentrePrompt);
      return AskPoint(s, io);
    case kStepDirection:
      StepKeys(kPathTitle);
      // The toggle shows clockwise as on, the reverse of s.ccw, so the field is tested against 0
      // here and in the echo below.
      SetToggleKeyLabel(kArcOrRectangleKey, kClockwiseLabel, s.ccw == 0, true);
      ResetCursorEcho();
      SetReferencePoint(s.centre);
      SetEchoArcAboutCentre(s.first, s.last, s.centre, s.ccw == 0, ClosingLine(s, io));
      ShowPromptMessage(kDirectionPrompt);
      return AskPoint(s, io);
    case kStepTangent: {
      float direction = 0;
      if (!ChainEndDirection(Head(io), Tail(io), direction)) return Unreadable(s, io);
      StepKeys(kPathTitle);
      ResetCursorEcho();
      SetReferencePoint(s.last);
      // The echo takes the way in as a point behind the end.
      const TVec3 behind = MakeVec(static_cast<float>(s.last.x - std::cos(double{direction})),
                                   static_cast<float>(s.last.y - std::sin(double{direction})), s.last.z);
      // Direction plus a quarter turn is the normal at the path's end, the line on which the
      // centre of a tangent arc lies. With the end at (5, 5) and direction 0, the point behind is
      // (4, 5) and the normal points straight up.
      SetEchoTangentArc(s.first, s.last, behind, direction + HalfPi, ClosingLine(s, io));
      ShowPromptMessage(kTangentPrompt);
      return AskPoint(s, io);
    }
    case kStepTakeOver:
    case kStepContour: {
      // Both steps pick something already drawn and differ here only in title and prompt, so they
      // share the all-layers toggle.
      const bool contour = s.step == kStepContour;
      StepKeys(contour ? kContourTitle : kTakeOverTitle);
      SetToggleKeyLabel(kAllLayersKey, kAllLayersLabel, CommandsOnAllLayers(), true);
      ResetCursorEcho();
      ShowPromptMessage(contour ? kContourPrompt : kTakeOverTitle);
      return AskPoint(s, io);
    }
    case kStepFirstCorner:
      StepKeys(kRectangleTitle);
      ResetCursorEcho();
      ShowPromptMessage(kFirstCornerPrompt);
      return AskPoint(s, io);
    case kStepSecondCorner:
      StepKeys(kRectangleTitle);
      ResetCursorEcho();
      SetReferencePoint(s.corner);
      SetEchoProjection(s.corner);
      ShowPromptMessage(kSecondCornerPrompt);
      return AskPoint(s, io);
    default: return Leave(s);
  }
}

// ---- Building ----------------------------------------------------------------------------------

// The arc just appended kept, unless it crosses the path and the check is on.
void KeepArc(TOutlineState& s, TPointSequenceRequest& io) {
  // Counted first and checked afterwards, because the crossing test needs the arc in the chain.
  // The count goes down again only if the removal succeeded, so it keeps matching the chain.
  ++s.count;
  if (s.checkOff || !SegmentsIntersectPath(Head(io), Tail(io))) return;
  ShowInfoMessage(kOutlineCrossingMessage);
  if (RemoveChainTail(Head(io), Tail(io), Echo(io))) --s.count;
}

void NextPointAnswered(TOutlineState& s, TPointSequenceRequest& io, const TVec3& p) {
  // On an empty path the point becomes the start to which closing lines run. If the append fails
  // the count stays 0, and the next point overwrites it.
  if (s.count == 0) s.first = p;
  if (AppendOutlinePoint(Head(io), Tail(io), p, s.checkOff == 0, Echo(io))) ++s.count;
}

void ArcThroughAnswered(TOutlineState& s, TPointSequenceRequest& io, const TVec3& through) {
  TVec3 centre{};
  float radius = 0;
  // Three points on one line have no circle through them: from (0, 0) to (10, 0) the point (5, 0)
  // gives no arc, while (5, 5) gives centre (5, 0) and radius 5. On failure the step is left
  // unchanged, so only the third point is asked again and the arc end is kept.
  if (!CircleThrough3Points(s.last, s.arcEnd, through, centre, radius) ||
      !AppendChainArc(Head(io), Tail(io), centre, s.arcEnd, through, kChainArcByThirdPoint, Echo(io))) {
    ShowInfoMessage(kNoArcMessage);
    return;
  }
  KeepArc(s, io);
  // Goes back to the arc end, so that arcs can be strung together without pressing the key again.
  // This holds even if KeepArc took the arc away.
  s.step = kStepArcEnd;
}

void DirectionAnswered(TOutlineState& s, TPointSequenceRequest& io, const TVec3& q) {
  // A point on the centre gives no direction for the arc to end in. Only x and y are compared, so
  // a different height does not help.
  if ((q.x == s.centre.x && q.y == s.centre.y) ||
      !AppendChainArc(Head(io), Tail(io), s.centre, q, q, s.ccw ? kChainArcCounterclockwise : kChainArcClockwise,
                      Echo(io))) {
    ShowInfoMessage(kOnCentreMessage);
    return;
  }
  KeepArc(s, io);
  s.step = kStepCentre;
}

void TangentAnswered(TOutlineState& s, TPointSequenceRequest& io, const TVec3& q) {
  float direction = 0;
  TEntityRecord arc;
  bool ccw = true;
  // The order matters: the end direction read first feeds TangentArcFrom, whose centre and sense
  // of turn feed the append. The step does not change on success or failure, so each further point
  // continues with another tangent arc.
  if (!ChainEndDirection(Head(io), Tail(io), direction) || !TangentArcFrom(s.last, direction, q, arc, ccw) ||
      !AppendChainArc(Head(io), Tail(io), arc.Center, q, q, ccw ? kChainArcCounterclockwise : kChainArcClockwise,
                      Echo(io))) {
    ShowInfoMessage(kNoArcMessage);
    return;
  }
  KeepArc(s, io);
}

TVec3 OnArc(const TEntityRecord& arc, float angle) {
  // Worked out in double and narrowed once at the end. Centre (2, 3) with radius 4 gives (6, 3) at
  // angle 0 and (2, 7) at a quarter turn.
  return MakeVec(static_cast<float>(arc.Center.x + double{arc.Radius} * std::cos(double{angle})),
                 static_cast<float>(arc.Center.y + double{arc.Radius} * std::sin(double{angle})), arc.Center.z);
}

// The line or arc nearest to the point joins the path from its end nearer to the point, through
// a connecting line when that end is not where the path ends.
void TakeOverAnswered(TOutlineState& s, TPointSequenceRequest& io, const TVec3& p) {
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  FilterAllowType(filter, static_cast<int>(TEntityType::line));
  FilterAllowType(filter, static_cast<int>(TEntityType::arc));
  TEntityRecord& e = s.picked;
  // When nothing is picked the path stays as it was and the same step is asked again.
  if (!PickNearestEntity(e, p, filter, true)) return;
  const bool arc = e.type == TEntityType::arc;
  TVec3 from = e.pt1, to = e.pt2;
  if (arc) {
    float start = e.Startang, end = e.Endang;
    // The angles are put in order first, because the tests on the span below and the two end
    // points rely on them.
    NormaliseArcAngles(start, end);
    const float span = end - start;
    // A full circle has no ends to join at, and a vanishing arc nothing to take.
    if (std::fabs(span - TwoPi) < 1e-4f || span < 1e-4f) {
      ShowInfoMessage(kOutlineCrossingMessage);
      return;
    }
    from = OnArc(e, start);
    to = OnArc(e, end);
  }
  // The end nearer to the picked point becomes the start. For a line from (0, 0) to (10, 0) picked
  // at (9, 1), the squared distances are 82 and 2, so the ends are swapped and the path runs from
  // (10, 0) to (0, 0).
  const bool reversed = DistSq2D(p, to) < DistSq2D(p, from);
  if (reversed) std::swap(from, to);
  TEntityAddress& head = Head(io);
  TEntityAddress& tail = Tail(io);
  const TChainEcho echo = Echo(io);
  // An empty path needs the start point as its first vertex; otherwise it is added only when it
  // lies apart from the path's end, since a coinciding point would make a segment without length.
  if (s.count == 0 || !SamePoint2D(s.last, from, PointTolerance())) {
    if (!AppendChainPoint(head, tail, from, echo)) return;
    if (s.count == 0) s.first = from;
    ++s.count;
  }
  // An arc runs counterclockwise from its start angle to its end angle, so taking it from the
  // other end turns it clockwise. The count is raised for each append on its own, so it still fits
  // the chain if the connecting point went in and this one did not.
  const bool joined = arc ? AppendChainArc(head, tail, e.Center, to, to,
                                           reversed ? kChainArcClockwise : kChainArcCounterclockwise, echo)
                          : AppendChainPoint(head, tail, to, echo);
  if (joined) ++s.count;
}

std::int16_t ContourAnswered(TOutlineState& s, TPointSequenceRequest& io, const TVec3& p) {
  // A point from a snap letter is turned down with a message and the step is asked again; no
  // boundary is traced from it.
  if (s.pointBlock.key == kSnapLetterKey) {
    ShowInfoMessage(kSnapLetterMessage);
    io.resultKind = kOutlineKeyEnded;
    return kStepContour;
  }
  TEntityFilter filter;
  InitEntityFilterAllLayers(filter);
  for (TEntityType type : {TEntityType::line, TEntityType::line3, TEntityType::arc, TEntityType::circle,
                           TEntityType::polyline, TEntityType::polygon, TEntityType::slab3d, TEntityType::wall}) {
    FilterAllowType(filter, static_cast<int>(type));
  }
  TEntityAddress head, tail;
  const std::int16_t traced = TraceBoundary(p, head, tail, filter);
  if (traced > 0) {
    // The path built so far is dropped only now that a boundary has been found, so a failed trace
    // costs the user nothing. EmptyPath must come before the new addresses are stored, or it would
    // clear the traced chain.
    EmptyPath(s, io);
    Head(io) = head;
    Tail(io) = tail;
    // Set before drawing and measuring, as both read the flag: left open, the outline would lack
    // its closing side and its area would be told as 0.
    if (io.closed != nullptr) *io.closed = 1;
    s.count = CountPathVertices(head);
    DrawPath(kDrawDraw, io, true);
    // Remembered in the request so that a restart opens with the same kind of input: 2 goes to the
    // contour, 1 to the rectangle and 0 to single points.
    io.restartKind = 2;
    Finish(s, io, kContourInfo);
    return kStepLeave;
  }
  switch (traced) {
    case kTraceNothing: ShowInfoMessage(kContourNothingMessage); break;
    case kTraceBroken: ShowInfoMessage(kContourBrokenMessage); break;
    default: ShowInfoMessage(kContourOpenMessage); break;
  }
  io.resultKind = kOutlineKeyEnded;
  return kStepContour;
}

// The rectangle from the first corner to q with its sides along and across the grid direction.
std::int16_t RectangleAnswered(TOutlineState& s, TPointSequenceRequest& io, const TVec3& q) {
  const TSystemVariables& sys = Sys();
  double dx = sys.gridDirection[0], dy = sys.gridDirection[1];
  const double length = std::hypot(dx, dy);
  // A direction of zero length or with a non-finite part cannot be normalised, so the sides then
  // follow the x and y axes.
  if (length > 0 && std::isfinite(length)) {
    dx /= length;
    dy /= length;
  } else {
    dx = 1;
    dy = 0;
  }
  const TVec3& a = s.corner;
  const double vx = double{q.x} - a.x, vy = double{q.y} - a.y;
  // Splits the diagonal into its parts along the grid direction and at right angles to it. Grid
  // direction (3, 4) becomes (0.6, 0.8); from (0, 0) to q = (10, 5) this gives along = 6 + 4 = 10
  // and across = 8 - 3 = 5. The other corners are then (6, 8) and (4, -3), which add up to q.
  const double along = dx * vx + dy * vy, across = dy * vx - dx * vy;
  const float tol = PointTolerance();
  // A rectangle without width would be a path running back along itself.
  if (std::fabs(along) <= tol || std::fabs(across) <= tol) {
    ShowInfoMessage(kOnCentreMessage);
    return kStepSecondCorner;
  }
  const TVec3 p2 = MakeVec(static_cast<float>(a.x + dx * along), static_cast<float>(a.y + dy * along), a.z);
  const TVec3 p4 = MakeVec(static_cast<float>(a.x + dy * across), static_cast<float>(a.y - dx * across), a.z);
  // Comes after the width test, so a refused second corner leaves the path as it was.
  EmptyPath(s, io);
  if (io.closed != nullptr) *io.closed = 1;
  // The order a, p2, q, p4 walks round the rectangle; swapping two neighbours would make its sides
  // cross. The side from p4 back to a is no vertex of its own but comes from the closed flag.
  for (const TVec3& corner : {a, p2, q, p4}) {
    if (!AppendChainPoint(Head(io), Tail(io), corner, Echo(io))) {
      // A failure part way clears the corners already added, so the caller is not handed half a
      // rectangle.
      EmptyPath(s, io);
      Unreadable(s, io);
      return kStepLeave;
    }
    ++s.count;
  }
  DrawPath(kDrawDraw, io, true);
  io.restartKind = 1;
  Finish(s, io, kRectangleInfo);
  return kStepLeave;
}

// Carries out the answer for the current step and returns the next one. The through-point and
// direction handlers move s.step themselves when they succeed, which is why s.step is returned
// after them: a failure asks the same question again.
std::int16_t PointAnswered(TOutlineState& s, TPointSequenceRequest& io) {
  const TVec3 p = PointOf(s.pointBlock.point);
  switch (s.step) {
    case kStepNext: NextPointAnswered(s, io, p); return kStepNext;
    case kStepArcEnd:
      s.arcEnd = p;
      return kStepArcThrough;
    case kStepArcThrough: ArcThroughAnswered(s, io, p); return s.step;
    case kStepCentre:
      s.centre = p;
      return kStepDirection;
    case kStepDirection: DirectionAnswered(s, io, p); return s.step;
    case kStepTangent: TangentAnswered(s, io, p); return kStepTangent;
    case kStepTakeOver: TakeOverAnswered(s, io, p); return kStepTakeOver;
    case kStepContour: return ContourAnswered(s, io, p);
    case kStepFirstCorner:
      s.corner = p;
      return kStepSecondCorner;
    case kStepSecondCorner: return RectangleAnswered(s, io, p);
    default: return kStepLeave;
  }
}

// ---- Keys --------------------------------------------------------------------------------------

std::int16_t RunGlobal(TOutlineState& s) {
  // Saves the question that was open, since s.step is about to become kStepGlobal; Step puts it
  // back when the command returns.
  s.savedStep = s.step;
  s.commandKey = s.pointBlock.key;
  return kStepGlobal;
}

// Keys of the steps after the first that the step has no use for.
bool RunsAsGlobal(std::int32_t step, std::int16_t key, const TPointSequenceRequest& io) {
  // A caller that allows global commands gets them in each step that asks here, and the rectangle
  // steps allow them regardless. The take-over, contour and direction steps have no list below, so
  // without that permission their other keys end the mode.
  if (io.globalCommands || step == kStepFirstCorner || step == kStepSecondCorner) return true;
  if (step == kStepArcEnd) return key == 27;
  if (step == kStepArcThrough || step == kStepCentre || step == kStepTangent) {
    switch (key) {
      case 27: case 328: case 329: case 331: case 333: case 336: case 337: case 517: return true;
      default: return false;
    }
  }
  return false;
}

// Where the back key of a step returns to.
std::int32_t BackStep(std::int32_t step) {
  // An arc or rectangle asked in two parts goes back to its first part, so one press undoes one
  // answer. The rest return to the next point.
  switch (step) {
    case kStepArcThrough: return kStepArcEnd;
    case kStepDirection: return kStepCentre;
    case kStepSecondCorner: return kStepFirstCorner;
    default: return kStepNext;
  }
}

std::int16_t NextPointKey(TOutlineState& s, TPointSequenceRequest& io) {
  const std::int16_t n = s.pointBlock.functionKey;
  switch (n) {
    case kArcOrRectangleKey: return s.count > 0 ? kStepCentre : kStepFirstCorner;
    case kArcOrContourKey:
      if (s.count > 0) return kStepArcEnd;
      return io.contour ? kStepContour : kStepNext;
    case kTangentKey: return s.count > 1 ? kStepTangent : kStepNext;
    case kTakeOverKey:
      // Without arcs this number is not the mode's own, so the key goes to the caller. The closed,
      // check and vertex edit keys are passed on in the same way when not available.
      if (io.arcs) return kStepTakeOver;
      return EndWithKey(s, io);
    case kBuildKey:
    case kVertexEditKey:
      if (s.count == 0 && io.arcs) {
        s.commandKey = n;
        return kStepSubMode;
      }
      if (n == kBuildKey) return kStepNext;
      return EndWithKey(s, io);
    case kClosedKey: {
      if (!io.closedToggle || io.closed == nullptr) return EndWithKey(s, io);
      bool closed = *io.closed != 0;
      ToggleWithMessage(closed, kClosedOnMessage, kClosedOffMessage);
      *io.closed = closed ? 1 : 0;
      return kStepNext;
    }
    case kCheckKey:
      if (!io.arcs) return EndWithKey(s, io);
      s.checkOff = s.checkOff ? 0 : 1;
      return kStepNext;
    case kRemoveLastKey:
      // The first vertex cannot be taken away here, so s.first stays valid; the end key drops a
      // lone point.
      if (s.count > 1 && RemoveChainTail(Head(io), Tail(io), Echo(io))) --s.count;
      return kStepNext;
    case kStartAgainKey:
      if (s.count > 1) EmptyPath(s, io);
      return kStepNext;
    case kEndKey:
      // The end key depends on how far the path has come: two or more vertices finish it, a single
      // one is dropped and input goes on, and on an empty path the key ends the mode and goes to
      // the caller.
      if (s.count > 1) {
        DrawPath(kDrawDraw, io, true);
        io.restartKind = 0;
        Finish(s, io, Closed(io) ? kClosedInfo : kOpenInfo);
        return kStepLeave;
      }
      if (s.count == 1) {
        EmptyPath(s, io);
        return kStepNext;
      }
      EmptyPath(s, io);
      return EndWithKey(s, io);
    default:
      // Function keys not handled above always go to the caller; only keys without a function
      // number can run as global commands, and only if the caller allows it.
      if (n >= 1) return EndWithKey(s, io);
      return io.globalCommands ? RunGlobal(s) : EndWithKey(s, io);
  }
}

std::int16_t KeyAnswered(TOutlineState& s, TPointSequenceRequest& io) {
  if (s.step == kStepNext) return NextPointKey(s, io);
  const std::int16_t key = s.pointBlock.key;
  const std::int16_t n = s.pointBlock.functionKey;
  // Tested before the keys of the single steps, so the back key works the same in each of them.
  if (n == kEndKey) return BackStep(s.step);
  if (s.step == kStepDirection && n == kArcOrRectangleKey) {
    s.ccw = s.ccw ? 0 : 1;
    return s.step;
  }
  if ((s.step == kStepTakeOver || s.step == kStepContour) && n == kAllLayersKey) {
    bool on = CommandsOnAllLayers();
    ToggleWithMessage(on, kAllLayersOnMessage, kAllLayersOffMessage);
    SetCommandsOnAllLayers(on);
    return s.step;
  }
  return RunsAsGlobal(s.step, key, io) ? RunGlobal(s) : EndWithKey(s, io);
}

// ---- The mode ----------------------------------------------------------------------------------

std::int16_t Enter(TOutlineState& s, TPointSequenceRequest& io) {
  // Menu and input line are saved before anything can fail, because Leave restores the menu from
  // here even when the request turns out to be unusable.
  SaveKeyMenu(s.savedMenu);
  GetInputLineText(s.callerPrompt);
  s.ccw = 1;
  io.resultKind = kOutlineFinished;
  if (io.firstVertex == nullptr || io.lastVertex == nullptr) return Unreadable(s, io);
  s.step = kStepNext;
  if (io.restart != nullptr && *io.restart != 0) {
    // The old chain is left alone: the caller may have given it to an entity.
    *io.restart = 0;
    Head(io) = NilAddress();
    Tail(io) = NilAddress();
    if (io.restartKind == 1) s.step = kStepFirstCorner;
    if (io.restartKind == 2) s.step = kStepContour;
  } else if (!IsNilAddress(Head(io))) {
    // A chain handed in is continued: its count and first point are read here and its last point
    // by Ask.
    s.count = CountPathVertices(Head(io));
    ChainFirstPoint(Head(io), s.first);
  }
  // A chain that came with vertices stays the caller's, and Cancel will not free it.
  s.ownsChain = s.count == 0 ? 1 : 0;
  if (s.count == 0) {
    Head(io) = NilAddress();
    Tail(io) = NilAddress();
  }
  return Ask(s, io);
}

std::int16_t Step(TOutlineState& s, TPointSequenceRequest& io) {
  switch (s.step) {
    case kStepLeave: return Leave(s);
    case kStepGlobal:
      // After a transparent key's command the path is drawn again, in its open form, before the
      // interrupted question is put once more.
      if (IsTransparentKey(s.commandKey)) DrawPath(kDrawDraw, io);
      s.step = s.savedStep;
      break;
    case kStepSubMode: s.step = kStepNext; break;
    default: {
      const std::int32_t step =
          s.pointBlock.kind == kPointKeyEnded ? KeyAnswered(s, io) : PointAnswered(s, io);
      // Leaving was settled where it was decided: the menu is back and the echo is off.
      if (s.step == kStepLeave || step == kStepLeave) return kModeLeave;
      s.step = step;
      break;
    }
  }
  return Ask(s, io);
}

void Cancel(TOutlineState& s, TPointSequenceRequest& io) {
  // Guarded as in Enter, since Head and Tail would follow a null pointer.
  if (io.firstVertex != nullptr && io.lastVertex != nullptr) {
    DrawPath(kDrawErase, io);
    // Nobody else knows of a chain the mode started: left here it would be pieces no entity owns.
    if (s.ownsChain) ClearChain(Head(io), Tail(io));
  }
  Leave(s);
}

}  // namespace outline_input
}  // namespace

// The point goes in first and is tested as part of the path, then taken out again if its segment
// crosses. False therefore means either that the append failed or that the point was refused, and
// the caller must not count it.
bool AppendOutlinePoint(TEntityAddress& head, TEntityAddress& tail, const TVec3& point, bool check,
                        const TChainEcho& echo) {
  if (!AppendChainPoint(head, tail, point, echo)) return false;
  if (!check || !SegmentsIntersectPath(head, tail)) return true;
  ShowInfoMessage(kOutlineCrossingMessage);
  RemoveChainTail(head, tail, echo);
  return false;
}

void MeasureOutline(TEntityAddress head, TEntityAddress tail, bool closed, float& length, float& area) {
  TEntityRecord path;
  // A temporary polyline record is wrapped round the chain so that the measuring functions for
  // entities can be used on a path that belongs to none yet.
  InitEntityRecord(path, TEntityType::polyline);
  path.firstVertex = head;
  path.lastVertex = tail;
  path.pclos = closed;
  length = 0;
  area = 0;
  PolylineLength(path, length, false);
  // The sign is dropped, so the area does not depend on which way round the outline was drawn. An
  // open path keeps area 0.
  if (closed && PolylineArea(path, area, false)) area = std::fabs(area);
}

void ShowOutlineInfo(float length, float area, bool closed, std::int16_t infoMessage) {
  TShortString text;
  AppendMessageText(text, kShortStringMax, Msg(483));
  AppendText(text, kShortStringMax, " ");
  AppendLength(text, kShortStringMax, length);
  if (closed) {
    AppendText(text, kShortStringMax, "  ");
    AppendMessageText(text, kShortStringMax, Msg(6153));
    AppendText(text, kShortStringMax, " ");
    AppendArea(text, kShortStringMax, area);
  }
  if (area > 1) {
    AppendText(text, kShortStringMax, "  ");
    AppendMessageText(text, kShortStringMax, infoMessage);
  }
  ShowInputLine(text.View());
}

void RegisterOutlineInputModes() {
  using namespace outline_input;
  // Binds the three entry points to the mode number, with TOutlineState as the frame and
  // TPointSequenceRequest as the caller's block. It has to run before the mode can be called.
  RegisterMode(kOutlineInputMode, DefineMode<TOutlineState, TPointSequenceRequest>(Enter, Step, Cancel));
}

}  // namespace kv
