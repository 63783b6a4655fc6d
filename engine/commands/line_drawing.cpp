/*
 * Draws chains of single or double lines from pointed points while a menu command waits for a key.
 * It is a step machine: Answered takes the result of the last request and sets the next step, then
 * Ask issues the request belonging to that step, until Leave ends the mode and hands a key to the
 * caller. Everything that has to survive between requests lives in the frame, including the
 * request blocks. Enter saves the key menu and the chain-idle switch, and Leave, which Cancel uses
 * too, puts them back.
 */
#include "engine/commands/line_drawing.h"

#include <algorithm>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/selection/selection_sets.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/echo_strokes.h"
#include "engine/commands/menu_modes.h"
#include "engine/ports/point_input.h"
#include "foundation/core/system_variables.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/short_string.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace line_mode {

constexpr std::int16_t kSymbolGridMode = 415;
constexpr std::uint8_t kWallsFromPointFlag = 1;

constexpr std::int16_t kOutsidePlanPrompt = Msg(1548);
constexpr std::int16_t kOutsidePlanMessage = Msg(1549);
constexpr std::int16_t kSymbolGridViewMessage = Msg(1590);
constexpr std::int16_t kJoinToLinesMessage = Msg(578);
constexpr std::int16_t kJoinCapMessage = Msg(770);

constexpr std::int16_t kPlanDisplayMode = 0;

// The step names the request whose answer is awaited. kStepLeave marks a frame that has already
// been wound up, which Cancel checks.
enum TLineStep : std::int32_t {
  kStepLeave = 0,
  kStepFirstPoint = 1,
  kStepNextPoint = 2,
  kStepEmphasisSide = 4,
  kStepThirdPoint = 5,
  kStepGlobalCommand = 6,
  kStepWalls = 7,
  kStepSymbolGrid = 20,
};

// The frame of mode 11: plain data, dropped without a destructor.
struct TLineDrawingState {
  std::int32_t step;
  TSavedKeyMenu menu;
  // LineChainIdle() as found on entry; it is 0 while a chain runs and gets this value back when
  // the chain ends or the mode leaves.
  std::uint8_t chainIdleAtEntry;
  TShortString inputLine;
  // While set, the next pair ends the old chain instead of joining it, and the emphasised side is
  // asked anew.
  std::uint8_t newChain;
  TLineChain chain;
  std::uint8_t doubleLines;  // taken at a chain's first point
  std::int16_t joinKind;     // the same
  std::uint8_t side;         // the emphasised line lies left of the axis
  // Must not change while the temporary line is shown, since erasing it draws the same two points
  // again.
  TVec3 segmentStart, segmentEnd;
  std::int32_t resumeStep;  // after a global command or the symbol grid
  std::int16_t commandWord;  // the key mode 6 runs
  float savedReference[3];
  // The request blocks are filled in after Ask has returned, so they have to be part of the frame
  // and not local variables.
  TPointRequest pointBlock;
  TMenuPointRequest menuPointBlock;
  TVec3 wallsPoint;  // the first point the walls command starts from
  TMode1105Request wallsBlock;
};
// A member that owns memory would leak when the frame is dropped; this stops such a change at
// compile time.
static_assert(std::is_trivially_destructible_v<TLineDrawingState>);

TVec3 PointOf(const float (&p)[3]) { return MakeVec(p[0], p[1], p[2]); }

bool InPlan() { return ViewState().ViewKind() == 0; }

// Compares x and y with a tolerance of 1e-6 and ignores z.
bool SamePlanPoint(const TVec3& a, const TVec3& b) {
  return std::abs(double(a.x) - b.x) < 1e-6 && std::abs(double(a.y) - b.y) < 1e-6;
}

// At the next-point step these keys run as commands and also start a new chain. While a side or
// third point is asked they are ignored and the point is asked again.
bool IsNewChainKey(std::int16_t key) { return key == 520 || key == 521 || key == 522 || key == 6056; }

void SaveReference(TLineDrawingState& s) { std::copy(Sys().referencePoint, Sys().referencePoint + 3, s.savedReference); }
void RestoreReference(const TLineDrawingState& s) {
  std::copy(s.savedReference, s.savedReference + 3, Sys().referencePoint);
}

void RubberBandOff() {
  TSystemVariables& sys = Sys();
  sys.lineFromBase = 0;
  sys.basePointSet = 0;
}

// An exclusive-or line: the first call shows it, a second with the same ends removes it. Each
// showing in Ask therefore needs exactly one more call, in SidePointAnswered or in Leave.
void DrawTemporaryLine(const TLineDrawingState& s) { DrawXorLine(s.segmentStart, s.segmentEnd); }

// The chain is over: its markers go, and the switches may change again.
void BackToFirstPoint(TLineDrawingState& s) {
  EndLineChain(s.chain);
  s.newChain = 1;
  LineChainIdle() = s.chainIdleAtEntry;
  s.step = kStepFirstPoint;
}

void CloseGroupOnCurrentLayer() { CloseLayerGroup(DrawingSettings().CurrentLayer()); }

std::int16_t Leave(TLineDrawingState& s, TKeyOrPointRequest& io, std::int16_t key) {
  // Has to come before the step is overwritten, because the step tells whether the temporary line
  // is still on the screen.
  if (s.step == kStepEmphasisSide || s.step == kStepThirdPoint) DrawTemporaryLine(s);
  io.key = key;
  EndLineChain(s.chain);
  CloseGroupOnCurrentLayer();
  LineChainIdle() = s.chainIdleAtEntry;
  RubberBandOff();
  RestoreKeyMenu(s.menu, true);
  s.step = kStepLeave;
  return kModeLeave;
}

void RunGlobalCommand(TLineDrawingState& s, std::int16_t key) {
  // Saved before the step changes, so that Answered can return to the interrupted step.
  s.resumeStep = s.step;
  s.commandWord = key;
  s.step = kStepGlobalCommand;
}

// Shift+F10 or a repeated point: the chain's end joins with the join kind set now.
void EndChainHere(TLineDrawingState& s) {
  // Single lines have nothing to join, and neither has a chain without a drawn segment; both just
  // go back to the first point.
  if (s.doubleLines && s.chain.segments > 0) {
    BeginUndoStep();
    JoinChainEnd(s.chain.last, false, DrawingSettings().WallJoinMode2D());
    EndUndoStep(kLineDrawingLabel);
  }
  BackToFirstPoint(s);
}

void ContinueFromEnd(TLineDrawingState& s) {
  s.segmentStart = s.segmentEnd;
  s.newChain = 0;
  s.step = kStepNextPoint;
}

// Each pair is one undo step. A pair that closes the chain sends the mode back to the first point;
// otherwise its end becomes the start of the next pair.
void AddPair(TLineDrawingState& s, const TDoubleLineSegment& segment) {
  if (s.newChain) EndLineChain(s.chain);
  bool closed = false;
  BeginUndoStep();
  AddDoubleLineSegment(s.chain, segment, s.joinKind, closed);
  EndUndoStep(kLineDrawingLabel);
  if (closed) {
    BackToFirstPoint(s);
  } else {
    ContinueFromEnd(s);
  }
}

TDoubleLineSegment SymmetricSegment(const TLineDrawingState& s) {
  TDoubleLineSegment segment;
  segment.start = s.segmentStart;
  segment.end = s.segmentEnd;
  segment.side = s.side;
  return segment;
}

// The tests a pointed point passes in the first and the next step: false when it was taken
// otherwise (the symbol grid) or refused.
bool PointDrawsLines(TLineDrawingState& s, const TVec3& p) {
  // Tested before the plan check because the symbol grid takes points in projected views too,
  // where lines are refused.
  if (SymbolGridPort().SymbolGridShown()) {
    if (InPlan() || IsProjectedView(ViewState().ViewKind())) {
      SaveReference(s);
      s.menuPointBlock = TMenuPointRequest{{p.x, p.y, p.z}, 0, 0};
      s.resumeStep = s.step;
      s.step = kStepSymbolGrid;
    } else {
      ShowInfoMessage(kSymbolGridViewMessage);
    }
    return false;
  }
  // Limited to the first step, so a chain that has already begun is not handed over to the walls
  // command.
  if (s.step == kStepFirstPoint && GroupedDoubleLines() && InPlan() && DrawingSettings().DoubleLineMode() == 1) {
    s.wallsPoint = p;
    s.step = kStepWalls;
    return false;
  }
  if (!InPlan()) {
    // The step stays as it is, so the same point is asked again.
    ShowInfoMessage(kOutsidePlanMessage);
    return false;
  }
  return true;
}

void FirstPointAnswered(TLineDrawingState& s) {
  const TVec3 p = PointOf(s.pointBlock.point);
  if (!PointDrawsLines(s, p)) return;
  s.segmentStart = p;
  LineChainIdle() = 0;
  s.step = kStepNextPoint;
  // Fixed here for the whole chain: a command that changes these settings between two points does
  // not alter the chain under way.
  s.doubleLines = DrawingSettings().DoubleLineMode() == 1 ? 1 : 0;
  s.joinKind = DrawingSettings().WallJoinMode2D();
  if (!s.doubleLines) return;
  if (s.joinKind == kJoinToLines) ShowInfoMessage(kJoinToLinesMessage);
  if (s.joinKind == kJoinCap) ShowInfoMessage(kJoinCapMessage);
}

void NextPointAnswered(TLineDrawingState& s) {
  const TVec3 p = PointOf(s.pointBlock.point);
  if (!PointDrawsLines(s, p)) return;
  s.segmentEnd = p;
  // Pointing at the start again is the way to end a chain by point, so no line of zero length is
  // created.
  if (SamePlanPoint(s.segmentStart, s.segmentEnd)) {
    EndChainHere(s);
    return;
  }
  if (!s.doubleLines) {
    BeginUndoStep();
    CreateLine(s.segmentStart, s.segmentEnd, CurrentEntityStyle(), false, 0, 0);
    EndUndoStep(kLineDrawingLabel);
    ContinueFromEnd(s);
    return;
  }
  const TDrawingSettings& settings = DrawingSettings();
  // Not centred: a third point places the pair. Centred with emphasis: the side is asked for a new
  // chain's first pair, and the pairs after it reuse s.side. Centred without emphasis: the pair is
  // drawn at once.
  if (!settings.DoubleLineCentred()) {
    s.step = kStepThirdPoint;
    return;
  }
  if (settings.DoubleLineEmphasis() && s.newChain) {
    s.step = kStepEmphasisSide;
    return;
  }
  AddPair(s, SymmetricSegment(s));
}

// Steps 1 and 2 answered with a key.
std::int16_t KeyAnswered(TLineDrawingState& s, TKeyOrPointRequest& io, std::int16_t key) {
  // Not accepted: the step asks again.
  if (!PickKeysEnabled()) return kModeStay;
  // Must precede the function-key test, since the back key is a function key itself and would
  // leave the mode. At the first point it does just that.
  if (s.step == kStepNextPoint && key == kBackKey) {
    EndChainHere(s);
    return kModeStay;
  }
  if (IsFunctionKey(key)) return Leave(s, io, key);
  if (s.step == kStepNextPoint && IsNewChainKey(key)) s.newChain = 1;
  RunGlobalCommand(s, key);
  return kModeStay;
}

std::int16_t SidePointAnswered(TLineDrawingState& s, TKeyOrPointRequest& io) {
  // Undoes what Ask did for this step, before any branch below can change the step or the segment.
  RestoreReference(s);
  DrawTemporaryLine(s);
  const TPointRequest& b = s.pointBlock;
  if (b.kind == kPointKeyEnded) {
    if (b.key == kBackKey) {
      // Gives up the pending segment and ends the chain without the joining that EndChainHere
      // does.
      BackToFirstPoint(s);
    } else if (IsFunctionKey(b.key)) {
      // The temporary line is already erased; with the side step still set, Leave would draw it
      // again.
      s.step = kStepLeave;
      return Leave(s, io, b.key);
    } else if (!IsNewChainKey(b.key)) {
      RunGlobalCommand(s, b.key);
    }
    return kModeStay;
  }
  const TVec3 p = PointOf(b.point);
  TDoubleLineSegment segment = SymmetricSegment(s);
  if (s.step == kStepEmphasisSide) {
    // The sign of the cross product gives the side. For an axis from (0,0) to (10,0), the point
    // (3,2) gives 10 * 2 - 0 * 3 = 20, so left and side 1; (3,-2) gives -20 and side 0. A point on
    // the axis gives 0 and counts as side 0.
    const double cross = (double(s.segmentEnd.x) - s.segmentStart.x) * (double(p.y) - s.segmentStart.y) -
                         (double(s.segmentEnd.y) - s.segmentStart.y) * (double(p.x) - s.segmentStart.x);
    s.side = cross > 0 ? 1 : 0;
    // The segment was built with the previous side, so the new one has to be copied into it.
    segment.side = s.side;
  } else {
    segment.byThirdPoint = true;
    segment.third = p;
  }
  AddPair(s, segment);
  return kModeStay;
}

// ---- Asking ------------------------------------------------------------------------------------

void ShowPointPrompt(const TLineDrawingState& s, const TKeyOrPointRequest& io, std::int16_t word) {
  // Without promptByMessage the input line found on entry is shown again, and the prompt word is
  // not used.
  if (io.promptByMessage) {
    ShowPromptMessage(word);
  } else {
    SetInputLineText(s.inputLine.View());
  }
}

std::int16_t AskPoint(TLineDrawingState& s, std::int16_t displayMode) {
  std::int16_t result = kModeLeave;
  // Starts from a fresh block, so no key or kind of the previous answer is left in it.
  s.pointBlock = TPointRequest{};
  RequestGetPoint(displayMode, s.pointBlock, result);
  // The keys come back here: the menu base input runs them as global commands itself, after
  // noting those that start a new chain.
  s.pointBlock.globalCommands = 0;
  return result;
}

// Returns the mode to run next. It runs again whenever a step is resumed, so whatever a step shows
// or saves here must have been undone when its answer came in.
std::int16_t Ask(TLineDrawingState& s, TKeyOrPointRequest& io) {
  const TLinePromptWords& words = LinePromptWords();
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kStepFirstPoint:
      RubberBandOff();
      ShowPointPrompt(s, io, InPlan() ? words.firstPoint : kOutsidePlanPrompt);
      return AskPoint(s, kKeepDisplayMode);
    case kStepNextPoint: {
      TSystemVariables& sys = Sys();
      // The next line starts at the last end, so the rubber band is tied to that point.
      sys.basePoint[0] = s.segmentStart.x;
      sys.basePoint[1] = s.segmentStart.y;
      sys.basePoint[2] = s.segmentStart.z;
      sys.basePointSet = 1;
      sys.lineFromBase = 1;
      ShowPointPrompt(s, io, words.nextPoint);
      return AskPoint(s, kKeepDisplayMode);
    }
    case kStepEmphasisSide:
    case kStepThirdPoint:
      RubberBandOff();
      // Pointing out a side must not move the reference point for later input, so it is saved here
      // and put back with the answer.
      SaveReference(s);
      DrawTemporaryLine(s);
      ShowPromptMessage(words.sidePoint);
      return AskPoint(s, kPlanDisplayMode);
    case kStepGlobalCommand:
      RequestGlobalCommand(s.commandWord, s.commandWord, result);
      return result;
    case kStepWalls: {
      const float point[3] = {s.wallsPoint.x, s.wallsPoint.y, s.wallsPoint.z};
      RequestMode1105(point, kWallsFromPointFlag, s.wallsBlock, result);
      return result;
    }
    case kStepSymbolGrid:
      // The symbol grid mode works on the block in this frame and leaves its ending key there for
      // Answered.
      ModeParameterPointer() = &s.menuPointBlock;
      return kSymbolGridMode;
    default:
      return kModeLeave;
  }
}

// ---- The mode ----------------------------------------------------------------------------------

std::int16_t Enter(TLineDrawingState& s, TKeyOrPointRequest& io) {
  SaveKeyMenu(s.menu);
  // Read before BackToFirstPoint, which writes the saved value back to the switch.
  s.chainIdleAtEntry = LineChainIdle();
  GetInputLineText(s.inputLine);
  ClearSelectionSet(kChainMarkerSet);
  BackToFirstPoint(s);
  return Ask(s, io);
}

// kModeStay means that the step, changed or not, is to be asked for; any other result ends the
// mode.
std::int16_t Answered(TLineDrawingState& s, TKeyOrPointRequest& io) {
  const TPointRequest& b = s.pointBlock;
  switch (s.step) {
    case kStepFirstPoint:
    case kStepNextPoint:
      if (b.kind == kPointKeyEnded) return KeyAnswered(s, io, b.key);
      if (s.step == kStepFirstPoint) {
        FirstPointAnswered(s);
      } else {
        NextPointAnswered(s);
      }
      return kModeStay;
    case kStepEmphasisSide:
    case kStepThirdPoint:
      return SidePointAnswered(s, io);
    case kStepGlobalCommand:
      s.step = s.resumeStep;
      // The redisplay key leaves the mode only when no chain is under way; at the other steps the
      // interrupted request is made again.
      if (s.step == kStepFirstPoint && s.commandWord == kMenuRedisplayKey) return Leave(s, io, kMenuRedisplayKey);
      return kModeStay;
    case kStepWalls:
      // Walls start from the first step alone, so there is no chain to resume.
      BackToFirstPoint(s);
      return kModeStay;
    case kStepSymbolGrid: {
      RestoreReference(s);
      s.step = s.resumeStep;
      const std::int16_t key = s.menuPointBlock.key;
      // The back key closes just the symbol grid, and the interrupted step asks again; other
      // function keys go on to the caller.
      if (IsFunctionKey(key) && key != kBackKey) return Leave(s, io, key);
      return kModeStay;
    }
    default:
      return kModeLeave;
  }
}

std::int16_t Step(TLineDrawingState& s, TKeyOrPointRequest& io) {
  const std::int16_t result = Answered(s, io);
  if (result != kModeStay) return result;
  return Ask(s, io);
}

void Cancel(TLineDrawingState& s, TKeyOrPointRequest& io) {
  // After Leave has run, a second pass would restore the key menu again and overwrite the key
  // handed to the caller with 0.
  if (s.step == kStepLeave) return;
  Leave(s, io, 0);
}

}  // namespace line_mode
}  // namespace

void RegisterLineDrawingMode() {
  using namespace line_mode;
  RegisterMode(kMenuBaseInputMode, DefineMode<TLineDrawingState, TKeyOrPointRequest>(Enter, Step, Cancel));
}

}  // namespace kv
