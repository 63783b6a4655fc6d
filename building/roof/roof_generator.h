#pragma once
// The roof generator: a closed roof outline (a polyline) becomes a roof of slab faces on one
// layer and 3D lines (eaves, hips, valleys, ridges, break lines) on another. Each edge of the
// outline rises by its own steps of slope, read from the outline's attributes. Every entity of a
// roof carries the outline's stamp in user0..user2, the faces their face code and the lines their
// line code in user3. The new entities and the outline's stamp are journalled in the undo step
// the caller has open.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"

namespace kv {

inline constexpr std::int16_t kRoofDone = 0;
inline constexpr std::int16_t kRoofNoOutline = 2;

// 0 done (also when nothing could be made); 2 the record is not a closed polyline of 3 to 199
// vertices, and nothing is changed. The record is read again from the drawing and gets the stamp.
std::int16_t GenerateRoof(TEntityRecord& outline, TEntityAddress faceLayer, TEntityAddress lineLayer,
                          bool verticalFacesAsSlabs);
// Stamps the outline as GenerateRoof does and reads its edge attributes, creating nothing; 0.
std::int16_t StampRoofOutline(TEntityRecord& outline, TEntityAddress faceLayer, TEntityAddress lineLayer,
                              bool verticalFacesAsSlabs);

}  // namespace kv
