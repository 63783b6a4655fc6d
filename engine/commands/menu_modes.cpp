/*
 * Calls the four family registration functions in a fixed order.
 */
#include "engine/commands/menu_modes.h"

namespace kv {

void RegisterMenuModes() {
  RegisterRootMenuModes();
  RegisterLineDrawingMode();
  RegisterGlobalCommandMode();
  RegisterToggleAndChoiceModes();
}

}  // namespace kv
