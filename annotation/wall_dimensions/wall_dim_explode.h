#pragma once
// A wall dimension turned into plain entities: every segment of a row along a straight wall
// becomes a dimension (type 10) that draws as the row draws it; the rows along arcs, the texts of
// openings, sills and recesses and the middle lines become lines, arcs and texts as the drawing
// makes them (display/generators/wall_dimension_*).
#include <cstdint>

#include "database/access/entity_filter.h"
#include "database/records/entity_record.h"
#include "database/store/entity_address.h"

namespace kv {

// Store error of a part the layer refuses.
inline constexpr std::int16_t kWallDimPartRefused = 95;

// The parts of the wall dimension (read by value) added to the target layer and journalled as
// created, each with the colour it was made with. With replace the wall dimension is erased and
// deleted, but only when every part was added: otherwise the parts added are taken back and it
// stays (error 95 reported). Without replace it is left untouched. Whether every part was added.
bool ExplodeWallDimension(const TEntityRecord& dim, TEntityAddress targetLayer, bool replace);
// In one undo step (label 6131): every wall dimension the filter yields exploded with replace,
// then everything on the target layer drawn.
void ExplodeLayerWallDimensions(TEntityFilter& filter, TEntityAddress targetLayer);

}  // namespace kv
