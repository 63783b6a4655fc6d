#pragma once
// The stored pieces of the solids (arc3d, cylin3d, cone3d, torus3d, dome3d, trunc3d), the surfaces
// (bezsurf, skewbox, revsurf), the carcass element (rohbau) and the wall family (wall, wallOpen,
// walljunc, wallDim, wallRoof, wallDimLink). The header pieces, the piece numbering and the
// conventions are those of entity_layout.h; the shell (29) has no stored form.
#include "database/records/entity_layout.h"

namespace kv {

// The type's pieces (3 onwards) into the image; false for a type not laid out here.
bool EncodeSolidBody(const TEntityRecord& record, TEntityImage& image);
// False for a type not laid out here, a missing piece or a string longer than its field.
bool DecodeSolidBody(TEntityRecord& record, TPieceSource& source);

}  // namespace kv
