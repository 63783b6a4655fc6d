#pragma once
// Polygons with holes split into faces by the solid kernel, for the area fills of the display.
#include <vector>

#include "database/records/entity_record.h"

namespace kv {

// faces := the kernel's pieces of the polygon less its holes, each a copy of the polygon without
// holes of at most 36 points, edges drawn where they lie on a drawn edge of the source; false (no
// face) when the kernel refuses the outline.
bool SplitPolygonIntoFaces(const TEntityRecord& polygon, std::vector<TEntityRecord>& faces);

}  // namespace kv
