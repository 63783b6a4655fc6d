#include "output/plot/plot_paper_modes.h"

#include "engine/core/mode_dispatcher.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

constexpr std::int16_t kQuestionText = Msg(958);
constexpr std::int16_t kAnsweredYesText = Msg(959);

struct TQuestionState {
  TYesNoRequest yesNo;
};

std::int16_t IdleEnter(TQuestionState&) { return kModeLeave; }
std::int16_t IdleStep(TQuestionState&) { return kModeLeave; }

std::int16_t QuestionEnter(TQuestionState& s) {
  ShowPromptMessage(kQuestionText);
  std::int16_t result = kModeLeave;
  RequestYesNo(0, s.yesNo, result);
  return result;
}

std::int16_t QuestionStep(TQuestionState& s) {
  if (s.yesNo.answer == 1) ShowInfoMessage(kAnsweredYesText);
  return kModeLeave;
}

}  // namespace

void RegisterPlotPaperModes() {
  RegisterMode(kPlotIdleMode, DefineMode<TQuestionState, void>(IdleEnter, IdleStep));
  RegisterMode(kPlotQuestionMode, DefineMode<TQuestionState, void>(QuestionEnter, QuestionStep));
}

}  // namespace kv
