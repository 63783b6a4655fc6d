#include "commands2d/transform/transform_modes.h"

namespace kv {

void RegisterTransformModes() {}

}  // namespace kv
