/*
 * Registers the input families together, because their modes run one another, as 12 runs 8.
 */
#include "engine/prompts/input_modes.h"

namespace kv {

void RegisterInputModes() {
  RegisterPromptedInputModes();
  RegisterLengthInputModes();
  RegisterAngleInputModes();
  RegisterPointInputMode();
  RegisterGridModes();
  RegisterOrthoModes();
}

}  // namespace kv
