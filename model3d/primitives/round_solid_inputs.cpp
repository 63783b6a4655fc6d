/*
 * Holds the small steps the round solids and the surface of revolution share. Height choice, angle
 * range and segment counts go through the view state, so a value set in one command is found by
 * the next that reads it.
 */
#include "model3d/primitives/round_solid_inputs.h"

#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "display/pipeline/vectorise.h"
#include "foundation/modes/prompt_lines.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"
#include "geometry/angles.h"
#include "model3d/commands/command_frame.h"

namespace kv {

float PlacementHeight() {
  const TWorkingHeights h = WorkingHeights();
  return ViewState().LyingCylHeightMode() == 1 ? h.base : h.top;
}

void ChoosePlacement(std::int16_t mode, std::int16_t baseText, std::int16_t topText) {
  // Set first; the info line then follows the same rule as PlacementHeight, with 1 as the base.
  ViewState().SetLyingCylHeightMode(mode);
  const TWorkingHeights h = WorkingHeights();
  if (mode == 1) {
    ShowLengthsInfo(baseText, h.base);
  } else {
    ShowLengthsInfo(topText, h.top);
  }
}

void ShowLengthsInfo(std::int16_t first, float a, std::int16_t second, float b) {
  TShortString text;
  AppendMessageText(text, kShortStringMax, first);
  AppendLength(text, kShortStringMax, a);
  if (second != 0) {
    AppendMessageText(text, kShortStringMax, second);
    AppendLength(text, kShortStringMax, b);
  }
  ShowInfoText(text.View());
}

void NormaliseRange(float& start, float& end) {
  // The order matters: the end is raised past the start first, 270 to 90 degrees giving 270 to
  // 450, and then equal angles are widened to a whole turn.
  NormaliseArcAngles(start, end);
  FixFullCircle(start, end);
}

void SecondCountAnswered(std::int16_t count) { ViewState().SetCurveDivision2(ClampSegmentCount(count)); }

void AskCount(std::int16_t& typed, std::int16_t current, std::int16_t prompt, TIntegerRequest& block,
              std::int16_t& result) {
  // The variable must outlive this call, as the request writes the answer through its address.
  typed = current;
  RequestGetInteger(&typed, kSegmentCountDigits, prompt, 0, block, result);
}

}  // namespace kv
