#pragma once
// The angular dimension (mode 302): two straight edges picked (a line, or the straight side of a
// polyline, wall, polygon, slab or 3D line), then a point that gives the dimension arc its radius and
// side; the angle offered for editing and its text placed. Stored as ordinary entities on the current
// layer, one undo step and one closed group: extension lines, the arc (split about a text that sits
// in it), arrows, short arcs beyond the ends when the arrows do not fit inside, and the value texts.
// The mode draws arrows whatever the terminator kind and puts the kind and the angle unit back on
// every way out.
#include <cstdint>

#include "database/drawing/drawing_state.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kAngularDimensionMode = 302;

// Of the edge's two ends, the one whose direction from the vertex lies nearer to the crossing's
// (the difference of directions taken round the circle, 0 to pi); on equal differences the end
// farther from the vertex, and a when both are as far.
TVec3 ChooseLineEndOnSide(const TVec3& vertex, const TVec3& crossing, const TVec3& a, const TVec3& b);
// The extension line of the edge's end, from DimExtOffset beyond the end to DimExtBeyond beyond the
// arc; none when the arc stays inside the end. False when none was stored.
bool StoreAngularExtensionLine(const TVec3& vertex, const TVec3& end, const TEntityStyle& style, float radius);
// The arrowhead at the arc point pointing along the tangent angle, its base moved back onto the arc;
// only while DimTickKind is 0.
void AddArcTerminator(const TVec3& tip, const TVec3& vertex, const TEntityStyle& style, float radius, float tangent);
// The chord between the arc points at the two directions is longer than two arrows.
bool ArrowsFitOnArc(const TVec3& vertex, float direction2, float direction1, float radius);
// The gap in the arc for a text of the width centred at the arc's midpoint: where the tangent there
// leaves the text box. False when the arc has no room for it; otherwise the gap point nearer the
// start comes first.
bool FindArcTextGap(const TVec3& vertex, const TVec3& middle, float sweep, float width, float radius, float endAngle,
                    float startAngle, TVec3& nearStart, TVec3& nearEnd);

void RegisterAngularDimensionMode();

}  // namespace kv
