/*
 * Reads, changes, shows and asks for the working heights. It keeps no values of its own: the view
 * state's work level picks the drawing setting or view state value that is used.
 */
#include "model3d/primitives/work_level.h"

#include "database/drawing/drawing_settings.h"
#include "database/drawing/drawing_state.h"
#include "database/drawing/length_text_builders.h"
#include "foundation/text/message_numbers.h"
#include "foundation/text/short_string.h"
#include "foundation/text/text_builders.h"

namespace kv {

float WorkLevelHeight() {
  const TViewState& v = ViewState();
  const TDrawingSettings& d = DrawingSettings();
  switch (v.WorkLevel()) {
    case 0: return d.DefaultBase();
    case 1: return v.WorkHeight1();
    case 2: return v.WorkHeight2();
    default: return d.DefaultHeight();
  }
}

// Reads through WorkLevelHeight and writes back to the same source, so both switches must map the
// levels alike. At level 1 with height 2.5 and step 0.5, lowering stores 2.0. No limit is applied.
void StepWorkLevelHeight(bool up) {
  TViewState& v = ViewState();
  TDrawingSettings& d = DrawingSettings();
  const float h = WorkLevelHeight() + (up ? v.HeightStep() : -v.HeightStep());
  switch (v.WorkLevel()) {
    case 0: d.SetDefaultBase(h); break;
    case 1: v.SetWorkHeight1(h); break;
    case 2: v.SetWorkHeight2(h); break;
    default: d.SetDefaultHeight(h); break;
  }
}

void ShowWorkLevelHeight(bool withStop) {
  TShortString text;
  AssignMessageText(text, kShortStringMax, Msg(5426));
  AppendLength(text, kShortStringMax, WorkLevelHeight());
  if (withStop) AppendMessageText(text, kShortStringMax, Msg(5291));
  ShowInfoText(text.View());
}

// Loads the current value into typed and passes its address, so the caller must keep typed and
// block alive until the answer is read, then hand the value to StoreWorkLength.
void AskWorkLength(TWorkLength which, float& typed, TLengthRequest& block, std::int16_t& result) {
  const TViewState& v = ViewState();
  switch (which) {
    case TWorkLength::workHeight1:
      typed = v.WorkHeight1();
      RequestGetLength(&typed, Msg(5188), 0, block, result);
      return;
    case TWorkLength::workHeight2:
      typed = v.WorkHeight2();
      RequestGetLength(&typed, Msg(5195), 0, block, result);
      return;
    case TWorkLength::heightStep:
      typed = v.HeightStep();
      RequestGetLength(&typed, Msg(5419), 0, block, result);
      return;
  }
}

void StoreWorkLength(TWorkLength which, float value) {
  TViewState& v = ViewState();
  switch (which) {
    case TWorkLength::workHeight1: v.SetWorkHeight1(value); return;
    case TWorkLength::workHeight2: v.SetWorkHeight2(value); return;
    case TWorkLength::heightStep: v.SetHeightStep(value); return;
  }
}

}  // namespace kv
