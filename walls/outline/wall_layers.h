#pragma once
// A wall's inner layers as lines parallel to its sides. The layer symbol is a cross-section: its
// lines become layer lines, its hatched areas filled layers; the section is scaled to the wall's
// width, with y = 0 on the face the wall's flip bit names. While the outline is walked, each
// opening sets where the lines it crosses stop and restart (their gaps), and the lines are given
// piece by piece between the openings.
//
// The symbol files are outside data: the reals read from them for colours, line types and scales
// are checked before they become integers or divisors.
#include <cstdint>
#include <string_view>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"
#include "geometry/wall_axis.h"
#include "walls/outline/outline_state.h"

namespace kv {

// A real that converts safely: finite and well within the range of an integer.
bool IsSaneSingle(double v);
// The nearest colour 1..255, else 1.
std::int16_t ColourFromReal(double v);
// The nearest line type among the built-in and the loaded ones, else 1.
std::int16_t LineTypeFromReal(double v);
// numerator / denominator when the denominator exceeds `least` and the result is finite, else 1.
float ScaleOrOne(double numerator, double denominator, double least = 1);

// The list from the wall's layer symbol (its name from the catalogue, in the folder when one is
// given); false, with every entry cleared, when there is no such symbol.
bool PrepareWallLayers(TWallLayerEntry (&list)[kWallLayerEntries], std::string_view folder,
                       const TEntityRecord& wall);
// Each entry's range ends (atEnd) or starts where its line meets the cap.
void ClipLayersByCap(TWallLayerEntry (&list)[kWallLayerEntries], const TWallAxis& wall, const TWallAxis& cap,
                     bool atEnd);
// The gaps where an opening's jamb profile crosses the layers: the profile's chain of points (in
// the profile's own units, x along from the jamb, y across from the face that the wall's flip bit
// names), its visible edges, its scale.
void LayerGapsFromProfile(TWallLayerEntry (&list)[kWallLayerEntries], const TProfileWalk& profile, float width,
                          bool wallFlip);
// A hatched polygon of a profile continues the hatch of the filled layer with the same pattern,
// scale and angle: that layer's hatch origin is written into the polygon's hatch header. False
// when none matches.
bool AlignProfileHatch(const TWallLayerEntry (&list)[kWallLayerEntries], const TEntityRecord& polygon);

}  // namespace kv
