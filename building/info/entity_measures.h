#pragma once
// The measure phrases of an identified element (lengths, radii, areas, volumes, angles) for the
// info panel, each as a message text followed by its value in the drawing's units.
#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"

namespace kv {

// Appends the entity's measures to text, cut to the capacity max: the type's own phrases, then
// its length, length with holes, net area, net volume, perimeter, area and volume as far as it
// has them, then a wall's radius or direction. Every value is shown without its sign.
void AppendElementMeasures(const TEntityRecord& entity, TShortString& text, int max = 255);

// The hole text of a polygon or slab with n holes.
TShortString HoleText(int holes, bool slab);

// The 8-character key labels of an entity type: its name in capitals / the short label (the key
// labels of lines, circles, Bezier curves and arcs).
TShortString EntityTypeKeyLabel(int type);
TShortString EntityTypeShortLabel(int type);

}  // namespace kv
