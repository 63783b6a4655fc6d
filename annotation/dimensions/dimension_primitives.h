#pragma once
// What the radius, diameter and angular dimensions build their dimensions from. They store no
// dimension entity: a dimension of theirs is a group of ordinary lines, arcs and texts on the
// current layer, drawn with the dimension settings of the drawing. Here are the pieces they share
// (a dimension line, a terminator, the centre mark, the record that hands the text settings to the
// value texts) and the edge picks that turn the side of a polygon, polyline, wall or 3D line into
// the plain line or arc a dimension measures.
#include "annotation/dimensions/dimension_texts.h"
#include "database/drawing/drawing_state.h"
#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

// The world length of one pixel of the drawing window at its zoom (1 before there is a view).
float ScreenPixelLength();
// Half the terminator size: DimArrowSize x DimTextSize / 2.
float HalfTerminatorSize();

// A line (type 1) on the current layer, x and y from the points, the start at the base elevation
// and the end at the height of new entities; drawn and journalled when the store takes it.
bool StoreDimensionLine(const TVec3& start, const TVec3& end, const TEntityStyle& style);
// The terminator of DimTickKind at the tip, pointing along the angle: kind 1 an oblique stroke
// through the tip, any other kind an open arrowhead DimArrowRatio half-sizes long. Its colour is
// DimTickColour when that is 1 to 15.
void AddDimensionTerminator(const TVec3& tip, float angle, const TEntityStyle& style);
// The cross of |DimCentreMark| arms about the centre; for a negative DimCentreMark also the four
// centre lines, each from DimExtOffset beyond an arm's end out to DimExtBeyond beyond the circle.
void AddCentreMark(const TVec3& centre, float radius, const TEntityStyle& style);
// A dimension record carrying the text size, weight, slant, aspect and tolerances of the settings
// to the value texts; it is never stored.
void InitDimensionTextTemplate(TEntityRecord& record);
// The look of the value texts: the current entity style with the dimension texts' (kind 1) font
// and style name.
TDimensionTextStyle DimensionValueTextStyle();

// ---- Edge picks -----------------------------------------------------------------------------
// Each takes the picked entity and the pick point; true when the record was replaced by the edge.
// The tolerance is the pick aperture in world length.
float EdgePickTolerance();
// A 3D line within the tolerance of its line becomes the plan line.
bool PickLineOf3DLine(TEntityRecord& record, const TVec3& pick);
// The polygon's or slab's edge, its holes' included, whose line lies nearest within the tolerance.
bool PickPolygonEdge(TEntityRecord& record, const TVec3& pick);
// The polyline's nearest straight segment (arc segments) within the tolerance, over all its paths.
bool PickPolylineStraightSegment(TEntityRecord& record, const TVec3& pick);
bool PickPolylineArcSegment(TEntityRecord& record, const TVec3& pick);
// A straight wall's outline side whose line lies nearest within the tolerance.
bool PickWallStraightSide(TEntityRecord& record, const TVec3& pick);
// A curved wall's outline arc or circle nearest to the point, however far it lies.
bool PickWallArcSide(TEntityRecord& record, const TVec3& pick);
// A line as it is, else a polyline segment, a wall side, a polygon edge or a 3D line.
bool PickStraightEdge(TEntityRecord& record, const TVec3& pick);
// A circle or an arc as it is, else a curved wall's side or a polyline's arc segment.
bool PickRoundEdge(TEntityRecord& record, const TVec3& pick);

// p moves onto the line from q through p, length from q, and the anchor moves with it; both end
// at z 0. A p on q stays.
void ShortenTowards(TVec3& p, const TVec3& q, TVec3& anchor, float length);

}  // namespace kv
