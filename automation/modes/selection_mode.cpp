/*
 * Lets the user select entities for a client and reports the outcome to it as a set number and a
 * box. Enter empties the client's set and asks for a selection; on each answer Step has
 * StepOnEvent gather, finish or cancel, after which Ask either repeats the request or tidies up
 * and leaves. The state struct carries the filter and the request's answer from one call to the
 * next. The event goes out before Ask clears the set, so a client can still read the members while
 * handling it.
 */
#include "automation/modes/selection_mode.h"

#include <algorithm>
#include <type_traits>

#include "automation/objects/value_objects.h"
#include "automation/server/conn_info.h"
#include "automation/server/event_functions.h"
#include "database/access/entity_access.h"
#include "database/access/entity_requests.h"
#include "database/access/extents.h"
#include "database/selection/selection_sets.h"
#include "engine/feedback/highlight.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/prompt_lines.h"

namespace kv {
namespace {
namespace automation_selection {

constexpr std::int16_t kMenuTitle = Msg(7476);
constexpr std::int16_t kFinishLabel = Msg(3832);
constexpr std::int16_t kGatheringMessage = Msg(1482);
constexpr std::int16_t kSelectionPrompt = Msg(359);
constexpr int kFinishKeyIndex = 18;
constexpr std::int16_t kFinishKey = FunctionKeyCode(kFinishKeyIndex);  // Shift+F8
constexpr float kMarginDivisor = 50;

enum TSelectionStep : std::int16_t {
  kStepLeave = 0,
  kStepSelect = 1,
};

// The request is given the addresses of filter and polygon, and its answer is read in the next
// Step, so they have to live here and not on Ask's stack.
struct TAutomationSelectionState {
  std::int16_t step;
  TEntityFilter filter;
  TSelectionPolygon polygon;
  TSelectionMessageRequest request;
  std::int16_t setNumber;
};
// Adding a member that owns memory, such as a std::string, stops the build here.
static_assert(std::is_trivially_destructible_v<TAutomationSelectionState>);

bool WithContinue() { return ComConnInfo().SelectWithContinue; }

// What the user selected is shown highlighted and, while the selections gather, kept in set 15.
void TakeSelection(TAutomationSelectionState& s) {
  const bool gather = WithContinue();
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(s.filter); ReadEntity(r, a); a = NextFilteredEntity(r, s.filter)) {
    DrawEntityHighlight(true, r, true, true);
    if (gather) AddToSelectionSet(s.setNumber, r);
  }
}

void StepOnEvent(TAutomationSelectionState& s) {
  if (s.step != kStepSelect) {
    s.step = kStepLeave;
    return;
  }
  const TSelectionMessageRequest& b = s.request;
  // A key other than the two handled leaves the step unchanged, so Ask simply repeats the request.
  if (b.resultKind == kSelectionKeyEnded) {
    if (b.resultKey == kBackKey) {
      FireSelectionFinished(s.filter, true);
      s.step = kStepLeave;
    } else if (b.resultKey == kFinishKey) {
      // s.filter covers only the latest selection, so the gathered total needs a filter of its own
      // on the client's set.
      TEntityFilter gathered;
      InitEntityFilter(gathered);
      SetFilterSelectionSet(gathered, s.setNumber);
      FireSelectionFinished(gathered, false);
      s.step = kStepLeave;
    }
    return;
  }
  TakeSelection(s);
  if (!WithContinue()) {
    FireSelectionFinished(s.filter, false);
    s.step = kStepLeave;
  }
}

std::int16_t Ask(TAutomationSelectionState& s) {
  ShowMenuTitle(kMenuTitle);
  // Cancel relies on this branch too, and calls Ask just for its tidying.
  if (s.step != kStepSelect) {
    RedrawSelectionHighlight(true, true);
    ClearSelectionSet(s.setNumber);
    return kModeLeave;
  }
  ClearKeyMenu();
  if (WithContinue()) SetKeyLabel(kFinishKeyIndex, kFinishLabel, true);
  if (SelectionSetCount(s.setNumber) > 0) ShowInfoMessage(kGatheringMessage);
  std::int16_t result = kModeLeave;
  RequestSelection(kSelectionPrompt, &s.filter, &s.polygon, s.request, result);
  s.request.openings = 1;
  return result;
}

std::int16_t Enter(TAutomationSelectionState& s) {
  s.step = kStepSelect;
  s.setNumber = kClientSelectionSet;
  ClearSelectionSet(s.setNumber);
  return Ask(s);
}

std::int16_t Step(TAutomationSelectionState& s) {
  StepOnEvent(s);
  return Ask(s);
}

// An abort (the client's QuitMenu among them) sends nothing, but leaves no highlight or set behind.
void Cancel(TAutomationSelectionState& s) {
  s.step = kStepLeave;
  Ask(s);
}

}  // namespace automation_selection
}  // namespace

void BoxToClientUnits(TVec3& lower, TVec3& upper) {
  TMeasureConv::ToClientPoint(lower);
  TMeasureConv::ToClientPoint(upper);
}

// The first entity sets the box instead of being merged into it; starting from zeros would stretch
// a box of 200..300 to 0..300. With no entity the corners keep the caller's values.
void SelectionSetExtents(TEntityFilter& filter, TVec3& lower, TVec3& upper) {
  bool first = true;
  TEntityRecord r;
  for (TEntityAddress a = FirstFilteredEntity(filter); ReadEntity(r, a); a = NextFilteredEntity(r, filter)) {
    TVec3 lo{}, hi{};
    EntityExtents(r, lo, hi);
    if (first) {
      lower = lo;
      upper = hi;
      first = false;
      continue;
    }
    lower = MakeVec(std::min(lower.x, lo.x), std::min(lower.y, lo.y), std::min(lower.z, lo.z));
    upper = MakeVec(std::max(upper.x, hi.x), std::max(upper.y, hi.y), std::max(upper.z, hi.z));
  }
}

void BoxWithMargin(TEntityFilter& filter, TVec3& lower, TVec3& upper) {
  SelectionSetExtents(filter, lower, upper);
  using namespace automation_selection;
  // The longer of the x and y sides sets one margin for both axes: 300 by 70 gives 6. Heights
  // aren't widened.
  const float margin = std::max(upper.x - lower.x, upper.y - lower.y) / kMarginDivisor;
  lower.x -= margin;
  lower.y -= margin;
  upper.x += margin;
  upper.y += margin;
}

void FireSelectionFinished(TEntityFilter& filter, bool cancelled) {
  TVec3 lower{}, upper{};
  if (cancelled) {
    if (EventSinkConnected()) SendSelectionFinished(-1, lower, upper);
    return;
  }
  BoxWithMargin(filter, lower, upper);
  if (!EventSinkConnected()) return;
  BoxToClientUnits(lower, upper);
  // The client's set number when selections were gathered, otherwise that of the request's result
  // set.
  SendSelectionFinished(filter.setNumber, lower, upper);
}

void RegisterAutomationSelectionMode() {
  using namespace automation_selection;
  RegisterMode(kAutomationSelectionMode,
               DefineMode<TAutomationSelectionState, void>(Enter, Step, Cancel));
}

}  // namespace kv
