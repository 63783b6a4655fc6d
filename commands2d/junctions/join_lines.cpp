/*
 * Joins two lines into one through two modes written as step machines. Picking gathers the lines
 * in a shared selection set, then requests the joining mode, which reads the set back, works out
 * the merged line and either stores it at once or asks first. A show function posts the request
 * for the current step and returns; the step function runs when that request has ended and reads
 * the reply from the state. The undo step opened in PrepareJoin stays open during the question, so
 * every way out of it must close the step. Picking then empties the set.
 */
#include "commands2d/junctions/join_lines.h"

#include <cmath>
#include <type_traits>

#include "database/access/entity_access.h"
#include "database/access/entity_filter.h"
#include "database/access/picking.h"
#include "database/ports/display.h"
#include "database/ports/shell.h"
#include "database/records/child_records.h"
#include "database/selection/selection_sets.h"
#include "database/undo/entity_journal.h"
#include "database/undo/undo_journal.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/text_builders.h"
#include "geometry/vectors.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace join_lines {

constexpr std::int16_t kF6 = FunctionKeyCode(6);
constexpr std::int16_t kMenuNumber = 324;
constexpr std::int16_t kFirstPrompt = Msg(771);
constexpr std::int16_t kSecondPrompt = Msg(772);
constexpr std::int16_t kNothingPicked = Msg(773);
constexpr std::int16_t kSameEntityMessage = Msg(776);
constexpr std::int16_t kProtectedMessage = Msg(2245);
// 484 is the view-plane snap's text: the question has its own.
constexpr std::int16_t kQuestion = Msg(7031);
constexpr std::int16_t kAllLayersLabel = Msg(3262);
constexpr std::int16_t kAllLayersOnMessage = Msg(542);
constexpr std::int16_t kAllLayersOffMessage = Msg(543);
constexpr std::int16_t kProtectedUser0 = 100;
constexpr double kCollinearTolerance = 1e-6;

void Draw(TEntityRecord& r, int mode) { EditDisplayPort().DrawEntity(r, mode); }

void ToggleAllLayers() {
  bool on = CommandsOnAllLayers();
  ToggleWithMessage(on, kAllLayersOnMessage, kAllLayersOffMessage);
  SetCommandsOnAllLayers(on);
  LayerStatusPort().UpdateSwitchesBar();
}

// Squared distance in the plan, with z left out. Squares keep the order of the distances, which is
// all PrepareJoin compares, so no root is taken.
double PlanDistSq(const TVec3& a, const TVec3& b) {
  const double dx = double{a.x} - b.x, dy = double{a.y} - b.y;
  return dx * dx + dy * dy;
}

// ---- Joining (545) -----------------------------------------------------------------------------

enum TConfirmStep : std::int32_t { kConfirmLeave = 0, kConfirmAsk = 1 };

// first and second are copies read from the selection set, and joined is the proposal, on screen
// but not stored until CommitJoin. answer sits in the state because the reply arrives after
// ConfirmShow has returned.
struct TConfirmState {
  std::int32_t step;
  TEntityRecord first, second, joined;
  TYesNoRequest answer;
};
static_assert(std::is_trivially_destructible_v<TConfirmState>);

void CommitJoin(TConfirmState& s) {
  // The old record must reach the journal before UpdateEntity overwrites it. joined began as a
  // copy of first and carries its address, so the update lands on the first line.
  JournalEntityBeforeChange(s.first);
  TEntityRecord f = s.joined;
  UpdateEntity(f);
  JournalEntityDeleted(s.second);
  TEntityRecord second;
  if (ReadEntity(second, s.second.addr)) DeleteEntity(second);
  EndUndoStep(kJoinLinesLabel);
}

// Nothing has been journalled or stored by now, so only the display needs restoring. The proposal
// is erased before the two lines are drawn, or the erase would blank the stretches they share.
void CancelJoin(TConfirmState& s) {
  EndUndoStep(kJoinLinesLabel);
  Draw(s.joined, kDrawErase);
  Draw(s.first, kDrawDraw);
  Draw(s.second, kDrawDraw);
}

// True when the user is to be asked; otherwise the join is made or was refused.
bool PrepareJoin(TConfirmState& s) {
  TEntityRecord& f = s.first;
  const TEntityRecord& sec = s.second;
  if (AddressKey(f.addr) == AddressKey(sec.addr)) {
    Draw(f, kDrawDraw);
    ShowInfoMessage(kSameEntityMessage);
    return false;
  }
  // From here the undo step is open: CommitJoin closes it on the collinear path, and a return of
  // true leaves that to ConfirmStep or ConfirmCancel.
  BeginUndoStep();
  const double a = PlanDistSq(f.pt1, sec.pt1), b = PlanDistSq(f.pt1, sec.pt2), c = PlanDistSq(f.pt2, sec.pt1),
               d = PlanDistSq(f.pt2, sec.pt2);
  Draw(s.first, kDrawErase);
  Draw(s.second, kDrawErase);
  TEntityRecord& j = s.joined;
  j = f;
  // The earlier row wins a tie.
  const auto set = [](TVec3& end, const TVec3& to) {
    end.x = to.x;
    end.y = to.y;
  };
  // The closest pair of ends is where the lines face each other, so the first line's end in that
  // pair moves to the second line's other end. For (0,0)-(10,0) and (30,0)-(20,0) the squares are
  // 900, 400, 400 and 100: d wins and pt2 goes to (30,0).
  if (a <= b && a <= c && a <= d) set(j.pt1, sec.pt2);
  else if (b <= a && b <= c && b <= d) set(j.pt1, sec.pt1);
  else if (c <= a && c <= b && c <= d) set(j.pt2, sec.pt2);
  else set(j.pt2, sec.pt1);
  Draw(j, kDrawDraw);
  // Both ends of the second line must lie on the line through first, measured on the unchanged
  // record; one end alone on it still leads to the question.
  if (std::fabs(Orientation2D(f.pt1, f.pt2, sec.pt1)) < kCollinearTolerance &&
      std::fabs(Orientation2D(f.pt1, f.pt2, sec.pt2)) < kCollinearTolerance) {
    CommitJoin(s);
    return false;
  }
  return true;
}

std::int16_t ConfirmShow(TConfirmState& s) {
  if (s.step != kConfirmAsk) return kModeLeave;
  ShowPromptMessage(kQuestion);
  std::int16_t result = kModeLeave;
  s.answer = TYesNoRequest{};
  RequestYesNo(0, s.answer, result);
  return result;
}

std::int16_t ConfirmEnter(TConfirmState& s, TMode545Request* io) {
  if (io != nullptr) io->word = 0;
  s.step = kConfirmLeave;
  if (SelectionSetCount(kJoinPickSet) != 2) return kModeLeave;
  TEntityFilter f;
  InitEntityFilter(f);
  SetFilterSelectionSet(f, kJoinPickSet);
  TEntityRecord* lines[2] = {&s.first, &s.second};
  int n = 0;
  TEntityRecord r;
  // first is whichever line the filter yields first. If fewer than two records can be read, n
  // stays below 2 and the mode leaves with the drawing untouched.
  for (TEntityAddress a = FirstFilteredEntity(f); n < 2 && ReadEntity(r, a); a = NextFilteredEntity(r, f))
    *lines[n++] = r;
  if (n == 2 && PrepareJoin(s)) s.step = kConfirmAsk;
  return ConfirmShow(s);
}

std::int16_t ConfirmStep(TConfirmState& s, TMode545Request*) {
  if (s.step == kConfirmAsk) {
    if (s.answer.answer == 1) CommitJoin(s);
    else CancelJoin(s);
  }
  s.step = kConfirmLeave;
  return kModeLeave;
}

void ConfirmCancel(TConfirmState& s, TMode545Request*) {
  if (s.step == kConfirmAsk) CancelJoin(s);
  s.step = kConfirmLeave;
}

// ---- Picking (544) -----------------------------------------------------------------------------

enum TJoinStep : std::int32_t {
  kJoinLeave = 0,
  kJoinFirst = 1,
  kJoinSecond = 2,
  kJoinRun = 3,
  kJoinGlobal = 4,
};

// returnStep and pendingKey carry a foreign key across a global command: JoinStep saves them,
// JoinShow passes the key on, and the step comes back afterwards.
struct TJoinState {
  std::int32_t step;
  std::int32_t returnStep;
  TVec3 pick1, pick2;
  TMode545Request confirm;
  TPointRequest request;
  std::int16_t pendingKey;
  std::int16_t globalWord;
};
static_assert(std::is_trivially_destructible_v<TJoinState>);

// The nearest line of the layers the commands work on; nothing found or a protected line is
// reported.
bool PickLine(const TVec3& p, TEntityRecord& line) {
  TEntityFilter f;
  InitEntityFilterAllLayers(f);
  SetFilterEditableOnly(f);
  FilterAllowType(f, static_cast<int>(TEntityType::line));
  if (!PickNearestEntity(line, p, f, false)) {
    ShowInfoMessage(kNothingPicked);
    return false;
  }
  // Tested after the pick, not in the filter, so that a protected line is reported instead of the
  // next nearest one being taken.
  if (line.user0 == kProtectedUser0) {
    ShowInfoMessage(kProtectedMessage);
    return false;
  }
  return true;
}

void JoinPick(TJoinState& s, const TVec3& p) {
  ShowDefaultInfoMessage();
  TEntityRecord line;
  if (s.step == kJoinFirst) {
    s.pick1 = p;
    if (!PickLine(p, line)) return;
    DrawEntityHighlight(true, line, true, false);
    // Emptied here, a pair given up earlier cannot leave a line behind, and the set holds just
    // this one when the second pick comes.
    ClearSelectionSet(kJoinPickSet);
    if (!AddToSelectionSet(kJoinPickSet, line)) {
      ReportEntityNotStored();
      return;
    }
    s.step = kJoinSecond;
    return;
  }
  s.pick2 = p;
  if (!PickLine(p, line)) return;
  // A line already in the set must be caught before adding, since a pair needs two different
  // entities. Refusal goes back to the first pick, where the set is emptied.
  if (IsInSelectionSet(kJoinPickSet, line) || !AddToSelectionSet(kJoinPickSet, line)) {
    ReportEntityNotStored();
    RedrawSelectionHighlight(true, true);
    s.step = kJoinFirst;
    return;
  }
  s.step = kJoinRun;
}

std::int16_t JoinShow(TJoinState& s) {
  SetMenuNumber(kMenuNumber);
  std::int16_t result = kModeLeave;
  switch (s.step) {
    case kJoinFirst:
    case kJoinSecond:
      ClearKeyMenu();
      SetToggleKeyLabel(6, kAllLayersLabel, CommandsOnAllLayers(), true);
      ShowExitKey();
      ShowPromptMessage(s.step == kJoinFirst ? kFirstPrompt : kSecondPrompt);
      s.request = TPointRequest{};
      RequestGetPoint(kKeepDisplayMode, s.request, result);
      return result;
    case kJoinRun:
      RedrawSelectionHighlight(true, true);
      RequestMode545(0, s.confirm, result);
      return result;
    case kJoinGlobal:
      RequestGlobalCommand(s.pendingKey, s.globalWord, result);
      return result;
    default:
      RedrawSelectionHighlight(true, true);
      ClearSelectionSet(kJoinPickSet);
      return kModeLeave;
  }
}

std::int16_t JoinStep(TJoinState& s) {
  switch (s.step) {
    case kJoinFirst:
    case kJoinSecond: {
      const TPointRequest& b = s.request;
      if (b.kind != kPointKeyEnded) {
        JoinPick(s, MakeVec(b.point[0], b.point[1], b.point[2]));
      } else if (b.key == kF6) {
        ToggleAllLayers();
      } else if (b.key == kBackKey) {
        if (s.step == kJoinSecond) RedrawSelectionHighlight(true, true);
        s.step = s.step == kJoinFirst ? kJoinLeave : kJoinFirst;
      } else {
        s.returnStep = s.step;
        s.pendingKey = b.key;
        s.step = kJoinGlobal;
      }
      break;
    }
    case kJoinRun:
      ClearSelectionSet(kJoinPickSet);
      s.step = kJoinFirst;
      break;
    case kJoinGlobal: s.step = s.returnStep; break;
    default: s.step = kJoinLeave; break;
  }
  return JoinShow(s);
}

std::int16_t JoinEnter(TJoinState& s) {
  s.step = kJoinFirst;
  s.confirm.word = 0;
  return JoinShow(s);
}

void JoinCancel(TJoinState& s) {
  ClearSelectionSet(kJoinPickSet);
  s.step = kJoinLeave;
}

}  // namespace join_lines
}  // namespace

void RegisterJoinLinesModes() {
  using namespace join_lines;
  RegisterMode(kJoinLinesMode, DefineMode<TJoinState, void>(JoinEnter, JoinStep, JoinCancel));
  RegisterMode(kJoinLinesConfirmMode,
               DefineMode<TConfirmState, TMode545Request*>(ConfirmEnter, ConfirmStep, ConfirmCancel));
}

}  // namespace kv
