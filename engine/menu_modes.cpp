/*
 * Registers the menu modes by running each group's registration in turn.
 */
#include "engine/menu_modes.h"

namespace kv {

void RegisterMenuModes() {
  RegisterRootMenuModes();
  RegisterLineDrawingMode();
  RegisterGlobalCommandMode();
  RegisterToggleAndChoiceModes();
}

}  // namespace kv
