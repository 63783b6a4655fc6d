#include "commands2d/transform/transform_modes.h"

#include "commands2d/transform/enlarge.h"
#include "commands2d/transform/rotate.h"

namespace kv {

void RegisterTransformModes() {
  RegisterEnlargeMirrorModes();
  RegisterRotateMode();
}

}  // namespace kv
