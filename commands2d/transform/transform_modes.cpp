/*
 * Gathers the registration of the transform commands into one call, which passes on to the
 * commands' own register functions and keeps no state itself.
 */
#include "commands2d/transform/transform_modes.h"

#include "commands2d/transform/array_copies.h"
#include "commands2d/transform/copy_by_vector.h"
#include "commands2d/transform/enlarge.h"
#include "commands2d/transform/layer_zone_transfer.h"
#include "commands2d/transform/rotate.h"

namespace kv {

void RegisterTransformModes() {
  RegisterCopyByVectorMode();
  RegisterArrayCopyModes();
  RegisterLayerTransferModes();
  RegisterEnlargeMirrorModes();
  RegisterRotateMode();
}

}  // namespace kv
