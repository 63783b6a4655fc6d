#include "display/faces/face_registration.h"

#include "display/faces/flat_solid_faces.h"
#include "display/faces/round_solid_faces.h"
#include "display/faces/surface_faces.h"

namespace kv {

void RegisterFaceGenerators() {
  RegisterRoundSolidFaceGenerators();
  RegisterFlatSolidFaceGenerators();
  RegisterSurfaceFaceGenerators();
}

}  // namespace kv
