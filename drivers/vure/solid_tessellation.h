#pragma once
// The faces of one round or flat solid, by the system's own face vectorisers, at the modeller's
// segment count. A face of the drawing holds at most 36 corners, and the vectorisers stop a ring of
// stations there: a finer turn is vectorised in sectors whose rings stay within it, open, and the
// rings left at their ends (a cylinder's or cone's base) are closed by faces of the modeller's own.
#include <cstdint>

#include "database/records/entity_record.h"
#include "drivers/vure/solid_mesh.h"
#include "drivers/vure/vure_parameters.h"

namespace kv::vure {

// Segments of a full turn: 16 x 2^(precision - 1), more when a chord of the largest radius would be
// longer than the request's chord length.
std::int16_t SegmentCount(const TEntityRecord& e, const TVureRequest& request);

// The faces of e appended to mesh (counter-clockwise or not: the kernel orients them). The face
// generators must be registered.
void TessellateSolid(const TEntityRecord& e, const TVureRequest& request, TSolidMesh& mesh);

}  // namespace kv::vure
