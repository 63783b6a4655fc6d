#include "commands2d/commands2d_modes.h"

#include "commands2d/arc_input.h"
#include "commands2d/change/change_modes.h"
#include "commands2d/circle_modes.h"
#include "commands2d/circle_store.h"
#include "commands2d/construction_echoes.h"
#include "commands2d/ellipse_modes.h"
#include "commands2d/move_copy.h"
#include "commands2d/polygon_mode.h"
#include "commands2d/tangent_arcs.h"
#include "commands2d/transform/transform_modes.h"

namespace kv {

void RegisterCommands2dModes() {
  RegisterConstructionEchoes();
  RegisterCircleStoreModes();
  RegisterCircleModes();
  RegisterEllipseModes();
  RegisterPolygonModes();
  RegisterTangentArcModes();
  RegisterArcInputModes();
  RegisterMoveCopyModes();
  RegisterTransformModes();
  RegisterChangeModes();
}

}  // namespace kv
