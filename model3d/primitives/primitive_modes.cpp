/*
 * Registers the 3D primitive commands by calling each one's own register function in turn; a new
 * primitive needs its call added here.
 */
#include "model3d/primitives/primitive_modes.h"

namespace kv {

void RegisterPrimitiveModes() {
  RegisterSlabMode();
  RegisterSkewBoxMode();
  RegisterArc3DMode();
  RegisterTruncConeMode();
  RegisterCylinderModes();
  RegisterConeMode();
  RegisterTorusDomeModes();
  RegisterRevolutionMode();
  RegisterLine3DMode();
  RegisterPlaneModes();
  RegisterPolygonInputMode();
  RegisterBezierSurfaceMode();
  RegisterContourMode();
  RegisterPointMarkerMode();
}

}  // namespace kv
