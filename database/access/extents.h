#pragma once
// How large stored entities are: the axis-aligned extents of any entity record (texts,
// dimensions, symbol inserts and reference drawings included), the frames of texts and
// dimensions, and the boxes of the entities of a filter, of every layer and of the drawing.
//
// Types with a rule of their own are boxed from their record; every other type by the points the
// bounds vectoriser draws it with (TVectoriserPort). Texts are measured through
// TTextMeasurePort, the images of the drawing come from TRasterImagePort.
#include <cstdint>

#include "database/ports/annotation.h"
#include "database/records/entity_record.h"
#include "foundation/text/short_string.h"
#include "geometry/vectors.h"

namespace kv {

struct TEntityFilter;

// ---- One entity --------------------------------------------------------------------------------

// Both corners zero for a type code outside 1..37. A planar type's z range is its base and hite,
// in order.
void EntityExtents(const TEntityRecord& record, TVec3& min, TVec3& max);
// The box of the definition's box carried by the insert's modmat; the insert's origin carried by
// it when the definition cannot be read.
void SymbolInsertExtents(const TEntityRecord& record, TVec3& min, TVec3& max);
// The box of the "XREF-MIN" and "XREF-MAX" point attributes carried by modmat; the insertion
// origin carried by it when either attribute is missing (or not a point).
void ReferenceDrawingExtents(const TEntityRecord& record, TVec3& min, TVec3& max);
// The box of the counter-clockwise arc from startAngle to endAngle (a full circle when they are
// equal), z of the centre.
void ArcExtents(const TVec3& centre, TVec3& min, TVec3& max, float endAngle, float startAngle, float radius);

// The reference drawing's stored box.
inline constexpr const char* kReferenceMinAttribute = "XREF-MIN";
inline constexpr const char* kReferenceMaxAttribute = "XREF-MAX";

// Collects the box over several entities: the first sets it, the others widen it.
struct TExtentsAccumulator {
  bool first = true;
  TVec3 min{}, max{};
};
void ExtentsAccumulator(const TEntityRecord& record, TExtentsAccumulator& accumulator);

// ---- Frames ------------------------------------------------------------------------------------

// The corners of a text: bottom-left (start), bottom-right, top-right, top-left, at its base z;
// with its Windows font when it carries one. The font number of the text's font name is looked up
// and stored into the record.
void TextFrame(TEntityRecord& record, TVec3& c1, TVec3& c2, TVec3& c3, TVec3& c4);
// The same with the Windows font given by the caller (nullptr: none).
void TextFrameCorners(TEntityRecord& record, const TLogFont* windowsFont, TVec3& c1, TVec3& c2, TVec3& c3,
                      TVec3& c4);

inline constexpr int kDimensionFramePoints = 10;
using TCornerList = TVec3[kDimensionFramePoints];
// Points 1 and 2 (index 0, 1): the measured points; 3 and 4 their feet on the dimension line;
// with midpoints, 5 the middle of 1 and 2, 6 the middle of 3 and 4; with extension points, 7 to
// 10 the ends of the extension lines. Every point at the dimension's base, the points not asked
// for at x = y = 0.
void DimensionFrame(const TEntityRecord& record, TCornerList& points, bool withMidpoints, bool withExtensionPoints);
void ClearCornerList(TCornerList& points);

// ---- Small helpers -----------------------------------------------------------------------------

// The sum of the vector font's glyph widths of the characters * height / the font's cell height
// / aspect (an aspect within 1e-6 of 0 counts as 1); 0 for a font without a cell height.
float TextWidthOf(const TShortString& text, std::int16_t font, float height, float aspect);
// Every character a blank (so also the empty text).
bool IsBlankShortString(const TShortString& text);

// ---- Filters, layers, the drawing --------------------------------------------------------------

// The box of the filter's entities; zero when it has none.
void GetEntityExtents(TEntityFilter& filter, TVec3& min, TVec3& max);
// Recomputes and writes the box of every layer of the list.
void UpdateLayerExtents();
// The box over the visible layers that hold entities and the active images; zero when there is
// nothing. With recompute the layers' boxes are recomputed first.
void GetDrawingExtents(TVec3& min, TVec3& max, TVec3& centre, bool recompute);

}  // namespace kv
