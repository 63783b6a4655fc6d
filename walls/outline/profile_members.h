#pragma once
// The members of a library symbol as the wall outline reads them: walked in order, their extents
// across, and carried from the symbol's own coordinates into an opening's frame.
#include <cstdint>
#include <functional>

#include "database/records/entity_record.h"
#include "database/symbols/symbol_defs.h"
#include "geometry/vectors.h"

namespace kv {

// Every readable member of the definition from its first, by the members' own links; a damaged
// chain ends the walk.
void ForEachSymbolMember(const TSymbolDefRecord& def, const std::function<void(const TEntityRecord&)>& visit);
// A polygon's points, or a polyline's vertices (at most 36); false when it has none.
bool MemberPoints(const TEntityRecord& member, TVec3 (&points)[kMaxPolygonVertices], int& count);
bool MemberYRange(const TEntityRecord& member, float& minY, float& maxY);
// A polyline as a polygon of its vertices (at most 36, every edge drawn, the closing one when the
// polyline is closed), keeping its style, hatch and attributes.
TEntityRecord PolylineToPolygon(const TEntityRecord& polyline);

// A matrix of the plan taken apart: translation, the lengths of the axes' images (y negative for
// a mirror) and the direction of the x axis' image (0 when the matrix tilts the plan).
struct TPlanTransform {
  TVec3 translation{}, scales{1, 1, 1};
  float angle = 0;
};
TPlanTransform DecomposeMatrix2D(const TMat4& m);
// A member of a profile symbol carried into the opening's frame; its layer link is kept apart
// while it changes.
void TransformProfileMember(TEntityRecord& record, const TMat4& matrix);
// A member of colour 2, or one marked "wallline", is drawn as the wall: the wall's colour, class 1
// where the plan cuts the opening (else 2). Others are class 2.
void ClassifyProfileLine(TEntityRecord& record, const TEntityRecord& wall, bool cut);
// A point whose first value after its position is 2 carries a line style: colour and line type
// packed as colour x 100 + line type, then the line-type factor. The style goes into the record
// (width 1, no overshoot); false, the record as it was, when the point carries none. Values that
// do not make a colour 1..255 or a loaded line type give 1; values that are no sane numbers leave
// the record's own.
bool DecodePointStyle(const TEntityRecord& point, TEntityRecord& record);

}  // namespace kv
