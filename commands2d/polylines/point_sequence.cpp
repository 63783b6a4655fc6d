/*
 * Runs an interactive input that grows a chain of points and arcs in the drawing store, as a mode
 * driven by steps. Enter takes over the caller's chain or an empty one and asks the first
 * question; after that Step lets Answered work on the last answer and, unless the input is over,
 * lets Ask set up keys, cursor echo and prompt for the step now current. The frame keeps the step,
 * the vertex count and the points needed for the echo, while the chain itself is reached through
 * the caller's head and tail pointers. An ending is written into the caller's block by Leave
 * before Finish puts back the prompt and the menu. Count and chain have to change together, since
 * the count decides which keys are accepted.
 */
#include "commands2d/polylines/point_sequence.h"

#include <cmath>
#include <type_traits>

#include "commands2d/polylines/point_chain.h"
#include "database/access/entity_requests.h"
#include "database/ports/display.h"
#include "database/records/path_chains.h"
#include "database/symbols/style_info.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/text_builders.h"
#include "geometry/constants.h"
#include "geometry/construction.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace point_sequence {

constexpr std::int16_t kArcEndPrompt = Msg(458);
constexpr std::int16_t kArcThroughPrompt = Msg(459);
constexpr std::int16_t kCentrePrompt = Msg(454);
constexpr std::int16_t kEndDirectionPrompt = Msg(456);
constexpr std::int16_t kTangentPrompt = Msg(734);
constexpr std::int16_t kNoArcMessage = Msg(739);
constexpr std::int16_t kOnCentreMessage = Msg(442);

// Function-key numbers (1..20) of the keys the input handles.
constexpr std::int16_t kCentreArcKey = 1;
constexpr std::int16_t kThreePointArcKey = 2;
constexpr std::int16_t kTangentArcKey = 3;
constexpr std::int16_t kClosedKey = 5;
// Numbers above 10 are the shifted keys: 17 is Shift+F7, 18 Shift+F8 and 20 Shift+F10.
constexpr std::int16_t kTakeBackKey = 17;
constexpr std::int16_t kStartAgainKey = 18;
constexpr std::int16_t kFinishKey = 20;

// The order matters: Ask treats every step from kStepArcEnd on as one that starts at the chain's
// end. Zero is the leaving step, so a zeroed frame is one that Cancel leaves alone.
enum TSequenceStep : std::int32_t {
  kStepLeave = 0,
  kStepPoint = 1,
  kStepGlobal = 2,
  kStepArcEnd = 3,
  kStepArcThrough = 4,
  kStepArcCentre = 5,
  kStepArcAboutCentre = 6,
  kStepTangentArc = 7,
};

// The frame of the mode: plain data, dropped without a destructor.
struct TPointSequenceState {
  float tangentNormal;  // the normal of the chain's end, for the tangent arc
  std::int32_t count;   // vertices of the chain
  // returnStep is the step that was interrupted by a global command, and savedKey the key that
  // runs it.
  std::int16_t savedKey, returnStep;
  std::int32_t step;
  // arcPoint has two uses: the arc's end while a point on the arc is asked for, and the centre
  // while the end direction is asked for. lastPoint is a copy of the tail's point and goes stale
  // when an arc is appended, until Ask reads it again.
  TVec3 lastPoint, arcPoint, arcThrough, firstPoint;
  TSavedKeyMenu savedMenu;
  std::uint8_t counterclockwise;
  std::uint8_t startedChain;  // the input began the chain: a cancel frees it
  std::int16_t commandWord;
  TPointRequest request;
  TShortString callerPrompt;  // the command input line as the caller left it
};
static_assert(std::is_trivially_destructible_v<TPointSequenceState>);

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

// The pointers are tested, not the addresses behind them: an empty chain is usable.
bool ChainUsable(const TPointSequenceRequest& io) {
  return io.firstVertex != nullptr && io.lastVertex != nullptr && io.closed != nullptr;
}

TChainEcho EchoOf(const TPointSequenceRequest& io) { return {io.echo != 0}; }

// Open while it is built (its closing side is the cursor's rubber line), closed once finished.
void Draw(const TPointSequenceRequest& io, int mode, bool finished = false) {
  DrawChain(mode, *io.firstVertex, *io.lastVertex, finished && *io.closed != 0, io.echo != 0);
}

// Records how the input ended but puts nothing back on the screen; that is left to Finish. Setting
// kStepLeave also keeps a later Cancel from freeing a chain the caller now owns.
std::int16_t Leave(TPointSequenceState& s, TPointSequenceRequest& io, std::uint8_t outcome, std::int16_t key,
                   std::int16_t functionKey) {
  io.resultKind = outcome;
  io.key = key;
  io.functionKey = functionKey;
  s.step = kStepLeave;
  return kModeLeave;
}

// The caller gets its screen, menu and prompt back.
std::int16_t Finish(const TPointSequenceState& s) {
  ShowInputLine(s.callerPrompt.View());
  ResetCursorEcho();
  RestoreKeyMenu(s.savedMenu, true);
  return kModeLeave;
}

// ---- Asking ------------------------------------------------------------------------------------

void ShowPointPrompt(const TPointSequenceState& s, const TPointSequenceRequest& io) {
  ShowSequencePrompt(s.callerPrompt, s.count, io.prompt);
}

// Each time the caller's menu is laid down first and the offered keys are put over it, so labels
// vanish again when the count falls. An arc needs a vertex to start from; a tangent arc needs a
// segment to continue, hence two.
void SetPointKeys(const TPointSequenceState& s, const TPointSequenceRequest& io) {
  RestoreKeyMenu(s.savedMenu, false);
  if (s.count > 0) {
    SetKeyLabel(kCentreArcKey, Msg(3288), true);
    SetKeyLabel(kThreePointArcKey, Msg(3289), true);
  }
  if (s.count > 1) {
    SetKeyLabel(kTangentArcKey, Msg(3565), true);
    SetKeyLabel(kTakeBackKey, Msg(4383), true);
  }
  if (io.closedToggle) SetToggleKeyLabel(kClosedKey, Msg(4696), *io.closed != 0, true);
  if (s.count > 1) {
    SetKeyLabel(kStartAgainKey, Msg(3478), true);
    SetKeyLabel(kFinishKey, *io.closed ? Msg(3504) : Msg(3480), true);
  } else {
    SetKeyLabel(kFinishKey, Msg(3480), true);
  }
}

// The rubber band of the point step: from the last point, and back to the first of a closed chain.
void PointEcho(const TPointSequenceState& s, const TPointSequenceRequest& io) {
  if (s.count == 0) {
    ResetCursorEcho();
    return;
  }
  SetRubberLineFrom(s.lastPoint);
  // With a single vertex both lines would start at the same point, so the plain rubber line stays.
  if (*io.closed && s.count > 1) SetEchoTwoLines(s.firstPoint, s.lastPoint);
}

// The request lives in the frame because Answered reads the point or key from it in a later call.
// A prompt of 0 leaves the line as it is; the point step has already shown its own.
std::int16_t AskPoint(TPointSequenceState& s, TPointSequenceRequest& io, std::int16_t prompt) {
  if (prompt != 0) ShowPromptMessage(prompt);
  std::int16_t result = kModeLeave;
  s.request = TPointRequest{};
  RequestGetPoint(io.displayMode, s.request, result);
  // Every key comes back here: the input decides which ones run as global commands.
  s.request.globalCommands = 0;
  return result;
}

void OnlyBackKey() {
  ClearKeyMenu();
  SetKeyLabel(kFinishKey, Msg(3480), true);
}

// Sets up the question of the current step from the frame alone, so it serves equally after a new
// step, a refused point and a global command.
std::int16_t Ask(TPointSequenceState& s, TPointSequenceRequest& io) {
  // The arc steps start at the chain's end, which must still be there.
  if (s.step >= kStepArcEnd && !ChainLastPoint(*io.firstVertex, *io.lastVertex, s.lastPoint)) {
    Leave(s, io, kOutlineUnreadable, 0, 0);
    return Finish(s);
  }
  switch (s.step) {
    case kStepPoint:
      SetPointKeys(s, io);
      PointEcho(s, io);
      ShowPointPrompt(s, io);
      return AskPoint(s, io, 0);
    case kStepGlobal: {
      std::int16_t result = kModeLeave;
      RequestGlobalCommand(s.savedKey, s.commandWord, result);
      return result;
    }
    case kStepArcEnd:
      OnlyBackKey();
      PointEcho(s, io);
      return AskPoint(s, io, kArcEndPrompt);
    case kStepArcThrough:
      // The end was given first and is held in arcPoint; the cursor now moves the point the arc
      // passes through.
      SetEchoArcThrough(s.lastPoint, s.lastPoint, s.arcPoint, false);
      return AskPoint(s, io, kArcThroughPrompt);
    case kStepArcCentre:
      OnlyBackKey();
      SetRubberLineFrom(s.lastPoint);
      return AskPoint(s, io, kCentrePrompt);
    case kStepArcAboutCentre:
      ClearKeyMenu();
      // The switch shows as on for clockwise, the opposite of the stored flag.
      SetToggleKeyLabel(kCentreArcKey, Msg(4600), !s.counterclockwise, true);
      SetKeyLabel(kFinishKey, Msg(3480), true);
      SetEchoArcAboutCentre(s.lastPoint, s.lastPoint, s.arcPoint, !s.counterclockwise, false);
      return AskPoint(s, io, kEndDirectionPrompt);
    case kStepTangentArc: {
      float direction = 0;
      if (!ChainEndDirection(*io.firstVertex, *io.lastVertex, direction)) {
        Leave(s, io, kOutlineUnreadable, 0, 0);
        return Finish(s);
      }
      // Kept for PointGiven, which subtracts the quarter turn again to get the direction. For a
      // chain ending at (10, 0) with direction 0, the normal is HalfPi and the point behind is (9,
      // 0).
      s.tangentNormal = direction + HalfPi;
      OnlyBackKey();
      const TVec3 behind = MakeVec(s.lastPoint.x - std::cos(direction), s.lastPoint.y - std::sin(direction), 0);
      SetEchoTangentArc(s.lastPoint, s.lastPoint, behind, s.tangentNormal, false);
      return AskPoint(s, io, kTangentPrompt);
    }
    default: return Finish(s);
  }
}

// ---- Answers -----------------------------------------------------------------------------------

// A key no step handles: a global command that returns to the step, or the end of the input.
std::int16_t OtherKey(TPointSequenceState& s, TPointSequenceRequest& io) {
  // The chain is left as it stands, even halfway through an arc, for the caller to store or free.
  if (!io.globalCommands) return Leave(s, io, kOutlineKeyEnded, s.request.key, s.request.functionKey);
  s.savedKey = s.request.key;
  s.returnStep = static_cast<std::int16_t>(s.step);
  s.step = kStepGlobal;
  return kModeStay;
}

std::int16_t PointKey(TPointSequenceState& s, TPointSequenceRequest& io) {
  const std::int16_t n = s.request.functionKey;
  TEntityAddress& head = *io.firstVertex;
  TEntityAddress& tail = *io.lastVertex;
  // A key that is not on offer breaks out of the switch and reaches the range test below it.
  switch (n) {
    case kCentreArcKey:
      if (s.count == 0) break;
      s.step = kStepArcCentre;
      return kModeStay;
    case kThreePointArcKey:
      if (s.count == 0) break;
      s.step = kStepArcEnd;
      return kModeStay;
    case kTangentArcKey:
      if (s.count < 2) break;
      s.step = kStepTangentArc;
      return kModeStay;
    case kClosedKey: {
      if (!io.closedToggle) break;
      bool closed = *io.closed != 0;
      ToggleWithMessage(closed, kSequenceClosedMessage, kSequenceOpenMessage);
      *io.closed = closed ? 1 : 0;
      return kModeStay;
    }
    case kTakeBackKey:
      // At least one vertex has to stay, so the head and firstPoint remain valid and there is a
      // last point to read.
      if (s.count < 2) break;
      if (RemoveChainTail(head, tail, EchoOf(io))) --s.count;
      ChainLastPoint(head, tail, s.lastPoint);
      return kModeStay;
    case kStartAgainKey:
      if (s.count < 2) break;
      // Erasing has to come first, because the chain is drawn from the vertices that ClearChain
      // frees.
      Draw(io, kDrawErase);
      ClearChain(head, tail);
      s.count = 0;
      return kModeStay;
    case kFinishKey:
      // Two vertices make a chain worth handing over, and it is now drawn with its closing side if
      // it is closed. With fewer, the chain is freed and the key goes to the caller, who finds
      // head and tail empty.
      if (s.count >= 2) {
        Draw(io, kDrawDraw, true);
        return Leave(s, io, kOutlineFinished, s.request.key, n);
      }
      Draw(io, kDrawErase);
      ClearChain(head, tail);
      s.count = 0;
      return Leave(s, io, kOutlineKeyEnded, s.request.key, n);
    default: break;
  }
  // The caller's own keys, and the input's keys while they are not offered: the caller's menu
  // shows there, so they are the caller's.
  if (n >= 1 && n <= 20) return Leave(s, io, kOutlineKeyEnded, s.request.key, n);
  return OtherKey(s, io);
}

std::int16_t PointGiven(TPointSequenceState& s, TPointSequenceRequest& io, const TVec3& p) {
  TEntityAddress& head = *io.firstVertex;
  TEntityAddress& tail = *io.lastVertex;
  const TChainEcho echo = EchoOf(io);
  switch (s.step) {
    case kStepPoint:
      // A refused append has changed nothing, so neither count nor points may move; the same
      // question is asked again.
      if (!AppendChainPoint(head, tail, p, echo)) return kModeStay;
      if (++s.count == 1) s.firstPoint = p;
      s.lastPoint = p;
      return kModeStay;
    case kStepArcEnd:
      s.arcPoint = p;
      s.step = kStepArcThrough;
      return kModeStay;
    case kStepArcThrough: {
      s.arcThrough = p;
      TVec3 centre{};
      float radius = 0;
      // From (10, 0) with end (20, 0) and through point (15, 5) the centre is (15, 0) and the
      // radius 5. Three points on a line give no circle: the step stays, the end is kept and
      // another through point can be given.
      if (!CircleThrough3Points(s.lastPoint, s.arcPoint, s.arcThrough, centre, radius) ||
          !AppendChainArc(head, tail, centre, s.arcPoint, s.arcThrough, kChainArcByThirdPoint, echo)) {
        ShowInfoMessage(kNoArcMessage);
        return kModeStay;
      }
      ++s.count;
      // Back to asking for an end, so that arcs can follow one another until Shift+F10.
      s.step = kStepArcEnd;
      return kModeStay;
    }
    case kStepArcCentre:
      s.arcPoint = p;
      s.step = kStepArcAboutCentre;
      return kModeStay;
    case kStepArcAboutCentre:
      // A point on the centre gives no direction for the arc's end.
      if (p.x == s.arcPoint.x && p.y == s.arcPoint.y) {
        ShowInfoMessage(kOnCentreMessage);
        return kModeStay;
      }
      // The point gives only a direction; the radius is the distance from the last vertex to the
      // centre, so the new vertex need not lie on the point given.
      if (!AppendChainArc(head, tail, s.arcPoint, p, {},
                          s.counterclockwise ? kChainArcCounterclockwise : kChainArcClockwise, echo)) {
        ShowInfoMessage(kNoArcMessage);
        return kModeStay;
      }
      ++s.count;
      s.step = kStepArcCentre;
      return kModeStay;
    case kStepTangentArc: {
      TEntityRecord arc;
      bool ccw = false;
      // The centre is equally far from the chain's end and from p, so here the arc does end at p.
      // From (10, 0) with direction 0 to (20, 10) the centre is (10, 10), counter-clockwise.
      if (!TangentArcFrom(s.lastPoint, s.tangentNormal - HalfPi, p, arc, ccw) ||
          !AppendChainArc(head, tail, arc.Center, p, {}, ccw ? kChainArcCounterclockwise : kChainArcClockwise,
                          echo)) {
        ShowInfoMessage(kNoArcMessage);
        return kModeStay;
      }
      ++s.count;
      // The step is kept: Ask takes the direction at the new end, and the next arc continues from
      // there.
      return kModeStay;
    }
    default: return kModeStay;
  }
}

// A key in one of the arc steps: Shift+F10 one step back, F1 the direction about a centre.
std::int16_t ArcKey(TPointSequenceState& s, TPointSequenceRequest& io) {
  const std::int16_t n = s.request.functionKey;
  if (n == kFinishKey) {
    switch (s.step) {
      case kStepArcThrough: s.step = kStepArcEnd; break;
      case kStepArcAboutCentre: s.step = kStepArcCentre; break;
      // The first question of each arc kind goes back to the point step. Points gathered for an
      // unfinished arc are simply overwritten next time, as no vertex was made for them.
      default: s.step = kStepPoint; break;
    }
    return kModeStay;
  }
  if (n == kCentreArcKey && s.step == kStepArcAboutCentre) {
    // The direction holds for later arcs about a centre too, until it is switched again or the
    // input ends.
    s.counterclockwise = s.counterclockwise ? 0 : 1;
    return kModeStay;
  }
  return OtherKey(s, io);
}

std::int16_t Answered(TPointSequenceState& s, TPointSequenceRequest& io) {
  // This has to be tested first: the return from a global command brings no new answer, and the
  // request still holds the key that started it.
  if (s.step == kStepGlobal) {
    if (IsTransparentKey(s.savedKey)) Draw(io, kDrawDraw);
    s.step = s.returnStep;
    return kModeStay;
  }
  if (s.request.kind == kPointKeyEnded) return s.step == kStepPoint ? PointKey(s, io) : ArcKey(s, io);
  return PointGiven(s, io, PointOf(s.request.point));
}

// ---- The mode ----------------------------------------------------------------------------------

std::int16_t Enter(TPointSequenceState& s, TPointSequenceRequest& io) {
  s = TPointSequenceState{};
  // Nothing has been saved yet, so this way out must not pass through Finish, which would restore
  // an empty menu and prompt.
  if (!ChainUsable(io)) return Leave(s, io, kOutlineUnreadable, 0, 0);
  SaveKeyMenu(s.savedMenu);
  GetInputLineText(s.callerPrompt);
  // The flag is cleared once used, so a second call with the same block goes on with the chain
  // instead of dropping it.
  if (io.restart != nullptr && *io.restart) {
    // A chain handed in with the reset flag was the caller's to free: it starts empty.
    *io.firstVertex = NilAddress();
    *io.lastVertex = NilAddress();
    *io.restart = 0;
  }
  s.startedChain = IsNilAddress(*io.firstVertex) ? 1 : 0;
  // For a chain handed in, the count and both end points are read from the store, so that keys and
  // rubber lines fit it from the first question.
  if (!s.startedChain) {
    ChainFirstPoint(*io.firstVertex, s.firstPoint);
    ChainLastPoint(*io.firstVertex, *io.lastVertex, s.lastPoint);
    s.count = CountPathVertices(*io.firstVertex);
  }
  s.counterclockwise = 1;
  s.step = kStepPoint;
  io.resultKind = kOutlineFinished;
  return Ask(s, io);
}

std::int16_t Step(TPointSequenceState& s, TPointSequenceRequest& io) {
  if (Answered(s, io) != kModeStay) return Finish(s);
  return Ask(s, io);
}

void Cancel(TPointSequenceState& s, TPointSequenceRequest& io) {
  // After Leave, or when Enter refused the block, there is nothing to undo.
  if (s.step == kStepLeave) return;
  s.step = kStepLeave;
  ResetCursorEcho();
  // Only a chain begun here is freed; one handed in stays with the caller, including the points
  // added to it. Erasing again precedes freeing.
  if (s.startedChain && ChainUsable(io)) {
    Draw(io, kDrawErase);
    ClearChain(*io.firstVertex, *io.lastVertex);
  }
}

}  // namespace point_sequence
}  // namespace

void RegisterPointSequenceModes() {
  using namespace point_sequence;
  // The types named here are those of the frame and of the caller's block, so whoever starts the
  // mode has to pass a TPointSequenceRequest.
  RegisterMode(kPointSequenceMode, DefineMode<TPointSequenceState, TPointSequenceRequest>(Enter, Step, Cancel));
}

}  // namespace kv
