#pragma once
// A wall as closed polylines, for 2D generation: its whole outline with each opening as a hole
// (for hatching the wall), one hatched polyline per filled layer of its layer symbol, and the end
// pieces a macro asks for. Points are built in the wall's own coordinates (across, along) and
// carried into the drawing last, so an along edge of a curved wall becomes an arc vertex.
//
// A polyline is either made whole or not at all: any failed append or store deletes what was
// built so far (the polyline, its sub-contours, a working box polyline) and answers false, so no
// half-built outline is left in the drawing.
#include <cstdint>

#include "database/records/entity_record.h"
#include "database/store/entity_address.h"
#include "geometry/wall_axis.h"
#include "walls/outline/outline_state.h"

namespace kv {

// The bulge of an arc of angle length / radius on the axis's circle, counter-clockwise when
// radius x length > 0; 0 for a straight axis, and when the radius or the length is 1e-6 or less in
// magnitude.
float WallArcBulge(const TWallAxis& axis, float length);

// The wall's closed outline in the current layer, with the current style: the six box pieces in
// the order max side, end caps reversed, min side reversed, start caps; each opening of the item
// chain a sub-contour. The state comes from BeginWallOutline with the caller's switches and
// folders; it is only read. False, nothing left in the drawing, on any failure.
bool MakeWallOutlinePolyline(const TEntityRecord& wall, const TWallOutlineState& state, TEntityAddress& address);
// The filled layer whose start entry (kind 2) has the index 1..19 and whose next entry is its end
// (kind 3): the whole outline confined to the band between the two entries, with the style and
// attributes (its hatch among them) of the entry's symbol member, hatched (255), class 4 in user0,
// stored. False, nothing left in the drawing, for another index or on any failure.
bool MakeLayerFillPolyline(const TEntityRecord& wall, const TWallOutlineState& state, int index,
                           TEntityRecord& record);
// The closed polyline of the axis's box (mitres 0, pieces 1 to 4) in the current layer, stored;
// deleted on failure.
bool MakeWallBoxPolyline(const TWallAxis& axis, TEntityRecord& record);
// Confines the stored polyline and its sub-contours to the band of the axis (dis -+ width / 2): both
// split at their mutual crossings, every vertex's across clamped into the band; the working box
// polyline deleted and the record read back. False when a step fails (the polyline is then the
// caller's to delete).
bool ClipPolylineToWall(TEntityRecord& polyline, const TWallAxis& axis);
// A line or an arc (made counter-clockwise first) as one path segment appended at the tail.
bool AppendEntityToPath(const TEntityRecord& record, TEntityAddress& head, TEntityAddress& tail);
// The attribute chain of `from` copied onto `to` (the record only: the caller stores it).
bool CopyAttributes(const TEntityRecord& from, TEntityRecord& to);
// Carries an opening's cut (vertices (across, offset) in wall coordinates, offsets from the
// opening's start) into the drawing as the closed region of the opening: the cut at its back, the
// cut mirrored at its front, joined by edges that follow the wall. The sub-contour is written.
bool SubContourToWorld(TEntityRecord& subContour, const TWallAxis& opening);
// End piece 1..6 of the wall as a line or an arc (see the box pieces in box_outline.h: 1 the max
// side, 2 and 3 the end caps, 4 the min side, 5 and 6 the start caps), taken from the junction
// that supplies it, else from the box trimmed by all junctions. False, nothing written, for
// another number.
bool WallEndPiece(const TEntityRecord& wall, int piece, TEntityRecord& record);

}  // namespace kv
