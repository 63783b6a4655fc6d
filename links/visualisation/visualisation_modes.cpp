/*
 * Defines two modes that share one small state. Entering the preview mode arms it and stays, and
 * its next step runs the preview and leaves; entering the view mode hands over to mode 1001 at
 * once, and its step only leaves.
 */
#include "links/visualisation/visualisation_modes.h"

#include "foundation/modes/mode_registry.h"
#include "links/visualisation/ov_visu.h"

namespace kv {
namespace {
namespace visualisation_modes {

struct TVisualisationState {
  std::int16_t state;
};

std::int16_t EnterPreview(TVisualisationState& s) {
  s.state = 1;
  return kModeStay;
}

// The preview runs only if entry armed it; Cancel clears the flag.
std::int16_t StepPreview(TVisualisationState& s) {
  if (s.state == 1) TViewOvrin().Preview();
  s.state = 0;
  return kModeLeave;
}

std::int16_t EnterView(TVisualisationState& s) {
  s.state = 1;
  return kViewDefinitionMode;
}

std::int16_t StepView(TVisualisationState& s) {
  s.state = 0;
  return kModeLeave;
}

void Cancel(TVisualisationState& s) { s.state = 0; }

}  // namespace visualisation_modes
}  // namespace

void RegisterVisualisationModes() {
  using namespace visualisation_modes;
  RegisterMode(kVisualisationMode, DefineMode<TVisualisationState, void>(EnterPreview, StepPreview, Cancel));
  RegisterMode(kVisualisationViewMode, DefineMode<TVisualisationState, void>(EnterView, StepView, Cancel));
}

}  // namespace kv
