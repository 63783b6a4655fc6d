/*
 * Lets the user join, cross, cut and merge walls by picking points, and offers these commands in a
 * function-key menu that also sets a wall's reference side and eccentricity. Every mode is a small
 * step machine: an ask function shows the prompts and posts an input request, and a step function
 * reads the answer from the state, acts on it and asks again. The point modes share one such pair
 * and differ only in their TPickMode constant. Wall records in the state are copies that go stale
 * whenever an edit writes to the database, so they are re-read around each change. Changes are
 * bracketed as one undo step, with walls erased and journalled before they change and drawn
 * afterwards.
 */
#include "walls/edit/wall_edit_modes.h"

#include <cmath>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/ports/shell.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/commands/line_drawing.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/highlight.h"
#include "engine/feedback/rubber_band.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "geometry/wall_axis.h"
#include "walls/core/junctions.h"
#include "walls/core/wall_edits.h"
#include "walls/core/wall_joins.h"
#include "walls/edit/repair_junctions.h"
#include "walls/edit/wall_cuts.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace wall_edit_modes {

constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kAllLayersOn = Msg(542);
constexpr std::int16_t kAllLayersOff = Msg(543);
constexpr std::int16_t kCornerFailed = Msg(4956);
constexpr std::int16_t kTeeFailed = Msg(4957);
constexpr std::int16_t kDoubleJoinTitle = Msg(4952);
// 2820 says that a DXF file was written: the merge asks for its second wall in a text of its own.
constexpr std::int16_t kMergeSecondPrompt = Msg(2804);

constexpr std::int16_t kRoofCutsMode = 1118;
// The menu number of the modes that have none of their own: the wall edit menu's.
constexpr std::int16_t kEditMenuNumber = 392;
constexpr std::int16_t kTrimAtLineMode = 1145;

// ---- Shared by the point modes ---------------------------------------------------------------

void ToggleAllLayers() {
  // The switch is read into a local, turned over there and written back; the switches bar is
  // refreshed last so that it shows the new value.
  bool on = CommandsOnAllLayers();
  ToggleWithMessage(on, kAllLayersOn, kAllLayersOff);
  SetCommandsOnAllLayers(on);
  LayerStatusPort().UpdateSwitchesBar();
}

TVec3 PointOf(const TPointRequest& r) { return MakeVec(r.point[0], r.point[1], r.point[2]); }

// The nearest wall at the point: on the layers of the all-layers switch, or on the current layer
// alone; a marked wall is passed over when skipMarked. Nothing found: noWall on the info line when
// it is given, else the pick's own report.
bool PickWall(const TVec3& p, TEntityRecord& wall, std::int16_t noWall, bool allLayers = true, bool skipMarked = false) {
  TEntityFilter f;
  if (allLayers) {
    InitEntityFilterAllLayers(f);
  } else {
    InitEntityFilter(f);
  }
  FilterAllowType(f, static_cast<int>(TEntityType::wall));
  if (skipMarked) SetFilterSkipMarked(f);
  if (PickNearestEntity(wall, p, f, noWall == 0)) return true;
  if (noWall != 0) ShowInfoMessage(noWall);
  return false;
}

void Highlight(TEntityRecord& wall) { DrawEntityHighlight(true, wall, true, false); }
void ClearHighlights() { RedrawSelectionHighlight(true, true); }

// The point of the wall's centre line at the along value of p, at base height. The joins take it
// at the points the trims left: the ends nearest the crossings.
TVec3 CentrePointAt(const TEntityRecord& wall, const TVec3& p) {
  // Only the along value of p survives: the across value is replaced by the centre line's and the
  // height by the base. With dis 100 and base 0, a point at local (88, 250) gives local (100, 250,
  // 0), which is then turned back into world coordinates.
  const TVec3 local = AxisWorldToLocal(wall.Bound, p);
  return AxisLocalToWorld(wall.Bound, {wall.Bound.dis, local.y, wall.Bound.base});
}

// True when the two carriers give no usable crossing to trim at. The second test adds straight
// walls that are parallel only within a sine of 0.001, about 0.06 degrees, whose crossing would
// lie very far away.
bool AxesParallel(const TEntityRecord& a, const TEntityRecord& b) {
  return AxesConcentricOrParallel(a.Bound, b.Bound) || WallsParallel(a.Bound, b.Bound);
}

// The values of the three pick steps also select the prompt, as step - 1, so they must stay 1 to
// 3.
enum TPickStep : std::int16_t {
  kLeave = 0,
  kFirst = 1,
  kSecond = 2,
  kThird = 3,
  kGlobal = 4,
};

// Lives across the returns to the dispatcher. The wall records are copies taken when the wall was
// picked, so a handler reads them again before it relies on them in a later step.
struct TPickState {
  std::int16_t step;
  // The step to resume once a global command has run; set only on the way into kGlobal.
  std::int16_t returnStep;
  TVec3 p1, p2, p3;
  TEntityRecord w1, w2, w3;
  // The answer arrives after AskPoint has returned, so the request has to sit in the state and not
  // on the stack.
  TPointRequest request;
  std::int16_t pendingKey;
  std::int16_t globalWord;
};
// A member that needs a destructor stops the build here.
static_assert(std::is_trivially_destructible_v<TPickState>);

// What tells the point modes apart: their screens and what a point does in each step.
struct TPickMode {
  std::int16_t menuNumber;
  std::int16_t title;  // 0: none
  // One prompt for each pick step. A mode with two steps leaves the third at 0, and its pick
  // function must then never set kThird.
  std::int16_t prompts[3];
  bool rubberBand;     // a rubber band from the first point in step 2
  bool backLeaves;     // Shift+F10 leaves from every step
  // Called with the picked point in the current step. It moves the mode on by setting s.step;
  // returning without doing so asks for the same point again, which is how a missed or unsuitable
  // wall is handled.
  void (*pick)(TPickState& s, const TVec3& p);
};

// Posts the request that fits the current step and returns the mode number the request hands back.
// It is the single exit of both entering and stepping, so a handler only has to set the step.
std::int16_t AskPoint(TPickState& s, const TPickMode& m) {
  std::int16_t result = kModeLeave;
  if (s.step == kGlobal) {
    RequestGlobalCommand(s.pendingKey, s.globalWord, result);
    return result;
  }
  // A step outside the three picks, kLeave above all, ends the mode here, with the cursor echo and
  // the highlights taken away first.
  if (s.step < kFirst || s.step > kThird) {
    ResetCursorEcho();
    ClearHighlights();
    s.step = kLeave;
    return kModeLeave;
  }
  SetMenuNumber(m.menuNumber);
  ClearKeyMenu();
  if (m.title != 0) ShowMenuTitle(m.title);
  SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
  ShowExitKey();
  ShowPromptMessage(m.prompts[s.step - 1]);
  ResetCursorEcho();
  // The band starts from p1, so a mode with rubberBand set must have stored p1 before it moves to
  // the second step.
  if (m.rubberBand && s.step == kSecond) SetRubberLineFrom(s.p1);
  // Reset on every ask, so that no key or point of the previous answer can be taken for a new one.
  s.request = TPointRequest{};
  RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

// Handles the answer to the last request. A point goes to the mode's pick function, F6 turns the
// all-layers switch over without leaving the step, the back key goes back, and any other key is
// handed on as a global command.
std::int16_t StepPoint(TPickState& s, const TPickMode& m) {
  // Coming back from a global command there is no new point to read: the interrupted step is
  // restored and asked again.
  if (s.step == kGlobal) {
    s.step = s.returnStep;
    return AskPoint(s, m);
  }
  const TPointRequest& r = s.request;
  if (r.kind != kPointKeyEnded) {
    m.pick(s, PointOf(r));
  } else if (r.key == FunctionKeyCode(6)) {
    ToggleAllLayers();
  } else if (r.key == kBackKey) {
    ClearHighlights();
    // From the first step the back key leaves. From a later one it returns to the first pick,
    // unless the mode has backLeaves set.
    s.step = s.step == kFirst || m.backLeaves ? kLeave : kFirst;
  } else {
    s.returnStep = s.step;
    s.pendingKey = r.key;
    s.step = kGlobal;
  }
  return AskPoint(s, m);
}

std::int16_t EnterPoint(TPickState& s, const TPickMode& m) {
  s.step = kFirst;
  return AskPoint(s, m);
}

void CancelPoint(TPickState& s) {
  ResetCursorEcho();
  ClearHighlights();
  s.step = kLeave;
}

// ---- 1112: corner join ----------------------------------------------------------------------

void CornerPick(TPickState& s, const TVec3& p) {
  if (s.step == kFirst) {
    s.p1 = p;
    if (!PickWall(p, s.w1, kNoWallThere)) return;
    Highlight(s.w1);
    s.step = kSecond;
    return;
  }
  s.p2 = p;
  // Picking the first wall again is ignored and the second point is asked for once more.
  if (!PickWall(p, s.w2, kNoWallThere) || SameRecord(s.w1, s.w2)) return;
  // The first wall was copied in an earlier step, and a global command may have run since then.
  RereadWall(s.w1);
  if (AxesConcentricOrParallel(s.w1.Bound, s.w2.Bound)) {
    // On one carrier: the end of the first wall nearer the second is joined as the auto-join would.
    ClearHighlights();
    RereadWall(s.w1);
    TVec3 a, b, c, d;
    GetAxisEndPoints(s.w1.Bound, a, b);
    GetAxisEndPoints(s.w2.Bound, c, d);
    // Distance in plan only, so walls at different heights still compare by their ends' positions.
    // The subtraction is done in double.
    const auto dist = [](const TVec3& u, const TVec3& v) { return std::hypot(double{u.x} - v.x, double{u.y} - v.y); };
    // Each end of the first wall is measured to the nearer end of the second. With the first wall
    // from 0 to 400 and the second from 500 to 900 on one line, fromStart is 500 and fromEnd 100,
    // so the end at 1 is joined; a tie goes to the start, -1.
    const double fromStart = std::min(dist(a, c), dist(a, d)), fromEnd = std::min(dist(b, c), dist(b, d));
    BeginUndoStep();
    JoinWallEndUnchecked(s.w1, true, fromStart <= fromEnd ? -1.0f : 1.0f);
    EndUndoStep(kCornerJoinLabel);
    return;
  }
  // Parallel walls that passed the test above have no crossing to trim at, so they are refused
  // before anything is erased or journalled.
  if (WallsParallel(s.w1.Bound, s.w2.Bound)) {
    ShowInfoMessage(kWallsParallel);
    return;
  }
  ClearHighlights();
  BeginUndoStep();
  RereadWall(s.w1);
  RereadWall(s.w2);
  // TrimWallToWall has no redraw argument, so the erasing and drawing fall to this function. Both
  // walls are erased while the records still describe what is on the screen.
  EraseWall(s.w1);
  EraseWall(s.w2);
  JournalWallIf(s.w1, true);
  JournalWallIf(s.w2, true);
  // Copies, because each trim overwrites its point. On the way in the point tells which part of
  // the wall to keep; on the way out it is the centre-line point at the end nearest the crossing.
  TVec3 q1 = s.p1, q2 = s.p2;
  TrimWallToWall(s.w1, s.w2, q1, true);
  // Trimming one wall can remove junctions together with their partners' halves, and the other
  // wall may be such a partner. Trimming it from the old copy could bring back a half that has
  // just gone.
  RereadWall(s.w2);
  TrimWallToWall(s.w2, s.w1, q2, true);
  RereadWall(s.w1);
  RereadWall(s.w2);
  // The join works on the two copies, which are stored only when it succeeds. After a failure the
  // re-reads below drop whatever it left in them, while the trims remain and belong to the same
  // undo step.
  if (JoinWallsAtCorner(s.w1, s.w2, CentrePointAt(s.w1, q1), true, true)) {
    StoreWall(s.w1);
    StoreWall(s.w2);
  }
  RereadWall(s.w1);
  RereadWall(s.w2);
  DrawWall(s.w1);
  DrawWall(s.w2);
  EndUndoStep(kCornerJoinLabel);
  s.step = kFirst;
}

// ---- 1113: tee join ------------------------------------------------------------------------

void TeePick(TPickState& s, const TVec3& p) {
  // The first pick is the wall that runs through, the second the wall whose end is brought up to
  // its side.
  if (s.step == kFirst) {
    s.p1 = p;
    if (!PickWall(p, s.w1, kNoWallThere)) return;
    Highlight(s.w1);
    s.step = kSecond;
    return;
  }
  s.p2 = p;
  if (!PickWall(p, s.w2, kNoWallThere) || SameRecord(s.w1, s.w2)) return;
  RereadWall(s.w1);
  if (AxesParallel(s.w1, s.w2)) {
    ShowInfoMessage(kWallsParallel);
    return;
  }
  BeginUndoStep();
  EraseWall(s.w1);
  EraseWall(s.w2);
  JournalWallIf(s.w1, true);
  JournalWallIf(s.w2, true);
  TVec3 q = s.p2;
  // Only the second wall is trimmed. The first keeps its length but is erased, journalled and
  // stored as well, because the tee changes its record too.
  TrimWallToWall(s.w2, s.w1, q, true);
  RereadWall(s.w1);
  RereadWall(s.w2);
  if (JoinWallToWallSide(s.w2, s.w1, CentrePointAt(s.w2, q), true, true)) {
    StoreWall(s.w2);
    StoreWall(s.w1);
  }
  RereadWall(s.w1);
  RereadWall(s.w2);
  DrawWall(s.w1);
  DrawWall(s.w2);
  // The step stays at the second pick, so further walls can be joined to the same first wall until
  // the back key is pressed. The re-read above keeps its copy current for the next one.
  EndUndoStep(kTeeJoinLabel);
}

// ---- 1114: crossing ---------------------------------------------------------------------------

void CrossPick(TPickState& s, const TVec3& p) {
  if (s.step == kFirst) {
    s.p1 = p;
    if (!PickWall(p, s.w1, 0)) return;
    Highlight(s.w1);
    s.step = kSecond;
    return;
  }
  s.p2 = p;
  RereadWall(s.w1);
  // The first wall cannot be picked as the second.
  SetEntityMark(s.w1, true);
  const bool found = PickWall(p, s.w2, 0, true, true);
  // Cleared before the result is looked at, so that a miss does not leave the wall marked and
  // hidden from later picks that skip marked walls.
  SetEntityMark(s.w1, false);
  RereadWall(s.w1);
  if (!found) return;
  BeginUndoStep();
  // The result is not needed here: when the crossing is refused nothing has changed. As with the
  // tee, the step stays at the second pick and the first wall serves again.
  CrossWalls(s.w1, s.w2, s.p1, true);
  EndUndoStep(kCrossLabel);
  RereadWall(s.w1);
}

// ---- 1115: cutting a piece out ----------------------------------------------------------------

void CutPick(TPickState& s, const TVec3& p) {
  if (s.step == kFirst) {
    if (!PickWall(p, s.w1, 0)) return;
    const float along = AxisWorldToLocal(s.w1.Bound, p).y;
    // The point must fall on the wall's own length, with 1 unit of slack. For a wall from 0 to 500
    // an along value of 500.8 is accepted, while 502 is ignored and the first point asked for
    // again.
    if (along < s.w1.Bound.back - 1 || along > s.w1.Bound.front + 1) return;
    // Kept as a world point on the centre line: it anchors the rubber band, and its along value
    // can be worked out afresh if the wall changes before the second pick.
    s.p1 = CentrePointAt(s.w1, p);
    s.step = kSecond;
    return;
  }
  RereadWall(s.w1);
  const float along1 = AxisWorldToLocal(s.w1.Bound, s.p1).y;
  // The second point is not picked on a wall but projected onto the axis of the first, so it may
  // lie off to the side.
  const float along2 = AxisWorldToLocal(s.w1.Bound, p).y;
  BeginUndoStep();
  TEntityRecord piece;
  // Erasing, journalling and drawing are left to the call through its two flags. When the cut
  // splits the wall, piece receives the start part; it is not used further here.
  CutWallPiece(s.w1, piece, true, true, along2, along1);
  EndUndoStep(kCutPieceLabel);
  ResetCursorEcho();
  s.step = kFirst;
}

// ---- 1116: merging ------------------------------------------------------------------------------

void MergePick(TPickState& s, const TVec3& p) {
  if (s.step == kFirst) {
    if (!PickWall(p, s.w1, 0)) return;
    // The sign tells which half of the wall was picked and so which end is to be merged. A point
    // exactly in the middle gives 0 and takes the end at -1.
    const float x = AxisAlongToNormalised(s.w1.Bound, AxisWorldToLocal(s.w1.Bound, p));
    s.p1 = WallJoinPoint(s.w1, x > 0 ? 1.0f : -1.0f);
    Highlight(s.w1);
    s.step = kSecond;
    return;
  }
  if (!PickWall(p, s.w2, 0)) return;
  ClearHighlights();
  RereadWall(s.w1);
  if (!SameRecord(s.w1, s.w2)) {
    BeginUndoStep();
    // The carriers are compared before the merge is tried, with a tolerance of 1. MergeWalls still
    // makes its own checks of carrier, thickness and overlap and reports a refusal itself.
    if (AxesCoincide(s.w1.Bound, s.w2.Bound, 1)) {
      MergeWalls(s.w1, s.w2, s.p1, true);
    } else {
      ShowInfoMessage(kMergeNotOnCarrier);
    }
    EndUndoStep(kMergeLabel);
  }
  ResetCursorEcho();
  // Merged, refused or the same wall picked twice, the mode starts again with a new first wall.
  s.step = kFirst;
}

// ---- 1143: three walls at one corner ----------------------------------------------------------

void DoubleJoinPick(TPickState& s, const TVec3& p) {
  // The first two walls form a corner and the third is brought up to it as a tee on the second.
  // Every pair is tested for being parallel as the picks come in, so nothing is changed until all
  // three walls are known to cross.
  if (s.step == kFirst) {
    s.p1 = p;
    if (!PickWall(p, s.w1, kNoWallThere)) return;
    Highlight(s.w1);
    s.step = kSecond;
    return;
  }
  if (s.step == kSecond) {
    s.p2 = p;
    if (!PickWall(p, s.w2, kNoWallThere) || SameRecord(s.w1, s.w2)) return;
    if (AxesParallel(s.w1, s.w2)) {
      ShowInfoMessage(kWallsParallel);
      return;
    }
    Highlight(s.w2);
    s.step = kThird;
    return;
  }
  s.p3 = p;
  if (!PickWall(p, s.w3, kNoWallThere) || SameRecord(s.w3, s.w1) || SameRecord(s.w3, s.w2)) return;
  if (AxesParallel(s.w3, s.w1) || AxesParallel(s.w3, s.w2)) {
    ShowInfoMessage(kWallsParallel);
    return;
  }
  ClearHighlights();
  BeginUndoStep();
  TEntityRecord* walls[] = {&s.w1, &s.w2, &s.w3};
  // All three are read afresh, erased and journalled before the first trim, since trimming one may
  // already change another.
  for (TEntityRecord* w : walls) {
    RereadWall(*w);
    EraseWall(*w);
    JournalWallIf(*w, true);
  }
  TVec3 q1 = s.p1, q2 = s.p2, q3 = s.p3;
  TrimWallToWall(s.w1, s.w2, q1, true);
  RereadWall(s.w2);
  TrimWallToWall(s.w2, s.w1, q2, true);
  RereadWall(s.w1);
  RereadWall(s.w3);
  // The third wall is cut at the first wall's carrier but joined to the side of the second further
  // down, at the point where those two meet.
  TrimWallToWall(s.w3, s.w1, q3, true);
  for (TEntityRecord* w : walls) RereadWall(*w);
  if (JoinWallsAtCorner(s.w1, s.w2, CentrePointAt(s.w1, q1), true, true)) {
    // The corner has to be stored before the tee is tried: the re-reads that follow would
    // otherwise replace it with the records from before the join.
    StoreWall(s.w1);
    StoreWall(s.w2);
    RereadWall(s.w1);
    RereadWall(s.w2);
    RereadWall(s.w3);
    if (JoinWallToWallSide(s.w3, s.w2, CentrePointAt(s.w2, q2), true, true)) {
      StoreWall(s.w2);
      StoreWall(s.w3);
    } else {
      // The corner is already stored at this point and stays, as do the trims; only the tee is
      // missing.
      ShowInfoMessage(kTeeFailed);
    }
  } else {
    ShowInfoMessage(kCornerFailed);
  }
  for (TEntityRecord* w : walls) {
    RereadWall(*w);
    DrawWall(*w);
  }
  EndUndoStep(kCornerJoinLabel);
  s.step = kFirst;
}

constexpr TPickMode kCornerMode{420, 0, {Msg(2159), Msg(2160), 0}, false, false, CornerPick};
constexpr TPickMode kTeeMode{419, 0, {Msg(2158), Msg(2157), 0}, false, false, TeePick};
constexpr TPickMode kCrossMode{664, kCrossLabel, {Msg(2162), Msg(2161), 0}, false, false, CrossPick};
constexpr TPickMode kCutMode{kEditMenuNumber, kCutPieceLabel, {Msg(3208), Msg(3209), 0}, true, false, CutPick};
constexpr TPickMode kMergeMode{324, kMergeLabel, {Msg(2819), kMergeSecondPrompt, 0}, true, false, MergePick};
constexpr TPickMode kDoubleMode{kEditMenuNumber, kDoubleJoinTitle, {Msg(4953), Msg(4954), Msg(4955)}, false, true, DoubleJoinPick};

// The mode's constant is a template argument, so the lambdas capture nothing and the state needs
// no pointer to its mode. The constant must therefore have static storage.
template <const TPickMode& M>
void RegisterPointMode(std::int16_t number) {
  RegisterMode(number, DefineMode<TPickState, void>([](TPickState& s) { return EnterPoint(s, M); },
                                                    [](TPickState& s) { return StepPoint(s, M); }, CancelPoint));
}

// ---- 1111: the menu --------------------------------------------------------------------------

constexpr std::int16_t kMenuNumber = kEditMenuNumber;
constexpr std::int16_t kMenuPrompt = Msg(929);
constexpr std::int16_t kReferenceSidePrompt = Msg(6048);
constexpr std::int16_t kEccentricityPrompt = Msg(4876);
constexpr std::int16_t kEccentricityPointPrompt = Msg(4877);
constexpr std::int16_t kEccentricityPointLabel = Msg(4878);
constexpr std::int16_t kJunctionColourLabel = Msg(4958);

// Steps 10 to 13 wait for a point and are handled by MenuPoint; kMenu waits for a key and is
// handled by MenuKey.
enum TMenuStep : std::int16_t {
  kMenuLeave = 0,
  kMenu = 1,
  kMenuCalled = 2,
  kReferenceSide = 10,
  kEccentricityPick = 11,
  kEccentricityCycle = 12,
  kEccentricityPoint = 13,
  kMenuGlobal = 14,
  kLastMenuStep = 16,
};

// kCall hands over to another mode, kStep goes to a step of the menu itself, and kJunctionColour
// turns a setting over on the spot.
enum class TMenuAction : std::uint8_t { kCall, kStep, kJunctionColour };

struct TMenuKey {
  int key;
  std::int16_t label;
  TMenuAction action;
  std::int16_t target;  // the mode called or the step taken
};

// Both the labels shown and the keys obeyed come from this table, so a new command needs only a
// row here, provided its key is not taken: the first row that matches wins. Index 20 is tested
// before the table and cannot be used.
constexpr TMenuKey kMenuKeys[] = {
    {4, kTeeJoinLabel, TMenuAction::kCall, kWallTeeJoinMode},
    {5, kCornerJoinLabel, TMenuAction::kCall, kWallCornerJoinMode},
    {6, kCrossLabel, TMenuAction::kCall, kWallCrossMode},
    {7, Msg(4951), TMenuAction::kCall, kWallDoubleJoinMode},
    {8, Msg(4959), TMenuAction::kCall, kTrimAtLineMode},
    {9, Msg(4802), TMenuAction::kCall, kWallMergeMode},
    {10, kCutPieceLabel, TMenuAction::kCall, kWallCutPieceMode},
    {11, kJunctionColourLabel, TMenuAction::kJunctionColour, 0},
    {12, kRepairJunctionsLabel, TMenuAction::kCall, kRepairJunctionsMode},
    {13, kReferenceSideLabel, TMenuAction::kStep, kReferenceSide},
    {14, Msg(3083), TMenuAction::kCall, kRoofCutsMode},
    {16, kEccentricityLabel, TMenuAction::kStep, kEccentricityPick},
};

struct TMenuState {
  std::int16_t step;
  std::int16_t returnStep;
  std::uint8_t switchableBefore;  // the building-mode switch's lock as the menu found it
  TKeyOrPointRequest menuRequest;
  TPointRequest request;
  TEntityRecord wall;  // the wall whose eccentricity is set
  TMode1117Request repairBlock;
  std::int16_t pendingKey;
  std::int16_t globalWord;
};
static_assert(std::is_trivially_destructible_v<TMenuState>);

// Repeated at each ask and each menu key, so the switch is locked again whatever a called mode did
// to it. MenuLeave puts back the value found on entry.
void HoldSwitch() { SetBuildingModeSwitchable(0); }

// The way out for the back key, for an unknown step and for a cancel alike, so the switch's former
// value is restored in each case.
std::int16_t MenuLeave(TMenuState& s) {
  ClearHighlights();
  ResetCursorEcho();
  SetBuildingModeSwitchable(s.switchableBefore);
  s.step = kMenuLeave;
  return kModeLeave;
}

std::int16_t AskMenuPoint(TMenuState& s, std::int16_t title, std::int16_t prompt) {
  ShowMenuTitle(title);
  if (prompt != 0) ShowPromptMessage(prompt);
  s.request = TPointRequest{};
  std::int16_t result = kModeLeave;
  RequestGetPoint(kKeepDisplayMode, s.request, result);
  return result;
}

// Draws the screen of the current step and posts its request, so handlers only set s.step and
// return through here. A step without a case leaves the menu.
std::int16_t MenuAsk(TMenuState& s) {
  SetMenuNumber(kMenuNumber);
  HoldSwitch();
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kMenu:
      ClearKeyMenu();
      for (const TMenuKey& k : kMenuKeys) {
        if (k.action == TMenuAction::kJunctionColour) {
          // The label shows the setting as it is now; after the toggle the whole menu is asked
          // again, which brings it up to date.
          SetToggleKeyLabel(k.key, k.label, JunctionColourFollowsWall(), true);
        } else {
          SetKeyLabel(k.key, k.label, true);
        }
      }
      ShowExitKey();
      ShowPromptMessage(kMenuPrompt);
      s.menuRequest = TKeyOrPointRequest{};
      RequestKeyOrPoint(0, s.menuRequest, result);
      return result;
    case kReferenceSide:
      ClearKeyMenu();
      SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
      ShowExitKey();
      return AskMenuPoint(s, kReferenceSideLabel, kReferenceSidePrompt);
    case kEccentricityPick:
      ClearMenuShowExitKey();
      return AskMenuPoint(s, kEccentricityLabel, kEccentricityPrompt);
    case kEccentricityCycle:
      ClearKeyMenu();
      SetKeyLabel(1, kEccentricityPointLabel, true);
      ShowExitKey();
      return AskMenuPoint(s, kEccentricityLabel, 0);
    case kEccentricityPoint:
      ClearMenuShowExitKey();
      return AskMenuPoint(s, kEccentricityLabel, kEccentricityPointPrompt);
    case kMenuGlobal:
      RequestGlobalCommand(s.pendingKey, s.globalWord, result);
      return result;
    default: return MenuLeave(s);
  }
}

std::int16_t MenuCall(TMenuState& s, const TMenuKey& k) {
  // Tested at the key press and not at registration, so the order in which modes are registered
  // does not matter. An unavailable mode is reported and the menu stays.
  if (!IsModeAvailable(k.target)) {
    ReportUnknownMode(k.target);
    return MenuAsk(s);
  }
  // Tells MenuStep, when the called mode has ended, to show the menu again instead of reading an
  // old answer.
  s.step = kMenuCalled;
  void* block = nullptr;
  if (k.target == kRepairJunctionsMode) {
    s.repairBlock.word = 0;
    // The block is part of the state because the called mode runs after this function has
    // returned; a local would be gone by then.
    block = &s.repairBlock;
  }
  // Set for every call, to null where no block is wanted, so that a mode never receives the block
  // of an earlier call.
  ModeParameterPointer() = block;
  return k.target;
}

std::int16_t MenuKey(TMenuState& s) {
  HoldSwitch();
  const int n = FunctionKeyIndex(s.menuRequest.key);
  if (n == 20) return MenuLeave(s);
  for (const TMenuKey& k : kMenuKeys) {
    if (k.key != n) continue;
    switch (k.action) {
      case TMenuAction::kCall: return MenuCall(s, k);
      case TMenuAction::kStep: s.step = k.target; break;
      case TMenuAction::kJunctionColour: SetJunctionColourFollowsWall(!JunctionColourFollowsWall()); break;
    }
    // Leaves the loop; the breaks inside the switch only leave the switch. A key that matches no
    // row falls through to the menu being asked again.
    break;
  }
  return MenuAsk(s);
}

// The reference side: the wall's axis flags taken from the point, the across flag turned over.
void SetReferenceSide(const TVec3& p) {
  TEntityRecord wall;
  if (!PickWall(p, wall, 0)) return;
  BeginUndoStep();
  // Erased and journalled before the flags change, while the record still matches the drawing and
  // the state to be restored.
  EraseWall(wall);
  JournalWallIf(wall, true);
  SetAxisFlagsFromPoint(wall.Bound, AxisWorldToLocal(wall.Bound, p));
  wall.Bound.hinge ^= kHingeAcross;
  StoreWall(wall);
  DrawWall(wall);
  EndUndoStep(kReferenceSideLabel);
}

void SetEccentricity(TEntityRecord& wall, float value) {
  RereadWall(wall);
  BeginUndoStep();
  JournalWallIf(wall, true);
  EraseWall(wall);
  wall.ExCenter = value;
  UpdateEntity(wall);
  DrawWall(wall);
  EndUndoStep(kEccentricityLabel);
}

// Steps through centred, minus half and plus half the width. A wall 24 wide goes 0, -12, 12, 0. A
// value set by a point joins in by its sign: 5 goes to 0, and -3 goes to 12.
float NextEccentricity(const TEntityRecord& wall) {
  if (wall.ExCenter > 0) return 0;
  if (wall.ExCenter == 0) return -wall.Bound.width / 2;
  return wall.Bound.width / 2;
}

// Handles the answer in the reference side and eccentricity steps. Keys without a meaning in a
// step are ignored, and the step is asked again.
std::int16_t MenuPoint(TMenuState& s) {
  const TPointRequest& r = s.request;
  const bool key = r.kind == kPointKeyEnded;
  const TVec3 p = PointOf(r);
  switch (s.step) {
    case kReferenceSide:
      if (!key) {
        SetReferenceSide(p);
      } else if (r.key == FunctionKeyCode(6)) {
        ToggleAllLayers();
      } else if (r.key == kBackKey) {
        s.step = kMenu;
      }
      break;
    case kEccentricityPick:
      if (!key) {
        // Eccentricity picks look on the current layer alone, whatever the all-layers switch says,
        // which is why this step offers no F6.
        if (PickWall(p, s.wall, 0, false)) {
          Highlight(s.wall);
          s.step = kEccentricityCycle;
        }
      } else if (r.key == kBackKey) {
        s.step = kMenu;
      }
      break;
    case kEccentricityCycle:
      if (!key) {
        TEntityRecord picked;
        if (!PickWall(p, picked, 0, false)) break;
        // Picking the highlighted wall again moves it to its next eccentricity. Picking another
        // only makes that the current wall, leaving its value alone until the next pick.
        if (SameRecord(picked, s.wall)) {
          RereadWall(s.wall);
          SetEccentricity(s.wall, NextEccentricity(s.wall));
        } else {
          ClearHighlights();
          s.wall = picked;
          Highlight(s.wall);
        }
      } else if (r.key == FunctionKeyCode(1)) {
        s.step = kEccentricityPoint;
      } else if (r.key == kBackKey) {
        ClearHighlights();
        s.step = kMenu;
      }
      break;
    case kEccentricityPoint:
      if (!key) {
        RereadWall(s.wall);
        // The signed distance across from the point to the centre line: with dis 100 and the point
        // at 88 the value is 12, and at 110 it is -10. It is not limited to the wall's width.
        SetEccentricity(s.wall, s.wall.Bound.dis - AxisWorldToLocal(s.wall.Bound, p).x);
        s.step = kEccentricityCycle;
      } else if (r.key == kBackKey) {
        s.step = kEccentricityCycle;
      }
      break;
    default: break;
  }
  return MenuAsk(s);
}

// Sorts an answer by the step that asked for it. After a called mode the menu is simply shown
// again; other steps go to MenuPoint, from where a step unknown to MenuAsk ends the menu.
std::int16_t MenuStep(TMenuState& s) {
  if (s.step > kLastMenuStep) return MenuLeave(s);
  switch (s.step) {
    case kMenu: return MenuKey(s);
    case kMenuCalled:
    case kMenuGlobal: s.step = kMenu; return MenuAsk(s);
    default: return MenuPoint(s);
  }
}

std::int16_t MenuEnter(TMenuState& s) {
  // Must come before the first ask, which locks the switch; read later, the value to restore would
  // already be lost.
  s.switchableBefore = TakeBuildingModeSwitchable();
  s.step = kMenu;
  return MenuAsk(s);
}

void MenuCancel(TMenuState& s) { MenuLeave(s); }

}  // namespace wall_edit_modes
}  // namespace

// Binds each mode number to its functions. The menu reaches the point modes by number only, so
// each of them can also be started without it.
void RegisterWallEditModes() {
  using namespace wall_edit_modes;
  RegisterMode(kWallEditMenuMode, DefineMode<TMenuState, void>(MenuEnter, MenuStep, MenuCancel));
  RegisterPointMode<kCornerMode>(kWallCornerJoinMode);
  RegisterPointMode<kTeeMode>(kWallTeeJoinMode);
  RegisterPointMode<kCrossMode>(kWallCrossMode);
  RegisterPointMode<kCutMode>(kWallCutPieceMode);
  RegisterPointMode<kMergeMode>(kWallMergeMode);
  RegisterPointMode<kDoubleMode>(kWallDoubleJoinMode);
}

}  // namespace kv
