#pragma once
// The projected view as a flat drawing (mode 1007): what the current view shows becomes 2D lines on
// an image layer, and the user decides what becomes of them: merged into the current layer (F1),
// kept as a new layer of its own (F2, named and offered for renaming), written as a layer file
// (F3), shifted by a vector first (F5), or thrown away (Shift+F10). A caller that has filled an
// image layer itself (the hidden-line run) hands its address over; the image layer is a layer
// record outside the drawing's layer list until F2 appends it, so a name it never got can not
// reach the drawing.
#include <cstdint>
#include <string_view>

#include "database/layers/layers.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kViewToLayerMode = 1007;

void RegisterViewToLayerMode();

// A new layer record outside the drawing's list with the current layer's settings (grid, snap,
// colour, extents), for an image to be filled; false when the drawing has no room for it.
bool CreateImageLayer(TLayerRecord& layer);

// Every segment the current view shows of the visible layers' entities (through its perspective,
// section box and section planes) as a flat line on the layer, shifted by the offset; false when a
// line could not be stored or the user broke off (the lines stored so far stay on the layer).
bool ProjectViewToLayer(TEntityAddress layer, const TVec3& offset, std::int32_t& count);

// What a name typed for the kept image layer gives.
enum class TImageLayerName {
  keep,     // nothing typed, or the layer's own name: the name stays
  valid,    // `name` holds the new name, upper-cased and blank-padded
  badChar,  // a character that no layer name may hold
  taken,    // another layer has the name
};
// The typed text (at most 8 characters) judged by the rules of a layer's name; `own` is the image
// layer's present name.
TImageLayerName CheckImageLayerName(std::string_view typed, const char (&own)[kLayerNameSize],
                                    char (&name)[kLayerNameSize]);
// The info line's text for a name that was refused: message 114, or the name and message 96.
TShortString ImageLayerNameRefusal(TImageLayerName answer, std::string_view typed);

}  // namespace kv
