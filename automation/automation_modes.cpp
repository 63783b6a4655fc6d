/*
 * Enters the selection mode and the view direction input mode, in that order.
 */
#include "automation/automation_modes.h"

#include "automation/modes/selection_mode.h"
#include "automation/modes/view_direc_input.h"

namespace kv {

void RegisterAutomationModes() {
  RegisterAutomationSelectionMode();
  RegisterViewDirecInputMode();
}

}  // namespace kv
