#include "commands2d/change/change_modes.h"

#include "commands2d/change/erase.h"
#include "commands2d/constructions/rectangle.h"

namespace kv {

void RegisterChangeModes() {
  RegisterEraseModes();
  RegisterRectangleMode();
}

}  // namespace kv
