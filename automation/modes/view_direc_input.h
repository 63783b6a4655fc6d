#pragma once
// The viewing direction a client asks the user for (mode 3023): two points fix the direction, an
// arrow polyline (type 25) shows it on the current layer, and OnViewDirecDefined tells the client
// the points and the arrow's CADID ("CANCELLED" when the input ends without an arrow).
//
// The client's input mode chooses the variant: 1 leaves the arrow a metre long with its tip on the
// first point, the points sent in drawing units; 2 lets the user place the arrow with a third click
// and give its length with a fourth, the points sent in centimetres. Any other input mode ends at
// once without an event.
#include <cstdint>
#include <string>

#include "database/records/entity_record.h"
#include "geometry/vectors.h"

namespace kv {

inline constexpr std::int16_t kViewDirecInputMode = 3023;
// The arrow of the input: one metre in drawing units (1000 mm / 0.79375).
inline constexpr float kViewArrowLength = 1259.84f;
// Rubber-band echo kind of the arrow dragged to its place.
inline constexpr int kEchoDraggedSet = 120;

// One vertex holding `a` with a straight segment towards `b` appended to the chain of the drawing
// store; the vertex that was last before is made straight too. False, the chain as it was, when no
// piece can be had.
bool AppendStraightVertex(const TVec3& a, const TVec3& b, TEntityAddress& first, TEntityAddress& last);
// The arrow from `start` towards `end`, `length` long, built as a fresh vertex chain into the
// polyline record: the shaft, the two barbs 0.1 of the length beside it, 0.4 of the length back
// from the tip; closed back to the start when `closed`. Base and height are the start's z. False
// when the chain could not be built whole (nothing of it is left then).
bool BuildArrowPolyline(bool closed, const TVec3& start, TVec3 end, TEntityRecord& arrow, float length);
// A closed arrow from p1 with its tip on p2 (at p1's height) on the current layer, in the current
// style with its colour replaced by `colour` when that is 0 to 15; numbered (the client hears
// OnEntityCreated) and written. cadId: the arrow's CADID, or empty when the layer refused it
// (then nothing of it is left in the drawing).
void CreateArrowEntity(const TVec3& p1, TVec3 p2, std::int16_t colour, std::string& cadId);

// Echo kind 120: the entities of set 15 shifted in the plane by the cursor's offset from the drag's
// base point.
void DrawDraggedSet(const TVec3& cursor);

void RegisterViewDirecInputMode();

}  // namespace kv
