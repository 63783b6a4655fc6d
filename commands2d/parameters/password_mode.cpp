/*
 * Changes the drawing password through two hidden entries, run as a mode with one step for each.
 * Ask starts an entry and Step receives it: the first is kept aside, the second is compared with
 * it, and only a match is stored. Giving up the second entry returns to the first, and giving up
 * the first leaves with the old password in place.
 */
#include "commands2d/parameters/password_mode.h"

#include <type_traits>

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "foundation/modes/function_keys.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {
// Inside a namespace of its own: the folder is compiled in unity batches.
namespace password_mode {

enum TPasswordStep : std::int16_t { kStepLeave = 0, kStepFirst = 1, kStepSecond = 2 };

struct TPasswordState {
  std::int16_t step;
  TShortString first;
  TShortString typed;
  TStringRequest edit;
};
static_assert(std::is_trivially_destructible_v<TPasswordState>);

std::int16_t Ask(TPasswordState& s, std::int16_t step) {
  s.step = step;
  ShowPromptMessage(step == kStepFirst ? Msg(184) : Msg(185));
  // Starts from an empty line, so the second entry cannot be confirmed with what is left of the
  // first.
  s.typed = TShortString();
  s.edit = TStringRequest{};
  std::int16_t result = kModeLeave;
  RequestEditSecret(&s.typed, kPasswordTypedMax, s.edit, result);
  return result;
}

std::int16_t Enter(TPasswordState& s) { return Ask(s, kStepFirst); }

std::int16_t Step(TPasswordState& s) {
  const bool entered = s.edit.resultKind == kInputDone;
  if (s.step == kStepFirst) {
    if (!entered) {
      s.step = kStepLeave;
      return kModeLeave;
    }
    s.first = s.typed;
    s.typed = TShortString();
    return Ask(s, kStepSecond);
  }
  if (s.step == kStepSecond) {
    if (!entered) return Ask(s, kStepFirst);
    // Two empty entries match as well and store an empty password.
    if (s.typed == s.first) {
      DrawingSettings().SetPassword(s.first.View());
      ShowInfoMessage(Msg(186));
    } else {
      ShowInfoMessage(Msg(187));
    }
  }
  // Nothing of the entries stays behind in the frame.
  s.first = TShortString();
  s.typed = TShortString();
  s.step = kStepLeave;
  return kModeLeave;
}

// Clears both entries, because an interrupted mode does not reach the clearing at the end of Step.
void Cancel(TPasswordState& s) {
  s.first = TShortString();
  s.typed = TShortString();
  s.step = kStepLeave;
}

}  // namespace password_mode
}  // namespace

void RegisterPasswordMode() {
  using namespace password_mode;
  RegisterMode(kDrawingPasswordMode, DefineMode<TPasswordState, void>(Enter, Step, Cancel));
}

}  // namespace kv
