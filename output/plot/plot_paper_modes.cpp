#include "output/plot/plot_paper_modes.h"

#include <string>
#include <type_traits>

#include "database/drawing/drawing_state.h"
#include "database/drawing/zoom_table.h"
#include "engine/core/mode_dispatcher.h"
#include "foundation/core/system_variables.h"
#include "foundation/text/text_builders.h"
#include "foundation/modes/mode_registry.h"
#include "foundation/modes/mode_requests.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/modes/sub_mode_requests.h"
#include "foundation/text/message_numbers.h"

namespace kv {
namespace {

constexpr std::int16_t kQuestionText = Msg(958);
constexpr std::int16_t kAnsweredYesText = Msg(959);
constexpr std::int16_t kPlotScaleText = Msg(171);
constexpr std::int16_t kPickScalePrompt = Msg(123);
constexpr int kTextHeightOffset = 272;           // general text height
constexpr int kDimensionTextHeightOffset = 128;  // dimension text height

struct TScaleState {
  std::int16_t level;
  TScalePickRequest pick;
};
static_assert(std::is_trivially_destructible_v<TScaleState>);

std::string ScaleName(int n) {
  char label[kZoomLabelLength] = {};
  if (TZoomTable::IsStep(n)) ZoomTable().Chars(zoom_at::kLabels + kZoomLabelLength * (n - 1), label, kZoomLabelLength);
  std::string name(label, kZoomLabelLength);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

std::int16_t ScaleEnter(TScaleState& s, TPlotModeRequest*) {
  ShowInfoText(MessageText(kPlotScaleText) + ScaleName(DrawingSettings().PlotScaleIndex()));
  ShowPromptMessage(kPickScalePrompt);
  s.level = 0;
  std::int16_t result = kModeLeave;
  RequestScalePick(&s.level, s.pick, result);
  return result;
}

std::int16_t ScaleStep(TScaleState& s, TPlotModeRequest* request) {
  TDrawingSettings& d = DrawingSettings();
  const std::int16_t old = d.PlotScaleIndex();
  if (s.pick.cancelled || s.level == 0 || s.level == old) return kModeLeave;
  if (request != nullptr) request->changed = 1;
  const float oldFactor = ZoomTable().Factor(old);
  const float newFactor = ZoomTable().Factor(s.level);
  // A step without a factor gives no ratio: the heights then stay as they are.
  if (d.LengthsAtPaperScale() && oldFactor > 0 && newFactor > 0) {
    const double ratio = static_cast<double>(newFactor) / oldFactor;
    d.SetReal(kTextHeightOffset, static_cast<float>(d.Real(kTextHeightOffset) * ratio));
    d.SetReal(kDimensionTextHeightOffset, static_cast<float>(d.Real(kDimensionTextHeightOffset) * ratio));
  }
  d.SetPlotScaleIndex(s.level);
  return kModeLeave;
}

void ScaleCancel(TScaleState&, TPlotModeRequest*) {}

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
  RegisterMode(kPlotScaleMode, DefineMode<TScaleState, TPlotModeRequest*>(ScaleEnter, ScaleStep, ScaleCancel));
  RegisterMode(kPlotIdleMode, DefineMode<TQuestionState, void>(IdleEnter, IdleStep));
  RegisterMode(kPlotQuestionMode, DefineMode<TQuestionState, void>(QuestionEnter, QuestionStep));
}

}  // namespace kv
