/*
 * Runs a key menu that calls other commands. Enter and Step settle only which step comes next;
 * Show acts on that step, either putting up the menu with its input request or returning the mode
 * number of the command to call. When a called command ends, control comes back to Step, which
 * returns to the menu step. The request lives in the state, because its answer is read on a later
 * call than the one that asked.
 */
#include "commands2d/geometry/geometry_menu.h"

#include <type_traits>

#include "commands2d/geometry/auxiliary_lines.h"
#include "commands2d/geometry/divide_points.h"
#include "commands2d/geometry/offset_copy.h"
#include "database/drawing/view_state.h"
#include "engine/core/mode_dispatcher.h"
#include "engine/feedback/object_snap.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/key_menu.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace geometry_menu {

constexpr std::int16_t kMenuNumber = 616;
constexpr std::int16_t kMenuPrompt = Msg(1368);
constexpr std::int16_t kRotatedAxisMode = 569;
constexpr int kBackMenuKey = 20;

// One key of the menu: its label and the command it calls (states 2 to 6 are keys F1 to F5).
struct TGeometryKey {
  int key;
  std::int16_t label;
  std::int16_t mode;
};
// Show finds an entry by position, not by its key number, so entry i must carry key i + 1. A
// further entry also needs kStepLastCommand raised, which widens the range Step accepts.
constexpr TGeometryKey kKeys[] = {
    {1, kDivideLabel, kDivideMode},
    {2, kIntersectionPointLabel, kIntersectionPointMode},
    {3, kOffsetLabel, kOffsetMode},
    {4, Msg(3788), kRotatedAxisMode},
    {5, kAuxiliaryLineLabel, kAuxiliaryLineMode},
};

enum TGeometryMenuStep : std::int16_t {
  kStepLeave = 0,
  kStepMenu = 1,
  kStepFirstCommand = 2,
  kStepLastCommand = 6,
};

struct TGeometryMenuState {
  std::int16_t step;
  TKeyOrPointRequest request;
};
static_assert(std::is_trivially_destructible_v<TGeometryMenuState>);

std::int16_t ShowMenu(TGeometryMenuState& s) {
  ClearKeyMenu();
  for (const TGeometryKey& k : kKeys) {
    SetKeyLabel(k.key, k.label, true);
    SetKeyMode(k.key, k.mode);
  }
  ShowExitKey();
  SetMenuNumber(kMenuNumber);
  ShowPromptMessage(kMenuPrompt);
  std::int16_t result = kModeLeave;
  RequestKeyOrPoint(0, s.request, result);
  return result;
}

std::int16_t Show(TGeometryMenuState& s) {
  if (s.step == kStepMenu) return ShowMenu(s);
  if (s.step >= kStepFirstCommand && s.step <= kStepLastCommand) {
    const TGeometryKey& k = kKeys[s.step - kStepFirstCommand];
    if (IsModeAvailable(k.mode)) {
      // Cleared so that the called command does not find a parameter set for another mode.
      ModeParameterPointer() = nullptr;
      return k.mode;
    }
    ReportUnknownMode(k.mode);
    // Back to the menu step before showing it; otherwise Step would take the next key for the
    // return of a command and drop it.
    s.step = kStepMenu;
    return ShowMenu(s);
  }
  ViewState().SetShort(snap_at::kWorkingPlane, 0);
  return kModeLeave;
}

std::int16_t Step(TGeometryMenuState& s) {
  if (s.step == kStepMenu) {
    const int n = FunctionKeyIndex(s.request.key);
    // The upper limit is 6 - 2 + 1 = 5. F4 gives step 2 + 4 - 1 = 5, and Show then takes kKeys[3],
    // mode 569. A key outside the range, other than the back key, leaves the step alone and the
    // menu is shown again.
    if (n >= 1 && n <= kStepLastCommand - kStepFirstCommand + 1)
      s.step = static_cast<std::int16_t>(kStepFirstCommand + n - 1);
    else if (n == kBackMenuKey)
      s.step = kStepLeave;
  } else if (s.step >= kStepFirstCommand && s.step <= kStepLastCommand) {
    s.step = kStepMenu;
  } else {
    s.step = kStepLeave;
  }
  return Show(s);
}

std::int16_t Enter(TGeometryMenuState& s) {
  s.step = kStepMenu;
  return Show(s);
}

void Cancel(TGeometryMenuState& s) { s.step = kStepLeave; }

}  // namespace geometry_menu
}  // namespace

void RegisterGeometryMenuMode() {
  using namespace geometry_menu;
  RegisterMode(kGeometryMenuMode, DefineMode<TGeometryMenuState, void>(Enter, Step, Cancel));
}

}  // namespace kv
