#pragma once
// The generators of texts (type 7) and properties (type 15), the echo of single typed characters
// and the text cursor figure. Texts in a vector font are drawn glyph by glyph (vector_glyphs.h);
// texts in a Windows font as the outlines of their glyphs (TTextFontPort), filled on the screen
// where the device can fill and nothing needs recording; small texts, and every text while the
// context asks for boxes, as the outline of their box.
//
// RegisterTextGenerators registers them with the dimension generator (type 10) in the drawing
// vectoriser.
#include <cstdint>

#include "database/access/display_context.h"
#include "database/records/entity_record.h"
#include "display/pipeline/vectoriser_callbacks.h"
#include "geometry/vectors.h"

namespace kv {

void RegisterTextGenerators();

// A text: culled by its box, a placeholder when small (below minTextPix pixels, not on a plot) or
// when the context asks for boxes, else its glyphs. A height that is not a number draws nothing.
void VectoriseText(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode, TMarkerCallback marker,
                   TSegmentCallback segment, const TMat4& matrix);
// The text of a property, in the default font, upright and of aspect 1.
void VectorisePropertyText(TDisplayContext& ctx, const TEntityRecord& entity, std::int16_t mode,
                           TMarkerCallback marker, TSegmentCallback segment, const TMat4& matrix);

// One character with its own glyph matrix from (x, y, 0), through the segment callback; with
// advance, x and y become where the pen stopped.
void DrawTextChar(TDisplayContext& ctx, std::uint8_t character, float& x, float& y, float height, float angle,
                  std::int16_t copies, std::int16_t mode, float slant, float aspect, std::int16_t font, bool advance,
                  const TMat4& matrix, const TDrawAttributes& attributes, TSegmentCallback segment);
// The cursor figure of a character cell at (x, y) in the current style's colour: an upright
// between the middles of the cell's lower and upper sides, forked at both ends to the corners.
void DrawTextCursor(std::int16_t font, std::int16_t mode, float x, float y, float height, float angle, float slant,
                    float aspect);

// A text in its Windows font from the pen: on the screen filled in its colour when the device can
// fill, nothing is recorded and every point lies in the view; else the outlines, straight to the
// view when the context draws texts directly, otherwise through the segment callback.
void DrawWindowsFontText(TDisplayContext& ctx, const TEntityRecord& text, const TVec3& pen, TSegmentCallback segment,
                         const TMat4& matrix, std::int16_t mode, const TDrawAttributes& attributes);
// The outlines on the plot.
void PlotWindowsFontText(TDisplayContext& ctx, const TEntityRecord& text, const TVec3& pen, const TMat4& matrix,
                         const TDrawAttributes& attributes);

}  // namespace kv
