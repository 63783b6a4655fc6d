/*
 * Gathers the change commands' mode registrations into one call, which hands over to each
 * command's own register function.
 */
#include "commands2d/change/change_modes.h"

#include "commands2d/change/change_2d.h"
#include "commands2d/change/erase.h"
#include "commands2d/change/stretch_mode.h"
#include "commands2d/constructions/rectangle.h"

namespace kv {

void RegisterChangeModes() {
  RegisterChange2DMode();
  RegisterEraseModes();
  RegisterRectangleMode();
  RegisterStretchMode();
}

}  // namespace kv
