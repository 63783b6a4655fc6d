/*
 * Registers the 3D modes in one call by running each group's own registration function in turn,
 * from inputs and primitives through menus and commands to views. It holds no state. The plane and
 * shapes menus name their commands by number and look none of them up while registering.
 */
#include "model3d/model3d_modes.h"

#include "model3d/commands/intersection_mode.h"
#include "model3d/commands/slab_holes.h"
#include "model3d/commands/transform_modes.h"
#include "model3d/inputs/edge_plane_input.h"
#include "model3d/inputs/polygon_fence.h"
#include "model3d/menus/menu_modes.h"
#include "model3d/primitives/primitive_modes.h"
#include "model3d/solids/solid_operations.h"
#include "model3d/views/named_views_mode.h"
#include "model3d/views/rotation_panel_mode.h"
#include "model3d/views/section_box_mode.h"
#include "model3d/views/shaded_run_modes.h"
#include "model3d/views/view_to_layer_mode.h"

namespace kv {

void RegisterModel3DModes() {
  RegisterPolygonFenceMode();
  RegisterEdgePlaneInputModes();
  RegisterPrimitiveModes();
  Register3DMenuModes();
  RegisterTransform3DModes();
  RegisterSlabHoleMode();
  RegisterIntersectionPointMode();
  RegisterViewToLayerMode();
  RegisterSolidOperationsMode();
  RegisterSectionBoxMode();
  RegisterNamedViewsMode();
  RegisterRotationPanelMode();
  RegisterShadedRunModes();
}

}  // namespace kv
