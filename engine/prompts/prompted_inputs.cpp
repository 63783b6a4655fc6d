/*
 * Registers the text input modes first, then the number input modes.
 */
#include "engine/prompts/prompted_inputs.h"

#include "engine/prompts/input_modes.h"

namespace kv {

void RegisterPromptedInputModes() {
  RegisterTextInputModes();
  RegisterNumberInputModes();
}

}  // namespace kv
