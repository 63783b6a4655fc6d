/*
 * Registers the prompted input modes, text before numbers.
 */
#include "engine/prompted_inputs.h"

#include "engine/input_modes.h"

namespace kv {

void RegisterPromptedInputModes() {
  RegisterTextInputModes();
  RegisterNumberInputModes();
}

}  // namespace kv
